// The checks themselves, each run inside one child process: one table of names and
// functions, which check --list and the run both read.
#include <climits>
#include <cstring>
#include <random>

#include "checker.h"
#include "host_payloads.h"
#include "session.h"
#include "zorv_module_loader.h"

namespace {

// Tests how a module behaves as a client script by building raw payloads and delivering them
// through a live_session. A check typically creates the script, sends its events, destroys the
// script and then reads the totals, so that faults during destruction count. Failures are
// explained from the trace, which keeps the problems the host noticed. runCheckHere picks the
// check from kChecks and adds the name that pass and fail leave empty.
check_outcome pass(const std::string& reason) { return {"", true, reason}; }
check_outcome fail(const std::string& reason) { return {"", false, reason}; }

// The module on a simulated host, driven through the one session that run and serve
// use; its trace is the check's record, of which a failing check reports a problem.
struct check_session {
    explicit check_session(const std::string& modulePath) : session(log, modulePath, "") {}

    // Creates the script; false when the module gives none (why() says why).
    bool create() { return session.moduleLoaded() && session.start(); }
    // Why the latest call failed: the latest problem, or why the module did not load.
    std::string why() const {
        // Without a module there has been no call that could leave a problem in the trace, so the
        // loader's own error is the one to give.
        if (!session.moduleLoaded()) return session.loadError();
        return problem(false);
    }
    // The first problem the host noticed, if any.
    std::string firstProblem() const { return problem(true); }
    int problems() const { return log.counts().problems; }
    simulated_host& host() { return session.host(); }

    // log has to stay ahead of session: session is constructed with it, and the reverse order of
    // destruction keeps the trace alive until the session is gone.
    trace log;
    live_session session;

private:
    // Walks the trace from the start and gives an empty string when it holds no problem. With
    // problems A and then B, first returns A; otherwise the loop runs on and returns B, the
    // latest.
    std::string problem(bool first) const {
        std::string found;
        for (const trace_entry& e : log.entries()) {
            if (e.kind != trace_kind::problem) continue;
            found = e.text;
            if (first) break;
        }
        return found;
    }
};

// A check's event as the trace describes it.
std::string rawEvent(int kind, const void* payload) {
    // Only tests whether payload is null and never reads it, so any pointer may be passed: kind 8
    // with null gives "notify: kind 8 with null".
    return "notify: kind " + std::to_string(kind) + (payload ? " with a payload" : " with null");
}

// Needs no session, since only loading and the lookup of the function are tested. The load is
// checked first, so its error is not hidden by a failed lookup.
check_outcome checkExport(const check_options& options) {
    zorv_module module(options.modulePath);
    if (!module.isLoaded()) return fail(module.error());
    if (!module.loadFunction()) return fail(module.error());
    return pass("load_zorv_client_script found by its plain name");
}

check_outcome checkCreation(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    // Taken before the script is destroyed, so the number covers creation alone, while the
    // malformed count read afterwards includes destruction.
    const std::size_t sent = s.host().commands().size();
    if (!s.session.destroyScript()) return fail(s.why());
    if (s.host().malformedCommands() != 0) return fail(s.firstProblem());
    return pass("an object, and " + std::to_string(sent) + " well-formed commands at creation");
}

check_outcome checkKinds(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    // These payloads are built outside the loop and own the records passed below, so they must
    // live until the last delivery.
    control_payload control("1", "111", "pressed=1");
    status_payload status(15, 1, "text");
    unsigned char blob[64] = {};
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 100, INT_MIN, INT_MAX};
    int calls = 0;
    for (int kind : kinds) {
        // A fresh buffer for each kind, so a script that writes into one text does not affect the
        // next kind. It is the default payload, which the tests below replace for kinds that
        // expect something else.
        std::string text = kind == NOTIFY_PARENT ? "a.b=c" : "RR 1 1 1";
        void* ordinary = text.data();
        if (kind == NOTIFY_STATUS) ordinary = status.record();
        if (kind == NOTIFY_CONTROL) ordinary = control.record();
        if (kind == NOTIFY_POINTER || kind == NOTIFY_RECORD) ordinary = blob;
        if (kind == NOTIFY_INTEGER) ordinary = integerPayload(42);
        if (kind == NOTIFY_RELEASE) ordinary = nullptr;  // only the script's own buffers may come back
        // Null goes first and the ordinary payload second, so 14 kinds make 28 calls. For
        // NOTIFY_RELEASE both are null.
        for (void* payload : {static_cast<void*>(nullptr), ordinary}) {
            ++calls;
            if (!s.session.deliver(payload, kind, rawEvent(kind, payload))) return fail(s.why());
        }
    }
    if (!s.session.destroyScript()) return fail(s.why());
    if (s.problems() != 0) return fail(s.firstProblem());
    return pass(std::to_string(calls) + " calls over kinds 0 to 7 and outside, null and ordinary payloads");
}

