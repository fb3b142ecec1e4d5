// zorv_string: the string library's copyable 8-bit text with a terminating NUL.
//
// This header declares the operations that the platform's string library promises, and
// nothing else a module could call: a module built on it imports only these, so it
// loads against the platform's own library as well as against this tree's stand-in.
// Conveniences for authors, written on these operations alone, are in
// <zorv/zorv_string_extras.h>.
//
// Ownership: every zorv_string owns its characters; copies are deep, and a string is
// released by its destructor. The members below only give the object its size: they
// belong to the library, and no code outside it reads or writes them. A failed
// allocation throws std::bad_alloc out of the operation.
//
// What callers rely on:
// - zorv_string(value, fill, width, base) and arg(value, fill, width, base) are called
//   with fill 0, width 0 and base 10: the plain decimal text of value.
// - operator const char*: the text and its NUL, valid while the string is unchanged;
//   length(): the bytes before that NUL.
// - toInt(), operator int(): the value of a decimal text.
// - arg(): a copy in which the lowest-numbered marker left ("%1" ... "%9") becomes the
//   argument; each call works on the previous result, so successive calls fill %1, %2
//   and so on. With no marker left, an empty argument changes nothing.
// - split('=', before, after): before gets the text up to the first '=', after the rest
//   behind it.
// Choices of this stand-in where the platform's library may differ (do not rely on them):
// a null `const char*` is the empty text; a negative number has a leading '-'; toInt()
// of anything but an optional sign and digits is 0; arg() replaces every occurrence of
// the lowest marker, and with no marker left returns the text unchanged; split()
// without the separator gives before = the whole text, after = empty, and returns the
// separator's position or -1; comparisons mind letter case.
#pragma once

#include <zorv/zorv_string_export.h>

struct zorv_string_internals;

class zorv_string {
public:
    ZORV_STRING_API zorv_string();
    ZORV_STRING_API zorv_string(const char* text);  // NOLINT: implicit by design, like the literals it wraps
    ZORV_STRING_API zorv_string(int value, char fill, unsigned int width, int base);
    ZORV_STRING_API zorv_string(const zorv_string& other);
    ZORV_STRING_API virtual ~zorv_string();

    ZORV_STRING_API zorv_string& operator=(const zorv_string& other);
    ZORV_STRING_API zorv_string& operator=(const char* text);
    ZORV_STRING_API zorv_string& operator+=(const zorv_string& other);

    ZORV_STRING_API operator const char*() const;  // NOLINT: the host-facing view
    ZORV_STRING_API unsigned int length() const;
    ZORV_STRING_API int toInt() const;
    ZORV_STRING_API operator int() const;  // NOLINT: part of the string contract

    ZORV_STRING_API zorv_string arg(const zorv_string& value) const;
    ZORV_STRING_API zorv_string arg(int value, char fill, unsigned int width, int base) const;
    ZORV_STRING_API int split(char separator, zorv_string& before, zorv_string& after) const;

private:
    friend struct zorv_string_internals;

    char* data_;
    unsigned int length_;
    unsigned int capacity_;
    char inline_[32];
};

ZORV_STRING_API const zorv_string operator+(const zorv_string& left, const zorv_string& right);
ZORV_STRING_API const zorv_string operator+(const zorv_string& left, const char* right);
ZORV_STRING_API const zorv_string operator+(const char* left, const zorv_string& right);

ZORV_STRING_API bool operator==(const zorv_string& left, const char* right);
// True when the text is exactly the decimal form of `right` ("7", "-3"; not "07").
ZORV_STRING_API bool operator==(const zorv_string& left, int right);

// The opposites of the two comparisons, inline on them, so that they import nothing
// more (without them, text != "x" would compare pointers through operator const char*).
inline bool operator!=(const zorv_string& left, const char* right) { return !(left == right); }
inline bool operator!=(const zorv_string& left, int right) { return !(left == right); }
