// The checks themselves, each run inside one child process: one table of names and
// functions, which check --list and the run both read. Each drives the module through
// the one session that run and serve use, with scenario actions where a scenario line
// can say what it sends, so that a failure names its event as a scenario would.
#include <climits>
#include <cstring>
#include <random>

#include "checker.h"
#include "reply_limit.h"
#include "crash_report.h"
#include "script_surface.h"
#include "session.h"
#include "zorv_module_loader.h"

namespace {

// Puts a module through a set of scripted situations and turns what happened into a pass or a fail
// with a reason. runCheckHere reads the script surface, finds the check by name in kChecks and
// fills in the outcome's name, which pass and fail leave empty. Apart from the export check, a
// check builds its own check_session, creates the script, sends its events and destroys the
// script. Totals such as problems and outstanding buffers are judged after that, so what happens
// during destruction counts too. The verdicts read the session's trace and simulated host, so
// nothing carries over between checks.
check_outcome pass(const std::string& reason) { return {"", true, reason}; }
check_outcome fail(const std::string& reason) { return {"", false, reason}; }

// The module on a simulated host; its trace is the check's record, whose problems a
// failing check reports.
struct check_session {
    // The trace hands its entries to noteProblem as they arrive, while session.currentCall() still
    // tells which call was running. The descriptions go to the host before create() can start the
    // script.
    check_session(const check_options& options, const script_surface& surface)
        : log([this](const trace_entry& entry) { noteProblem(entry); }, false), session(log, options.modulePath, "") {
        session.onModuleCall([](const std::string& what) { noteModuleCall(readableText(what)); });
        session.host().describePanels(surface.panels);
    }

    // Creates the script; false when the module gives none (why() says why).
    bool create() { return session.moduleLoaded() && session.start(); }
    // Why the latest call failed: the latest problem, or why the module did not load.
    std::string why() const { return session.moduleLoaded() ? log.latestProblem() : session.loadError(); }
    // The first problem the host noticed, with the event it came in.
    std::string firstProblem() const { return firstProblem_; }
    int problems() const { return log.counts().problems; }
    simulated_host& host() { return session.host(); }
    bool take(const scenario_action& action) { return session.take(action); }
    bool destroy() { return session.destroyScript(); }

    // The panels the script has shown: (panel id, file).
    std::vector<std::pair<std::string, std::string>> shownPanels() {
        // Panels with an empty file are left out, since describedPresses matches on the file name.
        // The list is a copy taken now, so it has to be asked for after create(), once the script
        // has had a chance to show panels.
        std::vector<std::pair<std::string, std::string>> shown;
        for (const auto& [id, panel] : session.state().panels()) {
            if (!panel.file.empty()) shown.emplace_back(id, panel.file);
        }
        return shown;
    }

    // The order of these two members matters: session is constructed with log, and members are
    // built in declaration order and destroyed in reverse, so the trace also outlives the session.
    trace log;
    live_session session;

private:
    // Keeps the first problem and ignores later ones, because a first fault often causes the rest.
    // The running call is added only when it is an event and the text does not name one already:
    // "T" noted during an event becomes "T, during" and the shortened call, while "T, during X"
    // stays as it is.
    void noteProblem(const trace_entry& entry) {
        if (entry.kind != trace_kind::problem || !firstProblem_.empty()) return;
        const std::string& call = session.currentCall();
        const bool named = entry.text.find(", during ") != std::string::npos;
        firstProblem_ = entry.text + (named || call.rfind("event ", 0) != 0 ? "" : ", during " + shortened(call));
    }

