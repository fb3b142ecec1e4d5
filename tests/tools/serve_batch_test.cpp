// Events that serve takes together: the actions sent ahead to the module's process in
// one write are each taken in turn and answered in order, one that needs a living
// script is skipped once an action before it ended the script, and a crash or a hang
// in any of them names that action. A batch of the page's events answers exactly as
// the same events taken one by one, through every fault.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel_description.h"
#include "serve_module_process.h"
#include "serve_session.h"
#include "test_rows.h"

namespace {

using test_rows::operator<<;

using json = nlohmann::json;
using namespace std::chrono_literals;

module_process_settings processSettings(const char* module, std::chrono::milliseconds callLimit = 10s) {
    module_process_settings settings;
    settings.modulePath = module;
    settings.program = ZORV_HOST_PROGRAM;
    settings.hostDescriptions.push_back(builtInPanelDescription());
    settings.callLimit = callLimit;
    return settings;
}

std::vector<module_process::ahead_action> ahead(const std::vector<std::pair<std::string, bool>>& lines) {
    std::vector<module_process::ahead_action> actions;
    for (const auto& [line, whileAlive] : lines) actions.push_back({line, whileAlive});
    return actions;
}

TEST(ServeAhead, ActionsSentTogetherAreTakenInTurnAndAnsweredInOrder) {
    std::vector<std::string> entries;
    module_process process(processSettings(ZORV_PANEL_MODULE),
                           [&entries](trace_entry entry) { entries.push_back(entry.text); });
    ASSERT_TRUE(process.running()) << process.failure();
    entries.clear();
    const auto sent = ahead({{"integer 1", true}, {"integer 2", true}, {"unload", true}, {"integer 3", true},
                             {"set 1 111 text=after", false}});
    ASSERT_EQ(process.sendAhead(sent), sent.size());
    EXPECT_EQ(process.sentAhead(), sent.size());
    for (int i = 0; i < 3; ++i) {
        const std::optional<module_process::action_answer> answer = process.takeSent();
        ASSERT_TRUE(answer) << "action " << i + 1 << ": " << process.failure();
        EXPECT_FALSE(answer->skipped) << "action " << i + 1;
        EXPECT_EQ(answer->alive, i < 2) << "action " << i + 1;
    }
    const std::optional<module_process::action_answer> afterUnload = process.takeSent();
    ASSERT_TRUE(afterUnload) << process.failure();
    EXPECT_TRUE(afterUnload->skipped) << "an event for a living script was taken after the unload";
    const std::optional<module_process::action_answer> set = process.takeSent();
    ASSERT_TRUE(set) << process.failure();
    EXPECT_FALSE(set->skipped) << "a set needs no living script";
    EXPECT_EQ(process.sentAhead(), 0u);
    // The entries that begin each action's part of the trace, in the order sent.
    std::vector<std::string> begun;
    for (const std::string& entry : entries) {
        for (const char* start : {"integer: ", "unload: ", "set: "}) {
            if (entry.rfind(start, 0) == 0) begun.push_back(entry.substr(0, entry.find(' ', std::string(start).size())));
        }
    }
    EXPECT_EQ(begun, (std::vector<std::string>{"integer: 1", "integer: 2", "unload: destroy", "set: panel"}));
    EXPECT_EQ(process.host()["panels"][0]["controls"][0]["properties"]["text"], "after") << process.host().dump();
}

// What is sent at once after the first action keeps within the limit; the first goes
// whatever its size, and the rest follow once their answers are taken.
TEST(ServeAhead, AWriteKeepsWithinTheLimitAfterItsFirstAction) {
    module_process process(processSettings(ZORV_PANEL_MODULE), [](trace_entry) {});
    ASSERT_TRUE(process.running()) << process.failure();
    const std::string longText = "set 1 111 text=" + std::string(3 * module_process::kAheadBytes, 'x');
    std::vector<module_process::ahead_action> actions{{longText, false}};
    for (int i = 0; i < 400; ++i) actions.push_back({"integer " + std::to_string(i), true});
    const std::size_t sent = process.sendAhead(actions);
    EXPECT_GT(sent, 1u);
    EXPECT_LT(sent, actions.size());
    EXPECT_EQ(process.sendAhead(actions), 0u) << "sent again before the answers were taken";
    for (std::size_t i = 0; i < sent; ++i) ASSERT_TRUE(process.takeSent()) << "action " << i + 1 << ": " << process.failure();
    const std::vector<module_process::ahead_action> rest(actions.begin() + static_cast<std::ptrdiff_t>(sent), actions.end());
    EXPECT_GE(process.sendAhead(rest), 1u);
    while (process.sentAhead() > 0) ASSERT_TRUE(process.takeSent()) << process.failure();
    EXPECT_EQ(process.host()["panels"][0]["controls"][0]["properties"]["text"].get<std::string>().size(),
              3 * module_process::kAheadBytes);
}

struct fault_case {
    const char* name;
    const char* module;
    std::vector<std::string> lines;
    std::size_t failing;       // the action, counted from 1, whose fault ends the process
    const char* failureStart;  // how its failure begins
    // On Windows the call guard survives a crash: the action is answered, its crash
    // told, and then the process ends.
    bool answeredOnWindows;
};

class ServeAheadFault : public ::testing::TestWithParam<fault_case> {};

TEST_P(ServeAheadFault, NamesTheActionItHappenedIn) {
    const fault_case& row = GetParam();
    module_process process(processSettings(row.module, 500ms), [](trace_entry) {});
    ASSERT_TRUE(process.running()) << process.failure();
    std::vector<module_process::ahead_action> actions;
    for (const std::string& line : row.lines) actions.push_back({line, true});
    ASSERT_EQ(process.sendAhead(actions), actions.size());
    for (std::size_t i = 1; i < row.failing; ++i) {
        ASSERT_TRUE(process.takeSent()) << "action " << i << ": " << process.failure();
    }
#if defined(_WIN32)
    EXPECT_EQ(process.takeSent().has_value(), row.answeredOnWindows);
#else
    EXPECT_FALSE(process.takeSent());
#endif
    EXPECT_FALSE(process.running());
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's report of a crash ends the process before the module's report.
    if (std::string(row.name) == "crash") return;
#endif
    EXPECT_EQ(process.failure().rfind(row.failureStart, 0), 0u) << process.failure();
    EXPECT_FALSE(process.takeSent()) << "an action after the fault was answered";
    EXPECT_EQ(process.sentAhead(), 0u);
}

#if defined(_WIN32)
constexpr const char* kCrashOfTheThird = "the module crashed in notify (kind 8): access violation writing address 0x00000000 at ";
#else
constexpr const char* kCrashOfTheThird = "the module crashed (SIGSEGV) during event 3: notify 8 null";
#endif

INSTANTIATE_TEST_SUITE_P(
    Faults, ServeAheadFault,
    ::testing::Values(fault_case{"crash", ZORV_CRASHING_MODULE, {"integer 1", "integer 2", "notify 8 null", "integer 3"}, 3,
                                 kCrashOfTheThird, true},
                      fault_case{"hang", ZORV_HANGING_MODULE, {"status 1 1 a", "pointer", "integer 7", "status 1 2 b"}, 3,
                                 "the module did not return within 0.5 s, during event 3: integer 7", false}),
    test_rows::rowName<fault_case>);

// The page's events, taken one by one (take) and together (takeEvents) by two sessions
// of the same module: the same answers, refusals, trace, scenario and state.
struct batch_case {
    const char* name;
    const char* module;
    std::vector<json> events;
};

class ServeBatch : public ::testing::TestWithParam<batch_case> {};

// The saved file's first `bytes` bytes: the scenario as it stood when asked.
std::string fileText(const saved_file& saved) {
    std::ifstream in(saved.path, std::ios::binary);
    std::string text(static_cast<std::size_t>(saved.bytes), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

json outcome(const std::function<json()>& take) {
    try {
        return {{"caused", take()}};
    } catch (const event_error& refused) {
        return {{"refused", refused.what()}};
    }
}

TEST_P(ServeBatch, AnswersAsTheEventsOneByOne) {
    const batch_case& row = GetParam();
    serve_session_settings settings;
    settings.module = processSettings(row.module, 500ms);
    settings.descriptions.push_back(builtInPanelDescription());
    serve_session oneByOne(settings);
    serve_session together(settings);
    ASSERT_TRUE(oneByOne.loaded()) << oneByOne.loadError();
    ASSERT_TRUE(together.loaded()) << together.loadError();
    std::vector<json> expected;
    for (const json& event : row.events) expected.push_back(outcome([&] { return oneByOne.take(event); }));
    std::vector<serve_session::taken_event> taken;
    together.takeEvents(row.events, [&taken](std::size_t index, serve_session::taken_event event) {
        EXPECT_EQ(index, taken.size()) << "an event was answered out of turn";
        taken.push_back(std::move(event));
    });
    ASSERT_EQ(taken.size(), row.events.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const json got = outcome([&] {
            if (taken[i].failure) std::rethrow_exception(taken[i].failure);
            return taken[i].caused;
        });
        EXPECT_EQ(got, expected[i]) << "event " << i + 1 << ": " << row.events[i].dump();
    }
    EXPECT_EQ(together.traceText(), oneByOne.traceText());
    const saved_file togetherScenario = together.scenarioFile(), oneByOneScenario = oneByOne.scenarioFile();
    ASSERT_TRUE(togetherScenario.unavailable.empty() && oneByOneScenario.unavailable.empty())
        << togetherScenario.unavailable << oneByOneScenario.unavailable;
    EXPECT_EQ(fileText(togetherScenario), fileText(oneByOneScenario));
    EXPECT_EQ(together.state(), oneByOne.state());
}

const json kInteger = {{"type", "integer"}, {"value", 5}};
const json kPress = {{"type", "press"}, {"panel", "1"}, {"control", "111"}};
const json kSet = {{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "typed"}};
const json kStatus = {{"type", "status"}, {"device", 15}, {"index", 2}, {"text", "on"}};
const json kUnload = {{"type", "unload"}};
const json kLoad = {{"type", "load"}};
const json kCrash = {{"type", "notify"}, {"kind", 8}, {"payload", nullptr}};
const json kUnknown = {{"type", "wave"}};

INSTANTIATE_TEST_SUITE_P(
    Sessions, ServeBatch,
    ::testing::Values(
        batch_case{"events_unload_and_load", ZORV_PANEL_MODULE,
                   {kInteger, kPress, kSet, kUnknown, kStatus, kInteger, kUnload, kInteger, kSet, kPress, kLoad, kPress,
                    kInteger}},
        batch_case{"crash_midway", ZORV_CRASHING_MODULE,
                   {kInteger, kSet, kCrash, kInteger, kSet, kUnknown, kLoad, kInteger, kCrash, kPress}},
        batch_case{"hang_midway", ZORV_HANGING_MODULE, {kStatus, kSet, kInteger, kStatus, kSet, kLoad, kStatus, kPress}}),
    test_rows::rowName<batch_case>);

}  // namespace
