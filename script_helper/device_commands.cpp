#include "command_text.h"
#include "decimal_format.h"
#include "zorv_debug_output.h"
#include <zorv/zorv_script_helper.h>

namespace {

// The longest range command that is sent, the NUL not counted.
constexpr unsigned int kLongestRangeCommand = 31;
constexpr unsigned int kLongestQuietIwText = 256;

struct decimal {
    explicit decimal(int value) noexcept : length(zorv_format::formatInt(value, 10, digits)) {}
    text_piece piece() const noexcept { return text_piece(digits, length); }

    char digits[zorv_format::kMaxIntDigits];
    unsigned int length;
};

}  // namespace

void zorv_script_helper::sendRange(const char* mnemonic, int device, int first, int last, bool add) {
    const decimal deviceText(device), firstText(first), lastText(last);
    const composed_command command(text_piece(mnemonic, 2), " ", deviceText.piece(), " ", firstText.piece(), " ",
                                   lastText.piece(), add ? text_piece(" 'ADD'", 6) : text_piece("", 0));
    if (command.length() > kLongestRangeCommand) {
        // A cut command could address another device: nothing is sent, and the debugger
        // output says so, with or without a host, as for a long IW text.
        char line[] = "The ?? command is too long (max 31 chars): not sent\n";
        line[4] = mnemonic[0];
        line[5] = mnemonic[1];
        zorv_debug_output(line);
        return;
    }
    if (!host) return;
    send(command.c_str());
}

void zorv_script_helper::sendRR(int device, int first, int last, bool add) { sendRange("RR", device, first, last, add); }

void zorv_script_helper::sendRP(int device, int first, int last) { sendRange("RP", device, first, last, false); }

void zorv_script_helper::sendIR(int device, int first, int last, bool add) { sendRange("IR", device, first, last, add); }

void zorv_script_helper::sendIP(int device, int first, int last) { sendRange("IP", device, first, last, false); }

void zorv_script_helper::sendIW(int device, const zorv_string& text, int index, bool flag) {
    const text_piece written(text);  // its characters and length, read once
    if (written.length > kLongestQuietIwText) zorv_debug_output("The IW string is too long (max 256 chars)\n");
    if (!host) return;
    const decimal deviceText(device);
    const decimal indexText(index);
    send(composed_command("IW ", deviceText.piece(), " '", written, "' ", indexText.piece(), flag ? " 1" : " 0").c_str());
}
