/*
 * Turns scenario actions into the wording of trace entries and problems. Where the text depends on
 * the type of action, std::visit chooses it, and a generic last branch takes the types not named
 * there: they add nothing to the text, or give kind -1 in eventKind. The append forms add to the
 * caller's string without clearing it; their counterparts that return a string start from an empty
 * one and call them, so both give the same words. Nothing is kept between calls.
 */
#include "session_texts.h"

#include "notify_kind_names.h"
#include "overloaded.h"
#include "trace.h"
#include <zorv/zorv_client_callback.h>

namespace {

// Adds the quotes only; a quote or line break inside the text is not escaped.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }
// A missing text becomes null without quotes, which keeps it apart from a text that reads "null".
std::string quoted(const std::optional<std::string>& text) { return text ? quoted(*text) : "null"; }

// The event's description, without its kind, appended to `out`.
void appendEventDescription(std::string& out, const scenario_action& action) {
    // The typed lambdas win over the generic one because overload resolution prefers a
    // non-template among equal matches. An event type added without a lambda here still compiles
    // and gets an empty description.
    std::visit(
        overloaded{
            [&](const press_action& a) {
                for (const char* part : {"press: panel ", a.panel.c_str(), " control ", a.control.c_str(), " \""}) out += part;
                out += a.path;
                out += '"';
            },
            [&](const status_action& a) {
                out += "status: device " + std::to_string(a.device) + " index " + std::to_string(a.index) + " " +
                       quoted(a.text);
            },
            [&](const parent_action& a) { out += "parent: " + quoted(a.path); },
            [&](const pointer_action&) { out += "pointer: a host buffer"; },
            [&](const record_action&) { out += "record: a host record"; },
            [&](const integer_action& a) { out += "integer: " + std::to_string(a.value); },
            [&](const notify_action& a) {
                // An absent text is spelled out: kind 7 without one gives "notify: kind 7 with
                // null".
                out += "notify: kind " + std::to_string(a.kind) + (a.text ? " with " + quoted(*a.text) : " with null");
            },
            [](const auto&) {},
        },
        action);
}

}  // namespace

std::string loadEntryText(const std::string& scriptPath) {
    return "load: load_zorv_client_script(host, " + quoted(scriptPath) + ")";
}

std::string unloadEntryText() { return "unload: destroy the script"; }

std::string releaseEntryText() { return "reply handed back (NOTIFY_RELEASE)"; }

std::string setEntryText(const set_action& a) {
    return "set: panel " + a.panel + " control " + a.control + " " + a.property + " = " + quoted(a.value);
}

std::string answerEntryText(const answer_action& a) {
    std::string text;
    appendAnswerEntryText(text, a);
    return text;
}

// Appends piece by piece, without the temporary strings quoted() would make. An empty reply shows
// as "", an absent one as null.
void appendAnswerEntryText(std::string& text, const answer_action& a) {
    text += "answer: ";
    text += a.command;
    text += " => ";
    if (a.reply) {
        text += '"';
        text += *a.reply;
        text += '"';
    } else {
        text += "null";
    }
}

int eventKind(const scenario_action& action) {
    // std::visit needs the same result type from each branch, hence int{...} around the constants.
    // A notify_action passes its own number through.
    return std::visit(overloaded{
                          [](const press_action&) { return int{NOTIFY_CONTROL}; },
                          [](const status_action&) { return int{NOTIFY_STATUS}; },
                          [](const parent_action&) { return int{NOTIFY_PARENT}; },
                          [](const pointer_action&) { return int{NOTIFY_POINTER}; },
                          [](const record_action&) { return int{NOTIFY_RECORD}; },
                          [](const integer_action&) { return int{NOTIFY_INTEGER}; },
                          [](const notify_action& a) { return a.kind; },
                          [](const auto&) { return -1; },
                      },
                      action);
}

std::string eventEntryText(const scenario_action& action) {
    std::string text;
    appendEventEntryText(text, action);
    return text;
}

void appendEventEntryText(std::string& out, const scenario_action& action) {
    const int kind = eventKind(action);
    // Looks at the type as well as the kind: a notify_action with kind -1 is still an event and
    // gets its entry, while a set_action, also -1, leaves `out` untouched.
    if (kind < 0 && !std::holds_alternative<notify_action>(action)) return;
    appendEventDescription(out, action);
    out += " (";
    out += kindName(kind);
    out += ')';
}

std::string eventCallText(int number, const scenario_action& action) {
    // describeScenarioAction words the action differently from the event entry: "press 1 111
    // pressed" here, "press: panel 1 control 111 "pressed" (NOTIFY_CONTROL)" there.
    return "event " + std::to_string(number) + ": " + describeScenarioAction(action);
}

std::string unexpectedResultProblem(int kind, const std::string& call) {
    return "notify returned a buffer for " + std::string(kindName(kind)) + " during " + shortened(call) +
           "; it is not handed back";
}

std::string expectationEntryText(const scenario_action& action) {
    std::string text;
    appendExpectationEntryText(text, action);
    return text;
}

void appendExpectationEntryText(std::string& out, const scenario_action& action) {
    std::visit(
        overloaded{
            [&](const expect_action& a) { out += a.command; },
            [&](const expect_none_action&) { out += "no command"; },
            [&](const expect_reply_action& a) { out += "reply " + quoted(a.reply); },
            [&](const expect_state_action& a) {
                out += "device " + std::to_string(a.device) + " index " + std::to_string(a.index) + " = " + quoted(a.text);
            },
            [&](const expect_debug_action& a) { out += "debug " + quoted(a.line); },
            [&](const expect_problem_action& a) { out += "problem " + quoted(a.start); },
            [](const auto&) {},
        },
        action);
}
