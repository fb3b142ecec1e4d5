// Checks for the test programs built in the MSVC ABI, which have the C runtime but not
// the C++ library's compiled parts (so no GoogleTest). A failed check prints its place
// and expression; the program's result is the number of failed checks.
#pragma once

#include <cstdio>
#include <cstring>

namespace abi_check {

inline int& failures() {
    static int count = 0;
    return count;
}

inline bool report(bool passed, const char* file, int line, const char* what) {
    if (!passed) {
        std::printf("%s:%d: check failed: %s\n", file, line, what);
        ++failures();
    }
    return passed;
}

inline bool sameText(const char* actual, const char* expected) {
    return actual && expected ? std::strcmp(actual, expected) == 0 : actual == expected;
}

}  // namespace abi_check

#define ABI_CHECK(condition) ::abi_check::report((condition), __FILE__, __LINE__, #condition)
#define ABI_CHECK_TEXT(actual, expected)                                                    \
    (::abi_check::sameText((actual), (expected))                                            \
         ? true                                                                             \
         : (std::printf("  actual: \"%s\", expected: \"%s\"\n", (actual) ? (actual) : "null", \
                        (expected) ? (expected) : "null"),                                  \
            ::abi_check::report(false, __FILE__, __LINE__, #actual " == " #expected)))
#define ABI_RESULT() (::abi_check::failures() == 0 ? (std::puts("all checks passed"), 0) : ::abi_check::failures())
