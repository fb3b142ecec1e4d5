// A copy of a host's reply in the module's own memory, NUL-terminated, which the module
// may cut into pieces in place: up to kArea - 1 characters in an area inside the object,
// a longer one in one heap block (operator new[]), freed with the copy. A null reply
// copies as the empty text. The host's reply itself is not touched and stays the
// caller's to hand back.
#pragma once

#include <cstring>

#include "text_length.h"

class reply_copy {
public:
    static constexpr unsigned int kArea = 256;

    // Throws std::bad_alloc when the block cannot be had; nothing is kept then.
    explicit reply_copy(const char* reply)
        : length_(reply ? zorv_length::checked(std::strlen(reply)) : 0),
          text_(length_ < kArea ? area_ : new char[length_ + 1]) {
        if (length_ != 0) std::memcpy(text_, reply, length_);
        text_[length_] = '\0';
    }
    ~reply_copy() {
        if (text_ != area_) delete[] text_;
    }
    reply_copy(const reply_copy&) = delete;
    reply_copy& operator=(const reply_copy&) = delete;

    char* text() noexcept { return text_; }
    unsigned int length() const noexcept { return length_; }

private:
    unsigned int length_;
    char* text_;
    char area_[kArea];
};
