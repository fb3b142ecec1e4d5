#include "recorded_script.h"

#include <algorithm>
#include <cstdint>

#include "command_syntax.h"
#include "session_texts.h"
#include "system_calls.h"
#include "text_escape.h"
#include "zorv_debug_output.h"
#include <zorv/parsed_command.h>
#include <zorv/zorv_records.h>

namespace {

std::string orEmpty(const char* text) { return text ? text : ""; }

// The path of a host's parsed_command, as a press line writes it: name.part...[=value].
std::string pathOf(const parsed_command& command) {
    std::string path = orEmpty(command.name);
    const int parts = command.partCount < 0 ? 0 : command.partCount > MAX_COMMAND_PARTS ? MAX_COMMAND_PARTS : command.partCount;
    for (int k = 0; k < parts; ++k) path += "." + orEmpty(command.parts[k]);
    if (command.hasValue) path += "=" + orEmpty(command.value);
    return path;
}

std::string mnemonicOf(const char* command) {
    return command && command[0] && command[1] && (command[2] == ' ' || command[2] == '\0') ? std::string(command, 2) : "";
}

// Sets a flag for the time of a call, and puts its value back after it, however the
// call ends.
class flag_during {
public:
    flag_during(bool& flag, bool value) : flag_(flag), before_(flag) { flag_ = value; }
    ~flag_during() { flag_ = before_; }
    flag_during(const flag_during&) = delete;
    flag_during& operator=(const flag_during&) = delete;

private:
    bool& flag_;
    bool before_;
};

}  // namespace


recorded_script::recorded_script(zorv_client_callback* host, const char* path, zorv_load_function load, void* module,
                                 const std::string& scriptFile, const std::string& recordFile,
                                 const std::string& traceFile)
    : host_(host),
      module_(module),
      thread_(currentThread()),
      loadedAt_(monotonicMicroseconds()),
      scriptPath_(orEmpty(path)),
      log_([this](const trace_entry& entry) { traceLine(entry); }, false),
      desk_(log_),
      debugTap_(heardDebugLine, this) {
    desk_.keepOnlyActionCommands();
    recording_file::claimRecording(file_, traceFile_, recordFile, traceFile);
    reportFileErrors();
    if (file_.error().empty()) {
        // The trace is beside the scenario: its name is enough, and keeps the line short.
        const std::string& trace = traceFile_.path();
        debugLine("recording to " + file_.path() +
                  (traceFile_.error().empty() ? " and " + trace.substr(trace.find_last_of("/\\") + 1) : std::string()));
    }
    const std::string& tracePath = traceFile_.path().empty() ? traceFile : traceFile_.path();
    const std::string shownPath = escapeText(scriptPath_);
    // The load is held like an event: what the host answered during it goes to the top.
    beginCall("# The session of " + escapeText(scriptFile) + " in a host, as the recorder saw it, loaded with the path \"" +
              shownPath + "\".\n# Replay it on the desk: zorv-host run SCRIPT THIS-FILE" +
              (shownPath.empty() ? std::string() : " --path '" + shownPath + "'") + " --expect-trace " +
              escapeText(tracePath) + "\n");
    loading_ = true;
    log_.add(trace_kind::action, loadEntryText(scriptPath_));
    writeHeldLines();
    // A host that gave no callback object gets none from the recorder either.
    try {
        const flag_during running(scriptRunning_, true);
        script_ = load(host ? &hostSide_ : nullptr, path);
    } catch (...) {
        // The script module stays loaded: what it threw may live in its memory.
        problem("the script's export ended with an exception, which goes on to the host");
        writeHeldLines();
        throw;
    }
    loading_ = false;
    if (!script_) {
        problem("the script's export returned null: no script was made");
        if (log_.counts().problems == 0) desk_.problem("load_zorv_client_script returned null");
    }
    expectLine(expect_none_action{});
    traceExpectations();
    endCall();
}

recorded_script::~recorded_script() {
    if (script_) {
        checkThread("the destructor");
        beginCall(timeLine());
        addAction(unload_action{});
        desk_.beginAction();
        log_.add(trace_kind::action, unloadEntryText());
        writeHeldLines();
        {
            const flag_during running(scriptRunning_, true);
            zorv_destroy(script_);
        }
        script_ = nullptr;
        desk_.markDestroyed();
        traceExpectations();
        endCall();
    }
    // The desk's end of a session, and its summary: the last lines of the trace.
    desk_.checkTheEnd();
    log_.add(trace_kind::summary, log_.summary());
    writeHeldLines();
    unloadScriptModule(module_);
}

