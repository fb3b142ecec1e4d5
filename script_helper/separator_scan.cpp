#include "separator_scan.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif
// The wide scan needs the GNU compilers' per-function targets; clang for the MSVC ABI
// offers AVX2 intrinsics only to a build that assumes AVX2, so that build scans with SSE2.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(_MSC_VER)
#  include <cpuid.h>
#  include <immintrin.h>
#  define ZORV_SCAN_AVX2 1
#else
#  define ZORV_SCAN_AVX2 0
#endif

namespace separator_scan {
namespace {

// Makes the separator at `at` a NUL and records what follows it: the value behind an
// "=", else the next part, counted in `count` (a local of the caller's, kept in a
// register across a block: the NUL stores could alias command.partCount). False when
// the scan ends there: at the value, or at the last part (behind it, dots and "="
// belong to that part).
inline bool takeSeparator(parsed_command& command, int& count, char* at) {
    const bool isValue = *at == '=';
    *at = '\0';
    if (isValue) {
        command.value = at + 1;
        command.hasValue = true;
        return false;
    }
    command.parts[count++] = at + 1;
    return count < MAX_COMMAND_PARTS;
}

// Takes every separator of a block, in order, from its mask (one bit a byte); false
// when the scan ends.
inline bool takeBlock(parsed_command& command, char* block, std::uint64_t hits) {
    int count = command.partCount;  // a register across the block's NUL stores
    for (; hits != 0; hits &= hits - 1) {
        if (!takeSeparator(command, count, block + __builtin_ctzll(hits))) {
            command.partCount = count;
            return false;
        }
    }
    command.partCount = count;
    return true;
}

// The caller's text and the copy the NULs go into. Each scan reads the text and writes
// into the copy: reading what was just written, the copy, would make the loads wait for
// the copy's stores.
struct text_and_copy {
    const char* text;
    char* copy;
    // The place in the copy of the text's byte at `at`.
    char* at(const char* in) const { return copy + (in - text); }
};

void splitBytes(parsed_command& command, const char* position, const char* const end, const text_and_copy& both) {
    int count = command.partCount;  // a register across the NUL stores
    for (; position < end; ++position) {
        if ((*position == '.' || *position == '=') && !takeSeparator(command, count, both.at(position))) break;
    }
    command.partCount = count;
}

#if defined(__SSE2__)
// The bytes of the 16 at `at` that are "." or "=", as 0xFF.
inline __m128i separators16(const char* at, __m128i dot, __m128i equals) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_cmpeq_epi8(chunk, dot), _mm_cmpeq_epi8(chunk, equals));
}

inline std::uint64_t mask16(__m128i hits) { return static_cast<std::uint32_t>(_mm_movemask_epi8(hits)); }

// From `position` on, fewer than 32 bytes, in one block of masks: 16 or more bytes as
// the 16 at `position` and the 16 that end at `end` (they overlap, and a byte seen twice
// sets the same bit twice); fewer as the 16 that end at `end`, reaching back into bytes
// already scanned (never before `start`), those bits cleared; or a byte loop when the
// whole text is shorter than 16.
void splitTail(parsed_command& command, const char* const start, const char* position, const char* const end,
               const text_and_copy& both) {
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i equals = _mm_set1_epi8('=');
    if (position == end) return;
    if (end - position >= 16) {
        const char* const last = end - 16;
        const std::uint64_t mask =
            mask16(separators16(position, dot, equals)) | mask16(separators16(last, dot, equals)) << (last - position);
        takeBlock(command, both.at(position), mask);
        return;
    }
    if (end - start >= 16) {
        const char* const last = end - 16;
        const auto behind = static_cast<unsigned int>(position - last);
        takeBlock(command, both.at(last), mask16(separators16(last, dot, equals)) >> behind << behind);
        return;
    }
    splitBytes(command, position, end, both);
}

