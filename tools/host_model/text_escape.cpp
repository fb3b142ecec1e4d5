#include "text_escape.h"

#include <cstdint>
#include <cstring>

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

}  // namespace

void appendEscaped(std::string& out, const char* text, std::size_t length) {
    std::size_t plainFrom = 0;
    std::size_t i = 0;
    while (i < length) {
        // Eight plain bytes at a time, the common case; at the end of a text of eight
        // bytes or more, its last eight (overlapping those already read).
        std::uint64_t word;
        if (i + sizeof word <= length) {
            std::memcpy(&word, text + i, sizeof word);
            if (allPlain(word)) {
                i += sizeof word;
                continue;
            }
        } else if (length >= sizeof word) {
            std::memcpy(&word, text + length - sizeof word, sizeof word);
            if (allPlain(word)) break;
        }
        // A piece with a byte to escape: byte by byte, each run of plain bytes in one piece.
        const std::size_t pieceEnd = i + sizeof word < length ? i + sizeof word : length;
        for (; i < pieceEnd; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c != '\\' && c >= 0x20 && c <= 0x7E) continue;
            out.append(text + plainFrom, i - plainFrom);
            plainFrom = i + 1;
            if (c == '\\') {
                out.append("\\\\", 2);
            } else {
                const char escaped[4] = {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
                out.append(escaped, 4);
            }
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