#if !ZORV_MSVC_TABLE
void* recorded_script::scalarDeletingDestructor(unsigned flags) {
    void* const self = this;
    if (flags & 1u) {
        delete this;
    } else {
        this->~recorded_script();
    }
    return self;
}

void* recorded_script::host_side::scalarDeletingDestructor(unsigned flags) {
    // Not the script's to destroy; the host says what it makes of it, and so does the desk.
    owner_.problem("the script called the destructor of the host's callback object");
    if (owner_.traced()) owner_.desk_.scalarDeletingDestructor(0);
    return owner_.host_ ? owner_.host_->scalarDeletingDestructor(flags) : this;
}
#endif

void recorded_script::debugLine(const std::string& text) {
    const flag_during own(writingOwnDebugLine_, true);
    zorv_debug_output(("zorv_record: " + text + "\n").c_str());
}

void recorded_script::reportFileErrors() {
    if (!fileErrorReported_ && !file_.error().empty()) {
        fileErrorReported_ = true;
        debugLine(file_.error() + "; the script runs on, unrecorded");
    }
    if (!traceErrorReported_ && !traceFile_.error().empty()) {
        traceErrorReported_ = true;
        debugLine(traceFile_.error() + "; the script runs on, without its trace");
    }
}

void recorded_script::checkThread(const char* call) {
    if (currentThread() != thread_) problem(std::string(call) + " came on another thread than the load's; it is forwarded");
}

void recorded_script::traceLine(const trace_entry& entry) { appendTextLine(traceLines_, entry); }

void recorded_script::heardDebugLine(void* self, const std::string& message) {
    recorded_script& recorder = *static_cast<recorded_script*>(self);
    // The script's own lines, as the desk's capture would hear them in the replay: not
    // the recorder's, nor the host's while it takes a command.
    if (recorder.writingOwnDebugLine_ || !recorder.scriptRunning_ || recorder.inCommand_ || !recorder.traced() ||
        currentThread() != recorder.thread_) {
        return;
    }
    recorder.log_.add(trace_kind::debug, message);
}

void recorded_script::beginCall(const std::string& head) {
    writeHeldLines();
    file_.beginEvent();
    traceFile_.beginEvent();
    inEvent_ = true;
    eventCommented_ = false;
    eventAnswers_.clear();
    eventLines_.clear();
    eventWritten_ = 0;
    traceAnswers_.clear();
    eventHead_ = head;
    file_.write(eventHead_);
}

void recorded_script::endCall() {
    if (eventAnswers_.empty()) {
        writeHeldLines();
    } else {
        // The whole call again, the host's answers first, now that they are known.
        file_.rewriteEvent({&eventHead_, &eventAnswers_, &eventLines_});
        traceFile_.rewriteEvent({&traceAnswers_, &traceLines_});
        reportFileErrors();
    }
    inEvent_ = false;
    traceLines_.clear();
    traceWritten_ = 0;
}

void recorded_script::addLine(const std::string& line) {
    if (inEvent_) {
        eventLines_ += line;
        eventLines_ += '\n';
        return;
    }
    file_.write(line);
    file_.write("\n", 1);
    reportFileErrors();
}

void recorded_script::addAction(const scenario_action& action) {
    if (!inEvent_) {
        addLine(formatScenarioLine(action));
        return;
    }
    if (eventCommented_) eventLines_ += "# ";
    appendScenarioLine(eventLines_, action);
    eventLines_ += '\n';
}

void recorded_script::expectLine(const scenario_action& expectation) {
    addAction(expectation);
    if (!traced()) return;
    expectation_.text.clear();
    appendExpectationEntryText(expectation_.text, expectation);
    appendTextLine(expectations_, expectation_);
}

void recorded_script::expectCommandLine(const char* command) {
    std::get<expect_action>(expectCommand_).command.assign(command);
    expectLine(expectCommand_);
}

void recorded_script::traceExpectations() {
    // Met by the recording itself: each is the desk's line "expect ok: ...", which
    // counts nothing in the trace.
    traceLines_ += expectations_;
    expectations_.clear();
}

void recorded_script::writeHeldLines() {
    if (inEvent_) {
        file_.write(eventLines_.data() + eventWritten_, eventLines_.size() - eventWritten_);
        eventWritten_ = eventLines_.size();
    }
    traceFile_.write(traceLines_.data() + traceWritten_, traceLines_.size() - traceWritten_);
    traceWritten_ = traceLines_.size();
    // Outside a call the lines are not written again: their room is used afresh.
    if (!inEvent_) {
        traceLines_.clear();
        traceWritten_ = 0;
    }
    reportFileErrors();
}

