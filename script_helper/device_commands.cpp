#include <cstring>

#include "command_text.h"
#include "decimal_format.h"
#include "zorv_debug_output.h"
#include <zorv/zorv_script_helper.h>

namespace {

constexpr unsigned int kRangeAreaSize = 32;
constexpr unsigned int kLongestQuietIwText = 256;

struct decimal {
    explicit decimal(int value) noexcept : length(zorv_format::formatInt(value, 10, digits)) {}
    char digits[zorv_format::kMaxIntDigits];
    unsigned int length;
};

char* put(char* cursor, const char* text, unsigned int length) noexcept {
    std::memcpy(cursor, text, length);
    return cursor + length;
}

}  // namespace

void zorv_script_helper::sendRange(const char* mnemonic, int device, int first, int last, bool add) {
    if (!host) return;
    const decimal numbers[] = {decimal(device), decimal(first), decimal(last)};
    static const char kAdd[] = " 'ADD'";
    const unsigned int addLength = add ? sizeof kAdd - 1 : 0;
    const unsigned int length = 2 + 3 + numbers[0].length + numbers[1].length + numbers[2].length + addLength;
    if (length >= kRangeAreaSize) return;  // does not fit with its NUL: not sent at all
    char area[kRangeAreaSize];
    char* cursor = put(area, mnemonic, 2);
    for (const decimal& number : numbers) {
        *cursor++ = ' ';
        cursor = put(cursor, number.digits, number.length);
    }
    cursor = put(cursor, kAdd, addLength);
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
    const decimal deviceText(device);
    const decimal indexText(index);
    send(composed_command("IW ", text_piece(deviceText.digits, deviceText.length), " '", text, "' ",
                           text_piece(indexText.digits, indexText.length), flag ? " 1" : " 0")
             .c_str());
}
