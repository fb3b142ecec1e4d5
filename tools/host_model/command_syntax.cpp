#include "command_syntax.h"

#include <cstdlib>
#include <string_view>

namespace {

bool isNumber(std::string_view text) {
    std::size_t start = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

host_command failed(host_command command, std::string problem) {
    command.wellFormed = false;
    command.problem = std::move(problem);
    return command;
}

// "'a' 'b' 'c'" -> a, b, c: the quoted fields of PS, TP, TG and XI. `freeField` is the
// field that may hold the separator "' '" itself; the others are found around it.
bool splitQuoted(std::string_view body, std::size_t count, std::size_t freeField, std::vector<std::string>& out) {
    if (body.size() < 2 || body.front() != '\'' || body.back() != '\'') return false;
    const std::string_view inner = body.substr(1, body.size() - 2);
    constexpr std::string_view separator = "' '";
    constexpr std::size_t kMostFields = 3;
    if (count > kMostFields || freeField >= count) return false;
    std::string_view fields[kMostFields];
    std::size_t from = 0;
    for (std::size_t k = 0; k < freeField; ++k) {
        const std::size_t at = inner.find(separator, from);
        if (at == std::string_view::npos) return false;
        fields[k] = inner.substr(from, at - from);
        from = at + separator.size();
    }
    std::size_t to = inner.size();
    for (std::size_t k = count - 1; k > freeField; --k) {
        if (to < from + separator.size()) return false;
        const std::size_t at = inner.rfind(separator, to - separator.size());
        if (at == std::string_view::npos || at < from) return false;
        fields[k] = inner.substr(at + separator.size(), to - at - separator.size());
        to = at;
    }
    fields[freeField] = inner.substr(from, to - from);
    out.clear();
    for (std::size_t k = 0; k < count; ++k) out.emplace_back(fields[k]);
    return true;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = text.find(' ', from);
        out.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return out;
}

}  // namespace

host_command parseCommand(const std::string& text) {
    host_command command;
    command.mnemonic = text.substr(0, 2);
    if (text.size() < 2) return failed(command, "shorter than a mnemonic");
    const std::string& m = command.mnemonic;
    if (isMnemonic(m, "AS")) {
        if (text != "AS") return failed(command, "AS takes no fields");
        command.wellFormed = true;
        return command;
    }
    if (text.size() < 4 || text[2] != ' ') return failed(command, "no fields after the mnemonic");
    const std::string_view body = std::string_view(text).substr(3);

    if (isMnemonic(m, "RR") || isMnemonic(m, "RP") || isMnemonic(m, "IR") || isMnemonic(m, "IP")) {
        std::vector<std::string> parts = words(body);
        const bool mayAdd = isMnemonic(m, "RR") || isMnemonic(m, "IR");
        if (mayAdd && parts.size() == 4 && parts[3] == "'ADD'") {
            parts[3] = "ADD";
        } else if (parts.size() != 3) {
            return failed(command, m + " takes three numbers" + (mayAdd ? std::string(" and an optional 'ADD'") : ""));
        }
        for (std::size_t k = 0; k < 3; ++k) {
            if (!isNumber(parts[k])) return failed(command, "'" + parts[k] + "' is not a number");
        }
        command.fields = parts;
        command.wellFormed = true;
        return command;
    }
    if (isMnemonic(m, "IW")) {
        // IW DEVICE 'TEXT' INDEX FLAG: the text is everything between the first " '" and
        // the last "' ", which precedes the two bare numbers.
        const std::size_t open = body.find(" '");
        const std::size_t close = body.rfind("' ");
        if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) {
            return failed(command, "IW takes DEVICE 'TEXT' INDEX FLAG");
        }
        const std::string_view device = body.substr(0, open);
        const std::vector<std::string> tail = words(body.substr(close + 2));
        if (!isNumber(device) || tail.size() != 2 || !isNumber(tail[0]) || (tail[1] != "0" && tail[1] != "1")) {
            return failed(command, "IW takes DEVICE 'TEXT' INDEX FLAG");
        }
        command.fields = {std::string(device), std::string(body.substr(open + 2, close - open - 2)), tail[0], tail[1]};
        command.wellFormed = true;
        return command;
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
            return failed(command, m + " takes " + std::to_string(form.count) + " quoted fields");
        }
        if (isMnemonic(m, "TP") && command.fields[0].find('=') == std::string::npos) {
            return failed(command, "TP's first field is PROPERTY=VALUE");
        }
        command.wellFormed = true;
        return command;
    }
    if (isMnemonic(m, "PS")) {
        if (splitQuoted(body, 3, 1, command.fields) || splitQuoted(body, 2, 1, command.fields)) {
            command.wellFormed = true;
            return command;
        }
        return failed(command, "PS takes 'PANEL' 'FILE' and an optional 'EXTRA'");
    }
    return failed(command, "unknown mnemonic '" + m + "'");
}
