// Allocation-failure injection for the test executable: its global operator new and
// the string library's allocator hook both count live allocations and, once armed,
// fail the N-th allocation with std::bad_alloc.
#pragma once

#include <cstddef>

namespace allocation_faults {

// Fails the n-th allocation from now (n >= 1); stays armed until it has fired.
void failAfter(long n);
void disarm();
bool fired();
// Allocations made and not yet freed, by the executable's code and the string library.
long live();
// Allocations made since the last failAfter or disarm.
long madeSinceArming();
// Bytes asked for by the latest allocation, whether it was granted or failed.
std::size_t lastRequestSize();

}  // namespace allocation_faults
