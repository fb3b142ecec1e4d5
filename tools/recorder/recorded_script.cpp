#include "recorded_script.h"

#include <cstdint>
#include <cstdio>

#include "scenario.h"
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

void debugLine(const std::string& text) { zorv_debug_output(("zorv_record: " + text + "\n").c_str()); }

}  // namespace

recorded_script::recorded_script(zorv_client_callback* host, const char* path, zorv_load_function load, void* module,
                                 const std::string& scriptFile, const std::string& recordFile)
    : host_(host), module_(module), file_(recordFile), thread_(currentThread()), loadedAt_(monotonicMicroseconds()) {
    reportFileError();
    const std::string shownPath = escapeText(orEmpty(path));
    addLine("# The session of " + escapeText(scriptFile) + " in a host, as the recorder saw it, loaded with the path \"" +
            shownPath + "\".");
    addLine("# Replay it on the desk: zorv-host run SCRIPT THIS-FILE" +
            (shownPath.empty() ? std::string() : " --path '" + shownPath + "'"));
    // A host that gave no callback object gets none from the recorder either.
    try {
        script_ = load(host ? &hostSide_ : nullptr, path);
    } catch (...) {
        // The script module stays loaded: what it threw may live in its memory.
        problem("the script's export ended with an exception, which goes on to the host");
        throw;
    }
    if (!script_) problem("the script's export returned null: no script was made");
    addLine(formatScenarioLine(expect_none_action{}));
}

recorded_script::~recorded_script() {
    if (script_) {
        checkThread("the destructor");
        addLine(timeComment());
        addLine(formatScenarioLine(unload_action{}));
        zorv_destroy(script_);
        script_ = nullptr;
    }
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
    // Not the script's to destroy; the host says what it makes of it.
    owner_.problem("the script called the destructor of the host's callback object");
    return owner_.host_ ? owner_.host_->scalarDeletingDestructor(flags) : this;
}
#endif

void recorded_script::reportFileError() {
    if (fileErrorReported_ || file_.error().empty()) return;
    fileErrorReported_ = true;
    debugLine(file_.error() + "; the script runs on, unrecorded");
}

void recorded_script::checkThread(const char* call) {
    if (currentThread() != thread_) problem(std::string(call) + " came on another thread than the load's; it is forwarded");
}

void recorded_script::addLine(const std::string& line) {
    if (inEvent_) {
        eventLines_ += line + "\n";
        unwritten_ += line + "\n";
        return;
    }
    file_.write(line + "\n");
    reportFileError();
}

void recorded_script::writeEventLines() {
    file_.write(unwritten_);
    unwritten_.clear();
    reportFileError();
}

std::string recorded_script::replayed(const std::string& line) const {
    return inEvent_ && eventCommented_ ? "# " + line : line;
}

void recorded_script::problem(const std::string& what) { addLine("# problem: " + what); }

std::string recorded_script::timeComment() const {
    char text[64];
    std::snprintf(text, sizeof text, "# %.6f s after the load", static_cast<double>(monotonicMicroseconds() - loadedAt_) / 1e6);
    return text;
}

std::string recorded_script::eventLine(void* payload, int kind) const {
    if (!payload && kind != NOTIFY_INTEGER) return formatScenarioLine(notify_action{kind, std::nullopt});
    switch (kind) {
        case NOTIFY_STATUS: {
            const auto* record = static_cast<const status_record*>(payload);
            return formatScenarioLine(status_action{record->device, record->index, record->text});
        }
        case NOTIFY_CONTROL: {
            const auto* record = static_cast<const control_record*>(payload);
            const std::string panel = orEmpty(record->panel);
            const std::string control = orEmpty(record->id);
            const std::string path = record->command ? pathOf(*record->command) : "";
            if (!isScenarioWord(panel) || !isScenarioWord(control) || path.empty()) {
                return "# problem: a control event that no press line can say: panel \"" + escapeText(panel) +
                       "\", control \"" + escapeText(control) + "\", path \"" + escapeText(path) + "\"";
            }
            return formatScenarioLine(press_action{panel, control, path});
        }
        case NOTIFY_PARENT:
            return formatScenarioLine(parent_action{static_cast<const char*>(payload)});
        case NOTIFY_POINTER:
            return formatScenarioLine(pointer_action{});
        case NOTIFY_RECORD:
            return formatScenarioLine(record_action{});
        case NOTIFY_COMMAND:
            return formatScenarioLine(notify_action{kind, std::string(static_cast<const char*>(payload))});
        case NOTIFY_INTEGER:
            return formatScenarioLine(integer_action{static_cast<int>(reinterpret_cast<std::intptr_t>(payload))});
        default:
            return "# problem: notify with kind " + std::to_string(kind) +
                   " and a payload the recorder does not read; the desk cannot replay it";
    }
}

