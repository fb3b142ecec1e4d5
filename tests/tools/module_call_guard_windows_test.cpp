// The guard's structured-exception frame on 32-bit Windows: faults in the call, C++
// exceptions of the platform compiler's ABI raised as that compiler's runtime raises
// them (the objects and their type information laid out here as it lays them out), and
// the chain of frames on FS:[0] as it was after every ending.
#include "module_call_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>

#include <windows.h>

#include "test_rows.h"

namespace {

using test_rows::operator<<;
using test_rows::rowName;

void* registeredFrames() {
    void* top;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(top));
    return top;
}

// The layout of the platform compiler's exception information on 32-bit x86.
struct test_type_descriptor {
    const void* table;
    void* spare;
    char name[40];
};
struct test_catchable_type {
    std::uint32_t properties;
    const test_type_descriptor* type;
    int mdisp, pdisp, vdisp;
    int size;
    const void* copy;
};
struct test_catchable_types {
    int count;
    const test_catchable_type* types[2];
};
struct test_throw_info {
    std::uint32_t attributes;
    const void* destructor;
    const void* forwardCompatibility;
    const test_catchable_types* types;
};

// A thrown object with std::exception at `offset` 4: its table, then the message.
struct test_exception_object {
    int leading;
    const void* const* table;
    const char* message;
};

int destroyed = 0;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall on plain functions, as the platform's calls them
const char* __attribute__((thiscall)) messageOf(const void* exception) {
    return static_cast<const char* const*>(exception)[1];
}
const char* __attribute__((thiscall)) unreadableMessage(const void*) { return reinterpret_cast<const char*>(16); }
void __attribute__((thiscall)) destroyObject(void*) { ++destroyed; }
#pragma GCC diagnostic pop

const test_type_descriptor boomType{nullptr, nullptr, ".?AVboom_error@panel@@"};
const test_type_descriptor exceptionType{nullptr, nullptr, ".?AVexception@std@@"};
const test_type_descriptor intType{nullptr, nullptr, ".H"};

void raisePlatformException(std::uint32_t magic, void* object, const test_throw_info* info) {
    const ULONG_PTR parameters[3] = {magic, reinterpret_cast<ULONG_PTR>(object), reinterpret_cast<ULONG_PTR>(info)};
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, parameters);
}

const void* const readable[2] = {nullptr, reinterpret_cast<const void*>(&messageOf)};
const void* const unreadable[2] = {nullptr, reinterpret_cast<const void*>(&unreadableMessage)};
const test_catchable_type boom{0, &boomType, 0, -1, 0, 12, nullptr};
const test_catchable_type exceptionBase{0, &exceptionType, 4, -1, 0, 8, nullptr};
const test_catchable_type integer{1, &intType, 0, -1, 0, 4, nullptr};
const test_catchable_types boomTypes{2, {&boom, &exceptionBase}};
const test_catchable_types intTypes{1, {&integer, nullptr}};
const test_throw_info boomInfo{0, reinterpret_cast<const void*>(&destroyObject), nullptr, &boomTypes};
const test_throw_info intInfo{0, nullptr, nullptr, &intTypes};

// An exception of the platform compiler's ABI: named from its type information, its
// object destroyed, the chain of frames as it was.
struct platform_exception_row {
    const char* name;
    std::uint32_t magic;
    const void* const* table;
    const test_throw_info* info;
    const char* cause;
    int destructions;
};

class PlatformException : public testing::TestWithParam<platform_exception_row> {};

TEST_P(PlatformException, IsNamedFromItsTypeInformationAndItsObjectDestroyed) {
    const platform_exception_row& r = GetParam();
    destroyed = 0;
    test_exception_object object{7, r.table, "boom"};
    void* const frames = registeredFrames();
    const module_call_outcome outcome = guardModuleCall([&] { raisePlatformException(r.magic, &object, r.info); });
    EXPECT_EQ(outcome.how, module_call_outcome::ending::threw);
    EXPECT_EQ(outcome.cause, r.cause);
    EXPECT_EQ(destroyed, r.destructions);
    EXPECT_EQ(registeredFrames(), frames);
}

