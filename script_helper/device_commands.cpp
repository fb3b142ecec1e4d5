#include <cstring>

#include "command_text.h"
#include "decimal_format.h"
#include "zorv_debug_output.h"
#include "zorv_script_helper.h"

namespace {

constexpr unsigned int kRangeAreaSize = 32;
constexpr unsigned int kLongestQuietIwText = 256;

// Appends `value` in decimal at `*cursor` if it fits before `limit`.
bool appendNumber(char*& cursor, const char* limit, int value) {
    char digits[zorv_format::kMaxIntDigits];
    const unsigned int count = zorv_format::formatInt(value, 10, digits);
    if (count > static_cast<unsigned int>(limit - cursor)) return false;
    std::memcpy(cursor, digits, count);
    cursor += count;
    return true;
}

bool appendLiteral(char*& cursor, const char* limit, const char* text, unsigned int length) {
    if (length > static_cast<unsigned int>(limit - cursor)) return false;
    std::memcpy(cursor, text, length);
    cursor += length;
    return true;
}

}  // namespace

void zorv_script_helper::sendRange(const char* mnemonic, int device, int first, int last, bool add) {
    if (!host) return;
    char area[kRangeAreaSize];
    char* cursor = area;
    const char* const limit = area + kRangeAreaSize - 1;  // room for the NUL
    const bool fits = appendLiteral(cursor, limit, mnemonic, 2) && appendLiteral(cursor, limit, " ", 1) &&
                      appendNumber(cursor, limit, device) && appendLiteral(cursor, limit, " ", 1) &&
                      appendNumber(cursor, limit, first) && appendLiteral(cursor, limit, " ", 1) &&
                      appendNumber(cursor, limit, last) && (!add || appendLiteral(cursor, limit, " 'ADD'", 6));
    if (!fits) return;
    *cursor = '\0';
    send(area);
}

void zorv_script_helper::sendRR(int device, int first, int last, bool add) { sendRange("RR", device, first, last, add); }

void zorv_script_helper::sendRP(int device, int first, int last) { sendRange("RP", device, first, last, false); }

void zorv_script_helper::sendIR(int device, int first, int last, bool add) { sendRange("IR", device, first, last, add); }

void zorv_script_helper::sendIP(int device, int first, int last) { sendRange("IP", device, first, last, false); }

void zorv_script_helper::sendIW(int device, const zorv_string& text, int index, bool flag) {
    if (text.length() > kLongestQuietIwText) zorv_debug_output("The IW string is too long (max 256 chars)\n");
    if (!host) return;
    char deviceDigits[zorv_format::kMaxIntDigits];
    char indexDigits[zorv_format::kMaxIntDigits];
    const unsigned int deviceLength = zorv_format::formatInt(device, 10, deviceDigits);
    const unsigned int indexLength = zorv_format::formatInt(index, 10, indexDigits);
    send(joinPieces({"IW ", text_piece(deviceDigits, deviceLength), " '", text, "' ",
                     text_piece(indexDigits, indexLength), flag ? " 1" : " 0"}));
}
