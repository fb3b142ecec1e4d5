/*
 * Runs one script of a module from load to destruction and writes what happens to the trace.
 * start() loads the script, take() plays one action at a time, and finish() destroys the script
 * and makes the end checks. An event goes from take() through deliver() and notify() to
 * callModule(), which also wraps the load, the hand-back and the destruction, so a call that does
 * not return normally becomes a problem entry. After a crash crashed_ is set, script_ is null and
 * the module is not called again.
 */
#include "session.h"

#include "host_payloads.h"
#include "module_call_guard.h"
#include "notify_kind_names.h"
#include "overloaded.h"

// A module without the load function leaves load_ null and the reason in loadError_; start() and
// finish() then do nothing. The debug callback holds the trace by reference, so the trace must
// outlive this object.
live_session::live_session(trace& log, const std::string& modulePath, std::string scriptPath)
    : log_(log),
      module_(modulePath),
      load_(module_.loadFunction()),
      loadError_(load_ ? "" : module_.error()),
      scriptPath_(std::move(scriptPath)),
      host_(log),
      debug_([&log](const std::string& message) { log.add(trace_kind::debug, message); }) {}

// Covers a session that was never finished; after finish() script_ is null and this does nothing.
live_session::~live_session() { destroyScript(); }

// Returns true only when the call returned. A call that ended otherwise without a crash is
// reported and leaves the script usable; a crash ends the session's use of the module.
template <class Call>
bool live_session::callModule(const std::string& call, Call&& body) {
    const module_call_outcome outcome = guardModuleCall(body);
    if (outcome.returned()) return true;
    if (!outcome.crashed()) {
        host_.problem(describeModuleCall(call, outcome));
        return false;
    }
    crashed_ = true;
    // The script is dropped without being destroyed, because destroying it would call the crashed
    // module.
    script_ = nullptr;
    module_.keepLoaded();
    host_.problem(describeModuleCall(call, outcome) + "; the module is not called again");
    return false;
}

bool live_session::start() {
    if (!load_) return false;
    log_.add(trace_kind::action, "load: load_zorv_client_script(host, \"" + scriptPath_ + "\")");
    // Compared with the count after the load: if it went from 2 to 3, the module's own problem
    // explains the null script and no second one is added.
    const int problemsBefore = log_.counts().problems;
    zorv_client_callback* script = nullptr;
    if (!callModule(ZORV_LOAD_FUNCTION_NAME, [&] { script = load_(&host_, scriptPath_.c_str()); })) return false;
    script_ = script;
    // A module that said why it made no script (a malformed command, say) is not told so twice.
    if (!script_ && log_.counts().problems == problemsBefore) host_.problem("load_zorv_client_script returned null");
    return script_ != nullptr;
}

void live_session::beginAction() {
    host_.beginAction();
    // The expectations that follow are matched from this action's first command.
    expected_ = 0;
}

bool live_session::notify(void* payload, int kind, char*& result) {
    // Cleared first, so a call that does not return leaves no stale pointer with the caller.
    result = nullptr;
    return callModule(notifyCallName(kind), [&] { result = script_->notify(payload, kind); });
}

bool live_session::handBack(char* buffer) {
    if (!callModule(notifyCallName(NOTIFY_RELEASE), [&] { script_->notify(buffer, NOTIFY_RELEASE); })) return false;
    log_.add(trace_kind::release, "reply handed back (NOTIFY_RELEASE)");
    return true;
}

bool live_session::deliver(void* payload, int kind, const std::string& description) {
    // Logged before the call, so the trace names the event even when the module crashes on it.
    log_.add(trace_kind::event, description + " (" + kindName(kind) + ")");
    char* reply = nullptr;
    if (!notify(payload, kind, reply)) return false;
    if (!reply) return true;
    // Only a NOTIFY_PARENT reply is read and handed back. A buffer returned for another kind is
    // reported, and its contents are not touched.
    if (kind != NOTIFY_PARENT) {
        host_.problem("notify returned a buffer for " + std::string(kindName(kind)) + "; it is not handed back");
        return false;
    }
    // The text is copied into the trace before the hand-back, after which the buffer is the
    // module's again and must not be read.
    log_.add(trace_kind::result, "\"" + std::string(reply) + "\"");
    return handBack(reply);
}

