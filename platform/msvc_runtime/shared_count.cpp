// The out-of-line members of shared_ptr's control block. Both counts are kept one less
// than the owners they count (0 is one owner); all shared owners together hold one
// weak reference, given back when the last of them goes. The counts change atomically,
// since owners in different threads may share a block.
#include <memory>

std::__shared_count::~__shared_count() {}

std::__shared_weak_count::~__shared_weak_count() {}

void std::__shared_weak_count::__release_weak() noexcept {
    if (__atomic_add_fetch(&__shared_weak_owners_, -1, __ATOMIC_ACQ_REL) == -1) __on_zero_shared_weak();
}

// weak_ptr::lock(): one more shared owner, unless the last one has gone already.
std::__shared_weak_count* std::__shared_weak_count::lock() noexcept {
    long owners = __atomic_load_n(&__shared_owners_, __ATOMIC_RELAXED);
    while (owners != -1) {
        if (__atomic_compare_exchange_n(&__shared_owners_, &owners, owners + 1, true, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED)) {
            return this;
        }
    }
    return nullptr;
}

// Blocks made by make_shared hold no deleter; those with one answer for it themselves.
const void* std::__shared_weak_count::__get_deleter(const std::type_info&) const noexcept { return nullptr; }
