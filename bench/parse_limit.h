// The parse's limit: the same work as parsed_command's constructor and nothing else (one
// allocation of L + 1, one copy, then every separator found 64 bytes a step with one
// test for a block without separators, AVX2 where the CPU has it, SSE2 otherwise, each
// made a NUL with its part or the value recorded, until the first "=" or the 32nd
// part), and the floor (the allocation and the copy alone). Shared by the timed parse
// benchmarks and the instruction counts; x86-64 with the GNU compilers.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <zorv/parsed_command.h>

namespace parse_limit {

// A path of `length` bytes, with a dot every `spacing` bytes and a value at the end.
inline std::string makePath(std::size_t length, std::size_t spacing) {
    std::string path(length, 'p');
    for (std::size_t i = spacing; i + 1 < length; i += spacing) path[i] = '.';
    if (length > 4) path[length - 3] = '=';
    return path;
}

// The path of makePath, placed so that the parse's copy does not land a multiple of
// 4 KiB (give or take 64 bytes) from it. Two heap blocks of 4097 bytes in a row lie
// 4112 bytes apart, and glibc's memcpy on some CPUs then runs several times slower
// (its loads wait on stores to addresses that look alike in their low 12 bits): an
// accident of the allocator, not the parse's work. The block that a copy of this
// length gets is seen once (the loops free it every time, so the same block comes
// back) and the text is put 2 KiB away from it, modulo 4 KiB.
class placed_path {
public:
    placed_path(std::size_t length, std::size_t spacing) : area_(new char[length + 1 + 4096]) {
        const std::string path = makePath(length, spacing);
        char* const probe = new char[length + 1];
        const auto distance = reinterpret_cast<std::uintptr_t>(probe) - reinterpret_cast<std::uintptr_t>(area_);
        delete[] probe;
        const std::size_t shift = (distance - 2048) & 4095;  // probe - text is 2048 modulo 4096
        text_ = area_ + shift;
        std::memcpy(text_, path.c_str(), length + 1);
    }
    ~placed_path() { delete[] area_; }
    placed_path(const placed_path&) = delete;
    placed_path& operator=(const placed_path&) = delete;
    const char* c_str() const { return text_; }

private:
    char* area_;
    char* text_;
};

struct split_parts {
    const char* parts[MAX_COMMAND_PARTS];
    const char* value = nullptr;
    int count = 0;
};

// Records the separator at `at`; false when the scan ends there.
inline bool takeSeparator(char* at, split_parts& out) {
    const bool isValue = *at == '=';
    *at = '\0';
    if (isValue) {
        out.value = at + 1;
        return false;
    }
    out.parts[out.count++] = at + 1;
    return out.count < MAX_COMMAND_PARTS;
}

// Every separator of a block at once: `hits` has a bit for each "." or "=".
inline bool takeBlock(char* block, unsigned int hits, split_parts& out) {
    for (; hits != 0; hits &= hits - 1) {
        if (!takeSeparator(block + __builtin_ctz(hits), out)) return false;
    }
    return true;
}

// The count is kept in a register for the whole block: the NUL stores could otherwise
// alias it.
inline bool takeBlock64(char* block, std::uint64_t hits, split_parts& out) {
    int count = out.count;
    for (; hits != 0; hits &= hits - 1) {
        char* const at = block + __builtin_ctzll(hits);
        const bool isValue = *at == '=';
        *at = '\0';
        if (isValue) {
            out.value = at + 1;
            out.count = count;
            return false;
        }
        out.parts[count++] = at + 1;
        if (count == MAX_COMMAND_PARTS) {
            out.count = count;
            return false;
        }
    }
    out.count = count;
    return true;
}

// 64 bytes a step, one test for a block without separators, then 32.
__attribute__((target("avx2"))) inline std::size_t scanAvx2(char* buffer, std::size_t length, split_parts& out) {
    const __m256i dot = _mm256_set1_epi8('.');
    const __m256i equals = _mm256_set1_epi8('=');
    const auto hitsOf = [&](std::size_t at) __attribute__((target("avx2"))) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at));
        return _mm256_or_si256(_mm256_cmpeq_epi8(chunk, dot), _mm256_cmpeq_epi8(chunk, equals));
    };
    std::size_t at = 0;
    for (; at + 64 <= length; at += 64) {
        const __m256i low = hitsOf(at), high = hitsOf(at + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        const std::uint64_t hits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high)))
                                       << 32 |
                                   static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
        if (!takeBlock64(buffer + at, hits, out)) return length;
    }
    for (; at + 32 <= length; at += 32) {
        if (!takeBlock(buffer + at, static_cast<unsigned int>(_mm256_movemask_epi8(hitsOf(at))), out)) return length;
    }
    return at;
}

// 64 bytes a step, one test for a block without separators, then 16.
inline std::size_t scanSse2(char* buffer, std::size_t length, split_parts& out) {
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i equals = _mm_set1_epi8('=');
    const auto hitsOf = [&](std::size_t at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
        return _mm_or_si128(_mm_cmpeq_epi8(chunk, dot), _mm_cmpeq_epi8(chunk, equals));
    };
    std::size_t at = 0;
    for (; at + 64 <= length; at += 64) {
        const __m128i a = hitsOf(at), b = hitsOf(at + 16), c = hitsOf(at + 32), d = hitsOf(at + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
        std::uint64_t hits = 0;
        for (const __m128i part : {d, c, b, a}) hits = hits << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(part));
        if (!takeBlock64(buffer + at, hits, out)) return length;
    }
    for (; at + 16 <= length; at += 16) {
        if (!takeBlock(buffer + at, static_cast<unsigned int>(_mm_movemask_epi8(hitsOf(at))), out)) return length;
    }
    return at;
}

inline bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

inline split_parts limitSplit(char* buffer, std::size_t length) {
    split_parts out;
    std::size_t at = haveAvx2() ? scanAvx2(buffer, length, out) : scanSse2(buffer, length, out);
    for (; at < length; ++at) {
        if ((buffer[at] == '.' || buffer[at] == '=') && !takeSeparator(buffer + at, out)) break;
    }
    return out;
}

// The limit's parse of `text`; what it found reaches memory, so none of it is left out.
inline void limitParse(const char* text) {
    const std::size_t length = std::strlen(text);
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    split_parts out = limitSplit(buffer, length);
    asm volatile("" : : "r"(&out) : "memory");
    delete[] buffer;
}

// The floor: the allocation and the copy alone.
inline void floorCopy(const char* text) {
    const std::size_t length = std::strlen(text);
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    asm volatile("" : : "r"(buffer) : "memory");
    delete[] buffer;
}

// True when the limit finds what the parse finds for `path`.
inline bool sameWork(const std::string& path) {
    std::string copy = path;
    const split_parts out = limitSplit(copy.data(), copy.size());
    const parsed_command command(path.c_str());
    if (out.count != command.partCount || (out.value != nullptr) != command.hasValue) return false;
    for (int i = 0; i < out.count; ++i) {
        if (std::strcmp(out.parts[i], command.parts[i]) != 0) return false;
    }
    return !out.value || std::strcmp(out.value, command.value) == 0;
}

}  // namespace parse_limit