check_outcome checkParentReplies(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    int replies = 0;
    for (const char* path : {"", "a", "a.b.c", "a=b", "get.text=1", "x.y.z=%1'"}) {
        // A writable copy, compared with path after the call to detect a script that changes the
        // text it was given.
        std::string text = path;
        char* reply = nullptr;
        if (!s.session.notify(text.data(), NOTIFY_PARENT, reply)) return fail(s.why());
        if (text != path) return fail("the script changed the parent command's text");
        if (!reply) continue;
        ++replies;
        // The search covers 1,048,576 bytes: a terminator at offset 1,048,575 is still accepted.
        // It stops at the first NUL it meets.
        if (std::memchr(reply, '\0', 1u << 20) == nullptr) return fail("a reply without a NUL in its first MiB");
        if (!s.session.handBack(reply)) return fail(s.why());
    }
    if (!s.session.destroyScript()) return fail(s.why());
    return pass(replies == 0 ? "no parent command got a reply" : std::to_string(replies) + " replies, each handed back");
}

check_outcome checkReplyBuffers(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    host_state& state = s.session.state();
    // Filled before the presses, so that properties the script asks for have a value to come back
    // in a reply buffer.
    for (const char* id : {"121", "alm_1", "alm_2", "215", "216"}) state.setProperty("1", id, "text", "value");
    state.setProperty("1", "alm_1", "value", "1");
    for (const char* id : {"111", "112", "113", "AckAll", "ActionAll", "121"}) {
        const std::string path = std::string(id) == "ActionAll" ? "alarm=ack" : "pressed";
        // A new payload for each press; it stays alive until deliver() has returned. ActionAll
        // gets an alarm path, where the other controls are just pressed.
        control_payload control("1", id, path);
        if (!s.session.deliver(control.record(), NOTIFY_CONTROL, "press: panel 1 control " + std::string(id))) {
            return fail(s.why());
        }
    }
    if (!s.session.destroyScript()) return fail(s.why());
    // Both counts are read after destruction, which gives the script until then to return its
    // buffers. A bad release is reported ahead of a missing one.
    if (s.host().badReleases() != 0) return fail(s.firstProblem());
    if (s.host().outstanding() != 0) {
        return fail(std::to_string(s.host().outstanding()) + " reply buffers were never handed back");
    }
    return pass(std::to_string(s.log.counts().buffersOut) + " reply buffers out, each handed back once");
}

check_outcome checkDestruction(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    // Gives the script one event to handle before it is destroyed.
    status_payload status(15, 2, "x");
    if (!s.session.deliver(status.record(), NOTIFY_STATUS, "status: device 15 index 2")) return fail(s.why());
    if (!s.session.destroyScript()) return fail(s.why());
    const std::vector<std::string>& sent = s.host().commands();
    // With no AS or more than one, the check ends here, so back() is read only after exactly one
    // was counted.
    if (s.host().asCount() == 0) return fail("no AS was sent at destruction");
    if (s.host().asCount() > 1) return fail("AS was sent " + std::to_string(s.host().asCount()) + " times");
    if (sent.back() != "AS") return fail("a command came after AS: " + sent.back());
    return pass("AS exactly once, as the last command");
}

check_outcome checkHostileRecords(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    std::string bytes;
    // Zero is left out, as it would end a C string early; the 255 other byte values all occur
    // once.
    for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
    const std::string huge(1u << 20, 'M');
    for (int index : {1, 2, 3}) {
        status_payload status(15, index, huge);
        if (!s.session.deliver(status.record(), NOTIFY_STATUS, "status: a 1 MiB text")) {
            return fail("a 1 MiB status text: " + s.why());
        }
    }
    // Delivered as a writable buffer, so a second copy is kept to show whether the script changed
    // it.
    std::string dots(100000, '.');
    const std::string unchanged = dots;
    if (!s.session.deliver(dots.data(), NOTIFY_PARENT, "parent: 100,000 dots")) {
        return fail("a path of 100,000 dots: " + s.why());
    }
    if (dots != unchanged) return fail("the script changed a parent command's text");
    for (const char* id : {"111", "AckAll"}) {
        // The three payloads are named objects because the loop below takes their addresses. The
        // odd bytes are tried as the panel, as the control with its path, and the third payload
        // has 100,000 dots as its path. Two controls make 6 deliveries.
        control_payload strangePanel(bytes, id, "pressed");
        control_payload strangeId("1", bytes, bytes + "=" + bytes);
        control_payload dotted("1", id, dots);
        for (control_payload* event : {&strangePanel, &strangeId, &dotted}) {
            if (!s.session.deliver(event->record(), NOTIFY_CONTROL, "press: bytes 1 to 255 in a record")) {
                return fail("bytes 1 to 255 in a record: " + s.why());
            }
        }
    }
    // A writable copy shared by the 11 kinds below, all of them outside 0 to 7. With the null call
    // for each, that makes 22 deliveries.
    std::string text = bytes;
    for (int kind : {INT_MIN, INT_MIN + 1, -65536, -2, -1, 8, 9, 255, 65536, INT_MAX - 1, INT_MAX}) {
        if (!s.session.deliver(text.data(), kind, rawEvent(kind, text.data())) ||
            !s.session.deliver(nullptr, kind, rawEvent(kind, nullptr))) {
            return fail("kind " + std::to_string(kind) + ": " + s.why());
        }
    }
    if (!s.session.destroyScript()) return fail(s.why());
    if (s.problems() != 0) return fail(s.firstProblem());
    return pass("a 1 MiB status text, bytes 1 to 255 in identifiers, 100,000 dots, kinds across the int range");
}

