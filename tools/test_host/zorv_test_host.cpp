// The test host over zorv-host's own simulated host: a live_session (session.h) takes
// each action as zorv-host run takes a scenario's line, so a unit test and a scenario
// see the same exchange for the same actions.
#include <zorv/zorv_test_host.h>

#include <cstdio>
#include <cstdlib>

#include "call_limit.h"
#include "call_time_limit.h"
#include "crash_report.h"
#include "module_exit_codes.h"
#include "scenario.h"
#include "session.h"
#include "trace.h"

namespace zorv {

namespace {

// A null constant is set before dynamic initialization begins, so a handler installed by the
// header's gtestInstalled or catchInstalled from another source file is not overwritten here
// afterwards.
test_host::failure_handler failureHandler = nullptr;

void armCallLimit(std::chrono::milliseconds limit) {
    armCallTimeLimit(limit,
                     [](const std::string& report) {
                         std::fputs(("zorv::test_host: " + report + "\n").c_str(), stderr);
                         std::fflush(stderr);
                     },
                     kExitHung);
}

// The process's crash report and watchdog, armed when the first host is made; the
// environment's ZORV_CALL_TIMEOUT, when set, chooses the limit.
void armOnce() {
    // The initializer of a local static runs once per process, however many hosts are made, so a
    // limit set later with setCallTimeout() is not put back by the next host.
    static const bool armed = [] {
        armCrashReport(2, "zorv::test_host: ", kExitCrashed);
        std::chrono::milliseconds limit = callLimit(kDefaultCallSeconds);
        if (const char* seconds = std::getenv("ZORV_CALL_TIMEOUT")) {
            char* end = nullptr;
            const double value = std::strtod(seconds, &end);
            // Text that does not start with a number, or a negative number, leaves the default
            // limit. "0.25" gives 250 ms, and "0" turns the limit off.
            if (end != seconds && value >= 0) limit = callLimit(value);
        }
        armCallLimit(limit);
        return true;
    }();
    (void)armed;
}

std::string listed(const std::vector<std::string>& lines, const char* none) {
    if (lines.empty()) return std::string("  ") + none + "\n";
    std::string out;
    for (const std::string& line : lines) out += "  " + readableText(line, 1000) + "\n";
    return out;
}

}  // namespace

std::string test_device::text(int index) const {
    const auto found = texts.find(index);
    return found == texts.end() ? std::string() : found->second;
}

struct test_host::state {
    state()
        : log([this](const trace_entry& entry) {
              // Every problem, whether the session or problem() adds it, enters through the trace,
              // so the list keeps the order of the exchange.
              if (entry.kind == trace_kind::problem) problems.push_back(entry.text);
          },
              true) {}

    // One action of the scenario's kinds, made at `at` in the test. Events need a living
    // script; a set before any load waits for the session that the load makes.
    bool take(const scenario_action& action, const call_site& at) {
        site = at;
        const bool isSet = std::holds_alternative<set_action>(action);
        // With no session there are no panels to change, so the set is stored until begin()
        // replays it. After unload() the session is still there, and a set then goes straight to
        // it.
        if (!session && isSet) {
            pendingSets.push_back(std::get<set_action>(action));
            return true;
        }
        if (!isSet && (!session || !session->scriptAlive())) {
            problem(describeScenarioAction(action) + ": no script is loaded");
            return false;
        }
        latestAction = describeScenarioAction(action);
        const bool ended = session->take(action);
        settle();
        return ended;
    }

    // Before a load: the session before ends and goes (with its debugger capture, one
    // at a time) before the next is made.
    void renew() {
        // finish() comes first so that the old script's closing problems are recorded. They are
        // not reported here: the list and its two counters survive, and the next unload() or the
        // destructor reports them.
        if (session) finish();
        session.reset();
        finished = false;
        held.clear();
    }

    // What the module is called for, kept for the crash report.
    void listen() {
        session->onModuleCall([](const std::string& what) { noteModuleCall(readableText(what)); });
    }

    // The load of a new session's script, after the sets that waited for it.
    zorv_client_callback* begin() {
        // The stored sets run before start(), so the script's constructor meets the prepared
        // panels. The list is cleared only here, so a loadModule() that fails leaves them waiting
        // for the next load.
        for (const set_action& set : pendingSets) session->take(set);
        pendingSets.clear();
        latestAction = "the load";
        session->host().beginAction();
        session->start();
        settle();
        return session->script();
    }

    // After an action: what it sent and wrote, kept for the accessors.
    void settle() {
        // These are copies, so the accessors still answer once the session is gone. commands() and
        // debugLines() return references to these members, so a reference kept by a test shows the
        // next action's content.
        latestCommands = session->lastActionCommands();
        latestDebug = session->lastActionDebug();
        allCommands = session->host().commands();
    }