void recorded_script::problem(const std::string& what) { addLine("# problem: " + what); }

namespace {

// `value` in decimal, at least `width` digits (zeros ahead), appended.
void appendDecimal(std::string& out, unsigned long value, std::size_t width = 1) {
    char digits[24];
    char* const end = digits + sizeof digits;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 || static_cast<std::size_t>(end - at) < width);
    out.append(at, static_cast<std::size_t>(end - at));
}

}  // namespace

const std::string& recorded_script::timeLine() {
    // In doubles, which hold every count of microseconds a session reaches exactly:
    // 32-bit Windows modules of the platform compiler's ABI have no 64-bit division.
    const double micros = static_cast<double>(std::max(0LL, monotonicMicroseconds() - loadedAt_));
    unsigned long whole = static_cast<unsigned long>(micros / 1e6);
    if (static_cast<double>(whole) * 1e6 > micros) --whole;
    timeLine_.assign("# ");
    appendDecimal(timeLine_, whole);
    timeLine_ += '.';
    appendDecimal(timeLine_, static_cast<unsigned long>(micros - static_cast<double>(whole) * 1e6), 6);
    timeLine_ += " s after the load\n";
    return timeLine_;
}

recorded_script::event_reading recorded_script::readEvent(void* payload, int kind) const {
    if (!payload && kind != NOTIFY_INTEGER) return {notify_action{kind, std::nullopt}, ""};
    switch (kind) {
        case NOTIFY_STATUS: {
            const auto* record = static_cast<const status_record*>(payload);
            return {status_action{record->device, record->index, record->text}, ""};
        }
        case NOTIFY_CONTROL: {
            const auto* record = static_cast<const control_record*>(payload);
            const std::string panel = orEmpty(record->panel);
            const std::string control = orEmpty(record->id);
            const std::string path = record->command ? pathOf(*record->command) : "";
            if (!isScenarioWord(panel) || !isScenarioWord(control) || path.empty()) {
                return {std::nullopt, "# problem: a control event that no press line can say: panel \"" +
                                          escapeText(panel) + "\", control \"" + escapeText(control) + "\", path \"" +
                                          escapeText(path) + "\""};
            }
            return {press_action{panel, control, path}, ""};
        }
        case NOTIFY_PARENT: return {parent_action{static_cast<const char*>(payload)}, ""};
        case NOTIFY_POINTER: return {pointer_action{}, ""};
        case NOTIFY_RECORD: return {record_action{}, ""};
        case NOTIFY_COMMAND: return {notify_action{kind, std::string(static_cast<const char*>(payload))}, ""};
        case NOTIFY_INTEGER: return {integer_action{static_cast<int>(reinterpret_cast<std::intptr_t>(payload))}, ""};
        default:
            return {std::nullopt, "# problem: notify with kind " + std::to_string(kind) +
                                      " and a payload the recorder does not read; the desk cannot replay it"};
    }
}

char* recorded_script::notify(void* payload, int kind) {
    checkThread("notify");
    if (kind == NOTIFY_RELEASE && payload) {
        // The host hands back a reply of the script's: it goes to the script, its owner;
        // the desk hands back the replies of parent commands itself.
        const auto found = std::find(scriptReplies_.begin(), scriptReplies_.end(), payload);
        if (found == scriptReplies_.end()) {
            problem("the host handed back a pointer that is no reply of the script's");
        } else {
            scriptReplies_.erase(found);
        }
        return script_->notify(payload, kind);
    }
    if (inEvent_ || inCommand_) {
        problem("the host called notify (kind " + std::to_string(kind) + ") inside " +
                (inCommand_ ? "its handling of a command" : "another event") + "; it is forwarded, not replayed");
        const flag_during nested(inNestedCall_, true);
        return script_->notify(payload, kind);
    }
    const event_reading reading = readEvent(payload, kind);
    beginCall(timeLine());
    // The lines of an event that the desk cannot replay are comments too, so that its
    // commands are not taken for those of the event before it.
    eventCommented_ = !reading.action;
    if (reading.action) {
        addAction(*reading.action);
    } else {
        addLine(reading.problem);
    }
    if (reading.action) {
        desk_.beginAction();
        appendEventEntryText(reuseEntry(entry_, trace_kind::event).text, *reading.action);
        log_.add(entry_);
    }
    writeHeldLines();
    char* result = nullptr;
    try {
        const flag_during running(scriptRunning_, true);
        result = script_->notify(payload, kind);
    } catch (...) {
        addLine("# problem: the script's notify ended with an exception, which goes on to the host");
        writeHeldLines();
        inEvent_ = false;
        throw;
    }
    endEvent(payload, kind, reading.action, result);
    traceExpectations();
    endCall();
    return result;
}

