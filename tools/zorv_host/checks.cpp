// The checks themselves, each run inside one child process.
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>

#include "checker.h"
#include "host_payloads.h"
#include "module_call_guard.h"
#include "notify_kind_names.h"
#include "simulated_host.h"
#include "zorv_module_loader.h"

namespace {

void* integerPayload(int value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

check_outcome pass(const std::string& reason) { return {"", true, reason}; }
check_outcome fail(const std::string& reason) { return {"", false, reason}; }

// The first problem the host noticed, if any.
std::string firstProblem(const trace& log) {
    for (const trace_entry& e : log.entries()) {
        if (e.kind == trace_kind::problem) return e.text;
    }
    return "";
}

// A loaded module with a script object on a simulated host. Every call into the module
// goes through the guard; one that does not return fails the check with what happened,
// and after a crash the module is not called again.
struct session {
    explicit session(const std::string& modulePath) : module(modulePath), host(log) {
        load = module.loadFunction();
    }
    // Runs body() as the call named `call`; false (with why) when it did not return.
    template <class Call>
    bool call(const std::string& name, Call&& body, std::string& why) {
        const module_call_outcome outcome = guardModuleCall(body);
        if (outcome.returned()) return true;
        why = describeModuleCall(name, outcome);
        if (outcome.crashed()) {
            script = nullptr;
            module.keepLoaded();
        }
        return false;
    }
    bool create(std::string& why) {
        if (!load) {
            why = module.error();
            return false;
        }
        if (!call(ZORV_LOAD_FUNCTION_NAME, [this] { script = load(&host, ""); }, why)) return false;
        if (!script) why = "load_zorv_client_script returned null";
        return script != nullptr;
    }
    bool destroy(std::string& why) {
        zorv_client_callback* destroyed = script;
        script = nullptr;
        const bool ended = !destroyed || call("the script's destructor", [destroyed] { zorv_destroy(destroyed); }, why);
        host.markDestroyed();
        return ended;
    }
    // One notify call; `result` is what it returned.
    bool notify(void* payload, int kind, char*& result, std::string& why) {
        return call(notifyCallName(kind), [&] { result = script->notify(payload, kind); }, why);
    }
    bool handBack(char* buffer, std::string& why) {
        char* none = nullptr;
        return notify(buffer, NOTIFY_RELEASE, none, why);
    }
    // Delivers an event; hands a parent reply back. False when the contract broke.
    bool deliver(void* payload, int kind, std::string& why) {
        char* result = nullptr;
        if (!notify(payload, kind, result, why)) return false;
        if (!result) return true;
        if (kind != NOTIFY_PARENT) {
            why = "notify returned a buffer for kind " + std::to_string(kind);
            return false;
        }
        return handBack(result, why);
    }

    trace log;
    zorv_module module;
    simulated_host host;
    zorv_load_function load = nullptr;
    zorv_client_callback* script = nullptr;
};

check_outcome checkExport(const std::string& modulePath) {
    zorv_module module(modulePath);
    if (!module.isLoaded()) return fail(module.error());
    if (!module.loadFunction()) return fail(module.error());
    return pass("load_zorv_client_script found by its plain name");
}

check_outcome checkCreation(const std::string& modulePath) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    const std::size_t sent = s.host.commands().size();
    if (!s.destroy(why)) return fail(why);
    if (s.host.malformedCommands() != 0) return fail(firstProblem(s.log));
    return pass("an object, and " + std::to_string(sent) + " well-formed commands at creation");
}

check_outcome checkKinds(const std::string& modulePath) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    control_payload control("1", "111", "pressed=1");
    status_payload status(15, 1, "text");
    unsigned char blob[64] = {};
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 100, INT_MIN, INT_MAX};
    int calls = 0;
    for (int kind : kinds) {
        std::string text = kind == NOTIFY_PARENT ? "a.b=c" : "RR 1 1 1";
        void* ordinary = text.data();
        if (kind == NOTIFY_STATUS) ordinary = status.record();
        if (kind == NOTIFY_CONTROL) ordinary = control.record();
        if (kind == NOTIFY_POINTER || kind == NOTIFY_RECORD) ordinary = blob;
        if (kind == NOTIFY_INTEGER) ordinary = integerPayload(42);
        if (kind == NOTIFY_RELEASE) ordinary = nullptr;  // only the script's own buffers may come back
        for (void* payload : {static_cast<void*>(nullptr), ordinary}) {
            ++calls;
            if (!s.deliver(payload, kind, why)) return fail(why);
        }
    }
    if (!s.destroy(why)) return fail(why);
    if (s.log.counts().problems != 0) return fail(firstProblem(s.log));
    return pass(std::to_string(calls) + " calls over kinds 0 to 7 and outside, null and ordinary payloads");
}

