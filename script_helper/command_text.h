// Composing command texts: the pieces are measured first and copied once, in order,
// into an area on the stack; a command longer than the area takes one heap block
// (operator new[]), freed with the command. Pieces are literals, zorv_strings and
// text_pieces; none is owned, and each need only outlive the construction. The composed
// text is valid while the composed_command lives. Literals are copied with their
// length known at compile time, so the command's fixed parts cost no length checks; a
// zorv_string piece is read through the string library's operator const char* and
// length(), once each, and its bytes are then moved by the module's own code. A
// command_slot among the pieces marks where a part given later goes: `filled` sends the
// command with that part in place, and textGetCommand and textPutCommand are the one
// home of the TG and TP shapes.
#pragma once

#include <cstring>

#include <zorv/zorv_string.h>

#include "byte_move.h"
#include "text_length.h"

struct text_piece {
    text_piece(const zorv_string& text) : data(text), length(text.length()) {}  // NOLINT
    text_piece(const char* text, unsigned int textLength) noexcept : data(text), length(textLength) {}

    const char* data;
    unsigned int length;
};

// The place in a composed command where a part given later goes (a control's
// identifier, a value): it adds no characters, and the command keeps its position, so
// that the fixed parts around it are composed once and `filled` sends them with the part.
struct command_slot {};

namespace command_text_detail {

// One character known only when the command is composed (a slot's closing apostrophe).
struct one_char {
    char value;
};

// Copies a piece whose length is known only when the command is composed.
inline char* putPiece(char* cursor, const char* data, unsigned int length) noexcept {
    zorv_bytes::move(cursor, data, length);
    return cursor + length;
}

template <unsigned int N>
constexpr unsigned int lengthOf(const char (&)[N]) noexcept {
    return N - 1;
}
inline unsigned int lengthOf(const text_piece& piece) noexcept { return piece.length; }
constexpr unsigned int lengthOf(command_slot) noexcept { return 0; }
constexpr unsigned int lengthOf(one_char) noexcept { return 1; }

// Each piece as it is composed: a literal as it stands, a zorv_string read once.
template <unsigned int N>
constexpr const char (&measured(const char (&literal)[N]) noexcept)[N] {
    return literal;
}
inline text_piece measured(const zorv_string& text) { return text_piece(text); }
inline const text_piece& measured(const text_piece& piece) noexcept { return piece; }
constexpr command_slot measured(command_slot slot) noexcept { return slot; }
constexpr one_char measured(one_char c) noexcept { return c; }

template <unsigned int N>
inline char* put(char* cursor, const char (&literal)[N]) noexcept {
    std::memcpy(cursor, literal, N - 1);
    return cursor + (N - 1);
}
inline char* put(char* cursor, const text_piece& piece) noexcept { return putPiece(cursor, piece.data, piece.length); }
inline char* put(char* cursor, one_char c) noexcept {
    *cursor = c.value;
    return cursor + 1;
}

}  // namespace command_text_detail

class composed_command {
public:
    // Bytes of the stack area, the NUL included: commands up to kStackArea - 1
    // characters allocate nothing.
    static constexpr unsigned int kStackArea = 512;

    // Throws std::bad_alloc when the heap block cannot be had, or when the text and its
    // NUL would not fit an unsigned int; nothing is kept then.
    template <typename... Pieces>
    explicit composed_command(const Pieces&... pieces) : text_(area_) {
        compose(command_text_detail::measured(pieces)...);
    }
    ~composed_command() {
        if (text_ != area_) delete[] text_;
    }
    composed_command(const composed_command&) = delete;
    composed_command& operator=(const composed_command&) = delete;

    const char* c_str() const noexcept { return text_; }
    unsigned int length() const noexcept { return length_; }
    // Where the command_slot among its pieces stands (the length when there is none).
    unsigned int slotAt() const noexcept { return slotAt_; }

private:
    // Literals, text_pieces and command_slots only.
    template <typename... Pieces>
    void compose(const Pieces&... pieces) {
        using namespace command_text_detail;
        // A few pieces of at most UINT_MAX bytes each: their sum cannot wrap round here.
        length_ = zorv_length::checked((0ull + ... + lengthOf(pieces)));
        if (length_ >= kStackArea) text_ = new char[length_ + 1];
        slotAt_ = length_;
        char* cursor = text_;
        ((cursor = place(cursor, pieces)), ...);
        *cursor = '\0';
    }

    template <typename Piece>
    char* place(char* cursor, const Piece& piece) noexcept {
        return command_text_detail::put(cursor, piece);
    }
    char* place(char* cursor, command_slot) noexcept {
        slotAt_ = static_cast<unsigned int>(cursor - text_);
        return cursor;
    }

    char* text_;
    unsigned int length_;
    unsigned int slotAt_;
    char area_[kStackArea];
};

// The command `shape` (its `length` characters, with a slot at `slotAt`) with `part`
// in the slot.
inline composed_command filled(const char* shape, unsigned int length, unsigned int slotAt, const text_piece& part) {
    // A slot before the closing apostrophe, the usual place, copies that one character
    // as it stands.
    if (length - slotAt == 1) {
        return composed_command(text_piece(shape, slotAt), part, command_text_detail::one_char{shape[slotAt]});
    }
    return composed_command(text_piece(shape, slotAt), part, text_piece(shape + slotAt, length - slotAt));
}
inline composed_command filled(const composed_command& shape, const text_piece& part) {
    return filled(shape.c_str(), shape.length(), shape.slotAt(), part);
}

// The two shapes of the panel commands that name a property of a control; each piece
// is a literal, a zorv_string, a text_piece or a command_slot.
// TG 'PANEL' 'CONTROL' 'PROPERTY'
template <typename Panel, typename Control, typename Property>
composed_command textGetCommand(const Panel& panel, const Control& control, const Property& property) {
    return composed_command("TG '", panel, "' '", control, "' '", property, "'");
}
// TP 'PROPERTY=VALUE' 'PANEL' 'CONTROL'
template <typename Property, typename Value, typename Panel, typename Control>
composed_command textPutCommand(const Property& property, const Value& value, const Panel& panel,
                                const Control& control) {
    return composed_command("TP '", property, "=", value, "' '", panel, "' '", control, "'");
}
