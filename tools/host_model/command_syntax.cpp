/*
 * Splits one command text into a mnemonic and its fields, or records why it cannot. parseCommand
 * takes the first two characters as the mnemonic and picks the reader by it: words for bare
 * numbers, splitQuoted for fields in apostrophes, and its own scan for IW. The caller's command
 * object is used again, so each path has to replace what the last command left: fail clears the
 * fields, the readers overwrite them, and wellFormed turns true only as the last step.
 */
#include "command_syntax.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

// Takes an optional minus and at least one digit; empty text, a plus sign or a space is refused. A
// lone "-" keeps start at 0, so the loop meets the minus and refuses it.
bool isNumber(std::string_view text) {
    std::size_t start = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// The fields are cleared because a reader may have filled them before a later check failed.
// `problem` comes by value, so a message that quotes one of those fields is complete before they
// go.
void fail(host_command& command, std::string problem) {
    command.wellFormed = false;
    command.fields.clear();
    command.problem = std::move(problem);
}

// Sets `out` to the `count` texts, in the strings it already holds where it can.
void assignFields(std::vector<std::string>& out, const std::string_view* fields, std::size_t count) {
    // The views must not point into `out`, whose strings are overwritten here one after the other.
    out.resize(count);
    for (std::size_t k = 0; k < count; ++k) out[k].assign(fields[k]);
}

// "'a' 'b' 'c'" -> a, b, c: the quoted fields of PS, TP, TG and XI. `freeField` is the
// field that may hold the separator "' '" itself; the others are found around it.
bool splitQuoted(std::string_view body, std::size_t count, std::size_t freeField, std::vector<std::string>& out) {
    // The size test also refuses a single apostrophe, which would otherwise count as both the
    // opening and the closing one.
    if (body.size() < 2 || body.front() != '\'' || body.back() != '\'') return false;
    const std::string_view inner = body.substr(1, body.size() - 2);
    constexpr std::string_view separator = "' '";
    constexpr std::size_t kMostFields = 3;
    if (count > kMostFields || freeField >= count) return false;
    std::string_view fields[kMostFields];
    std::size_t from = 0;
    // Fields before the free one end at the first separator found, those after it begin at the
    // last. With three fields and the first free, 'a=x' 'y' 'P' 'C' gives C, then P, from the
    // right, and leaves a=x' 'y as the free text.
    for (std::size_t k = 0; k < freeField; ++k) {
        const std::size_t at = inner.find(separator, from);
        if (at == std::string_view::npos) return false;
        fields[k] = inner.substr(from, at - from);
        from = at + separator.size();
    }
    std::size_t to = inner.size();
    for (std::size_t k = count - 1; k > freeField; --k) {
        // Without this test the subtraction below could wrap past zero. It also makes sure that a
        // whole separator fits between the fields already taken.
        if (to < from + separator.size()) return false;
        const std::size_t at = inner.rfind(separator, to - separator.size());
        if (at == std::string_view::npos || at < from) return false;
        fields[k] = inner.substr(at + separator.size(), to - at - separator.size());
        to = at;
    }
    fields[freeField] = inner.substr(from, to - from);
    assignFields(out, fields, count);
    return true;
}

// The words of `text` between single spaces, into `out` (empty words included), or
// false when there are more than `most`.
bool words(std::string_view text, std::size_t most, std::vector<std::string>& out) {
    std::string_view parts[4];
    std::size_t count = 0;
    std::size_t from = 0;
    // The test is <= so that a space at the end yields a last empty word: "1 2 " gives three
    // words, and isNumber then refuses the third.
    while (from <= text.size()) {
        if (count == most || count == std::size(parts)) return false;
        const std::size_t at = text.find(' ', from);
        parts[count++] = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    assignFields(out, parts, count);
    return true;
}

}  // namespace

host_command parseCommand(const std::string& text) {
    host_command command;
    parseCommand(text, command);
    return command;
}

void parseCommand(const std::string& text, host_command& command) {
    command.wellFormed = false;
    command.problem.clear();
    command.mnemonic.assign(text, 0, 2);
    if (text.size() < 2) return fail(command, "shorter than a mnemonic");
    const std::string& m = command.mnemonic;
    if (isMnemonic(m, "AS")) {
        command.fields.clear();
        if (text != "AS") return fail(command, "AS takes no fields");
        command.wellFormed = true;
        return;
    }
    // At least one character must follow the space, so body is never empty below.
    if (text.size() < 4 || text[2] != ' ') return fail(command, "no fields after the mnemonic");
    const std::string_view body = std::string_view(text).substr(3);

    if (isMnemonic(m, "RR") || isMnemonic(m, "RP") || isMnemonic(m, "IR") || isMnemonic(m, "IP")) {
        std::vector<std::string>& parts = command.fields;
        const bool mayAdd = isMnemonic(m, "RR") || isMnemonic(m, "IR");
        const bool fit = words(body, 4, parts);
        // The apostrophes are dropped here, and host_state::apply later knows the added form by
        // its four fields. RR 1 2 3 'ADD' is taken, while the same fields after RP fail the count
        // of three.
        if (fit && mayAdd && parts.size() == 4 && parts[3] == "'ADD'") {
            parts[3] = "ADD";
        } else if (!fit || parts.size() != 3) {
            return fail(command, m + " takes three numbers" + (mayAdd ? std::string(" and an optional 'ADD'") : ""));
        }
        for (std::size_t k = 0; k < 3; ++k) {
            if (!isNumber(parts[k])) return fail(command, "'" + parts[k] + "' is not a number");
        }
        command.wellFormed = true;
        return;
    }
    if (isMnemonic(m, "IW")) {
        // IW DEVICE 'TEXT' INDEX FLAG: the text is everything between the first " '" and
        // the last "' ", which precedes the two bare numbers.
        const std::size_t open = body.find(" '");
        const std::size_t close = body.rfind("' ");
        // In 6 ' 2 0 one apostrophe matches both searches, with open 1 and close 2, and is
        // refused. The empty text in 6 '' 2 0 has close 3 and passes.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) {
            return fail(command, "IW takes DEVICE 'TEXT' INDEX FLAG");
        }
        const std::string_view device = body.substr(0, open);
        const std::string_view tail = body.substr(close + 2);
        const std::size_t space = tail.find(' ');
        const std::string_view index = tail.substr(0, space);
        // The flag is all that follows the first space, so a surplus word makes it differ from "0"
        // and "1" and fails the command.
        const std::string_view flag = space == std::string_view::npos ? std::string_view() : tail.substr(space + 1);
        if (!isNumber(device) || space == std::string_view::npos || !isNumber(index) || (flag != "0" && flag != "1")) {
            return fail(command, "IW takes DEVICE 'TEXT' INDEX FLAG");
        }
        const std::string_view fields[] = {device, body.substr(open + 2, close - open - 2), index, flag};
        assignFields(command.fields, fields, 4);
        command.wellFormed = true;
        return;
    }
    struct quoted_form {
        char mnemonic[3];
        std::size_t count;
        std::size_t freeField;
    };
    // The free field is the one that may carry arbitrary user text.
    const quoted_form forms[] = {{"TP", 3, 0}, {"TG", 3, 2}, {"XI", 2, 1}};
    for (const quoted_form& form : forms) {
        if (!isMnemonic(m, form.mnemonic)) continue;
        if (!splitQuoted(body, form.count, form.freeField, command.fields)) {
            return fail(command, m + " takes " + std::to_string(form.count) + " quoted fields");
        }
        // host_state::apply splits this field at its first '=' without testing that there is one.
        if (isMnemonic(m, "TP") && command.fields[0].find('=') == std::string::npos) {
            return fail(command, "TP's first field is PROPERTY=VALUE");
        }
        command.wellFormed = true;
        return;
    }
    if (isMnemonic(m, "PS")) {
        // Three fields must be tried first: the two-field reading would also accept 'P' 'F' 'X',
        // taking F' 'X as the file.
        if (splitQuoted(body, 3, 1, command.fields) || splitQuoted(body, 2, 1, command.fields)) {
            command.wellFormed = true;
            return;
        }
        return fail(command, "PS takes 'PANEL' 'FILE' and an optional 'EXTRA'");
    }
    return fail(command, "unknown mnemonic '" + m + "'");
}
