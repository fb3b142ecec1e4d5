#include "session.h"

#include <cstdint>

#include "host_payloads.h"
#include "module_call_guard.h"
#include "notify_kind_names.h"

namespace {

void* integerPayload(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

}  // namespace

live_session::live_session(trace& log, const std::string& modulePath, std::string scriptPath)
    : log_(log),
      module_(modulePath),
      load_(module_.loadFunction()),
      loadError_(load_ ? "" : module_.error()),
      scriptPath_(std::move(scriptPath)),
      host_(log),
      debug_([&log](const std::string& message) { log.add(trace_kind::debug, message); }) {}

live_session::~live_session() { destroyScript(); }

template <class Call>
bool live_session::callModule(const std::string& call, Call&& body) {
    const module_call_outcome outcome = guardModuleCall(body);
    if (outcome.returned()) return true;
    if (!outcome.crashed()) {
        host_.problem(describeModuleCall(call, outcome));
        return false;
    }
    crashed_ = true;
    script_ = nullptr;
    module_.keepLoaded();
    host_.problem(describeModuleCall(call, outcome) + "; the module is not called again");
    return false;
}

void live_session::start() {
    if (!load_) return;
    log_.add(trace_kind::action, "load: load_zorv_client_script(host, \"" + scriptPath_ + "\")");
    zorv_client_callback* script = nullptr;
    if (!callModule(ZORV_LOAD_FUNCTION_NAME, [&] { script = load_(&host_, scriptPath_.c_str()); })) return;
    script_ = script;
    if (!script_ && log_.counts().problems == 0) host_.problem("load_zorv_client_script returned null");
}

const std::vector<std::string>& live_session::lastActionCommands() {
    if (!taken_) {
        recent_ = host_.takeRecentCommands();
        taken_ = true;
    }
    return recent_;
}

void live_session::beginAction() {
    host_.takeRecentCommands();
    recent_.clear();
    recentPosition_ = 0;
    taken_ = false;
}

void live_session::deliver(void* payload, int kind, const std::string& description) {
    ++log_.counts().events;
    log_.add(trace_kind::event, description + " (" + kindName(kind) + ")");
    char* reply = nullptr;
    if (!callModule(notifyCallName(kind), [&] { reply = script_->notify(payload, kind); })) return;
    if (!reply) return;
    if (kind != NOTIFY_PARENT) {
        host_.problem("notify returned a buffer for " + std::string(kindName(kind)) + "; it is not handed back");
        return;
    }
    ++log_.counts().scriptBuffers;
    log_.add(trace_kind::result, "\"" + std::string(reply) + "\"");
    if (!callModule(notifyCallName(NOTIFY_RELEASE), [&] { script_->notify(reply, NOTIFY_RELEASE); })) return;
    log_.add(trace_kind::release, "reply handed back (NOTIFY_RELEASE)");
}

void live_session::expect(const scenario_action& action) {
    lastActionCommands();
    if (action.kind == action_kind::expectNone) {
        const bool ok = recentPosition_ >= recent_.size();
        if (!ok) ++log_.counts().failedExpectations;
        log_.add(trace_kind::expect, "no command", ok ? "" : "got " + recent_[recentPosition_], ok);
        return;
    }
    const bool present = recentPosition_ < recent_.size();
    const bool ok = present && recent_[recentPosition_] == action.text;
    if (!ok) ++log_.counts().failedExpectations;
    log_.add(trace_kind::expect, action.text, ok ? "" : present ? "got " + recent_[recentPosition_] : "no further command",
             ok);
    if (present) ++recentPosition_;
}

void live_session::destroyScript() {
    if (!script_) return;
    log_.add(trace_kind::action, "unload: destroy the script");
    zorv_client_callback* script = script_;
    script_ = nullptr;
    callModule("the script's destructor", [script] { zorv_destroy(script); });
    host_.markDestroyed();
}

void live_session::take(const scenario_action& action) {
    if (crashed_) return;
    if (action.kind == action_kind::expect || action.kind == action_kind::expectNone) {
        expect(action);
        return;
    }
    beginAction();
    if (action.kind == action_kind::set) {
        const std::size_t equals = action.text.find('=');
        log_.add(trace_kind::action, "set: panel " + action.panel + " control " + action.control + " " +
                                         action.text.substr(0, equals) + " = \"" + action.text.substr(equals + 1) + "\"");
        host_.state().setProperty(action.panel, action.control, action.text.substr(0, equals),
                                  action.text.substr(equals + 1));
        return;
    }
    if (action.kind == action_kind::unload) {
        destroyScript();
        return;
    }
    if (!script_) return;
    unsigned char hostBlob[64] = {};
    switch (action.kind) {
        case action_kind::press: {
            control_payload payload(action.panel, action.control, action.text);
            deliver(payload.record(), NOTIFY_CONTROL,
                    "press: panel " + action.panel + " control " + action.control + " \"" + action.text + "\"");
            break;
        }
        case action_kind::status: {
            status_payload payload(action.number, action.index, action.text);
            deliver(payload.record(), NOTIFY_STATUS,
                    "status: device " + std::to_string(action.number) + " index " + std::to_string(action.index) +
                        " \"" + action.text + "\"");
            break;
        }
        case action_kind::parent: {
            std::string path = action.text;
            deliver(path.data(), NOTIFY_PARENT, "parent: \"" + action.text + "\"");
            if (path != action.text) host_.problem("the script changed the parent command's text");
            break;
        }
        case action_kind::pointer: deliver(hostBlob, NOTIFY_POINTER, "pointer: a host buffer"); break;
        case action_kind::record: deliver(hostBlob, NOTIFY_RECORD, "record: a host record"); break;
        case action_kind::integer:
            deliver(integerPayload(action.number), NOTIFY_INTEGER, "integer: " + std::to_string(action.number));
            break;
        case action_kind::notify: {
            std::string text = action.text;
            deliver(action.nullPayload ? nullptr : text.data(), action.number,
                    "notify: kind " + std::to_string(action.number) +
                        (action.nullPayload ? " with null" : " with \"" + action.text + "\""));
            break;
        }
        default: break;
    }
}

void live_session::finish() {
    if (finished_ || !load_) return;
    finished_ = true;
    if (script_) {
        beginAction();
        destroyScript();
    }
    if (crashed_) return;  // AS and the buffers a crashed module never got to are not held against it
    if (host_.asCount() != 1) host_.problem("the script sent AS " + std::to_string(host_.asCount()) + " times");
    if (host_.outstanding() != 0) {
        host_.problem(std::to_string(host_.outstanding()) + " reply buffers were never handed back");
    }
}
