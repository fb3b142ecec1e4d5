// Conveniences for script authors, written only on the operations that the platform's
// string library promises (<zorv/zorv_string.h>): they are inline code of the module,
// so a module that uses them imports nothing beyond that contract. Each costs what the
// operations it is made of cost; see the comment of each.
#pragma once

#include <string>

#include <zorv/zorv_string.h>

// True for the empty text (length() == 0).
inline bool isEmpty(const zorv_string& text) { return text.length() == 0; }

// A std::string copy of the text (length() bytes).
inline std::string toStdString(const zorv_string& text) {
    return std::string(static_cast<const char*>(text), text.length());
}

// A zorv_string copy of `text`, up to its first NUL: a zorv_string is made from a
// NUL-terminated text.
inline zorv_string toZorvString(const std::string& text) { return zorv_string(text.c_str()); }

// A zorv_string of the `length` bytes at `bytes` (which need not end in a NUL), up to
// the first NUL among them. Makes a NUL-terminated copy first, on the heap when it is
// long.
inline zorv_string zorvStringOf(const char* bytes, unsigned int length) {
    return zorv_string(std::string(bytes, length).c_str());
}