    void problem(const std::string& what) { log.add(trace_kind::problem, what, "", false); }

    // Ends the script, once: destroys it if it lives, then checks AS and the buffers.
    void finish() {
        if (!session || finished) return;
        finished = true;
        // Asked before the session ends the script. If the script is already gone, latestAction
        // and the command lists stay those of the last action.
        const bool alive = session->scriptAlive();
        if (alive) latestAction = "unload";
        session->finish();
        if (alive) settle();
        // Taken after the end, since the script's destructor may still hand buffers back;
        // heldReplies() answers from this copy once finished is set.
        held = session->host().outstandingCommands();
    }

    // The report of the leftover problems, when there are any: to stderr and the
    // handler, at the test's latest call.
    void reportLeftovers(const std::string& message) {
        // An unload() with 2 problems sets reported to 2, so the destructor finds 2 <= 2 and stays
        // silent. A third problem in between brings the whole message again.
        if (problems.size() <= reported) return;
        reported = problems.size();
        std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
        // The destructor gets here too, so a handler must not throw: an exception leaving a
        // destructor ends the program.
        if (failureHandler) failureHandler(message, site);
    }

    trace log;
    // Writes into log above and, through its callback, into problems below. Members are destroyed
    // in reverse order, so problems would go before the session; ~test_host() therefore resets the
    // session itself.
    std::unique_ptr<live_session> session;
    bool finished = false;
    std::vector<set_action> pendingSets;
    std::string latestAction = "the load";
    std::vector<std::string> latestCommands;
    std::vector<std::string> latestDebug;
    std::vector<std::string> allCommands;
    std::vector<std::string> problems;
    std::size_t taken = 0;     // problems handed to the test by takeProblems()
    std::size_t reported = 0;  // problems reported at an end
    std::vector<std::string> held;
    call_site site;  // where the test made its latest call
};

test_host::test_host() : state_(std::make_unique<state>()) { armOnce(); }

void test_host::setCallTimeout(std::chrono::milliseconds limit) {
    // Without this, the first host made later would run armOnce() and replace the limit with the
    // default or the environment's.
    armOnce();
    armCallLimit(limit);
}

test_host::~test_host() {
    // Does nothing after an unload(). Otherwise it ends the script before report() is built, so
    // that the AS and buffer checks are in the message.
    state_->finish();
    if (state_->problems.size() > state_->taken) state_->reportLeftovers(report());
    // The session (and its debugger capture) goes before the trace it writes into.
    state_->session.reset();
}

test_host::failure_handler test_host::setFailureHandler(failure_handler handler) {
    const failure_handler previous = failureHandler;
    failureHandler = handler;
    return previous;
}

zorv_client_callback* test_host::start(zorv_load_function make, const std::string& path, const call_site& site) {
    state_->renew();
    state_->site = site;
    state_->session = std::make_unique<live_session>(state_->log, make, path);
    state_->listen();
    return state_->begin();
}

bool test_host::loadModule(const std::string& file, const std::string& path, call_site site) {
    state& s = *state_;
    s.renew();
    s.site = site;
    s.session = std::make_unique<live_session>(s.log, file, path);
    s.listen();
    if (!s.session->moduleLoaded()) {
        s.problem(s.session->loadError());
        // If the session stayed, later sets would go to it, without a script, instead of waiting
        // for the next load.
        s.session.reset();
        return false;
    }
    return s.begin() != nullptr;
}

bool test_host::loaded() const { return state_->session && state_->session->scriptAlive(); }

bool test_host::set(const std::string& panel, const std::string& control, const std::string& property,
                    const std::string& value, call_site site) {
    return state_->take(set_action{panel, control, property, value}, site);
}

bool test_host::press(const std::string& panel, const std::string& control, const std::string& path, call_site site) {
    return state_->take(press_action{panel, control, path.empty() ? std::string("pressed") : path}, site);
}

bool test_host::status(int device, int index, const std::string& text, call_site site) {
    return state_->take(status_action{device, index, text}, site);
}

std::optional<std::string> test_host::parent(const std::string& path, call_site site) {
    if (!state_->take(parent_action{path}, site) || !state_->session) return std::nullopt;
    return state_->session->lastParentReply();
}

bool test_host::pointer(call_site site) { return state_->take(pointer_action{}, site); }
bool test_host::record(call_site site) { return state_->take(record_action{}, site); }
bool test_host::integer(int value, call_site site) { return state_->take(integer_action{value}, site); }
bool test_host::notify(int kind, call_site site) { return state_->take(notify_action{kind, std::nullopt}, site); }
bool test_host::notify(int kind, const std::string& text, call_site site) {
    return state_->take(notify_action{kind, text}, site);
}

bool test_host::unload(call_site site) {
    state& s = *state_;
    s.site = site;
    if (!s.session) {
        s.problem("unload: no script is loaded");
        return false;
    }
    s.finish();
    if (s.problems.size() > s.taken) s.reportLeftovers(report());
    // Problems already taken count as well, so a test that provokes a problem and takes it still
    // gets false here.
    return s.problems.empty();
}

const std::vector<std::string>& test_host::commands() const { return state_->latestCommands; }
const std::vector<std::string>& test_host::allCommands() const { return state_->allCommands; }
const std::vector<std::string>& test_host::debugLines() const { return state_->latestDebug; }
const std::vector<std::string>& test_host::problems() const { return state_->problems; }

std::vector<std::string> test_host::takeProblems() {
    state& s = *state_;
    // Returns only what was not taken before: with 3 problems and taken at 1, the last two. They
    // stay in the list, so problems() and report() still show them, while both counters move past
    // them.
    std::vector<std::string> taken(s.problems.begin() + static_cast<std::ptrdiff_t>(s.taken), s.problems.end());
    s.taken = s.problems.size();
    s.reported = s.problems.size();
    return taken;
}

std::optional<std::string> test_host::property(const std::string& panel, const std::string& control,
                                               const std::string& name) const {
    if (!state_->session) return std::nullopt;
    const std::optional<std::string> read = state_->session->state().read(panel, control, name);
    if (!read) return std::nullopt;
    // Cuts at the first '=', so "text=a=b" gives "a=b". Without one, find() returns npos, npos + 1
    // wraps to 0 and the whole text is returned.
    return read->substr(read->find('=') + 1);
}

std::optional<std::string> test_host::panelFile(const std::string& panel) const {
    if (!state_->session) return std::nullopt;
    const auto& panels = state_->session->state().panels();
    const auto found = panels.find(panel);
    if (found == panels.end() || found->second.file.empty()) return std::nullopt;
    return found->second.file;
}

test_device test_host::device(int number) const {
    // The result is a copy, detached from the session. A number the host does not know gives an
    // empty device, not an error.
    test_device device;
    if (!state_->session) return device;
    const auto& devices = state_->session->state().devices();
    const auto found = devices.find(number);
    if (found == devices.end()) return device;
    device.texts = found->second.texts;
    for (const auto& [mnemonic, ranges] : found->second.ranges) {
        for (const index_range& range : ranges) device.ranges[mnemonic].emplace_back(range.first, range.last);
    }
    return device;
}

std::vector<std::string> test_host::heldReplies() const {
    if (!state_->session) return {};
    if (state_->finished) return state_->held;
    return state_->session->host().outstandingCommands();
}

std::string test_host::exchange() const { return state_->log.renderText(); }

std::string test_host::report() const {
    const state& s = *state_;
    // The count and the list include problems already taken, and the exchange covers every load of
    // this host, as the trace outlives the sessions.
    std::string out = "zorv::test_host: " + std::to_string(s.problems.size()) + " problems:\n" +
                      listed(s.problems, "(none)");
    const std::vector<std::string> held = heldReplies();
    if (!held.empty()) {
        out += "the script still holds " + std::to_string(held.size()) +
               " reply buffers, never handed back: the replies to\n" + listed(held, "");
    }
    out += "the exchange:\n" + exchange();
    return out;
}

std::string test_host::commandsMismatch(const std::vector<std::string>& expected) const {
    const std::vector<std::string>& got = state_->latestCommands;
    if (got == expected) return {};
    // Stops at the first index that differs or at the end of the shorter list. Sent A, B against
    // expected A, C stops at 1, and the message names command 2.
    std::size_t first = 0;
    while (first < got.size() && first < expected.size() && got[first] == expected[first]) ++first;
    std::string out = "zorv::test_host: the commands of " + readableText(state_->latestAction, 1000) + " differ: ";
    if (first < got.size() && first < expected.size()) {
        out += "command " + std::to_string(first + 1) + " is " + readableText(got[first], 1000) + ", expected " +
               readableText(expected[first], 1000) + "\n";
    } else if (first < got.size()) {
        out += "command " + std::to_string(first + 1) + " " + readableText(got[first], 1000) +
               " was not expected\n";
    } else {
        // The lists are known to differ, so when the sent one has run out, the expected one still
        // has an entry at this index.
        out += "expected command " + std::to_string(first + 1) + " " + readableText(expected[first], 1000) +
               ", but no further command came\n";
    }
    out += "expected:\n" + listed(expected, "(no command)") + "sent:\n" + listed(got, "(no command)") +
           "the exchange:\n" + exchange();
    return out;
}

// A mismatch is not added to the problems, so the end of the host does not report it; the test
// must check the result.
bool test_host::expectCommands(const std::vector<std::string>& expected) const {
    const std::string mismatch = commandsMismatch(expected);
    if (mismatch.empty()) return true;
    std::fputs(mismatch.c_str(), stderr);
    std::fflush(stderr);
    return false;
}

}  // namespace zorv