// 64 bytes a step: a block without separators, the common case, costs one test; the
// separators of a block are taken from the masks already made. Then 32, then the tail.
void splitSse2(parsed_command& command, const char* const start, const char* const end, const text_and_copy& both) {
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i equals = _mm_set1_epi8('=');
    const char* position = start;
    for (; end - position >= 64; position += 64) {
        __m128i hits[4];
        for (int part = 0; part < 4; ++part) hits[part] = separators16(position + 16 * part, dot, equals);
        const __m128i any = _mm_or_si128(_mm_or_si128(hits[0], hits[1]), _mm_or_si128(hits[2], hits[3]));
        if (_mm_movemask_epi8(any) == 0) continue;
        std::uint64_t mask = 0;
        for (int part = 3; part >= 0; --part) mask = mask << 16 | mask16(hits[part]);
        if (!takeBlock(command, both.at(position), mask)) return;
    }
    if (end - position >= 32) {
        const std::uint64_t mask =
            mask16(separators16(position, dot, equals)) | mask16(separators16(position + 16, dot, equals)) << 16;
        if (!takeBlock(command, both.at(position), mask)) return;
        position += 32;
    }
    splitTail(command, start, position, end, both);
}
#endif

#if ZORV_SCAN_AVX2
__attribute__((target("avx2"))) inline __m256i separators32(const char* at, __m256i dot, __m256i equals) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_or_si256(_mm256_cmpeq_epi8(chunk, dot), _mm256_cmpeq_epi8(chunk, equals));
}

__attribute__((target("avx2"))) inline std::uint64_t mask32(__m256i hits) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

// As splitSse2, in 32-byte halves.
__attribute__((target("avx2"))) void splitAvx2(parsed_command& command, const char* const start,
                                                const char* const end, const text_and_copy& both) {
    const __m256i dot = _mm256_set1_epi8('.');
    const __m256i equals = _mm256_set1_epi8('=');
    const char* position = start;
    for (; end - position >= 64; position += 64) {
        const __m256i low = separators32(position, dot, equals);
        const __m256i high = separators32(position + 32, dot, equals);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any)) continue;
        if (!takeBlock(command, both.at(position), mask32(high) << 32 | mask32(low))) return;
    }
    if (end - position >= 32) {
        if (!takeBlock(command, both.at(position), mask32(separators32(position, dot, equals)))) return;
        position += 32;
    }
    splitTail(command, start, position, end, both);
}

// AVX2 needs the CPU's instructions and the system's saving of the wide registers.
bool cpuRunsAvx2() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool avx = (ecx & bit_AVX) != 0, osSaves = (ecx & bit_OSXSAVE) != 0;
    if (!avx || !osSaves) return false;
    unsigned int low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6) != 6) return false;  // the XMM and YMM state
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & bit_AVX2) != 0;
}
#endif

width detectWidest() {
#if ZORV_SCAN_AVX2
    if (cpuRunsAvx2()) return width::avx2;
#endif
#if defined(__SSE2__)
    return width::sse2;
#else
    return width::bytes;
#endif
}

// Found when the module loads, before any parse, and never changed.
const width kWidest = detectWidest();

// The scan of `chosen`, a width this build and CPU can run.
inline void splitAt(width chosen, parsed_command& command, const char* text, char* copy, std::size_t length) {
    const text_and_copy both{text, copy};
    const char* const end = text + length;
    switch (chosen) {
#if ZORV_SCAN_AVX2
        case width::avx2:
            // A text shorter than a wide step takes no wide instruction at all.
            if (length >= 64) {
                splitAvx2(command, text, end, both);
                return;
            }
            splitSse2(command, text, end, both);
            return;
#endif
#if defined(__SSE2__)
        case width::sse2: splitSse2(command, text, end, both); return;
#endif
        default: splitBytes(command, text, end, both); return;
    }
}

}  // namespace

width widest() noexcept { return kWidest; }

void split(parsed_command& command, const char* text, char* copy, std::size_t length) noexcept {
    splitAt(kWidest, command, text, copy, length);
}

void split(parsed_command& command, const char* text, char* copy, std::size_t length, width chosen) noexcept {
    splitAt(chosen > kWidest ? kWidest : chosen, command, text, copy, length);
}

}  // namespace separator_scan
