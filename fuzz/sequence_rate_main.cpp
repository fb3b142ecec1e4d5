// The rate of a script fuzzer's sequences without libFuzzer: every file of the folder
// named is read into memory, then played N times over (LLVMFuzzerTestOneInput, after
// LLVMFuzzerInitialize), and the sequences a second of that play are printed:
//   sequence_rate FOLDER N   ->   "sequences: 20000 in 0.91 s: 21978 a second"
// For the benchmark command (bench/fuzz_rate.py); a failing input aborts, as under
// libFuzzer.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER PASSES\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const std::filesystem::path& path : paths) {
        std::ifstream file(path, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[1]);
        return 1;
    }
    const int passes = std::atoi(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        for (const std::vector<std::uint8_t>& input : inputs) LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double played = static_cast<double>(inputs.size()) * passes;
    std::printf("sequences: %.0f in %.3f s: %.0f a second\n", played, seconds, played / seconds);
    return 0;
}