    // Empty means that no problem has been noted yet; noteProblem uses this as its test.
    std::string firstProblem_;
};

// The commands whose replies are out, as a failure names them.
std::string keptReplies(simulated_host& host) {
    // The comma goes in front of every command but the first, so commands A and B give "the
    // replies to A, B were never handed back".
    std::string kept;
    for (const std::string& command : host.outstandingCommands()) kept += (kept.empty() ? "" : ", ") + command;
    return "the replies to " + kept + " were never handed back";
}

// A raw notify of `kind`, with `text` as its payload or null.
scenario_action raw(int kind, const char* text) {
    // A null text becomes an empty optional, which keeps it distinct from "", a payload that is
    // present but has no characters.
    return notify_action{kind, text ? std::optional<std::string>(text) : std::nullopt};
}

// What the host normally sends with `kind`, as a scenario action; null payloads raw.
scenario_action ordinaryEvent(int kind, bool null) {
    // The null case is settled before the switch, so the cases below describe real payloads,
    // except for NOTIFY_RELEASE. Kinds without a case of their own, such as -1 or 100, get a plain
    // text.
    if (null) return raw(kind, nullptr);
    switch (kind) {
        case NOTIFY_STATUS: return status_action{15, 1, "text"};
        case NOTIFY_CONTROL: return press_action{"1", "111", "pressed=1"};
        case NOTIFY_PARENT: return parent_action{"a.b=c"};
        case NOTIFY_POINTER: return pointer_action{};
        case NOTIFY_RECORD: return record_action{};
        case NOTIFY_INTEGER: return integer_action{42};
        case NOTIFY_RELEASE: return raw(kind, nullptr);  // only the script's own buffers may come back
        default: return raw(kind, "RR 1 1 1");
    }
}

// Works on the module alone, without a session, so no script is created. The surface parameter is
// unused and is there to fit the function type in check_entry. Loading is tested before the
// lookup, so a module that does not load is reported with that error.
check_outcome checkExport(const check_options& options, const script_surface&) {
    zorv_module module(options.modulePath);
    if (!module.isLoaded()) return fail(module.error());
    if (!module.loadFunction()) return fail(module.error());
    return pass("load_zorv_client_script found by its plain name");
}

check_outcome checkCreation(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    // Counted before destroy(), so the commands sent at destruction are not part of the number
    // reported. The malformed count below is read after destroy() and does cover them.
    const std::size_t sent = s.host().commands().size();
    if (!s.destroy()) return fail(s.why());
    if (s.host().malformedCommands() != 0) return fail(s.firstProblem());
    return pass("an object, and " + std::to_string(sent) + " well-formed commands at creation");
}

// The 14 kinds are each sent with null and then with an ordinary payload, which makes 28 calls.
// NOTIFY_RELEASE gets null both times. A problem that did not make a call fail is still caught by
// the count after destruction.
check_outcome checkKinds(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    int calls = 0;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 100, INT_MIN, INT_MAX}) {
        for (bool null : {true, false}) {
            ++calls;
            if (!s.take(ordinaryEvent(kind, null))) return fail(s.why());
        }
    }
    if (!s.destroy()) return fail(s.why());
    if (s.problems() != 0) return fail(s.firstProblem());
    return pass(std::to_string(calls) + " calls over kinds 0 to 7 and outside, null and ordinary payloads");
}

check_outcome checkParentReplies(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    std::vector<std::string> paths = {"", "a", "a.b.c", "a=b", "get.text=1", "x.y.z=%1'"};
    for (const parent_action& parent : surface.parents) paths.push_back(parent.path);
    int replies = 0;
    for (const std::string& path : paths) {
        // The script gets a writable copy, so that comparing it with path afterwards shows whether
        // the script wrote into it.
        std::string text = path;
        char* reply = nullptr;
        // Uses notify() and not take(), because the reply pointer itself is needed here: its
        // length is measured before it is handed back. A null reply is a valid answer and is
        // simply not counted.
        if (!s.session.notify(text.data(), NOTIFY_PARENT, reply)) return fail("parent " + path + ": " + s.why());
        if (text != path) return fail("parent " + path + ": the script changed the parent command's text");
        if (!reply) continue;
        ++replies;
        const std::string over = replyOverLimit(std::strlen(reply));
        // An empty string means the length is within the limit. A reply that is too long is still
        // handed back before the check fails, so the script can reclaim its buffer.
        if (!over.empty()) {
            s.session.handBack(reply);
            return fail("parent " + path + ": " + over);
        }
        if (!s.session.handBack(reply)) return fail("parent " + path + ": " + s.why());
    }
    if (!s.destroy()) return fail(s.why());
    return pass(replies == 0 ? "no parent command got a reply" : std::to_string(replies) + " replies, each handed back");
}

