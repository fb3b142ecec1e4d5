#include "command_text.h"

#include <new>

zorv_string joinPieces(std::initializer_list<text_piece> pieces) {
    unsigned int total = 0;
    for (const text_piece& piece : pieces) {
        if (piece.length > static_cast<unsigned int>(-2) - total) throw std::bad_alloc();
        total += piece.length;
    }
    zorv_string joined;
    joined.reserve(total);
    for (const text_piece& piece : pieces) joined.append(piece.data, piece.length);
    return joined;
}