char* recorded_script::notify(void* payload, int kind) {
    checkThread("notify");
    if (kind == NOTIFY_RELEASE && payload) {
        // The host hands back a reply of the script's: it goes to the script, its owner;
        // the desk hands back the replies of parent commands itself.
        if (!scriptReplies_.erase(payload)) problem("the host handed back a pointer that is no reply of the script's");
        return script_->notify(payload, kind);
    }
    if (inEvent_ || inCommand_) {
        problem("the host called notify (kind " + std::to_string(kind) + ") inside " +
                (inCommand_ ? "its handling of a command" : "another event") + "; it is forwarded, not replayed");
        return script_->notify(payload, kind);
    }
    const std::string line = eventLine(payload, kind);
    file_.beginEvent();
    inEvent_ = true;
    // The lines of an event that the desk cannot replay are comments too, so that its
    // commands are not taken for those of the event before it.
    eventCommented_ = line[0] == '#';
    eventAnswers_.clear();
    eventLines_.clear();
    eventTime_ = timeComment() + "\n";
    unwritten_ = eventTime_;
    addLine(line);
    writeEventLines();
    char* result = nullptr;
    try {
        result = script_->notify(payload, kind);
    } catch (...) {
        addLine("# problem: the script's notify ended with an exception, which goes on to the host");
        writeEventLines();
        inEvent_ = false;
        throw;
    }
    addLine(replayed(formatScenarioLine(expect_none_action{})));
    if (kind == NOTIFY_PARENT && payload) {
        addLine(replayed(formatScenarioLine(expect_reply_action{result ? std::optional<std::string>(result) : std::nullopt})));
        if (result) scriptReplies_.insert(result);
    } else if (result) {
        addLine("# problem: the script returned a buffer for kind " + std::to_string(kind));
    }
    inEvent_ = false;
    if (eventAnswers_.empty()) {
        writeEventLines();
        return result;
    }
    // The whole event again, the host's answers first, now that they are known.
    unwritten_.clear();
    file_.rewriteEvent(eventTime_ + eventAnswers_ + eventLines_);
    reportFileError();
    return result;
}

char* recorded_script::host_side::notify(void* payload, int kind) { return owner_.command(payload, kind); }

char* recorded_script::command(void* payload, int kind) {
    checkThread("the script's notify of the host");
    if (kind == NOTIFY_RELEASE) {
        // A reply of the host's coming back: it goes to the host, its owner.
        if (!hostReplies_.erase(payload)) problem("the script handed back a pointer that is no reply of the host's");
        return host_->notify(payload, kind);
    }
    if (kind != NOTIFY_COMMAND || !payload) {
        problem("the script called the host with kind " + std::to_string(kind) + (payload ? "" : " and a null payload"));
        return host_->notify(payload, kind);
    }
    const char* text = static_cast<const char*>(payload);
    inCommand_ = true;
    char* reply = nullptr;
    try {
        reply = host_->notify(payload, kind);
    } catch (...) {
        inCommand_ = false;
        addLine(replayed(formatScenarioLine(expect_action{text})));
        problem("the host's notify ended with an exception, which goes on to the script");
        if (inEvent_) writeEventLines();
        throw;
    }
    inCommand_ = false;
    addLine(replayed(formatScenarioLine(expect_action{text})));
    const std::string mnemonic = mnemonicOf(text);
    if (mnemonic == "TG" || mnemonic == "XI") {
        const std::optional<std::string> answered = reply ? std::optional<std::string>(reply) : std::nullopt;
        if (reply) hostReplies_.insert(reply);
        const std::string answer = formatScenarioLine(answer_action{text, answered});
        if (inEvent_) {
            eventAnswers_ += replayed(answer) + "\n";
        } else {
            problem("outside an event the host answered: " + answer.substr(7) + "; the desk answers it from its state");
        }
    } else if (mnemonic == "PS" && !reply) {
        problem("the host answered PS with null; the desk answers every PS");
    }
    if (inEvent_) writeEventLines();
    return reply;
}
