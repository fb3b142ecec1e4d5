// The stack buffer check of the platform compiler's /GS (clang-cl's default): each
// function with a local array keeps __security_cookie, mixed with its frame, between
// its locals and its return address and hands it to __security_check_cookie before
// it returns. A changed cookie means the frame was overrun, and the process ends at
// once (__fastfail, "stack cookie check failure"): returning would jump where the
// overrun wrote. The module's start-up sets the cookie before any of its own code
// runs and it never changes afterwards.
#include <stdint.h>

#include "startup.h"

extern "C" {
struct zorv_file_time {
    unsigned long low;
    unsigned long high;
};
__declspec(dllimport) void __stdcall GetSystemTimeAsFileTime(zorv_file_time* time);
__declspec(dllimport) unsigned long __stdcall GetCurrentProcessId();
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId();
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);

// The value the platform's runtime starts from; one that start-up did not replace
// would show as this.
constexpr uintptr_t kDefaultCookie = 0xBB40E64Eu;
uintptr_t __security_cookie = kDefaultCookie;

void __fastcall __security_check_cookie(uintptr_t cookie) {
    if (cookie == __security_cookie) return;
    constexpr unsigned int kStackCookieCheckFailure = 2;
    __asm__ volatile("int $0x29" : : "c"(kStackCookieCheckFailure));
    __builtin_unreachable();
}
}

namespace zorv_runtime {

void initialiseSecurityCookie() noexcept {
    zorv_file_time now{};
    GetSystemTimeAsFileTime(&now);
    long long counter = 0;
    QueryPerformanceCounter(&counter);
    uintptr_t cookie = now.low ^ now.high ^ GetCurrentProcessId() ^ GetCurrentThreadId() ^
                       static_cast<uintptr_t>(counter) ^ static_cast<uintptr_t>(counter >> 32) ^
                       reinterpret_cast<uintptr_t>(&counter);
    // The platform's runtime keeps the two top bytes clear of zero, so that a string
    // copy cannot write the cookie, and never uses the default.
    if (cookie == kDefaultCookie || cookie == 0) cookie = kDefaultCookie + 1;
    if ((cookie & 0xFFFF0000u) == 0) cookie |= (cookie | 0x4711u) << 16;
    __security_cookie = cookie;
}

}  // namespace zorv_runtime
