// The call time-out's watchdog: each call is timed on its own, a limit of 0 watches
// nothing, and a call that overruns is reported with its words and ends the process
// with the exit code given (in a death test's fresh process, whose watchdog is its own).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "call_time_limit.h"

namespace {

using std::chrono::milliseconds;

void reportToStderr(const std::string& report) {
    std::fputs((report + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// A call into the module that takes `time`.
void callTaking(milliseconds time, const char* during) {
    const watched_call watched(during);
    std::this_thread::sleep_for(time);
}

TEST(CallTimeLimit, TheWordsNameTheLimitAndTheCall) {
    EXPECT_EQ(hungCallReport(milliseconds(5000), "event 3: press 1 7 pressed"),
              "the module did not return within 5 s, during event 3: press 1 7 pressed");
    EXPECT_EQ(hungCallReport(milliseconds(250), "the load"), "the module did not return within 0.25 s, during the load");
}

TEST(CallTimeLimitDeathTest, ACallThatOverrunsIsNamedAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            armCallTimeLimit(milliseconds(200), reportToStderr, 7);
            callTaking(milliseconds(10000), "event 2: integer 7");
        },
        testing::ExitedWithCode(7), "the module did not return within 0.2 s, during event 2: integer 7\n");
}

TEST(CallTimeLimitDeathTest, EachCallIsTimedAloneAndALimitOfZeroWatchesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            armCallTimeLimit(milliseconds(1000), reportToStderr, 7);
            for (int call = 0; call < 4; ++call) callTaking(milliseconds(400), "event 1: press 1 1 pressed");
            armCallTimeLimit(milliseconds(0), reportToStderr, 7);
            callTaking(milliseconds(1500), "event 2: press 1 2 pressed");
            std::fputs("every call returned\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^every call returned\n$");
}

}  // namespace
