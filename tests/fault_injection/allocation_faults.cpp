/*
 * Every form of operator new below and the string library's hook go through allocate, and every
 * form of delete goes through release, so one set of counters covers both. Arming restarts the
 * request count; the request that reaches the armed number throws once and disarms itself. Since
 * disarm clears both the fired flag and the count, a test has to read them first.
 */
#include "allocation_faults.h"

#include <cstdlib>
#include <new>

#include "zorv_string_allocator.h"

namespace {

long liveCount = 0;
long madeCount = 0;
long failAt = 0;  // 0: never
bool hasFired = false;
std::size_t lastSize = 0;

void* allocate(std::size_t size) {
    ++madeCount;
    lastSize = size;
    if (failAt != 0 && madeCount == failAt) {
        failAt = 0;
        hasFired = true;
        throw std::bad_alloc();
    }
    // Zero bytes become one, because malloc(0) may return null, which would look like exhausted
    // memory.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++liveCount;
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    --liveCount;
    std::free(block);
}

// The string library allocates through its hook, which a DLL's own operator new
// would not reach; install the same counting pair there before main runs.
const bool hookInstalled = (zorv_string_set_allocator(allocate, release), true);

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace allocation_faults {

void failAfter(long n) {
    madeCount = 0;
    failAt = n;
    hasFired = false;
}

void disarm() {
    madeCount = 0;
    failAt = 0;
    hasFired = false;
}

bool fired() { return hasFired && hookInstalled; }
long live() { return liveCount; }
long madeSinceArming() { return madeCount; }
std::size_t lastRequestSize() { return lastSize; }

}  // namespace allocation_faults