check_outcome checkReplyBuffers(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    host_state& state = s.session.state();
    // The properties are filled before any press, so that a script reading them while it handles a
    // press has something to get and a reply buffer to return.
    for (const char* id : {"121", "alm_1", "alm_2", "215", "216"}) state.setProperty("1", id, "text", "value");
    state.setProperty("1", "alm_1", "value", "1");
    std::vector<press_action> presses;
    for (const char* id : {"111", "112", "113", "AckAll", "ActionAll", "121"}) {
        presses.push_back({"1", id, std::string(id) == "ActionAll" ? "alarm=ack" : "pressed"});
    }
    // The script's own controls: each gets a text and a value, so that what it reads has a reply.
    for (const press_action& press : describedPresses(surface, s.shownPanels())) {
        // These placeholders are set before the scenarios' own set actions are taken, so they do
        // not overwrite a value that a scenario gives the same control.
        state.setProperty(press.panel, press.control, "text", "value");
        state.setProperty(press.panel, press.control, "value", "1");
        presses.push_back(press);
    }
    for (const set_action& set : surface.sets) s.take(set);
    presses.insert(presses.end(), surface.presses.begin(), surface.presses.end());
    for (const press_action& press : presses) {
        // Comparing the count around each press pins a kept buffer on the press that caused it: 0
        // before and 2 after reports 2 left out. A press that lowers the count, by returning older
        // buffers, is accepted.
        const std::size_t before = s.host().outstanding();
        if (!s.take(press)) return fail(s.why());
        if (s.host().outstanding() > before) {
            return fail("pressing panel " + press.panel + " control " + press.control + " (" + press.path + ") left " +
                        std::to_string(s.host().outstanding() - before) + " reply buffers out: " + keptReplies(s.host()));
        }
    }
    if (!s.destroy()) return fail(s.why());
    // Bad releases are judged first. The outstanding count after it catches buffers taken outside
    // the presses, for example at creation or during destruction.
    if (s.host().badReleases() != 0) return fail(s.firstProblem());
    if (s.host().outstanding() != 0) {
        return fail(std::to_string(s.host().outstanding()) + " reply buffers out at the end: " + keptReplies(s.host()));
    }
    return pass(std::to_string(presses.size()) + " presses, " + std::to_string(s.log.counts().buffersOut) +
                " reply buffers out, each handed back once");
}

check_outcome checkDestruction(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    // One status event goes in first, so the script is destroyed after it has handled something
    // and not straight after creation.
    if (!s.take(status_action{15, 2, "x"})) return fail(s.why());
    if (!s.destroy()) return fail(s.why());
    const std::vector<std::string>& sent = s.host().commands();
    // The order of these tests matters: back() is reached only when exactly one AS was counted,
    // and it then tells whether that AS came last.
    if (s.host().asCount() == 0) return fail("no AS was sent at destruction");
    if (s.host().asCount() > 1) return fail("AS was sent " + std::to_string(s.host().asCount()) + " times");
    if (sent.back() != "AS") return fail("a command came after AS: " + sent.back());
    return pass("AS exactly once, as the last command");
}

