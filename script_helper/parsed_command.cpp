#include <zorv/parsed_command.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

const char parsed_command::emptyText[1] = {'\0'};

namespace {

// Makes the separator at `at` a NUL and records what follows it: the value behind an
// "=", else the next part. False when the scan ends there: at the value, or at the
// last part (behind it, dots and "=" belong to that part).
inline bool takeSeparator(parsed_command& command, char* at) {
    const bool isValue = *at == '=';
    *at = '\0';
    if (isValue) {
        command.value = at + 1;
        command.hasValue = true;
        return false;
    }
    command.parts[command.partCount++] = at + 1;
    return command.partCount < MAX_COMMAND_PARTS;
}

#if defined(__SSE2__)
// A mask of the bytes of the 16 at `at` that are "." or "=".
inline unsigned int separatorMask(const char* at, __m128i dot, __m128i equals) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned int>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, dot), _mm_cmpeq_epi8(chunk, equals))));
}

// Takes every separator of a block, in order, from its mask; false when the scan ends.
inline bool takeBlock(parsed_command& command, char* block, unsigned int hits) {
    for (; hits != 0; hits &= hits - 1) {
        if (!takeSeparator(command, block + __builtin_ctz(hits))) return false;
    }
    return true;
}

// The separators of the 64 bytes at `at`, one bit a byte. A block without any, the
// common case, costs one mask for all four 16-byte parts.
inline std::uint64_t separators64(const char* at, __m128i dot, __m128i equals) {
    __m128i hits[4];
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        hits[part] = _mm_or_si128(_mm_cmpeq_epi8(chunk, dot), _mm_cmpeq_epi8(chunk, equals));
    }
    const __m128i any = _mm_or_si128(_mm_or_si128(hits[0], hits[1]), _mm_or_si128(hits[2], hits[3]));
    if (_mm_movemask_epi8(any) == 0) return 0;
    std::uint64_t mask = 0;
    for (int part = 3; part >= 0; --part) {
        mask = mask << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(hits[part]));
    }
    return mask;
}

inline bool takeBlock64(parsed_command& command, char* block, std::uint64_t hits) {
    for (; hits != 0; hits &= hits - 1) {
        if (!takeSeparator(command, block + __builtin_ctzll(hits))) return false;
    }
    return true;
}
#endif

// The separators of [start, end) in one pass: 64 bytes a step, then 32 and 16, every
// separator of a step taken from one mask. The last few bytes are read in one 16-byte
// step that ends at `end` and reaches back into bytes already scanned, never before
// `start`.
void splitAtSeparators(parsed_command& command, char* const start, char* const end) {
    char* position = start;
#if defined(__SSE2__)
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i equals = _mm_set1_epi8('=');
    for (; end - position >= 64; position += 64) {
        if (!takeBlock64(command, position, separators64(position, dot, equals))) return;
    }
    if (end - position >= 32) {
        const unsigned int hits =
            separatorMask(position, dot, equals) | separatorMask(position + 16, dot, equals) << 16;
        if (!takeBlock(command, position, hits)) return;
        position += 32;
    }
    if (end - position >= 16) {
        if (!takeBlock(command, position, separatorMask(position, dot, equals))) return;
        position += 16;
    }
    if (position < end && end - start >= 16) {
        char* const last = end - 16;
        const auto behind = static_cast<unsigned int>(position - last);  // bytes already scanned
        takeBlock(command, last, separatorMask(last, dot, equals) >> behind << behind);
        return;
    }
#endif
    for (; position < end; ++position) {
        if ((*position == '.' || *position == '=') && !takeSeparator(command, position)) return;
    }
}

}  // namespace

parsed_command::parsed_command(const char* text) : parsed_command(text, nullptr, 0) {}

parsed_command::parsed_command(const char* text, char* area, std::size_t areaSize)
    : name(emptyText), value(emptyText), partCount(0), hasValue(false), buffer(nullptr) {
    for (const char*& part : parts) part = emptyText;
    if (!text) return;
    const std::size_t length = std::strlen(text);
    if (length == 0) return;

    buffer = length < areaSize ? area : new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    name = buffer;
    splitAtSeparators(*this, buffer, buffer + length);
}

parsed_command::~parsed_command() { delete[] buffer; }
