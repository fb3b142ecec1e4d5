// The libFuzzer entry points of a script's fuzzer. The script's own sources are linked
// into the program, so its load function is called directly.
//
// Each input is a sequence (fuzz_sequence.h); a failure is printed on one line,
//   ==zorv-fuzz== FAILURE: <the problem>
// (escaped as scenario texts are) and the process aborts, so that libFuzzer keeps the input as a crash file.
// Two settings of the environment serve the steps around the fuzzing:
//   ZORV_FUZZ_DICTIONARY=FILE  at start, the surface's texts are written to FILE as a
//                              libFuzzer dictionary
//   ZORV_FUZZ_FINDING=FILE     each action is written to FILE as a scenario line before
//                              it is taken (for replaying one input: the lines reach
//                              the action that failed, crash or not)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "fuzz_files.h"
#include "fuzz_sequence.h"
#include "text_escape.h"
#include <zorv/zorv_client_callback.h>

extern "C" zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char* path);

namespace {

fuzz_surface& surface() {
    static fuzz_surface loaded;
    return loaded;
}

std::vector<std::string> listed(const char* const* files) {
    std::vector<std::string> paths;
    for (; *files; ++files) paths.emplace_back(*files);
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    try {
        surface() = readFuzzSurface(listed(zorv_fuzz_panel_files), listed(zorv_fuzz_scenario_files));
        addFuzzWords(surface(), listed(zorv_fuzz_words));
    } catch (const std::exception& failure) {
        std::cerr << "the script's fuzzer cannot read its surface: " << failure.what() << "\n";
        std::exit(2);
    }
    if (const char* dictionary = std::getenv("ZORV_FUZZ_DICTIONARY")) {
        std::ofstream out(dictionary, std::ios::binary);
        out << fuzzDictionary(surface());
        if (!out.flush()) {
            std::cerr << "the script's fuzzer cannot write its dictionary " << dictionary << "\n";
            std::exit(2);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream finding;
    if (const char* path = std::getenv("ZORV_FUZZ_FINDING")) finding.open(path, std::ios::binary | std::ios::trunc);
    const auto write = [&finding](const scenario_action& action) {
        finding << formatScenarioLine(action) << "\n" << std::flush;
    };
    const fuzz_outcome outcome = runFuzzSequence(load_zorv_client_script, surface(), data, size,
                                                 finding.is_open() ? std::function<void(const scenario_action&)>(write)
                                                                   : nullptr);
    if (outcome.failed) {
        std::fprintf(stderr, "==zorv-fuzz== FAILURE: %s\n", escapeText(outcome.failure).c_str());
        std::abort();
    }
    return 0;
}
