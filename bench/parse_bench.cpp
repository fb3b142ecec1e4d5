// Parsing a command path against two references in the same run:
//   the limit: the same work as the parse and nothing else: one allocation of L + 1,
//     one copy, then every separator found (64 bytes a step with one test for a block
//     without separators; AVX2 where the CPU has it, SSE2 otherwise), each made a NUL
//     with its part or the value recorded, until the first "=" or the 32nd part;
//   the floor: the allocation and the copy alone.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "allocation_counter.h"
#include <zorv/parsed_command.h>

namespace {

// A path of `length` bytes, with a dot every `spacing` bytes and a value at the end.
std::string makePath(std::size_t length, std::size_t spacing) {
    std::string path(length, 'p');
    for (std::size_t i = spacing; i + 1 < length; i += spacing) path[i] = '.';
    if (length > 4) path[length - 3] = '=';
    return path;
}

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
__attribute__((target("avx2"))) std::size_t scanAvx2(char* buffer, std::size_t length, split_parts& out) {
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
std::size_t scanSse2(char* buffer, std::size_t length, split_parts& out) {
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

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

split_parts limitSplit(char* buffer, std::size_t length) {
    split_parts out;
    std::size_t at = kHaveAvx2 ? scanAvx2(buffer, length, out) : scanSse2(buffer, length, out);
    for (; at < length; ++at) {
        if ((buffer[at] == '.' || buffer[at] == '=') && !takeSeparator(buffer + at, out)) break;
    }
    return out;
}

void limitParse(const char* text) {
    const std::size_t length = std::strlen(text);
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    const split_parts out = limitSplit(buffer, length);
    benchmark::DoNotOptimize(out);
    delete[] buffer;
}

// True when the limit finds what the parse finds for `path`.
bool sameWork(const std::string& path) {
    std::string copy = path;
    const split_parts out = limitSplit(copy.data(), copy.size());
    const parsed_command command(path.c_str());
    if (out.count != command.partCount || (out.value != nullptr) != command.hasValue) return false;
    for (int i = 0; i < out.count; ++i) {
        if (std::strcmp(out.parts[i], command.parts[i]) != 0) return false;
    }
    return !out.value || std::strcmp(out.value, command.value) == 0;
}

void floorCopy(const char* text) {
    const std::size_t length = std::strlen(text);
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    benchmark::DoNotOptimize(buffer);
    delete[] buffer;
}

void BM_Parse(benchmark::State& state) {
    const std::string path = makePath(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    allocation_counter::scope counting;
    for (auto _ : state) {
        parsed_command command(path.c_str());
        benchmark::DoNotOptimize(command.partCount);
        benchmark::ClobberMemory();
    }
    counting.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ParseLimit(benchmark::State& state) {
    const std::string path = makePath(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    if (!sameWork(path)) {
        state.SkipWithError("the limit does other work than the parse");
        return;
    }
    allocation_counter::scope counting;
    for (auto _ : state) {
        limitParse(path.c_str());
        benchmark::ClobberMemory();
    }
    counting.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ParseFloor(benchmark::State& state) {
    const std::string path = makePath(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    allocation_counter::scope counting;
    for (auto _ : state) {
        floorCopy(path.c_str());
        benchmark::ClobberMemory();
    }
    counting.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// {length, spacing of the dots}: few dots (one every 256 bytes) and many (every 4).
void parseSizes(benchmark::internal::Benchmark* bench) {
    for (long length : {8, 64, 512, 4096}) {
        bench->Args({length, 256});
        bench->Args({length, 4});
    }
}

}  // namespace

BENCHMARK(BM_Parse)->Apply(parseSizes);
BENCHMARK(BM_ParseLimit)->Apply(parseSizes);
BENCHMARK(BM_ParseFloor)->Apply(parseSizes);
