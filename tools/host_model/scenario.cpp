/*
 * Turns scenario text into steps and actions back into text. parseScenario cuts the text into
 * lines and hands each to parseScenarioLine, which reads a verb and its arguments through a
 * line_reader; the first thing that does not fit throws a scenario_error. In the other direction
 * appendLine writes an action, and the writer passed to it decides between a line that parses back
 * and a plain description. The two directions mirror each other, so a change to a verb's syntax
 * has to be made in both. Rules about the order of lines are checked in parseScenario alone.
 */
#include "scenario.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>

#include "overloaded.h"
#include "text_escape.h"

namespace {

// A cursor over one line: each read takes its part off the front of rest. The name is held by
// reference, so the caller's string must outlive the reader.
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
        // The separator after the word stays in rest, because text() drops exactly one. After
        // "121" in "set 1 121 text=Hello panel", rest is " text=Hello panel".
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

    // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8. The whole word must be
    // used up, so "12a" fails. ERANGE catches what overflows a long, and the INT_MIN and INT_MAX
    // checks catch what fits a long but not an int.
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
        std::string written = rest;
        // One separator goes and further ones belong to the text: "parent  x" with two spaces
        // gives " x". Nothing left on the line gives an empty text, so callers that need one check
        // for it themselves.
        if (!written.empty() && (written[0] == ' ' || written[0] == '\t')) written.erase(0, 1);
        rest.clear();
        std::string out;
        std::string expected;
        if (!unescapeText(written, out, expected)) fail(expected);
        return out;
    }

    // Trailing spaces and tabs are accepted, since word() skips them.
    void end() {
        if (!word().empty()) fail("the end of the line");
    }
};

}  // namespace

// Lists the actions and takes everything else as an expectation. A new action type has to be added
// here, or live_session::take would pass it to expect(), which ignores types it does not know, and
// parseScenario would allow it after unload.
bool isExpectation(const scenario_action& action) {
    return !std::holds_alternative<set_action>(action) && !std::holds_alternative<press_action>(action) &&
           !std::holds_alternative<status_action>(action) && !std::holds_alternative<parent_action>(action) &&
           !std::holds_alternative<pointer_action>(action) && !std::holds_alternative<record_action>(action) &&
           !std::holds_alternative<integer_action>(action) && !std::holds_alternative<notify_action>(action) &&
           !std::holds_alternative<answer_action>(action) && !std::holds_alternative<unload_action>(action);
}

bool isLoadAnswer(const scenario_action& action) {
    const answer_action* answer = std::get_if<answer_action>(&action);
    return answer && answer->duringLoad;
}

bool isScenarioWord(const std::string& text) {
    if (text.empty() || text[0] == '#') return false;
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, acceptable: as a signed char they
        // would be negative and count as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    }
    return true;
}

