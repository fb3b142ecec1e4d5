#include "module_call_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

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

TEST(ModuleCallGuard, NamesWhatWasThrownByItsTypeAndItsMessage) {
    struct row {
        std::function<void()> call;
        const char* cause;
    };
    const row rows[] = {
        {[] { throw std::runtime_error("boom"); }, "std::runtime_error: \"boom\""},
        {[] { throw std::out_of_range(""); }, "std::out_of_range: \"\""},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc"},  // what() says just the type
        {[] { throw worded_failure(); }, "(anonymous namespace)::worded_failure: \"in so many words\""},
        {[] { throw plain_failure(); }, "(anonymous namespace)::plain_failure"},
        {[] { throw 42; }, "int"},
        {[] { throw "text"; }, "char const*"},
    };
    for (const row& r : rows) {
        const module_call_outcome outcome = guardModuleCall(r.call);
        EXPECT_EQ(outcome.how, module_call_outcome::ending::threw) << r.cause;
        EXPECT_EQ(outcome.cause, r.cause);
    }
}

TEST(ModuleCallGuard, SaysWhichCallEndedAndHow) {
    EXPECT_EQ(describeModuleCall("notify (NOTIFY_CONTROL)", {module_call_outcome::ending::threw, "int"}),
              "notify (NOTIFY_CONTROL) ended with an exception: int");
    EXPECT_EQ(describeModuleCall("notify (kind 8)", {module_call_outcome::ending::crashed, "stack overflow at x.dll+0x10"}),
              "the module crashed in notify (kind 8): stack overflow at x.dll+0x10");
    EXPECT_EQ(exceptionCause("", "ignored"), "an exception of unknown type");
}

TEST(ModuleCallGuard, GuardsNestAndTheInnermostTakesWhatHappensInsideIt) {
    module_call_outcome inner;
    int afterInner = 0;
    const module_call_outcome outer = guardModuleCall([&] {
        inner = guardModuleCall([] { throw std::logic_error("inside"); });
        ++afterInner;
    });
    EXPECT_TRUE(outer.returned());
    EXPECT_EQ(inner.cause, "std::logic_error: \"inside\"");
    EXPECT_EQ(afterInner, 1);
    EXPECT_TRUE(guardModuleCall([] {}).returned()) << "the guard works again after an exception";
}

}  // namespace
