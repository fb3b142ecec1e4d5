/*
 * Plays scenario actions against a loaded script and records the outcome in the trace. start()
 * loads the script, take() plays one action or checks one expectation, and finish() unloads what
 * is left and runs the final checks. Calls into the module go through callModule, which turns a
 * failed call into a problem and drops the script after a crash. Every action but an expectation
 * starts with beginAction(), so the expectations after it see that action's commands, debugger
 * lines, problems and reply.
 */
#include "session.h"

#include "call_time_limit.h"
#include "crash_report.h"
#include "host_payloads.h"
#include "module_call_guard.h"
#include "notify_kind_names.h"
#include "overloaded.h"
#include "reply_limit.h"
#include "session_texts.h"

#include <cstring>

// load_ is read from module_ and loadError_ depends on load_, so the class must declare these
// members in that order. The debug_ callback captures this, which ties it to the object's address.
live_session::live_session(trace& log, const std::string& modulePath, std::string scriptPath)
    : log_(log),
      module_(std::in_place, modulePath),
      load_(module_->loadFunction()),
      loadError_(load_ ? "" : module_->error()),
      scriptPath_(std::move(scriptPath)),
      host_(log),
      debug_([this](const std::string& message) { debugLine(message); }) {}

// For a load function that the caller already has: module_ is not set up here, which is why
// callModule tests it before use.
live_session::live_session(trace& log, zorv_load_function load, std::string scriptPath)
    : log_(log),
      load_(load),
      scriptPath_(std::move(scriptPath)),
      host_(log),
      debug_([this](const std::string& message) { debugLine(message); }) {}

void live_session::debugLine(const std::string& message) {
    actionDebug_.push_back(message);
    log_.add(trace_kind::debug, message);
}

live_session::~live_session() { destroyScript(); }

void live_session::during(std::string what) {
    // The listener is told before the text is moved into during_; afterwards what would no longer
    // hold it.
    if (onCall_) onCall_(what);
    during_ = std::move(what);
}

// Runs body under the watch and the guard and tells whether it returned normally. A call that
// fails without a crash leaves the script loaded; a crash gives it up for good.
template <class Call>
bool live_session::callModule(const std::string& call, Call&& body) {
    // The outcome is declared outside the block so that the watch and the scope end before a
    // problem is reported.
    module_call_outcome outcome;
    {
        const watched_call watched(readableText(during_));
        const module_call_scope inModule;
        outcome = guardModuleCall(body);
    }
    if (outcome.returned()) return true;
    // Names the event for event calls alone; the load and the unload are already plain from the
    // call's name.
    const std::string where = during_.rfind("event ", 0) == 0 ? ", during " + shortened(during_) : "";
    if (!outcome.crashed()) {
        host_.problem(describeModuleCall(call, outcome) + where);
        return false;
    }
    crashReport_ = describeModuleCall(call, outcome) + where;
    // With script_ null, destroyScript() has nothing left to do, so not even the destructor of a
    // crashed script is run.
    script_ = nullptr;
    if (module_) module_->keepLoaded();
    host_.problem(crashReport_ + "; the module is not called again");
    return false;
}

bool live_session::start() {
    if (!load_) return false;
    log_.add(trace_kind::action, loadEntryText(scriptPath_));
    const int problemsBefore = log_.counts().problems;
    during("the load");
    // A local takes the result, so script_ is set only after the load has returned normally.
    zorv_client_callback* script = nullptr;
    if (!callModule(ZORV_LOAD_FUNCTION_NAME, [&] { script = load_(&host_, scriptPath_.c_str()); })) return false;
    script_ = script;
    // A module that said why it made no script (a malformed command, say) is not told so twice.
    if (!script_ && log_.counts().problems == problemsBefore) host_.problem("load_zorv_client_script returned null");
    return script_ != nullptr;
}