std::optional<scenario_action> parseScenarioLine(const std::string& line, const std::string& name, int number) {
    // Each branch below either returns its action or ends in fail(), which throws; that is why the
    // function needs no return after the last one.
    line_reader in{name, number, line};
    const std::string verb = in.word();
    if (verb.empty() || verb[0] == '#') return std::nullopt;
    if (verb == "set") {
        set_action set;
        set.panel = in.requiredWord("a panel identifier");
        set.control = in.requiredWord("a control identifier");
        const std::string assignment = in.text();
        // The first '=' divides, after the escapes are resolved: "text=a=b" sets text to "a=b". An
        // escaped '=' in the property would divide as well, so a property cannot hold one. The
        // value may be empty.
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
        // Without a path the member's default, "pressed", stays in place.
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
        // These verbs take no arguments, so anything after them is an error and not silently
        // dropped.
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
        notify_action notify;
        notify.kind = in.number("a kind (any integer)");
        const std::string payload = in.requiredWord("null or text");
        if (payload == "null") {
            in.end();
        } else if (payload == "text") {
            // "notify 5 text" with nothing after it gives an empty text, which is not the same as
            // null: the script then gets a pointer to an empty string.
            notify.text = in.text();
        } else {
            in.fail("null or text, not '" + payload + "'");
        }
        return notify;
    }
    if (verb == "answer" || verb == "load-answer") {
        answer_action answer;
        answer.duringLoad = verb == "load-answer";
        const std::string reply = in.requiredWord("null or =REPLY");
        // The '=' keeps a reply apart from the bare word null: "=null" is the text "null", and "="
        // alone is an empty reply. The word is cut at a space before its escapes are resolved, so
        // \x20 can bring a space into the reply without ending the word.
        if (reply[0] == '=') {
            answer.reply.emplace();
            std::string expected;
            if (!unescapeText(reply.substr(1), *answer.reply, expected)) in.fail(expected);
        } else if (reply != "null") {
            in.fail("null or =REPLY, not '" + reply + "'");
        }
        answer.command = in.text();
        if (answer.command.empty()) in.fail("a command text after the reply");
        return answer;
    }
    if (verb == "expect") {
        expect_action expect{in.text()};
        if (expect.command.empty()) in.fail("a command text");
        return expect;
    }
    if (verb == "expect-reply") {
        // The written form is compared before escapes are resolved, so only a literal null means
        // no reply; "\x6Eull" goes on to text() and becomes the text "null". With nothing after
        // the verb, an empty reply is expected.
        const std::size_t start = in.rest.find_first_not_of(" \t");
        if (start != std::string::npos && in.rest.substr(start) == "null") return expect_reply_action{std::nullopt};
        return expect_reply_action{in.text()};
    }
    if (verb == "expect-state") {
        expect_state_action state;
        if (in.word() != "device") in.fail("'device D index I = TEXT'");
        state.device = in.number("a device number");
        if (in.word() != "index") in.fail("'index I = TEXT' after the device");
        state.index = in.number("an index");
        // The '=' must stand as a word of its own: "index 1 =Level" is rejected, because the word
        // read there is "=Level".
        if (in.word() != "=") in.fail("'= TEXT' after the index");
        state.text = in.text();
        return state;
    }
    if (verb == "expect-debug" || verb == "expect-problem") {
        std::string text = in.text();
        if (text.empty()) in.fail(verb == "expect-debug" ? "a debugger line" : "the start of a problem");
        if (verb == "expect-debug") return expect_debug_action{std::move(text)};
        return expect_problem_action{std::move(text)};
    }
    in.fail("set, press, status, parent, pointer, record, integer, notify, answer, load-answer, expect, expect-none, expect-reply, "
            "expect-state, expect-debug, expect-problem or unload, not '" + verb + "'");
}

namespace {

// Each text of a line is appended by one of the two writers: escaped, or as it is (for
// a description).
using text_writer = void (*)(std::string& out, const std::string& text);

// Passes data and size, so the length does not depend on a NUL inside the text.
void escaped(std::string& out, const std::string& text) { appendEscaped(out, text.data(), text.size()); }
void asItIs(std::string& out, const std::string& text) { out += text; }

// A reply as one word of an answer line: escaped, with its spaces written \x20 (which
// the escape rule reads back like any \xNN); as it is for a description.
void appendReplyWord(std::string& out, const std::optional<std::string>& reply, text_writer write) {
    if (!reply) {
        out += "null";
        return;
    }
    out += '=';
    // The writer's address tells the two modes apart, so a third writer would be treated here like
    // the escaping one.
    if (write == asItIs) {
        out += *reply;
        return;
    }
    // Marks where the reply begins, so that the spaces already written earlier in out are left
    // alone.
    const std::size_t from = out.size();
    appendEscaped(out, reply->data(), reply->size());
    // No escape holds a space: those in the appended part are the reply's own.
    if (out.find(' ', from) == std::string::npos) return;
    std::string word = out.substr(from);
    out.resize(from);
    // Rewrites the escaped reply with its spaces replaced: "a b" comes out as "=a\x20b", which
    // parseScenarioLine reads as a single word.
    for (const char c : word) {
        if (c == ' ') {
            out += "\\x20";
        } else {
            out += c;
        }
    }
}

// The line of `action`, each text written by `write`, appended to `out`.
void appendLine(std::string& out, const scenario_action& action, text_writer write) {
    // " TEXT" for a text that is not empty: what line_reader::text() reads back.
    const auto textPart = [&](const std::string& text) {
        if (text.empty()) return;
        out += ' ';
        write(out, text);
    };
    // Takes C strings, some from temporary std::to_string results. Those live until the whole call
    // ends, so the pointers must not be kept beyond it.
    const auto words = [&](std::initializer_list<const char*> parts) {
        for (const char* part : parts) out += part;
    };
    std::visit(
        overloaded{
            [&](const set_action& a) {
                words({"set ", a.panel.c_str(), " ", a.control.c_str(), " "});
                write(out, a.property);
                out += '=';
                write(out, a.value);
            },
            [&](const press_action& a) {
                words({"press ", a.panel.c_str(), " ", a.control.c_str()});
                // The path is written even when it is the default: "press 1 111" comes back as
                // "press 1 111 pressed", which parses to the same action.
                textPart(a.path);
            },
            [&](const status_action& a) {
                words({"status ", std::to_string(a.device).c_str(), " ", std::to_string(a.index).c_str()});
                textPart(a.text);
            },
            [&](const parent_action& a) {
                out += "parent";
                textPart(a.path);
            },
            [&](const pointer_action&) { out += "pointer"; },
            [&](const record_action&) { out += "record"; },
            [&](const integer_action& a) { words({"integer ", std::to_string(a.value).c_str()}); },
            [&](const notify_action& a) {
                words({"notify ", std::to_string(a.kind).c_str()});
                // A null payload and an empty text must stay distinct: the first is written
                // "notify 5 null", the second "notify 5 text".
                if (!a.text) {
                    out += " null";
                    return;
                }
                out += " text";
                textPart(*a.text);
            },
            [&](const answer_action& a) {
                out += a.duringLoad ? "load-answer " : "answer ";
                appendReplyWord(out, a.reply, write);
                out += ' ';
                write(out, a.command);
            },
            [&](const expect_action& a) {
                out += "expect ";
                write(out, a.command);
            },
            [&](const expect_none_action&) { out += "expect-none"; },
            [&](const expect_reply_action& a) {
                // A reply that reads "null" is written with its first letter escaped.
                if (!a.reply) {
                    out += "expect-reply null";
                    return;
                }
                out += "expect-reply";
                // Written plainly, this reply would read back as no reply at all. A description is
                // not parsed again and keeps the plain word.
                if (*a.reply == "null" && write != asItIs) {
                    out += " \\x6Eull";
                } else {
                    textPart(*a.reply);
                }
            },
            [&](const expect_state_action& a) {
                // The '=' is written even for an empty text, because the parser requires it; a
                // text follows it after one space.
                words({"expect-state device ", std::to_string(a.device).c_str(), " index ",
                       std::to_string(a.index).c_str(), " ="});
                textPart(a.text);
            },
            [&](const expect_debug_action& a) {
                out += "expect-debug ";
                write(out, a.line);
            },
            [&](const expect_problem_action& a) {
                out += "expect-problem ";
                write(out, a.start);
            },
            [&](const unload_action&) { out += "unload"; },
        },
        action);
}

}  // namespace

