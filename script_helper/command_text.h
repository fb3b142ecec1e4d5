// Composing command texts: the pieces are measured first and copied once, in order,
// into an area on the stack; a command longer than the area takes one heap block
// (operator new[]), freed with the command. Pieces are not owned and must outlive the
// composition only; the composed text is valid while the composed_command lives.
#pragma once

#include <initializer_list>

#include <zorv/zorv_string.h>

struct text_piece {
    text_piece(const zorv_string& text) noexcept : data(text.c_str()), length(text.length()) {}  // NOLINT
    template <unsigned int N>
    text_piece(const char (&literal)[N]) noexcept : data(literal), length(N - 1) {}  // NOLINT
    text_piece(const char* text, unsigned int textLength) noexcept : data(text), length(textLength) {}

    const char* data;
    unsigned int length;
};

class composed_command {
public:
    // Bytes of the stack area, the NUL included: commands up to kStackArea - 1
    // characters allocate nothing.
    static constexpr unsigned int kStackArea = 512;

    // Throws std::bad_alloc when the heap block cannot be had; nothing is kept then.
    explicit composed_command(std::initializer_list<text_piece> pieces);
    ~composed_command();
    composed_command(const composed_command&) = delete;
    composed_command& operator=(const composed_command&) = delete;

    const char* c_str() const noexcept { return text_; }
    unsigned int length() const noexcept { return length_; }

private:
    char* text_;
    unsigned int length_;
    char area_[kStackArea];
};
