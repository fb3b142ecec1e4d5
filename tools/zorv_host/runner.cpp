#include "runner.h"

#include <cstdint>
#include <new>

#include "host_payloads.h"
#include "simulated_host.h"
#include "zorv_debug_capture.h"
#include "zorv_module_loader.h"

namespace {

const char* kindName(int kind) {
    switch (kind) {
        case NOTIFY_COMMAND: return "NOTIFY_COMMAND";
        case NOTIFY_STATUS: return "NOTIFY_STATUS";
        case NOTIFY_CONTROL: return "NOTIFY_CONTROL";
        case NOTIFY_PARENT: return "NOTIFY_PARENT";
        case NOTIFY_POINTER: return "NOTIFY_POINTER";
        case NOTIFY_RELEASE: return "NOTIFY_RELEASE";
        case NOTIFY_RECORD: return "NOTIFY_RECORD";
        case NOTIFY_INTEGER: return "NOTIFY_INTEGER";
        default: return "unknown kind";
    }
}

class player {
public:
    player(run_result& result, simulated_host& host) : result_(result), host_(host) {}

    void deliver(zorv_client_callback* script, void* payload, int kind, const std::string& description) {
        ++result_.log.counts().events;
        result_.log.add(trace_kind::event, description + " (" + kindName(kind) + ")");
        char* reply = nullptr;
        try {
            reply = script->notify(payload, kind);
        } catch (const std::bad_alloc&) {
            host_.problem("notify ended with std::bad_alloc");
            return;
        } catch (...) {
            host_.problem("notify ended with an exception");
            return;
        }
        if (!reply) return;
        if (kind != NOTIFY_PARENT) {
            host_.problem("notify returned a buffer for " + std::string(kindName(kind)) + "; it is not handed back");
            return;
        }
        ++result_.log.counts().scriptBuffers;
        result_.log.add(trace_kind::result, "\"" + std::string(reply) + "\"");
        script->notify(reply, NOTIFY_RELEASE);
        result_.log.add(trace_kind::release, "reply handed back (NOTIFY_RELEASE)");
    }

    void expect(const scenario_action& action) {
        if (!taken_) {
            recent_ = host_.takeRecentCommands();
            taken_ = true;
        }
        if (action.kind == action_kind::expectNone) {
            const bool ok = recentPosition_ >= recent_.size();
            if (!ok) ++result_.log.counts().failedExpectations;
            result_.log.add(trace_kind::expect, "no command", ok ? "" : "got " + recent_[recentPosition_], ok);
            return;
        }
        const bool present = recentPosition_ < recent_.size();
        const bool ok = present && recent_[recentPosition_] == action.text;
        if (!ok) ++result_.log.counts().failedExpectations;
        result_.log.add(trace_kind::expect, action.text,
                        ok ? "" : present ? "got " + recent_[recentPosition_] : "no further command", ok);
        if (present) ++recentPosition_;
    }

