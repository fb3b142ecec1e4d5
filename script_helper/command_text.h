// Composing command texts: all pieces are measured first and joined into one string,
// so a command costs at most one allocation (none when it fits inline).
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

zorv_string joinPieces(std::initializer_list<text_piece> pieces);
