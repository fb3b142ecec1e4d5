// Scenarios: what a host does to a script, one action a line.
//
//   # a comment; blank lines are ignored
//   set PANEL CONTROL PROPERTY=VALUE    the user types: the property changes, no event
//   press PANEL CONTROL [PATH[=VALUE]]  a control event (NOTIFY_CONTROL); PATH defaults to "pressed"
//   status DEVICE INDEX [TEXT]          a device reports TEXT for INDEX (NOTIFY_STATUS)
//   parent [PATH]                       a parent command (NOTIFY_PARENT); the reply is handed back
//   pointer                             NOTIFY_POINTER with a host buffer
//   record                              NOTIFY_RECORD with a host record
//   integer N                           NOTIFY_INTEGER carrying N
//   notify KIND null|text [TEXT]        a raw notify with any kind, to probe bad input
//   answer null|=REPLY COMMAND          the host answers the next COMMAND (TG or XI) with
//                                       REPLY, or null, instead of from its state; REPLY is
//                                       one word: its spaces written \x20 (a recording's
//                                       lines, ahead of the event that asks)
//   load-answer null|=REPLY COMMAND     the same for a COMMAND the script sends while it
//                                       loads: these lines stand before every other line,
//                                       and the host takes them before the load
//   expect COMMAND                      the next command of the previous action is COMMAND
//   expect-none                         the previous action sent no (further) command
//   expect-reply TEXT|null              the parent command before replied TEXT (or nothing)
//   expect-state device D index I = TEXT  device D's index I holds TEXT now
//   expect-debug TEXT                   the next debugger line of the previous action is
//                                       TEXT (a line end after it is not compared)
//   expect-problem TEXT                 the next problem of the previous action begins
//                                       with TEXT; a problem expected so is no failure
//   unload                              destroy the script (done at the end if not given)
//
// Texts run to the end of the line, after one separating space, and are written by
// the rule of text_escape.h. A line is read by parseScenarioLine and written by
// formatScenarioLine, which round-trip every action. A whole file is parsed before
// anything is played; a bad line is reported with the file name, its line number and
// what was expected there.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct set_action {
    std::string panel;
    std::string control;
    std::string property;  // not empty, without '='
    std::string value;
};
struct press_action {
    std::string panel;
    std::string control;
    std::string path = "pressed";  // never empty
};
struct status_action {
    int device = 0;
    int index = 0;
    std::string text;
};
struct parent_action {
    std::string path;
};
struct pointer_action {};
struct record_action {};
struct integer_action {
    int value = 0;
};
struct notify_action {
    int kind = 0;
    std::optional<std::string> text;  // none: a null payload
};
struct answer_action {
    std::string command;               // not empty
    std::optional<std::string> reply;  // none: the host answered null
    bool duringLoad = false;           // a load-answer line: taken before the load
};
struct expect_action {
    std::string command;  // not empty
};
struct expect_none_action {};
struct expect_reply_action {
    std::optional<std::string> reply;  // none: the parent command had no reply
};
struct expect_state_action {
    int device = 0;
    int index = 0;
    std::string text;
};
struct expect_debug_action {
    std::string line;  // not empty
};
struct expect_problem_action {
    std::string start;  // not empty
};
struct unload_action {};

using scenario_action =
    std::variant<set_action, press_action, status_action, parent_action, pointer_action, record_action, integer_action,
                 notify_action, answer_action, expect_action, expect_none_action, expect_reply_action, expect_state_action,
                 expect_debug_action, expect_problem_action, unload_action>;

// Expectations look at the commands of the action before them; the rest are actions.
bool isExpectation(const scenario_action& action);
// A load-answer line's action, which a player takes before it loads the script.
bool isLoadAnswer(const scenario_action& action);

struct scenario_step {
    int line = 0;  // 0 for a step that no file holds
    scenario_action action;
};

struct scenario {
    std::string name;
    std::vector<scenario_step> steps;
};

class scenario_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A panel or control identifier that a line can hold as one word: not empty, not
// beginning with '#', without spaces or control characters.
bool isScenarioWord(const std::string& text);

// One line; nothing for a blank line or a comment. Throws scenario_error with
// "NAME:LINE: expected ..." for a bad one.
std::optional<scenario_action> parseScenarioLine(const std::string& line, const std::string& name, int number);
// The line that parseScenarioLine reads back as `action`. Identifiers must be scenario
// words and a set's property must hold no '='.
std::string formatScenarioLine(const scenario_action& action);
// The same line appended to `out` (which a writer may reuse from line to line).
void appendScenarioLine(std::string& out, const scenario_action& action);
// The same line with its texts as they are, for messages that are escaped whole when
// shown (escaping it gives formatScenarioLine's line).
std::string describeScenarioAction(const scenario_action& action);

// A whole file. Throws scenario_error for the first bad line, for an action after
// unload (only expectations may follow it), and for a load-answer line after another.
scenario parseScenario(const std::string& text, const std::string& name);

// The default scenario: the panel script's whole job.
const char* defaultScenarioText();