// The three counters index the next command, debugger line and problem to be expected, so they go
// back to 0 together with the lists they walk through.
void live_session::beginAction() {
    host_.beginAction();
    expected_ = 0;
    debugExpected_ = 0;
    problemsExpected_ = 0;
    actionDebug_.clear();
    parentAction_ = false;
    parentReply_.reset();
}

bool live_session::notify(void* payload, int kind, char*& result) {
    // Cleared first, so that the caller never reads an old pointer when the call fails.
    result = nullptr;
    return callModule(notifyCallName(kind), [&] { result = script_->notify(payload, kind); });
}

// Returns a reply buffer to the script through NOTIFY_RELEASE. The release is logged only if that
// call returned.
bool live_session::handBack(char* buffer) {
    if (!callModule(notifyCallName(NOTIFY_RELEASE), [&] { script_->notify(buffer, NOTIFY_RELEASE); })) return false;
    log_.add(trace_kind::release, releaseEntryText());
    return true;
}

bool live_session::deliver(void* payload, const scenario_action& action) {
    const int kind = eventKind(action);
    // The event is logged before during() is set, since its text takes the event count from the
    // log.
    log_.add(trace_kind::event, eventEntryText(action));
    during(eventCallText(log_.counts().events, action));
    char* reply = nullptr;
    if (!notify(payload, kind, reply)) return false;
    // No result is fine for any kind; for a parent command it leaves parentReply_ empty, which
    // "expect-reply null" then matches.
    if (!reply) return true;
    if (kind != NOTIFY_PARENT) {
        host_.problem(unexpectedResultProblem(kind, during_));
        return false;
    }
    const std::size_t length = std::strlen(reply);
    const std::string over = replyOverLimit(length);
    if (!over.empty()) {
        host_.problem(over + ", during " + shortened(during_));
        // A reply that is too long is still handed back, but it is not kept, so a later
        // expect-reply sees none.
        handBack(reply);
        return false;
    }
    // Copied before handBack(), because the buffer must not be read once it is released.
    parentReply_ = std::string(reply, length);
    log_.add(trace_kind::result, *parentReply_);
    return handBack(reply);
}

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }
std::string quoted(const std::optional<std::string>& text) { return text ? quoted(*text) : "null"; }