check_outcome checkParentReplies(const std::string& modulePath) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    int replies = 0;
    for (const char* path : {"", "a", "a.b.c", "a=b", "get.text=1", "x.y.z=%1'"}) {
        std::string text = path;
        char* reply = nullptr;
        if (!s.notify(text.data(), NOTIFY_PARENT, reply, why)) return fail(why);
        if (text != path) return fail("the script changed the parent command's text");
        if (!reply) continue;
        ++replies;
        if (std::memchr(reply, '\0', 1u << 20) == nullptr) return fail("a reply without a NUL in its first MiB");
        if (!s.handBack(reply, why)) return fail(why);
    }
    if (!s.destroy(why)) return fail(why);
    return pass(replies == 0 ? "no parent command got a reply" : std::to_string(replies) + " replies, each handed back");
}

check_outcome checkReplyBuffers(const std::string& modulePath) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    host_state& state = s.host.state();
    for (const char* id : {"121", "alm_1", "alm_2", "215", "216"}) state.setProperty("1", id, "text", "value");
    state.setProperty("1", "alm_1", "value", "1");
    for (const char* id : {"111", "112", "113", "AckAll", "ActionAll", "121"}) {
        control_payload control("1", id, std::string(id) == "ActionAll" ? "alarm=ack" : "pressed");
        if (!s.deliver(control.record(), NOTIFY_CONTROL, why)) return fail(why);
    }
    if (!s.destroy(why)) return fail(why);
    if (s.host.badReleases() != 0) return fail(firstProblem(s.log));
    if (s.host.outstanding() != 0) {
        return fail(std::to_string(s.host.outstanding()) + " reply buffers were never handed back");
    }
    return pass(std::to_string(s.log.counts().buffersOut) + " reply buffers out, each handed back once");
}

check_outcome checkDestruction(const std::string& modulePath) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    status_payload status(15, 2, "x");
    if (!s.deliver(status.record(), NOTIFY_STATUS, why)) return fail(why);
    if (!s.destroy(why)) return fail(why);
    const std::vector<std::string>& sent = s.host.commands();
    if (s.host.asCount() == 0) return fail("no AS was sent at destruction");
    if (s.host.asCount() > 1) return fail("AS was sent " + std::to_string(s.host.asCount()) + " times");
    if (sent.back() != "AS") return fail("a command came after AS: " + sent.back());
    return pass("AS exactly once, as the last command");
}

check_outcome checkHostileRecords(const std::string& modulePath) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    std::string bytes;
    for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
    const std::string huge(1u << 20, 'M');
    for (int index : {1, 2, 3}) {
        status_payload status(15, index, huge);
        if (!s.deliver(status.record(), NOTIFY_STATUS, why)) return fail("a 1 MiB status text: " + why);
    }
    std::string dots(100000, '.');
    const std::string unchanged = dots;
    if (!s.deliver(dots.data(), NOTIFY_PARENT, why)) return fail("a path of 100,000 dots: " + why);
    if (dots != unchanged) return fail("the script changed a parent command's text");
    for (const char* id : {"111", "AckAll"}) {
        control_payload strangePanel(bytes, id, "pressed");
        control_payload strangeId("1", bytes, bytes + "=" + bytes);
        control_payload dotted("1", id, dots);
        for (control_payload* event : {&strangePanel, &strangeId, &dotted}) {
            if (!s.deliver(event->record(), NOTIFY_CONTROL, why)) return fail("bytes 1 to 255 in a record: " + why);
        }
    }
    std::string text = bytes;
    for (int kind : {INT_MIN, INT_MIN + 1, -65536, -2, -1, 8, 9, 255, 65536, INT_MAX - 1, INT_MAX}) {
        if (!s.deliver(text.data(), kind, why) || !s.deliver(nullptr, kind, why)) {
            return fail("kind " + std::to_string(kind) + ": " + why);
        }
    }
    if (!s.destroy(why)) return fail(why);
    if (s.log.counts().problems != 0) return fail(firstProblem(s.log));
    return pass("a 1 MiB status text, bytes 1 to 255 in identifiers, 100,000 dots, kinds across the int range");
}