check_outcome checkHostileRecords(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    std::string bytes;
    // Starts at 1 because raw() below takes a C string, which a zero byte would end; this way all
    // 255 bytes get through.
    for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
    const std::string huge(1u << 20, 'M');
    for (int index : {1, 2, 3}) {
        if (!s.take(status_action{15, index, huge})) return fail("a 1 MiB status text: " + s.why());
    }
    const std::string dots(100000, '.');
    if (!s.take(parent_action{dots})) return fail("a path of 100,000 dots: " + s.why());
    for (const char* id : {"111", "AckAll"}) {
        // Two controls with three presses each give 6 events: a strange panel, a strange control
        // and path, and a very long path. As bytes already contains '=', the path bytes + "=" +
        // bytes has three of them, so a script cannot count on a single separator.
        for (const press_action& press : {press_action{bytes, id, "pressed"}, press_action{"1", bytes, bytes + "=" + bytes},
                                          press_action{"1", id, dots}}) {
            if (!s.take(press)) return fail("bytes 1 to 255 in a record: " + s.why());
        }
    }
    // These 11 values all lie outside 0 to 7 and include both ends of the int range. Each goes out
    // with text and with null, so 22 calls must return normally.
    for (int kind : {INT_MIN, INT_MIN + 1, -65536, -2, -1, 8, 9, 255, 65536, INT_MAX - 1, INT_MAX}) {
        if (!s.take(raw(kind, bytes.c_str())) || !s.take(raw(kind, nullptr))) {
            return fail("kind " + std::to_string(kind) + ": " + s.why());
        }
    }
    if (!s.destroy()) return fail(s.why());
    if (s.problems() != 0) return fail(s.firstProblem());
    return pass("a 1 MiB status text, bytes 1 to 255 in identifiers, 100,000 dots, kinds across the int range");
}

