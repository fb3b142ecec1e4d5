// The script fuzzer's driver without libFuzzer: inputs from a seeded generator,
// decoded over a small script's surface and judged in the host model.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_sequence.h"
#include "fuzz_surface.h"
#include "scenario.h"
#include <zorv/zorv_script_helper.h>

namespace {

// Shows panel 1 and asks device 6 for indices 2 to 4; with kThrows, the press of
// "send" throws.
template <bool kThrows>
class small_script : public zorv_script_helper {
public:
    small_script(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "small.zorv_ui", zorv_string());
        sendRR(6, 2, 4, false);
    }
    void onControlEvent(control_notify& event) override {
        if (kThrows && event.id() == "send") throw std::runtime_error("send pressed");
    }
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}
};

zorv_client_callback* loadQuiet(zorv_client_callback* host, const char* path) {
    return new small_script<false>(host, path);
}
zorv_client_callback* loadThrowing(zorv_client_callback* host, const char* path) {
    return new small_script<true>(host, path);
}

// A file of the test, removed when it goes. One file per test: CTest runs the tests of
// this program side by side.
struct test_file {
    test_file(const std::string& name, const std::string& text)
        : path(::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name) {
        std::ofstream(path, std::ios::binary) << text;
    }
    ~test_file() { std::remove(path.c_str()); }
    test_file(const test_file&) = delete;
    test_file& operator=(const test_file&) = delete;

    const std::string path;
};

// The surface of the small script, read from its files as a fuzzer program reads them.
fuzz_surface smallSurface() {
    const test_file panel(
        "small.json", R"({"file": "small.zorv_ui", "controls": [{"id": "send", "kind": "button", "caption": "Send"}]})");
    const test_file played("small.scenario", "set 1 entry text=typed\npress 1 other\nexpect TG '1' 'entry' 'text'\nparent ask.me\n");
    return readFuzzSurface({panel.path}, {played.path});
}

// Inputs of 1 to 300 bytes from a fixed seed.
std::vector<std::vector<std::uint8_t>> inputs(int count) {
    std::mt19937 random(34);
    std::vector<std::vector<std::uint8_t>> all;
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> bytes(1 + random() % 300);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        all.push_back(std::move(bytes));
    }
    return all;
}

std::vector<std::string> playedLines(zorv_load_function load, const fuzz_surface& surface,
                                     const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> lines;
    runFuzzSequence(load, surface, bytes.data(), bytes.size(),
                    [&lines](const scenario_action& action) { lines.push_back(formatScenarioLine(action)); });
    return lines;
}

TEST(ScriptFuzzer, EveryActionIsAScenarioLineAndAnInputAlwaysTheSameSequence) {
    const fuzz_surface surface = smallSurface();
    for (const std::vector<std::uint8_t>& bytes : inputs(1500)) {
        const std::vector<std::string> lines = playedLines(loadQuiet, surface, bytes);
        ASSERT_LE(lines.size(), static_cast<std::size_t>(kMostFuzzActions) + 1);
        for (const std::string& line : lines) {
            const std::optional<scenario_action> read = parseScenarioLine(line, "decoded", 1);
            ASSERT_TRUE(read.has_value()) << line;
            EXPECT_EQ(formatScenarioLine(*read), line);
        }
        EXPECT_EQ(playedLines(loadQuiet, surface, bytes), lines);
    }
}

TEST(ScriptFuzzer, SequencesReachTheScriptsOwnSurface) {
    const fuzz_surface surface = smallSurface();
    std::vector<std::string> all;
    for (const std::vector<std::uint8_t>& bytes : inputs(1500)) {
        for (std::string& line : playedLines(loadQuiet, surface, bytes)) all.push_back(std::move(line));
    }
    const auto some = [&all](const std::string& start) {
        for (const std::string& line : all) {
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(some("press 1 send "));         // the described control on the panel it showed
    EXPECT_TRUE(some("set 1 entry text="));     // the scenario's typed control
    EXPECT_TRUE(some("press 1 other "));        // the scenario's pressed control
    EXPECT_TRUE(some("parent ask.me"));         // the scenario's parent command
    EXPECT_TRUE(some("status 6 3 "));           // an index device 6 was asked for
    EXPECT_TRUE(some("answer null TG '1' 'entry' 'text'"));  // a null answer to the TG it expects
    EXPECT_TRUE(some("notify 5 null"));         // a kind with a null payload
    EXPECT_TRUE(some("set 1 entry text=typed"));  // a text of the surface
}

TEST(ScriptFuzzer, AnEscapingExceptionIsTheSequencesFailureAndEndsIt) {
    const fuzz_surface surface = smallSurface();
    int failed = 0;
    for (const std::vector<std::uint8_t>& bytes : inputs(1500)) {
        std::vector<std::string> lines;
        const fuzz_outcome outcome =
            runFuzzSequence(loadThrowing, surface, bytes.data(), bytes.size(),
                            [&lines](const scenario_action& action) { lines.push_back(formatScenarioLine(action)); });
        EXPECT_EQ(outcome.actions, static_cast<int>(lines.size()));
        if (!outcome.failed) continue;
        ++failed;
        EXPECT_NE(outcome.failure.find("std::runtime_error: \"send pressed\""), std::string::npos) << outcome.failure;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("press 1 send ", 0), 0u) << lines.back();
    }
    EXPECT_GT(failed, 0);
    for (const std::vector<std::uint8_t>& bytes : inputs(300)) {
        EXPECT_FALSE(runFuzzSequence(loadQuiet, surface, bytes.data(), bytes.size()).failed);
    }
}

struct dictionary_case {
    const char* name;
    std::string text;
    std::string entry;
};

class ScriptFuzzerDictionary : public ::testing::TestWithParam<dictionary_case> {};

TEST_P(ScriptFuzzerDictionary, WritesEachWordAsLibFuzzerReadsIt) {
    fuzz_surface surface;
    addFuzzWords(surface, {GetParam().text});
    EXPECT_EQ(fuzzDictionary(surface), GetParam().entry + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Words, ScriptFuzzerDictionary,
    ::testing::Values(dictionary_case{"plain", "open sesame", "\"open sesame\""},
                      dictionary_case{"quote", "say \"hi\"", "\"say \\x22hi\\x22\""},
                      dictionary_case{"backslash", "a\\b", "\"a\\x5Cb\""},
                      dictionary_case{"bytes", "\x01\x7f\xff", "\"\\x01\\x7F\\xFF\""}),
    [](const ::testing::TestParamInfo<dictionary_case>& row) { return std::string(row.param.name); });

TEST(ScriptFuzzer, ASurfaceFileThatCannotBeReadIsNamed) {
    try {
        readFuzzSurface({}, {::testing::TempDir() + "no-such.scenario"});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no-such.scenario: cannot be read"), std::string::npos) << error.what();
    }
}

}  // namespace