check_outcome checkRandomStream(const std::string& modulePath, const check_options& options) {
    session s(modulePath);
    std::string why;
    if (!s.create(why)) return fail(why);
    std::mt19937 random(options.seed);
    auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const char* panels[] = {"1", "2", "01", "", "\x01\xff"};
    const char* controls[] = {"111", "112", "113", "121", "215", "AckAll", "ActionAll", "alm_1", "", "x"};
    const char* paths[] = {"pressed", "alarm=ack", "alarm=4", "alarm=7", "alarm=", "alarm=12", "", "a.b.c=d", "=", "."};
    host_state& state = s.host.state();
    for (int i = 0; i < options.events; ++i) {
        const int kind = pick(10) - 1;  // -1 to 8
        if (pick(8) == 0) {
            state.setProperty("1", controls[pick(10)], pick(2) ? "text" : "value", std::to_string(pick(9) - 3));
        }
        std::string text = paths[pick(10)];
        bool ok = true;
        switch (kind) {
            case NOTIFY_STATUS: {
                status_payload status(pick(3) == 0 ? 6 : 15, pick(5), std::string(static_cast<std::size_t>(pick(300)), 's'));
                ok = s.deliver(pick(20) == 0 ? nullptr : status.record(), kind, why);
                break;
            }
            case NOTIFY_CONTROL: {
                control_payload control(panels[pick(5)], controls[pick(10)], text);
                ok = s.deliver(pick(20) == 0 ? nullptr : control.record(), kind, why);
                break;
            }
            case NOTIFY_INTEGER:
                ok = s.deliver(integerPayload(static_cast<int>(random())), kind, why);
                break;
            case NOTIFY_RELEASE:
                ok = s.deliver(nullptr, kind, why);
                break;
            default:
                ok = s.deliver(pick(4) == 0 ? nullptr : text.data(), kind, why);
                break;
        }
        if (!ok) return fail("event " + std::to_string(i + 1) + " of the stream with seed " + std::to_string(options.seed) + ": " + why);
    }
    if (!s.destroy(why)) return fail(why);
    if (s.log.counts().problems != 0) return fail(firstProblem(s.log));
    if (s.host.outstanding() != 0) return fail(std::to_string(s.host.outstanding()) + " reply buffers outstanding");
    return pass(std::to_string(options.events) + " events with seed " + std::to_string(options.seed) +
                ", no buffer outstanding");
}

}  // namespace

const std::vector<std::string>& checkNames() {
    static const std::vector<std::string> names = {"export",        "creation",    "kinds",        "parent-replies",
                                                   "reply-buffers", "destruction", "hostile-records",
                                                   "random-stream"};
    return names;
}

check_outcome runCheckHere(const std::string& name, const std::string& modulePath, const check_options& options) {
    check_outcome outcome;
    try {
        if (name == "export") outcome = checkExport(modulePath);
        else if (name == "creation") outcome = checkCreation(modulePath);
        else if (name == "kinds") outcome = checkKinds(modulePath);
        else if (name == "parent-replies") outcome = checkParentReplies(modulePath);
        else if (name == "reply-buffers") outcome = checkReplyBuffers(modulePath);
        else if (name == "destruction") outcome = checkDestruction(modulePath);
        else if (name == "hostile-records") outcome = checkHostileRecords(modulePath);
        else if (name == "random-stream") outcome = checkRandomStream(modulePath, options);
        else outcome = fail("no such check");
    } catch (const std::exception& failure) {
        // The module's calls are guarded: this is zorv-host's own failure.
        outcome = fail(std::string("zorv-host could not run the check: ") + failure.what());
    }
    outcome.name = name;
    return outcome;
}
