#include "string_census.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

long alive = 0;

// Checks at the library's unload, when every module and program that used it is done.
struct census_report {
    ~census_report() {
        if (alive == 0) return;
        std::fprintf(stderr,
                     "zorv_string census: %ld string(s) made were never destroyed (a string the module made "
                     "leaks, or was released without its destructor)\n",
                     alive);
        std::fflush(stderr);
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), 3);
#else
        std::_Exit(3);
#endif
    }
} report;

}  // namespace

namespace zorv_string_census {

void made() noexcept { ++alive; }
void destroyed() noexcept { --alive; }

}  // namespace zorv_string_census
