#include "text_escape.h"

#include <cstdint>
#include <cstring>

#if (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)) && \
    (defined(__GNUC__) || defined(__clang__))
#  include <emmintrin.h>
#endif

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether none of the eight bytes in `word` needs escaping: none below 0x20, above
// 0x7E or a backslash (the tests for a byte below a bound, above one, and equal to one,
// on every byte of the word at once).
bool allPlain(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighBits;
    const std::uint64_t above = ((word + kOnes * (0x7F - 0x7E)) | word) & kHighBits;
    const std::uint64_t notBackslash = word ^ (kOnes * '\\');
    const std::uint64_t backslash = (notBackslash - kOnes) & ~notBackslash & kHighBits;
    return (below | above | backslash) == 0;
}

bool needsEscape(unsigned char c) { return c == '\\' || c < 0x20 || c > 0x7E; }

// The first byte from `from` on that needs escaping, or `length`: eight bytes at a time,
// and at the end of a text of eight bytes or more its last eight in one piece
// (overlapping those already read).
std::size_t firstToEscapeByWords(const char* text, std::size_t from, std::size_t length) {
    std::uint64_t word;
    while (from + sizeof word <= length) {
        std::memcpy(&word, text + from, sizeof word);
        if (!allPlain(word)) break;
        from += sizeof word;
    }
    if (from + sizeof word > length && length >= sizeof word && from < length) {
        std::memcpy(&word, text + length - sizeof word, sizeof word);
        if (allPlain(word)) return length;
    }
    while (from < length && !needsEscape(static_cast<unsigned char>(text[from]))) ++from;
    return from;
}

#if (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)) && \
    (defined(__GNUC__) || defined(__clang__))

// The same sixteen bytes at a time where the processor has SSE2: a byte below 0x20 or
// from 0x80 on is below 0x20 as a signed byte; 0x7F and the backslash are compared.
std::size_t firstToEscape(const char* text, std::size_t from, std::size_t length) {
    constexpr std::size_t kBlock = 16;
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i backslash = _mm_set1_epi8('\\');
    const auto escapes = [&](const char* at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i found = _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpeq_epi8(bytes, backslash)));
        return static_cast<unsigned>(_mm_movemask_epi8(found));
    };
    for (; from + kBlock <= length; from += kBlock) {
        if (const unsigned found = escapes(text + from)) return from + static_cast<std::size_t>(__builtin_ctz(found));
    }
    if (from >= length || length < kBlock) return firstToEscapeByWords(text, from, length);
    // The last sixteen bytes, without those before `from`.
    const unsigned found = escapes(text + length - kBlock) >> (from - (length - kBlock));
    return found ? from + static_cast<std::size_t>(__builtin_ctz(found)) : length;
}

#else

std::size_t firstToEscape(const char* text, std::size_t from, std::size_t length) {
    return firstToEscapeByWords(text, from, length);
}

#endif

}  // namespace

void appendEscaped(std::string& out, const char* text, std::size_t length) {
    std::size_t plainFrom = 0;
    for (std::size_t i = firstToEscape(text, 0, length); i < length; i = firstToEscape(text, i + 1, length)) {
        // The run of bytes written as they are goes in one piece.
        out.append(text + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out.append("\\\\", 2);
        } else {
            const char escaped[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
            out.append(escaped, 4);
        }
    }
    out.append(text + plainFrom, length - plainFrom);
}

std::string escapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text.data(), text.size());
    return out;
}

bool unescapeText(const std::string& written, std::string& out, std::string& expected) {
    out.clear();
    out.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '\\') {
            out += written[i];
            continue;
        }
        if (i + 1 < written.size() && written[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        const int high = i + 3 < written.size() && written[i + 1] == 'x' ? hexValue(written[i + 2]) : -1;
        const int low = high >= 0 ? hexValue(written[i + 3]) : -1;
        if (low < 0) {
            expected = "\\xNN or \\\\ after a backslash";
            return false;
        }
        if (high == 0 && low == 0) {
            expected = "a byte other than \\x00 (texts end at NUL)";
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return true;
}
