// Replays a fuzz target's corpus without libFuzzer, with any compiler: every file of
// the folders named on the command line (a file named there is taken as it is) goes
// once to the target's LLVMFuzzerTestOneInput, in name order. A target that finds a
// fault aborts, so a failing input fails the run; an argument without inputs fails
// too, since an empty corpus tests nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& argument) {
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(argument)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argument)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
    } else if (std::filesystem::is_regular_file(argument)) {
        inputs.push_back(argument);
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    for (int a = 1; a < argc; ++a) {
        const std::vector<std::filesystem::path> inputs = inputsOf(argv[a]);
        if (inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", argv[a]);
            return 1;
        }
        for (const std::filesystem::path& input : inputs) {
            std::ifstream file(input, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "%s: cannot be read\n", input.string().c_str());
                return 1;
            }
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // A copy of exactly the input's size, so that a read past its end is caught
            // under a sanitizer, as libFuzzer's own copy would catch it.
            std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
            std::printf("%s (%zu bytes)\n", input.string().c_str(), data.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
        }
        std::printf("%zu inputs of %s replayed\n", inputs.size(), argv[a]);
    }
    return 0;
}