// A debugger line without the line end its writer put after it.
std::string withoutLineEnd(std::string line) {
    // Removes one line end, LF first and then CR: "a\r\n" becomes "a", while "a\n\n" keeps its
    // first LF.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

void live_session::expect(const scenario_action& action) {
    const std::string what = expectationEntryText(action);
    // The reason is worked out in any case but logged only when the expectation is not met.
    const auto met = [&](const std::string& otherwise, bool ok) { log_.add(trace_kind::expect, what, ok ? "" : otherwise, ok); };
    std::visit(
        overloaded{
            [&](const expect_action& a) {
                const std::vector<std::string> commands = host_.actionCommands();
                const bool present = expected_ < commands.size();
                met(present ? "got " + commands[expected_] : "no further command",
                    present && commands[expected_] == a.command);
                // Moves on after a mismatch too, so one wrong command does not shift the
                // expectations that follow.
                if (present) ++expected_;
            },
            [&](const expect_none_action&) {
                const std::vector<std::string> commands = host_.actionCommands();
                const bool present = expected_ < commands.size();
                met(present ? "got " + commands[expected_] : "", !present);
            },
            [&](const expect_reply_action& a) {
                // Null and an empty reply differ here: the optionals are equal only if both are
                // empty or both hold the same text.
                met(parentAction_ ? "got " + quoted(parentReply_) : "the action before is not a parent command",
                    parentAction_ && parentReply_ == a.reply);
            },
            [&](const expect_state_action& a) {
                const auto device = state().devices().find(a.device);
                const std::optional<std::string> held =
                    device == state().devices().end() || !device->second.texts.count(a.index)
                        ? std::nullopt
                        : std::optional<std::string>(device->second.texts.at(a.index));
                // An index that was never written does not match, not even when the expected text
                // is empty.
                met(held ? "it holds " + quoted(*held) : "nothing was written there", held == a.text);
            },
            [&](const expect_debug_action& a) {
                const bool present = debugExpected_ < actionDebug_.size();
                const std::string got = present ? actionDebug_[debugExpected_] : "";
                const bool ok = present && (got == a.line || withoutLineEnd(got) == a.line);
                met(present ? "got " + quoted(got) : "no further debugger line", ok);
                if (present) ++debugExpected_;
            },
            [&](const expect_problem_action& a) {
                const std::vector<std::string>& problems = host_.actionProblems();
                const bool present = problemsExpected_ < problems.size();
                const bool ok = present && problems[problemsExpected_].rfind(a.start, 0) == 0;
                met(present ? "got " + quoted(problems[problemsExpected_]) : "no further problem", ok);
                if (present) ++problemsExpected_;
                // Counts only problems that were met, so that an expected one can be told from a
                // failure.
                if (ok) ++expectedProblems_;
            },
            [](const auto&) {},
        },
        action);
}

bool live_session::destroyScript() {
    if (!script_) return true;
    log_.add(trace_kind::action, unloadEntryText());
    during("the unload");
    zorv_client_callback* script = script_;
    // Cleared before the call, so that a later unload, finish() or the destructor cannot destroy
    // the script twice.
    script_ = nullptr;
    const bool ended = callModule("the script's destructor", [script] { zorv_destroy(script); });
    host_.markDestroyed();
    return ended;
}

bool live_session::take(const scenario_action& action) {
    if (crashed()) return false;
    // Comes before beginAction(), which would wipe the results that the expectation is to look at.
    if (isExpectation(action)) {
        expect(action);
        return true;
    }
    beginAction();
    // set and answer change only the host's side and need no script, so they also work before
    // start(), as load-answer lines require.
    if (const set_action* set = std::get_if<set_action>(&action)) {
        log_.add(trace_kind::action, setEntryText(*set));
        host_.state().setProperty(set->panel, set->control, set->property, set->value);
        return true;
    }
    if (const answer_action* answer = std::get_if<answer_action>(&action)) {
        log_.add(trace_kind::action, answerEntryText(*answer));
        host_.answerNext(answer->command, answer->reply);
        return true;
    }
    if (std::holds_alternative<unload_action>(action)) return destroyScript();
    if (!script_) return false;
    unsigned char hostBlob[64] = {};
    return std::visit(
        overloaded{
            [&](const press_action& a) {
                // The payload lives on this stack frame until deliver() returns, so its record is
                // valid for the length of the call.
                control_payload payload(a.panel, a.control, a.path);
                host_.pressing(a.panel, a.control);
                return deliver(payload.record(), action);
            },
            [&](const status_action& a) {
                status_payload payload(a.device, a.index, a.text);
                return deliver(payload.record(), action);
            },
            [&](const parent_action& a) {
                parentAction_ = true;
                // The script gets a writable copy, so a change it makes shows up in the comparison
                // and leaves the scenario's own text intact.
                std::string path = a.path;
                const bool ended = deliver(path.data(), action);
                if (!crashed() && path != a.path) host_.problem("the script changed the parent command's text");
                return ended;
            },
            [&](const pointer_action&) { return deliver(hostBlob, action); },
            [&](const record_action&) { return deliver(hostBlob, action); },
            [&](const integer_action& a) { return deliver(integerPayload(a.value), action); },
            [&](const notify_action& a) {
                std::string text = a.text.value_or("");
                return deliver(a.text ? text.data() : nullptr, action);
            },
            [](const auto&) { return true; },
        },
        action);
}

void live_session::finish() {
    if (finished_ || !load_) return;
    finished_ = true;
    if (script_) {
        // Gives the closing unload an action of its own. After an explicit unload this is skipped,
        // and that action's results stay as they are.
        beginAction();
        destroyScript();
    }
    if (crashed()) return;  // AS and the buffers a crashed module never got to are not held against it
    host_.checkTheEnd();
}