    // Called before every action that is not an expectation: the next expectations
    // look at what that action sends.
    void beginAction() {
        host_.takeRecentCommands();
        recent_.clear();
        recentPosition_ = 0;
        taken_ = false;
    }

private:
    run_result& result_;
    simulated_host& host_;
    std::vector<std::string> recent_;
    std::size_t recentPosition_ = 0;
    bool taken_ = false;
};

void* integerPayload(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

}  // namespace

run_result runScenario(const std::string& modulePath, const scenario& plan, const std::string& scriptPath) {
    run_result result;
    zorv_module module(modulePath);
    zorv_load_function load = module.loadFunction();
    if (!load) {
        result.loadError = module.error();
        return result;
    }
    result.loaded = true;

    trace& log = result.log;
    {
        simulated_host host(log);
        zorv_debug_capture debug([&log](const std::string& message) { log.add(trace_kind::debug, message); });
        player play(result, host);

        log.add(trace_kind::action, "load: load_zorv_client_script(host, \"" + scriptPath + "\")");
        zorv_client_callback* script = nullptr;
        try {
            script = load(&host, scriptPath.c_str());
        } catch (...) {
            host.problem("load_zorv_client_script ended with an exception");
        }
        if (!script) {
            if (log.counts().problems == 0) host.problem("load_zorv_client_script returned null");
        }

        unsigned char hostBlob[64] = {};
        for (const scenario_action& action : plan.actions) {
            if (action.kind == action_kind::expect || action.kind == action_kind::expectNone) {
                play.expect(action);
                continue;
            }
            play.beginAction();
            if (action.kind == action_kind::set) {
                const std::size_t equals = action.text.find('=');
                log.add(trace_kind::action, "set: panel " + action.panel + " control " + action.control + " " +
                                                action.text.substr(0, equals) + " = \"" + action.text.substr(equals + 1) + "\"");
                host.state().setProperty(action.panel, action.control, action.text.substr(0, equals),
                                         action.text.substr(equals + 1));
                continue;
            }
            if (action.kind == action_kind::unload) {
                if (script) {
                    log.add(trace_kind::action, "unload: destroy the script");
                    zorv_destroy(script);
                    script = nullptr;
                    host.markDestroyed();
                }
                continue;
            }
            if (!script) continue;
            switch (action.kind) {
                case action_kind::press: {
                    control_payload payload(action.panel, action.control, action.text);
                    play.deliver(script, payload.record(), NOTIFY_CONTROL,
                                 "press: panel " + action.panel + " control " + action.control + " \"" + action.text + "\"");
                    break;
                }
                case action_kind::status: {
                    status_payload payload(action.number, action.index, action.text);
                    play.deliver(script, payload.record(), NOTIFY_STATUS,
                                 "status: device " + std::to_string(action.number) + " index " +
                                     std::to_string(action.index) + " \"" + action.text + "\"");
                    break;
                }
                case action_kind::parent: {
                    std::string path = action.text;
                    play.deliver(script, path.data(), NOTIFY_PARENT, "parent: \"" + action.text + "\"");
                    if (path != action.text) host.problem("the script changed the parent command's text");
                    break;
                }
                case action_kind::pointer:
                    play.deliver(script, hostBlob, NOTIFY_POINTER, "pointer: a host buffer");
                    break;
                case action_kind::record:
                    play.deliver(script, hostBlob, NOTIFY_RECORD, "record: a host record");
                    break;
                case action_kind::integer:
                    play.deliver(script, integerPayload(action.number), NOTIFY_INTEGER,
                                 "integer: " + std::to_string(action.number));
                    break;
                case action_kind::notify: {
                    std::string text = action.text;
                    play.deliver(script, action.nullPayload ? nullptr : text.data(), action.number,
                                 "notify: kind " + std::to_string(action.number) +
                                     (action.nullPayload ? " with null" : " with \"" + action.text + "\""));
                    break;
                }
                default:
                    break;
            }
        }
        if (script) {
            play.beginAction();
            log.add(trace_kind::action, "unload: destroy the script");
            zorv_destroy(script);
            host.markDestroyed();
        }
        if (host.asCount() != 1) host.problem("the script sent AS " + std::to_string(host.asCount()) + " times");
        if (host.outstanding() != 0) {
            host.problem(std::to_string(host.outstanding()) + " reply buffers were never handed back");
        }
        result.finalState = host.state();
    }
    const trace_counts& c = log.counts();
    log.add(trace_kind::summary,
            std::to_string(c.events) + " events, " + std::to_string(c.commands) + " commands, " +
                std::to_string(c.buffersOut) + " buffers out, " + std::to_string(c.buffersBack) + " back, " +
                std::to_string(c.scriptBuffers) + " script replies, " + std::to_string(c.problems) + " problems, " +
                std::to_string(c.failedExpectations) + " failed expectations");
    return result;
}
