// zorv_string: a copyable 8-bit text with a terminating NUL, and the operations that
// scripts build their commands from.
//
// Ownership: every zorv_string owns its characters; copies are deep. A failed
// allocation throws std::bad_alloc and leaves the target unchanged.
// Texts up to kInlineCapacity bytes live inside the object and allocate nothing.
//
// Choices this library makes where callers could expect several behaviours:
// - A null `const char*` is the empty text (construction, assignment, comparison).
// - Numbers: a leading '-' for negatives; INT_MIN is formatted exactly. Bases 2 to 36
//   (lower-case digits); any other base is taken as 10. A width pads on the left with
//   `fill`, where fill 0 stands for a space.
// - toInt()/operator int(): an optional '+' or '-' followed by decimal digits, and
//   nothing else; any other text (empty, partly numeric, spaces, out of the int range)
//   gives 0.
// - Markers are "%1" to "%9". arg() replaces every occurrence of the lowest-numbered
//   marker left; with no marker left the text is returned unchanged.
// - Comparisons are exact and mind letter case.
#pragma once

#include <cstddef>

#include <zorv/zorv_string_export.h>

class ZORV_STRING_API zorv_string {
public:
    static constexpr unsigned int kInlineCapacity = 31;

    zorv_string() noexcept;
    zorv_string(const char* text);  // NOLINT: implicit by design, like the literals it wraps
    zorv_string(const char* text, unsigned int length);
    zorv_string(int value, char fill, unsigned int width, int base);
    zorv_string(const zorv_string& other);
    zorv_string(zorv_string&& other) noexcept;
    virtual ~zorv_string();

    zorv_string& operator=(const zorv_string& other);
    zorv_string& operator=(zorv_string&& other) noexcept;
    zorv_string& operator=(const char* text);

    zorv_string& operator+=(const zorv_string& other);
    zorv_string& operator+=(const char* text);
    zorv_string& append(const char* text, unsigned int length);
    // Makes room for `capacity` bytes before the NUL without changing the text.
    void reserve(unsigned int capacity);

    operator const char*() const noexcept { return data_; }  // NOLINT: the host-facing view
    const char* c_str() const noexcept { return data_; }
    unsigned int length() const noexcept { return length_; }
    bool isEmpty() const noexcept { return length_ == 0; }

    int toInt() const noexcept;
    operator int() const noexcept { return toInt(); }  // NOLINT: part of the string contract

    zorv_string arg(const zorv_string& value) const;
    zorv_string arg(int value, char fill, unsigned int width, int base) const;
    // One pass over this text: the lowest-numbered marker becomes values[0], the next
    // lowest values[1], and so on. Inserted texts are never scanned for markers, so a
    // "%1" inside a value arrives unchanged. Markers beyond `count` stay as they are.
    zorv_string args(const zorv_string* const* values, unsigned int count) const;

    // before = the text up to the first `separator`, after = the rest behind it.
    // Without the separator, before = the whole text and after = empty. Returns the
    // separator's position, or -1 when it is absent. before and after may alias *this.
    int split(char separator, zorv_string& before, zorv_string& after) const;

private:
    // The framework's stores without a library call (a private header of the platform).
    friend struct zorv_string_access;

    void assign(const char* text, unsigned int length);
    void growTo(unsigned int capacity);
    // Makes `fresh`, room for `capacity` characters and a NUL, this text's buffer in
    // place of the current one, which goes. The text itself is the caller's to copy.
    void replaceBuffer(char* fresh, unsigned int capacity) noexcept;
    bool isInline() const noexcept { return data_ == inline_; }

    char* data_;
    unsigned int length_;
    unsigned int capacity_;
    char inline_[kInlineCapacity + 1];
};

ZORV_STRING_API const zorv_string operator+(const zorv_string& left, const zorv_string& right);
ZORV_STRING_API const zorv_string operator+(const zorv_string& left, const char* right);
ZORV_STRING_API const zorv_string operator+(const char* left, const zorv_string& right);

ZORV_STRING_API bool operator==(const zorv_string& left, const zorv_string& right) noexcept;
ZORV_STRING_API bool operator==(const zorv_string& left, const char* right) noexcept;
// True when the text is exactly the decimal form of `right` ("7", "-3"; not "07").
ZORV_STRING_API bool operator==(const zorv_string& left, int right) noexcept;
inline bool operator!=(const zorv_string& left, const zorv_string& right) noexcept { return !(left == right); }
inline bool operator!=(const zorv_string& left, const char* right) noexcept { return !(left == right); }
inline bool operator!=(const zorv_string& left, int right) noexcept { return !(left == right); }
