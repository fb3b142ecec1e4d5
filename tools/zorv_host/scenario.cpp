#include "scenario.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

struct line_reader {
    const std::string& name;
    int line;
    std::string rest;  // what is left of the line

    [[noreturn]] void fail(const std::string& expected) const {
        throw scenario_error(name + ":" + std::to_string(line) + ": expected " + expected);
    }

    // The next space-separated word; empty at the end of the line.
    std::string word() {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string::npos) {
            rest.clear();
            return "";
        }
        const std::size_t end = rest.find_first_of(" \t", start);
        std::string out = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        rest = end == std::string::npos ? "" : rest.substr(end);
        return out;
    }

    std::string requiredWord(const std::string& what) {
        std::string out = word();
        if (out.empty()) fail(what);
        return out;
    }

    int number(const std::string& what) {
        const std::string text = requiredWord(what);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 0);
        if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) fail(what + ", not '" + text + "'");
        return static_cast<int>(value);
    }

    // The rest of the line after one separating space, with its escapes resolved.
    std::string text() {
        std::string raw = rest;
        if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t')) raw.erase(0, 1);
        rest.clear();
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                out += raw[i];
                continue;
            }
            if (i + 1 < raw.size() && raw[i + 1] == '\\') {
                out += '\\';
                ++i;
            } else if (i + 3 < raw.size() && raw[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(raw[i + 2])) &&
                       std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
                const int value = std::stoi(raw.substr(i + 2, 2), nullptr, 16);
                if (value == 0) fail("a byte other than \\x00 (texts end at NUL)");
                out += static_cast<char>(value);
                i += 3;
            } else {
                fail("\\xNN or \\\\ after a backslash");
            }
        }
        return out;
    }

    void end() {
        if (!word().empty()) fail("the end of the line");
    }
};

}  // namespace

scenario parseScenario(const std::string& text, const std::string& name) {
    scenario result{name, {}};
    std::istringstream lines(text);
    std::string content;
    int number = 0;
    bool unloaded = false;
    while (std::getline(lines, content)) {
        ++number;
        if (!content.empty() && content.back() == '\r') content.pop_back();
        line_reader in{name, number, content};
        const std::string verb = in.word();
        if (verb.empty() || verb[0] == '#') continue;
        scenario_action action{action_kind::unload, number, "", "", "", 0, 0, false};
        if (verb == "set") {
            action.kind = action_kind::set;
            action.panel = in.requiredWord("a panel identifier");
            action.control = in.requiredWord("a control identifier");
            action.text = in.text();
            if (action.text.find('=') == std::string::npos || action.text[0] == '=') in.fail("PROPERTY=VALUE");
        } else if (verb == "press") {
            action.kind = action_kind::press;
            action.panel = in.requiredWord("a panel identifier");
            action.control = in.requiredWord("a control identifier");
            action.text = in.text();
            if (action.text.empty()) action.text = "pressed";
        } else if (verb == "status") {
            action.kind = action_kind::status;
            action.number = in.number("a device number");
            action.index = in.number("an index");
            action.text = in.text();
        } else if (verb == "parent") {
            action.kind = action_kind::parent;
            action.text = in.text();
        } else if (verb == "pointer" || verb == "record" || verb == "unload" || verb == "expect-none") {
            action.kind = verb == "pointer"  ? action_kind::pointer
                          : verb == "record" ? action_kind::record
                          : verb == "unload" ? action_kind::unload
                                             : action_kind::expectNone;
            in.end();
        } else if (verb == "integer") {
            action.kind = action_kind::integer;
            action.number = in.number("an integer");
            in.end();
        } else if (verb == "notify") {
            action.kind = action_kind::notify;
            action.number = in.number("a kind (any integer)");
            const std::string payload = in.requiredWord("null or text");
            if (payload == "null") {
                action.nullPayload = true;
                in.end();
            } else if (payload == "text") {
                action.text = in.text();
            } else {
                in.fail("null or text, not '" + payload + "'");
            }
        } else if (verb == "expect") {
            action.kind = action_kind::expect;
            action.text = in.text();
            if (action.text.empty()) in.fail("a command text");
        } else {
            in.fail("set, press, status, parent, pointer, record, integer, notify, expect, expect-none or unload, not '" +
                    verb + "'");
        }
        if (unloaded && action.kind != action_kind::expect && action.kind != action_kind::expectNone) {
            in.fail("only expect or expect-none after unload");
        }
        unloaded = unloaded || action.kind == action_kind::unload;
        result.actions.push_back(action);
    }
    return result;
}

const char* defaultScenarioText() {
    return "# The panel script's whole job: start-up (at load), typing, the three buttons,\n"
           "# device 15's texts for indices 1, 2 and 3, and the unload.\n"
           "set 1 121 text=Hello panel\n"
           "press 1 111\n"
           "expect TG '1' '121' 'text'\n"
           "expect IW 6 'Hello panel' 1 0\n"
           "press 1 112\n"
           "expect TG '1' '121' 'text'\n"
           "expect IW 6 'Hello panel' 2 0\n"
           "set 1 121 text=Second text\n"
           "press 1 113\n"
           "expect TG '1' '121' 'text'\n"
           "expect IW 6 'Second text' 3 0\n"
           "status 15 1 Level one\n"
           "expect TP 'text=Level one' '1' '215'\n"
           "status 15 2 Level two\n"
           "expect TP 'text=Level two' '1' '216'\n"
           "status 15 3 Level three\n"
           "expect-none\n"
           "unload\n"
           "expect AS\n";
}
