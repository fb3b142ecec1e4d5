// Stores into a zorv_string without a call into the string library, for the
// framework's hot paths: a text that fits the string's buffer is moved in place by the
// caller's own code; a longer one takes the library's own assignment (one call, which
// may allocate). Header-only: it uses the layout the public header declares and adds
// nothing to the library's exported interface.
#pragma once

#include <zorv/zorv_string.h>

#include "byte_move.h"

struct zorv_string_access {
    // text = the `length` bytes at `bytes` (which may lie inside text's own buffer).
    // Throws std::bad_alloc as the library's assignment does, leaving text unchanged.
    static void store(zorv_string& text, const char* bytes, unsigned int length) {
        if (length > text.capacity_) {
            text.assign(bytes, length);
            return;
        }
        zorv_bytes::move(text.data_, bytes, length);
        text.length_ = length;
        text.data_[length] = '\0';
    }

    // True when destroying `text` would release nothing: its text lives inside it.
    static bool holdsNoBlock(const zorv_string& text) noexcept { return text.isInline(); }
};