void recorded_script::endEvent(void* payload, int kind, const std::optional<scenario_action>& action, char* result) {
    // What the desk does once an event has returned, in its order: a parent command's
    // reply taken and handed back, or a reply to any other kind refused.
    const parent_action* parent = action ? std::get_if<parent_action>(&*action) : nullptr;
    if (kind == NOTIFY_PARENT && result) {
        scriptReplies_.push_back(result);
        if (traced()) {
            log_.add(trace_kind::result, result);
            log_.add(trace_kind::release, releaseEntryText());
        }
    } else if (result) {
        addLine("# problem: the script returned a buffer for kind " + std::to_string(kind));
        if (traced()) desk_.problem(unexpectedResultProblem(kind, eventCallText(log_.counts().events, *action)));
    }
    if (parent && traced() && parent->path != static_cast<const char*>(payload)) {
        desk_.problem("the script changed the parent command's text");
    }
    expectLine(expect_none_action{});
    if (parent) expectLine(expect_reply_action{result ? std::optional<std::string>(result) : std::nullopt});
}

char* recorded_script::host_side::notify(void* payload, int kind) { return owner_.command(payload, kind); }

char* recorded_script::command(void* payload, int kind) {
    checkThread("the script's notify of the host");
    if (kind == NOTIFY_RELEASE) {
        // A reply of the host's coming back: it goes to the host, its owner, and the
        // desk's buffer for it to the desk.
        auto found = hostReplies_.begin();
        while (found != hostReplies_.end() && found->first != payload) ++found;
        const bool known = found != hostReplies_.end();
        if (!known) problem("the script handed back a pointer that is no reply of the host's");
        char* deskBuffer = known ? found->second : static_cast<char*>(payload);
        if (known) hostReplies_.erase(found);
        if (known ? deskBuffer != nullptr : traced()) desk_.notify(deskBuffer, kind);
        writeHeldLines();
        return host_->notify(payload, kind);
    }
    if (kind != NOTIFY_COMMAND || !payload) {
        problem("the script called the host with kind " + std::to_string(kind) + (payload ? "" : " and a null payload"));
        if (traced()) desk_.notify(payload, kind);
        writeHeldLines();
        return host_->notify(payload, kind);
    }
    const char* text = static_cast<const char*>(payload);
    char* reply = nullptr;
    try {
        const flag_during commanding(inCommand_, true);
        reply = host_->notify(payload, kind);
    } catch (...) {
        expectCommandLine(text);
        problem("the host's notify ended with an exception, which goes on to the script");
        writeHeldLines();
        throw;
    }
    expectCommandLine(text);
    const std::string mnemonic = mnemonicOf(text);
    if (isMnemonic(mnemonic, "TG") || isMnemonic(mnemonic, "XI")) {
        answer_action& answer = std::get<answer_action>(answerAction_);
        answer.command.assign(text);
        if (!reply) {
            answer.reply.reset();
        } else if (answer.reply) {
            answer.reply->assign(reply);
        } else {
            answer.reply.emplace(reply);
        }
        answer.duringLoad = loading_;
        if (inEvent_) {
            if (eventCommented_) eventAnswers_ += "# ";
            appendScenarioLine(eventAnswers_, answerAction_);
            eventAnswers_ += '\n';
            if (traced()) {
                appendAnswerEntryText(reuseEntry(entry_, trace_kind::action).text, answer);
                appendTextLine(traceAnswers_, entry_);
            }
        } else {
            problem("outside an event the host answered: " + formatScenarioLine(answerAction_).substr(7) +
                    "; the desk answers it from its state");
        }
        char* deskReply = nullptr;
        if (traced()) {
            desk_.answerNext(answer.command, answer.reply);
            deskReply = desk_.notify(payload, kind);
        }
        if (reply) hostReplies_.emplace_back(reply, deskReply);
    } else {
        // The desk answers the rest from its state, as it will in the replay.
        if (traced()) desk_.notify(payload, kind);
        if (isMnemonic(mnemonic, "PS") && !reply) problem("the host answered PS with null; the desk answers every PS");
    }
    writeHeldLines();
    return reply;
}