void appendScenarioLine(std::string& out, const scenario_action& action) { appendLine(out, action, escaped); }

std::string formatScenarioLine(const scenario_action& action) {
    std::string line;
    appendLine(line, action, escaped);
    return line;
}

std::string describeScenarioAction(const scenario_action& action) {
    std::string line;
    appendLine(line, action, asItIs);
    return line;
}

// Numbers every line, blank ones and comments included, so that messages and steps match the file.
// A final line end does not start another line.
scenario parseScenario(const std::string& text, const std::string& name) {
    scenario result{name, {}};
    int number = 0;
    bool unloaded = false;
    for (std::size_t start = 0; start < text.size();) {
        // Without a further line end, find gives npos and the minimum is the end of the text;
        // start then passes the size and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string content = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Drops the CR of a CRLF line end, which would otherwise become part of the line's last
        // word or text.
        if (!content.empty() && content.back() == '\r') content.pop_back();
        std::optional<scenario_action> action = parseScenarioLine(content, name, number);
        if (!action) continue;
        // A second unload is refused here too, as unload is itself not an expectation.
        if (unloaded && !isExpectation(*action)) {
            throw scenario_error(name + ":" + std::to_string(number) + ": expected only expectations after unload");
        }
        // Looking at the last step is enough: if it is a load-answer, this same check has already
        // held for all the steps before it. Comments and blank lines add no step, so they may
        // stand in between.
        if (isLoadAnswer(*action) && !result.steps.empty() && !isLoadAnswer(result.steps.back().action)) {
            throw scenario_error(name + ":" + std::to_string(number) +
                                 ": expected load-answer lines before every other line (they answer the load)");
        }
        // Set after the check, so that the unload line itself passes.
        unloaded = unloaded || std::holds_alternative<unload_action>(*action);
        result.steps.push_back({number, std::move(*action)});
    }
    return result;
}

// The text holds its own expectations: after "set 1 121 text=Hello panel", pressing 111 must first
// send the TG that asks for the text and then the IW that carries it with a 1. Index 3 of device
// 15 must send nothing. Since expectations are consumed in order, moving an expect line changes
// what it is compared with.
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
