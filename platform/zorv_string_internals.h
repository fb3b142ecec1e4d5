// The string library's own reach into its objects, for its sources only (this header is
// not installed, and nothing outside the library's sources includes it): the stores,
// joins and element builds that its operations share. Nothing here is exported.
//
// Every store copies its bytes before the old buffer goes, so the bytes may lie inside
// the target's own text. A failed allocation throws std::bad_alloc and leaves the target
// as it was.
#pragma once

#include <zorv/zorv_string.h>
#include <zorv/zorv_stringlist.h>

struct zorv_string_internals {
    // Texts up to this many bytes live inside the object and allocate nothing.
    static constexpr unsigned int kInlineCapacity = sizeof(zorv_string::inline_) - 1;

    static const char* data(const zorv_string& text) noexcept { return text.data_; }
    static unsigned int length(const zorv_string& text) noexcept { return text.length_; }
    static bool isInline(const zorv_string& text) noexcept { return text.data_ == text.inline_; }

    // text = the `length` bytes at `bytes`.
    static void assign(zorv_string& text, const char* bytes, unsigned int length);
    // text += the `length` bytes at `bytes`.
    static void append(zorv_string& text, const char* bytes, unsigned int length);
    // The text ends after its first `length` bytes (within its room): its length and NUL.
    static void endAt(zorv_string& text, unsigned int length) noexcept;
    // The `length` bytes at `bytes` written over the text from `offset` on, and the text
    // ending behind them; offset + length must fit the text's room, and the bytes may
    // lie inside it.
    static void writeAt(zorv_string& text, unsigned int offset, const char* bytes, unsigned int length) noexcept;
    // Room for `capacity` bytes before the NUL, the text unchanged.
    static void reserve(zorv_string& text, unsigned int capacity);
    // A new string at `place` (raw storage) holding the `length` bytes at `bytes`; on a
    // failure nothing is left to destroy.
    static void construct(void* place, const char* bytes, unsigned int length);

    static zorv_stringlistIterator iteratorAt(zorv_string* element) noexcept {
        zorv_stringlistIterator iterator;
        iterator.element_ = element;
        return iterator;
    }
    static zorv_string* elements(const zorv_stringlist& list) noexcept { return list.elements_; }
    static unsigned int count(const zorv_stringlist& list) noexcept { return list.count_; }
};
