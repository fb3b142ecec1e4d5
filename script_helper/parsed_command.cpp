#include <zorv/parsed_command.h>

#include <cstring>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

const char parsed_command::emptyText[1] = {'\0'};

namespace {

#if defined(__SSE2__)
// A mask of the bytes of the 16 at `at` that are "." or "=".
inline int separatorMask(const char* at, __m128i dot, __m128i equals) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, dot), _mm_cmpeq_epi8(chunk, equals)));
}
#endif

// The first "." or "=" in [position, end), or end: one pass for both separators,
// 64 bytes a step while no separator is near. `start` is where the buffer begins:
// the last few bytes are read in one 16-byte step that ends at `end` and may reach
// back before `position`, but never before `start`.
char* findSeparator([[maybe_unused]] char* const start, char* position, char* const end) {
#if defined(__SSE2__)
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i equals = _mm_set1_epi8('=');
    while (end - position >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position + 48));
        const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, dot), _mm_cmpeq_epi8(a, equals)),
                         _mm_or_si128(_mm_cmpeq_epi8(b, dot), _mm_cmpeq_epi8(b, equals))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, dot), _mm_cmpeq_epi8(c, equals)),
                         _mm_or_si128(_mm_cmpeq_epi8(d, dot), _mm_cmpeq_epi8(d, equals))));
        if (_mm_movemask_epi8(any) != 0) break;
        position += 64;
    }
    while (end - position >= 16) {
        const int hits = separatorMask(position, dot, equals);
        if (hits != 0) return position + __builtin_ctz(static_cast<unsigned int>(hits));
        position += 16;
    }
    if (position < end && end - start >= 16) {
        char* const last = end - 16;
        const unsigned int behind = static_cast<unsigned int>(position - last);  // bytes already scanned
        const unsigned int hits = static_cast<unsigned int>(separatorMask(last, dot, equals)) >> behind << behind;
        return hits != 0 ? last + __builtin_ctz(hits) : end;
    }
#endif
    for (; position < end; ++position) {
        if (*position == '.' || *position == '=') return position;
    }
    return end;
}

}  // namespace

parsed_command::parsed_command(const char* text)
    : name(emptyText), value(emptyText), partCount(0), hasValue(false), buffer(nullptr) {
    for (const char*& part : parts) part = emptyText;
    if (!text) return;
    const std::size_t length = std::strlen(text);
    if (length == 0) return;

    buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    name = buffer;

    // One pass over the copy, from separator to separator.
    char* position = buffer;
    char* const end = buffer + length;
    while (partCount < MAX_COMMAND_PARTS) {
        position = findSeparator(buffer, position, end);
        if (position == end) break;
        const bool isValue = *position == '=';
        *position++ = '\0';
        if (isValue) {
            value = position;
            hasValue = true;
            break;
        }
        parts[partCount++] = position;
    }
}

parsed_command::~parsed_command() { delete[] buffer; }
