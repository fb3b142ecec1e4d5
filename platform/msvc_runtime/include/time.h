// The C runtime's <time.h> with struct timespec, which the platform's own header
// declares and Wine's lacks; the C++ library's thread support names it.
#pragma once

#include_next <time.h>

struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
