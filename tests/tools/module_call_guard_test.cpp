/*
 * Runs callables through guardModuleCall and checks the outcome it hands back: returned with an
 * empty cause, or threw with a cause naming type and message. ThrownObject takes one row of
 * kThrown per test. The remaining tests pass made-up outcomes to describeModuleCall, where nothing
 * is thrown, and put one guard inside another.
 */
#include "module_call_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "test_rows.h"

namespace {

using test_rows::operator<<;
using test_rows::rowName;

// Has no std::exception base, so there is no message to quote and the cause is the type name
// alone.
struct plain_failure {};

class worded_failure : public std::exception {
public:
    const char* what() const noexcept override { return "in so many words"; }
};

TEST(ModuleCallGuard, ACallThatReturnsReturnsAndRunsOnce) {
    int calls = 0;
    const module_call_outcome outcome = guardModuleCall([&] { ++calls; });
    EXPECT_TRUE(outcome.returned());
    EXPECT_EQ(outcome.cause, "");
    EXPECT_EQ(calls, 1);
}

// What a call threw, named by its type and its message.
struct thrown_row {
    const char* name;
    std::function<void()> call;
    const char* cause;
};

class ThrownObject : public testing::TestWithParam<thrown_row> {};

TEST_P(ThrownObject, IsNamedByItsTypeAndItsMessage) {
    const module_call_outcome outcome = guardModuleCall(GetParam().call);
    EXPECT_EQ(outcome.how, module_call_outcome::ending::threw);
    EXPECT_EQ(outcome.cause, GetParam().cause);
}

// An empty message is still quoted, but a what() that merely repeats the type is left out, as for
// std::bad_alloc. A thrown literal decays to a pointer, so "text" is named char const* and its
// characters do not appear.
const thrown_row kThrown[] = {
    {"a runtime error", [] { throw std::runtime_error("boom"); }, "std::runtime_error: \"boom\""},
    {"an empty message", [] { throw std::out_of_range(""); }, "std::out_of_range: \"\""},
    {"bad alloc, whose what says just the type", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
    {"an exception of our own", [] { throw worded_failure(); }, "(anonymous namespace)::worded_failure: \"in so many words\""},
    {"a class that is no exception", [] { throw plain_failure(); }, "(anonymous namespace)::plain_failure"},
    {"an int", [] { throw 42; }, "int"},
    {"a string literal", [] { throw "text"; }, "char const*"},
};
INSTANTIATE_TEST_SUITE_P(ModuleCallGuard, ThrownObject, testing::ValuesIn(kThrown), rowName<thrown_row>);

TEST(ModuleCallGuard, SaysWhichCallEndedAndHow) {
    EXPECT_EQ(describeModuleCall("notify (NOTIFY_CONTROL)", {module_call_outcome::ending::threw, "int"}),
              "notify (NOTIFY_CONTROL) ended with an exception: int");
    EXPECT_EQ(describeModuleCall("notify (kind 8)", {module_call_outcome::ending::crashed, "stack overflow at x.dll+0x10"}),
              "the module crashed in notify (kind 8): stack overflow at x.dll+0x10");
    // With no type name the message is dropped too: "ignored" must not show up in the result.
    EXPECT_EQ(exceptionCause("", "ignored"), "an exception of unknown type");
}

TEST(ModuleCallGuard, GuardsNestAndTheInnermostTakesWhatHappensInsideIt) {
    module_call_outcome inner;
    int afterInner = 0;
    const module_call_outcome outer = guardModuleCall([&] {
        // The inner guard has to stop the exception here. If it escaped, the increment below would
        // be skipped and the outer call would not count as returned.
        inner = guardModuleCall([] { throw std::logic_error("inside"); });
        ++afterInner;
    });
    EXPECT_TRUE(outer.returned());
    EXPECT_EQ(inner.cause, "std::logic_error: \"inside\"");
    EXPECT_EQ(afterInner, 1);
    EXPECT_TRUE(guardModuleCall([] {}).returned()) << "the guard works again after an exception";
}

}  // namespace