const platform_exception_row kPlatformExceptions[] = {
    {"std exception at an offset", 0x19930520, readable, &boomInfo, "panel::boom_error: \"boom\"", 1},
    {"later magic", 0x19930522, readable, &boomInfo, "panel::boom_error: \"boom\"", 1},
    {"a fundamental type", 0x19930521, readable, &intInfo, "int", 0},
    {"what gives an unreadable text", 0x19930520, unreadable, &boomInfo, "panel::boom_error", 1},
    {"an unknown layout", 0x12345678, readable, &boomInfo, "an exception of unknown type", 0},
};
INSTANTIATE_TEST_SUITE_P(ModuleCallGuardOnWindows, PlatformException, testing::ValuesIn(kPlatformExceptions),
                         rowName<platform_exception_row>);

// A frame of the module's between the guard and the throw: unwinding calls it once.
int unwindCalls = 0;
EXCEPTION_DISPOSITION __cdecl moduleFrameHandler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
    if (record->ExceptionFlags & EXCEPTION_UNWINDING) ++unwindCalls;
    return ExceptionContinueSearch;
}

TEST(ModuleCallGuardOnWindows, TheFramesAboveTheGuardUnwindBeforeTheCallEnds) {
    unwindCalls = 0;
    int value = 3;
    void* const frames = registeredFrames();
    const module_call_outcome outcome = guardModuleCall([&] {
        struct {
            void* previous;
            void* handler;
        } moduleFrame{registeredFrames(), reinterpret_cast<void*>(&moduleFrameHandler)};
        __asm__ volatile("movl %0, %%fs:0" : : "r"(&moduleFrame) : "memory");
        raisePlatformException(0x19930520, &value, &intInfo);
    });
    EXPECT_EQ(outcome.cause, "int");
    EXPECT_EQ(unwindCalls, 1);
    EXPECT_EQ(registeredFrames(), frames);
}

volatile int zero = 0;
volatile int* volatile nowhere = nullptr;
volatile std::uintptr_t lowAddress = 24;

// Deeper until the stack ends (the limit is never reached).
int recurse(int depth) {
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    return depth == INT32_MAX ? 0 : recurse(depth + 1) + block[0];
}

// A fault in the call: a crash named with its place, and the process goes on.
struct fault_row {
    const char* name;
    std::function<void()> call;
    const char* cause;  // a regular expression
};

class Fault : public testing::TestWithParam<fault_row> {};

TEST_P(Fault, IsACrashNamedWithItsPlaceAndTheProcessGoesOn) {
    void* const frames = registeredFrames();
    const module_call_outcome outcome = guardModuleCall(GetParam().call);
    EXPECT_TRUE(outcome.crashed()) << outcome.cause;
    EXPECT_TRUE(std::regex_match(outcome.cause, std::regex(GetParam().cause))) << outcome.cause;
    EXPECT_EQ(registeredFrames(), frames);
}

const fault_row kFaults[] = {
    {"a write through null", [] { *nowhere = 1; },
     "access violation writing address 0x00000000 at zorv_host_tests\\.exe\\+0x[0-9A-F]+"},
    {"a read of a low address", [] { zero = *reinterpret_cast<volatile int*>(lowAddress); },
     "access violation reading address 0x00000018 at .*"},
    {"a division by zero", [] { zero = 10 / zero; }, "integer division by zero at zorv_host_tests\\.exe\\+0x[0-9A-F]+"},
    {"a structured exception", [] { RaiseException(0xE0000001, 0, 0, nullptr); }, "structured exception 0xE0000001 at .*"},
    {"a stack overflow", [] { zero = recurse(zero); }, "stack overflow at zorv_host_tests\\.exe\\+0x[0-9A-F]+"},
};
INSTANTIATE_TEST_SUITE_P(ModuleCallGuardOnWindows, Fault, testing::ValuesIn(kFaults), rowName<fault_row>);

TEST(ModuleCallGuardOnWindows, AnExceptionOfGccLeavesTheChainOfFramesAsItWas) {
    void* const frames = registeredFrames();
    EXPECT_EQ(guardModuleCall([] { throw std::runtime_error("gcc"); }).cause, "std::runtime_error: \"gcc\"");
    EXPECT_EQ(registeredFrames(), frames);
    EXPECT_TRUE(guardModuleCall([] {}).returned());
    EXPECT_EQ(registeredFrames(), frames);
}

TEST(ModuleCallGuardOnWindows, ACrashInsideANestedGuardEndsOnlyThatOne) {
    module_call_outcome inner;
    const module_call_outcome outer = guardModuleCall([&] { inner = guardModuleCall([] { *nowhere = 2; }); });
    EXPECT_TRUE(outer.returned());
    EXPECT_TRUE(inner.crashed());
}

}  // namespace