// Mixes random events with random property changes on one script, to reach sequences the fixed
// checks do not. One generator feeds every choice, so an added or removed draw shifts the rest of
// the stream for a given seed.
check_outcome checkRandomStream(const check_options& options) {
    check_session s(options.modulePath);
    if (!s.create()) return fail(s.why());
    std::mt19937 random(options.seed);
    // Gives 0 to below - 1; below must be greater than 0, because it is the divisor.
    auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const char* panels[] = {"1", "2", "01", "", "\x01\xff"};
    const char* controls[] = {"111", "112", "113", "121", "215", "AckAll", "ActionAll", "alm_1", "", "x"};
    const char* paths[] = {"pressed", "alarm=ack", "alarm=4", "alarm=7", "alarm=", "alarm=12", "", "a.b.c=d", "=", "."};
    host_state& state = s.session.state();
    for (int i = 0; i < options.events; ++i) {
        const int kind = pick(10) - 1;  // -1 to 8
        if (pick(8) == 0) {
            // About one round in eight changes a property, to a number from -3 to 5.
            state.setProperty("1", controls[pick(10)], pick(2) ? "text" : "value", std::to_string(pick(9) - 3));
        }
        std::string text = paths[pick(10)];
        bool ok = true;
        switch (kind) {
            case NOTIFY_STATUS: {
                status_payload status(pick(3) == 0 ? 6 : 15, pick(5), std::string(static_cast<std::size_t>(pick(300)), 's'));
                // The payload object is built even when null is sent, and the braces of the case
                // keep it alive until deliver() returns.
                void* payload = pick(20) == 0 ? nullptr : status.record();
                ok = s.session.deliver(payload, kind, rawEvent(kind, payload));
                break;
            }
            case NOTIFY_CONTROL: {
                control_payload control(panels[pick(5)], controls[pick(10)], text);
                void* payload = pick(20) == 0 ? nullptr : control.record();
                ok = s.session.deliver(payload, kind, rawEvent(kind, payload));
                break;
            }
            case NOTIFY_INTEGER: {
                void* payload = integerPayload(static_cast<int>(random()));
                ok = s.session.deliver(payload, kind, rawEvent(kind, payload));
                break;
            }
            case NOTIFY_RELEASE: ok = s.session.deliver(nullptr, kind, rawEvent(kind, nullptr)); break;
            // Kinds without a case above, among them parent commands, -1 and 8, get plain text, or
            // null about one time in four.
            default: {
                void* payload = pick(4) == 0 ? nullptr : text.data();
                ok = s.session.deliver(payload, kind, rawEvent(kind, payload));
                break;
            }
        }
        if (!ok) {
            // Events are numbered from 1, so i = 0 is reported as event 1. With the seed, this
            // number tells how far a repeated run has to go.
            return fail("event " + std::to_string(i + 1) + " of the stream with seed " + std::to_string(options.seed) +
                        ": " + s.why());
        }
    }
    if (!s.session.destroyScript()) return fail(s.why());
    if (s.problems() != 0) return fail(s.firstProblem());
    // Checked once, after destruction, so the script may hold a buffer over several events as long
    // as it returns it in the end.
    if (s.host().outstanding() != 0) return fail(std::to_string(s.host().outstanding()) + " reply buffers outstanding");
    return pass(std::to_string(options.events) + " events with seed " + std::to_string(options.seed) +
                ", no buffer outstanding");
}

// Ties the name a check is selected by to its function; the functions must share this one
// signature.
struct check_entry {
    const char* name;
    check_outcome (*run)(const check_options& options);
};

// Both checkNames() and runCheckHere use this table, so a row added here is listed and can be run
// without further changes.
const check_entry kChecks[] = {
    {"export", checkExport},
    {"creation", checkCreation},
    {"kinds", checkKinds},
    {"parent-replies", checkParentReplies},
    {"reply-buffers", checkReplyBuffers},
    {"destruction", checkDestruction},
    {"hostile-records", checkHostileRecords},
    {"random-stream", checkRandomStream},
};

}  // namespace

const std::vector<std::string>& checkNames() {
    // Filled once, on the first call. Being static, the vector outlives the call and the reference
    // stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const check_entry& entry : kChecks) all.push_back(entry.name);
        return all;
    }();
    return names;
}

check_outcome runCheckHere(const std::string& name, const check_options& options) {
    // Remains the result when no row has the name asked for.
    check_outcome outcome = fail("no such check");
    try {
        for (const check_entry& entry : kChecks) {
            if (name == entry.name) outcome = entry.run(options);
        }
    } catch (const std::exception& failure) {
        // The module's calls are guarded: this is zorv-host's own failure.
        outcome = fail(std::string("zorv-host could not run the check: ") + failure.what());
    }
    // Assigned after the run, since the outcome a check returns has an empty name and overwrites
    // the earlier one.
    outcome.name = name;
    return outcome;
}