// Sends options.events random events, interleaved with random property changes, and watches the
// reply buffers after each one. The draws come from one generator, so adding, removing or moving a
// pick() changes everything after it for the same seed.
check_outcome checkRandomStream(const check_options& options, const script_surface& surface) {
    check_session s(options, surface);
    if (!s.create()) return fail(s.why());
    std::mt19937 random(options.seed);
    // Returns 0 to below - 1. The argument must not be 0, as that would be a division by zero;
    // this is why the surface lists are tested for being empty before one of their entries is
    // picked.
    auto pick = [&random](std::size_t below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const char* panels[] = {"1", "2", "01", "", "\x01\xff"};
    const char* controls[] = {"111", "112", "113", "121", "215", "AckAll", "ActionAll", "alm_1", "", "x"};
    const char* paths[] = {"pressed", "alarm=ack", "alarm=4", "alarm=7", "alarm=", "alarm=12", "", "a.b.c=d", "=", "."};
    std::vector<press_action> ownPresses = describedPresses(surface, s.shownPanels());
    ownPresses.insert(ownPresses.end(), surface.presses.begin(), surface.presses.end());
    for (const set_action& set : surface.sets) s.take(set);
    host_state& state = s.session.state();
    for (int i = 0; i < options.events; ++i) {
        const int kind = pick(10) - 1;  // -1 to 8
        if (pick(8) == 0) {
            // The value runs from "-3" to "5", so scripts also meet negative numbers and zero.
            // This happens before about one event in eight.
            state.setProperty("1", controls[pick(10)], pick(2) ? "text" : "value", std::to_string(pick(9) - 3));
        }
        const std::string text = paths[pick(10)];
        // With a surface, half the events of a kind it has come from it.
        const bool own = !surface.empty() && pick(2) == 0;
        scenario_action event;
        switch (kind) {
            case NOTIFY_STATUS:
                // A surface may have entries of one kind and none of another, so each list is
                // tested on its own; without entries the fixed choices are used.
                if (own && !surface.statuses.empty()) {
                    event = surface.statuses[static_cast<std::size_t>(pick(surface.statuses.size()))];
                } else {
                    // Device 15 comes up in about two of three cases and device 6 in the rest. The
                    // index runs from 0 to 4 and the text length from 0 to 299, so empty texts
                    // occur.
                    const int device = pick(3) == 0 ? 6 : 15;
                    const int index = pick(5);
                    event = status_action{device, index, std::string(static_cast<std::size_t>(pick(300)), 's')};
                }
                // About one event in twenty is replaced by a null payload, even when it came from
                // the surface.
                if (pick(20) == 0) event = raw(kind, nullptr);
                break;
            case NOTIFY_CONTROL:
                if (own && !ownPresses.empty()) {
                    event = ownPresses[static_cast<std::size_t>(pick(ownPresses.size()))];
                } else {
                    const char* panel = panels[pick(5)];
                    event = press_action{panel, controls[pick(10)], text};
                }
                if (pick(20) == 0) event = raw(kind, nullptr);
                break;
            // The whole 32-bit range is used, so negative integers occur as well.
            case NOTIFY_INTEGER: event = integer_action{static_cast<int>(random())}; break;
            case NOTIFY_RELEASE: event = raw(kind, nullptr); break;
            case NOTIFY_PARENT:
                if (own && !surface.parents.empty()) {
                    event = surface.parents[static_cast<std::size_t>(pick(surface.parents.size()))];
                    break;
                }
                [[fallthrough]];
            // Takes the remaining kinds, including -1 and 8, and parent commands not drawn from
            // the surface. About a quarter carry null and the others one of the fixed paths as
            // plain text.
            default: event = raw(kind, pick(4) == 0 ? nullptr : text.c_str()); break;
        }
        // Taken afresh for each event, so a failure names the event that kept a buffer, which a
        // count at the end of thousands of events could not do.
        const std::size_t before = s.host().outstanding();
        if (!s.take(event)) return fail("the stream with seed " + std::to_string(options.seed) + ": " + s.why());
        if (s.host().outstanding() > before) {
            return fail("the stream with seed " + std::to_string(options.seed) + ": event " +
                        std::to_string(s.log.counts().events) + " (" + describeScenarioAction(event) + ") left " +
                        std::to_string(s.host().outstanding() - before) + " reply buffers out: " + keptReplies(s.host()));
        }
    }
    if (!s.destroy()) return fail(s.why());
    if (s.problems() != 0) return fail(s.firstProblem());
    if (s.host().outstanding() != 0) {
        return fail(std::to_string(s.host().outstanding()) + " reply buffers outstanding: " + keptReplies(s.host()));
    }
    return pass(std::to_string(options.events) + " events with seed " + std::to_string(options.seed) +
                (surface.empty() ? "" : " (the script's own controls among them)") + ", no buffer outstanding");
}

// One row of the table: the name used to select the check and the function that runs it. Every
// check needs this exact signature, even when it ignores an argument.
struct check_entry {
    const char* name;
    check_outcome (*run)(const check_options& options, const script_surface& surface);
};

// The order here is the order checkNames() returns. A new check needs only its function and a row
// with a name of its own.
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
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and the names cannot drift from the table.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const check_entry& entry : kChecks) all.push_back(entry.name);
        return all;
    }();
    return names;
}

check_outcome runCheckHere(const std::string& name, const check_options& options) {
    // Stays in place when no row matches, so an unknown name gives a failed outcome and not an
    // empty one.
    check_outcome outcome = fail("no such check");
    try {
        // Read inside the try block, so a panel or scenario file that cannot be read becomes this
        // check's failure with the reader's message. It is read for every check, including those
        // that ignore the surface.
        const script_surface surface = readScriptSurface(options.panelFiles, options.scenarioFiles);
        for (const check_entry& entry : kChecks) {
            if (name == entry.name) outcome = entry.run(options, surface);
        }
    } catch (const std::exception& failure) {
        // The module's calls are guarded: this is zorv-host's own failure.
        outcome = fail(std::string("zorv-host could not run the check: ") + failure.what());
    }
    // Set last, because the assignments above replace the whole outcome, name included.
    outcome.name = name;
    return outcome;
}
