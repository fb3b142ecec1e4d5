// The string library's arg (in successive calls), split, list constructor and toInt against simple
// reference models over std::string. The input is split at NUL bytes into a text and
// up to three arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <zorv/zorv_string.h>
#include <zorv/zorv_stringlist.h>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Takes the string's own length instead of searching for the NUL, so a wrong length shows up in
// the comparisons.
std::string str(const zorv_string& text) { return std::string(static_cast<const char*>(text), text.length()); }

// "%0" and a '%' at the very end are plain text.
bool isMarkerAt(const std::string& text, std::size_t i) {
    return text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
}

// The lowest-numbered markers get the values in order; inserted values are not rescanned.
std::string referenceArgs(const std::string& text, const std::vector<std::string>& values) {
    // slot maps a marker digit to the index of its value, or -1 to leave the marker as it is. With
    // "%3 %1 %3" and the values a, b, digit 1 gets a and digit 3 gets b, which makes "b a b".
    // Surplus values are dropped.
    int slot[10];
    bool present[10] = {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isMarkerAt(text, i)) present[text[i + 1] - '0'] = true;
    }
    std::size_t next = 0;
    for (int d = 1; d <= 9; ++d) slot[d] = present[d] && next < values.size() ? static_cast<int>(next++) : -1;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isMarkerAt(text, i) && slot[text[i + 1] - '0'] >= 0) {
            out += values[static_cast<std::size_t>(slot[text[i + 1] - '0'])];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One sign and then digits only; an empty text, a lone sign, any other character or a number
// outside int gives 0.
int referenceToInt(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        // Stops growing beyond 2^32, so a long run of digits cannot overflow. The value is then
        // already out of range and ends as 0, while the loop still checks the remaining
        // characters.
        if (value <= (1LL << 32)) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
}

// An empty text gives no pieces, but "a," gives "a" and an empty one: a separator always has a
// piece after it.
std::vector<std::string> referenceList(const std::string& text, char separator) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        // Only the first three NULs separate. Later ones are dropped, and the bytes after them
        // join the fourth field.
        if (data[i] == 0 && fields.size() < 4) {
            fields.emplace_back();
        } else if (data[i] != 0) {
            fields.back() += static_cast<char>(data[i]);
        }
    }
    const std::string& text = fields[0];
    const zorv_string subject(text.c_str());
    require(str(subject) == text);

    std::vector<zorv_string> values;
    for (std::size_t k = 1; k < fields.size(); ++k) values.emplace_back(fields[k].c_str());
    // Successive calls, each on the previous result, as debugTrace makes them.
    zorv_string filled(subject);
    std::string expected = text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        filled = filled.arg(values[k]);
        // One value a call, so a marker inside an inserted value can be filled by the next call:
        // "%1" with "%1" and then "x" ends as "x", where a single call with both values would
        // leave "%1".
        expected = referenceArgs(expected, {fields[k + 1]});
        require(str(filled) == expected);
    }

    // Filled beforehand, so a split that leaves an output untouched is noticed. Without a '=' the
    // whole text must land in before, and after must become empty.
    zorv_string before("x"), after("y");
    const int position = subject.split('=', before, after);
    const std::size_t at = text.find('=');
    require(position == (at == std::string::npos ? -1 : static_cast<int>(at)));
    require(str(before) == text.substr(0, at));
    require(str(after) == (at == std::string::npos ? "" : text.substr(at + 1)));

    const zorv_stringlist list(subject, ',');
    const std::vector<std::string> pieces = referenceList(text, ',');
    std::size_t k = 0;
    for (zorv_stringlistIterator it = list.begin(); it != list.end(); ++it) {
        // The bound is tested first, so a surplus piece aborts instead of reading past the
        // reference; the check after the loop catches missing ones.
        require(k < pieces.size() && str(*it) == pieces[k]);
        ++k;
    }
    require(k == pieces.size());

    require(subject.toInt() == referenceToInt(text));
    // Equality with an int goes by its decimal text, not by the number read: "007" reads as 7 but
    // does not equal 7, and "abc" reads as 0 but does not equal 0.
    require((subject == subject.toInt()) == (std::to_string(subject.toInt()) == text));

    zorv_string joined = subject + subject;
    // Appending a string to itself: the source is the very text being extended, and must still be
    // read whole.
    joined += joined;
    require(str(joined) == text + text + text + text);
    return 0;
}
