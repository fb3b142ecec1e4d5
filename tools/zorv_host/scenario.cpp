/*
 * Turns scenario text into a list of actions, and an action back into its line. parseScenario
 * splits the text and hands each line to parseScenarioLine, which reads the verb and then takes
 * the rest apart with a line_reader; formatScenarioLine writes the same forms. A text is the last
 * part of its line, so it may hold spaces, while identifiers and numbers are single words. The
 * first malformed line throws a scenario_error with the scenario's name and the line number, and
 * no partial list is returned.
 */
#include "scenario.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "overloaded.h"
#include "text_escape.h"

namespace {

// A cursor over one line: each reader takes its part from the front of rest, so the calls must
// follow the order of the line. name is held by reference and has to outlive the reader.
struct line_reader {
    const std::string& name;
    int line;
    std::string rest;  // what is left of the line

    // Being noreturn lets parseScenarioLine end in fail() without a return value.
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
        // The separator stays in rest, so that text() can drop one blank and keep further ones as
        // part of the text.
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
        // Base 0 reads 16, 0x10 and 020 as the same number. The check below refuses a tail, as in
        // 12x; ERANGE matters where long is no wider than int, the INT limits where it is.
        const long value = std::strtol(text.c_str(), &end, 0);
        if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) fail(what + ", not '" + text + "'");
        return static_cast<int>(value);
    }

    // The rest of the line after one separating space, with its escapes resolved.
    std::string text() {
        std::string written = rest;
        if (!written.empty() && (written[0] == ' ' || written[0] == '\t')) written.erase(0, 1);
        rest.clear();
        std::string out;
        std::string expected;
        if (!unescapeText(written, out, expected)) fail(expected);
        return out;
    }

    void end() {
        if (!word().empty()) fail("the end of the line");
    }
};

// " TEXT" for a text that is not empty: what line_reader::text() reads back.
std::string textPart(const std::string& text) { return text.empty() ? "" : " " + escapeText(text); }

}  // namespace

bool isExpectation(const scenario_action& action) {
    return std::holds_alternative<expect_action>(action) || std::holds_alternative<expect_none_action>(action);
}

// Such a word comes back from line_reader::word() in one piece and does not start a comment line.
// The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and being
// refused.
bool isScenarioWord(const std::string& text) {
    if (text.empty() || text[0] == '#') return false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    }
    return true;
}

std::optional<scenario_action> parseScenarioLine(const std::string& line, const std::string& name, int number) {
    line_reader in{name, number, line};
    const std::string verb = in.word();
    // Only a # that begins the first word makes a comment; in a text it is kept, and after pointer
    // it fails as an extra word.
    if (verb.empty() || verb[0] == '#') return std::nullopt;
    if (verb == "set") {
        set_action set;
        set.panel = in.requiredWord("a panel identifier");
        set.control = in.requiredWord("a control identifier");
        const std::string assignment = in.text();
        // The first = splits, so text=a=b sets text to a=b; text= sets an empty value, and =a is
        // refused.
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0) in.fail("PROPERTY=VALUE");
        set.property = assignment.substr(0, equals);
        set.value = assignment.substr(equals + 1);
        return set;
    }
    if (verb == "press") {
        press_action press;
        press.panel = in.requiredWord("a panel identifier");
        press.control = in.requiredWord("a control identifier");
        const std::string path = in.text();
        if (!path.empty()) press.path = path;
        return press;
    }
    if (verb == "status") {
        status_action status;
        status.device = in.number("a device number");
        status.index = in.number("an index");
        status.text = in.text();
        return status;
    }
    if (verb == "parent") return parent_action{in.text()};
    if (verb == "pointer" || verb == "record" || verb == "unload" || verb == "expect-none") {
        in.end();
        if (verb == "pointer") return pointer_action{};
        if (verb == "record") return record_action{};
        if (verb == "unload") return unload_action{};
        return expect_none_action{};
    }
    if (verb == "integer") {
        const integer_action integer{in.number("an integer")};
        in.end();
        return integer;
    }
    if (verb == "notify") {
        // null leaves the text unset, while the word text with nothing after it sets an empty
        // string; formatScenarioLine keeps the two apart.
        notify_action notify;
        notify.kind = in.number("a kind (any integer)");
        const std::string payload = in.requiredWord("null or text");
        if (payload == "null") {
            in.end();
        } else if (payload == "text") {
            notify.text = in.text();
        } else {
            in.fail("null or text, not '" + payload + "'");
        }
        return notify;
    }
    if (verb == "expect") {
        expect_action expect{in.text()};
        if (expect.command.empty()) in.fail("a command text");
        return expect;
    }
    in.fail("set, press, status, parent, pointer, record, integer, notify, expect, expect-none or unload, not '" + verb +
            "'");
}

// Panel and control go in unescaped, so they must be words as isScenarioWord() defines them for
// the line to be read back. The result has no newline. A new action type needs a lambda here and a
// branch in parseScenarioLine.
std::string formatScenarioLine(const scenario_action& action) {
    return std::visit(
        overloaded{
            [](const set_action& a) {
                return "set " + a.panel + " " + a.control + " " + escapeText(a.property + "=" + a.value);
            },
            [](const press_action& a) { return "press " + a.panel + " " + a.control + textPart(a.path); },
            [](const status_action& a) {
                return "status " + std::to_string(a.device) + " " + std::to_string(a.index) + textPart(a.text);
            },
            [](const parent_action& a) { return "parent" + textPart(a.path); },
            [](const pointer_action&) { return std::string("pointer"); },
            [](const record_action&) { return std::string("record"); },
            [](const integer_action& a) { return "integer " + std::to_string(a.value); },
            [](const notify_action& a) {
                return "notify " + std::to_string(a.kind) + (a.text ? " text" + textPart(*a.text) : " null");
            },
            [](const expect_action& a) { return "expect " + escapeText(a.command); },
            [](const expect_none_action&) { return std::string("expect-none"); },
            [](const unload_action&) { return std::string("unload"); },
        },
        action);
}

scenario parseScenario(const std::string& text, const std::string& name) {
    scenario result{name, {}};
    std::istringstream lines(text);
    std::string content;
    int number = 0;
    bool unloaded = false;
    while (std::getline(lines, content)) {
        // Blank and comment lines count too, so that the numbers in messages and steps match the
        // text.
        ++number;
        // Text with CRLF line ends would otherwise carry the \r into its last word or text.
        if (!content.empty() && content.back() == '\r') content.pop_back();
        std::optional<scenario_action> action = parseScenarioLine(content, name, number);
        if (!action) continue;
        // A second unload is refused here as well, since it is not an expectation.
        if (unloaded && !isExpectation(*action)) {
            throw scenario_error(name + ":" + std::to_string(number) + ": expected only expect or expect-none after unload");
        }
        unloaded = unloaded || std::holds_alternative<unload_action>(*action);
        result.steps.push_back({number, std::move(*action)});
    }
    return result;
}

// parseScenario reads this like a file, so each line needs its \n and the forms above. Indices 1
// and 2 expect a TP command for 215 and 216, index 3 expects none, and the last expect is allowed
// after unload.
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