// Compares one expectation with the next unmatched command. If the script sent A and B, expecting
// A passes and moves expected_ to 1; expecting C then fails with "got B" and moves it to 2;
// expect-none then passes, as nothing is left.
void live_session::expect(const scenario_action& action) {
    const std::vector<std::string> commands = host_.actionCommands();
    const bool present = expected_ < commands.size();
    const std::string got = present ? "got " + commands[expected_] : "";
    if (std::holds_alternative<expect_none_action>(action)) {
        log_.add(trace_kind::expect, "no command", got, !present);
        return;
    }
    const std::string& wanted = std::get<expect_action>(action).command;
    const bool ok = present && commands[expected_] == wanted;
    log_.add(trace_kind::expect, wanted, ok ? "" : present ? got : "no further command", ok);
    // A mismatch uses up its command too, so one wrong command does not make the following
    // expectations fail by a shift.
    if (present) ++expected_;
}

bool live_session::destroyScript() {
    if (!script_) return true;
    log_.add(trace_kind::action, "unload: destroy the script");
    zorv_client_callback* script = script_;
    // Cleared before the call, so a destructor that fails is not run a second time by finish() or
    // ~live_session().
    script_ = nullptr;
    const bool ended = callModule("the script's destructor", [script] { zorv_destroy(script); });
    host_.markDestroyed();
    return ended;
}

void live_session::take(const scenario_action& action) {
    if (crashed_) return;
    // An expectation looks back at the last action, so it is handled before beginAction(), which
    // would reset its position.
    if (isExpectation(action)) {
        expect(action);
        return;
    }
    beginAction();
    // Comes before the check for a script, since a set works on the host's state alone.
    if (const set_action* set = std::get_if<set_action>(&action)) {
        log_.add(trace_kind::action, "set: panel " + set->panel + " control " + set->control + " " + set->property +
                                         " = \"" + set->value + "\"");
        host_.state().setProperty(set->panel, set->control, set->property, set->value);
        return;
    }
    if (std::holds_alternative<unload_action>(action)) {
        destroyScript();
        return;
    }
    if (!script_) return;
    // Lives in this stack frame, so the module may use the pointer only during the call.
    unsigned char hostBlob[64] = {};
    std::visit(overloaded{
                   [&](const press_action& a) {
                       control_payload payload(a.panel, a.control, a.path);
                       deliver(payload.record(), NOTIFY_CONTROL,
                               "press: panel " + a.panel + " control " + a.control + " \"" + a.path + "\"");
                   },
                   [&](const status_action& a) {
                       status_payload payload(a.device, a.index, a.text);
                       deliver(payload.record(), NOTIFY_STATUS,
                               "status: device " + std::to_string(a.device) + " index " + std::to_string(a.index) +
                                   " \"" + a.text + "\"");
                   },
                   [&](const parent_action& a) {
                       // The module gets a writable copy; comparing it with the action's text
                       // afterwards shows whether the script wrote to it.
                       std::string path = a.path;
                       deliver(path.data(), NOTIFY_PARENT, "parent: \"" + a.path + "\"");
                       if (path != a.path) host_.problem("the script changed the parent command's text");
                   },
                   [&](const pointer_action&) { deliver(hostBlob, NOTIFY_POINTER, "pointer: a host buffer"); },
                   [&](const record_action&) { deliver(hostBlob, NOTIFY_RECORD, "record: a host record"); },
                   [&](const integer_action& a) {
                       deliver(integerPayload(a.value), NOTIFY_INTEGER, "integer: " + std::to_string(a.value));
                   },
                   [&](const notify_action& a) {
                       // Absent text is passed as null, while text that is present but empty is
                       // passed as a pointer to an empty string.
                       std::string text = a.text.value_or("");
                       deliver(a.text ? text.data() : nullptr, a.kind,
                               "notify: kind " + std::to_string(a.kind) +
                                   (a.text ? " with \"" + *a.text + "\"" : " with null"));
                   },
                   [](const auto&) {},
               },
               action);
}

void live_session::finish() {
    if (finished_ || !load_) return;
    // Set at the start, so the end checks run once however often this is called.
    finished_ = true;
    if (script_) {
        // Commands sent by the destructor belong to an action of their own, not to the last event.
        beginAction();
        destroyScript();
    }
    if (crashed_) return;  // AS and the buffers a crashed module never got to are not held against it
    // Exactly one is expected: zero and two are both reported.
    if (host_.asCount() != 1) host_.problem("the script sent AS " + std::to_string(host_.asCount()) + " times");
    if (host_.outstanding() != 0) {
        host_.problem(std::to_string(host_.outstanding()) + " reply buffers were never handed back");
    }
}
