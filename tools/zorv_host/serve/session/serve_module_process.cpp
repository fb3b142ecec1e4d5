#include "serve_module_process.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "call_time_limit.h"
#include "crash_report.h"
#include "exit_codes.h"
#include "scenario.h"
#include "session.h"
#include "module_wire.h"
#include "private_module_copy.h"
#include "text_escape.h"

#if defined(_WIN32)
#  include <io.h>
#else
#  include <csignal>
#  include <poll.h>
#  include <unistd.h>
#endif
#if defined(__linux__)
#  include <sys/prctl.h>
#endif

namespace {

using json = nlohmann::json;

// ---- the module's side ----

bool writeAll(int fd, const std::string& text) {
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
#if defined(_WIN32)
        const int written = _write(fd, at, static_cast<unsigned>(left));
#else
        const ssize_t written = write(fd, at, left);
#endif
        if (written <= 0) return false;
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void send(int fd, const std::string& line) {
    // The server is gone when this fails: nothing is left to do.
    if (!writeAll(fd, line)) _exit(0);
}

// What the process tells the server, held back while nothing is lost by waiting and
// then written in one piece, so that the server wakes once for what an action says
// rather than once a line: the lines go before each call into the module (a crash
// report, written straight to the descriptor by its handler, then follows all that
// came before the call), each at once while the module's calls of a request are under
// way (a crash or a hang may follow any of them), and before the process waits for
// the server's next request.
class server_output {
public:
    explicit server_output(int fd) : fd_(fd) {}

    void add(const std::string& line) {
        held_ += line;
        if (atOnce_) flush();
    }
    // A call into the module begins: its line goes now, and every line until the
    // module's calls are over.
    void callBegins(const std::string& line) {
        atOnce_ = true;
        add(line);
    }
    void callsOver() { atOnce_ = false; }
    void flush() {
        if (held_.empty()) return;
        send(fd_, held_);
        held_.clear();
    }

private:
    int fd_;
    bool atOnce_ = false;
    std::string held_;
};

// The server's requests, read here. The end of the input is the server's last word
// (it stopped, or was killed): between calls it is read as such, the script destroyed
// and the process ended. On POSIX a thread of its own watches for that end even while
// the module is in a call that does not return, without reading: still in the call
// kLastWordGrace after it, the process ends. (On Windows the job that child_process.h
// puts this process in ends it with the server.) The watch's state is shared with the
// watching thread, which is never joined (it may still wait when the process exits).
class request_reader {
public:
    explicit request_reader(int fd) : fd_(fd), watch_(std::make_shared<watch>()) {
#if !defined(_WIN32)
        std::thread([fd, state = watch_] { watchForTheEnd(fd, *state); }).detach();
#endif
    }
    ~request_reader() {
        std::lock_guard<std::mutex> lock(watch_->mutex);
        watch_->finished = true;
        watch_->changed.notify_all();
    }
    request_reader(const request_reader&) = delete;
    request_reader& operator=(const request_reader&) = delete;

    // A whole request is read already: next() returns at once.
    bool lineWaiting() const { return pending_.find('\n') != std::string::npos; }

    // The next request's line; false once the input has ended.
    bool next(std::string& line) {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
#if defined(_WIN32)
            const int got = _read(fd_, chunk, sizeof chunk);
#else
            const ssize_t got = read(fd_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
#endif
            if (got <= 0) return false;
            pending_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    static constexpr std::chrono::seconds kLastWordGrace{2};

    struct watch {
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;  // the main thread is done
    };

#if !defined(_WIN32)
    static void watchForTheEnd(int fd, watch& state) {
        for (;;) {
            // No events asked for: poll tells only of the end (no writer is left).
            pollfd input{fd, 0, 0};
            const int polled = poll(&input, 1, -1);
            if (polled < 0 && errno == EINTR) continue;
            if (polled < 0) return;
            if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
        }
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.changed.wait_for(lock, kLastWordGrace, [&state] { return state.finished; })) _exit(0);
    }
#endif

    int fd_;
    std::string pending_;
    std::shared_ptr<watch> watch_;
};

// Texts of the host state up to this many bytes make its JSON in well under a millisecond.
constexpr std::size_t kQuickState = 64 << 10;

json stateJson(live_session& session, std::size_t& bytes) {
    bytes = 0;
    const host_state& host = session.state();
    json panels = json::array();
    for (const auto& [id, panel] : host.panels()) {
        json controls = json::array();
        std::vector<std::string> listed;
        for (const control_state& control : panel.controls) {
            json properties = json::object();
            for (const auto& [name, value] : control.properties) {
                properties[name] = value;
                bytes += value.size();
            }
            controls.push_back({{"id", control.id}, {"properties", properties}});
            listed.push_back(control.id);
        }
        const auto read = host.controlsRead().find(id);
        if (read != host.controlsRead().end()) {
            for (const std::string& control : read->second) {
                if (std::find(listed.begin(), listed.end(), control) != listed.end()) continue;
                listed.push_back(control);
                controls.push_back({{"id", control}, {"properties", json::object()}});
            }
        }
        panels.push_back({{"id", id}, {"file", panel.file}, {"controls", controls}});
    }
    json devices = json::array();
    for (const auto& [id, device] : host.devices()) {
        json ranges = json::object();
        for (const auto& [mnemonic, list] : device.ranges) {
            json spans = json::array();
            for (const index_range& range : list) spans.push_back({range.first, range.last});
            ranges[mnemonic] = spans;
        }
        json texts = json::object();
        for (const auto& [index, text] : device.texts) {
            texts[std::to_string(index)] = text;
            bytes += text.size();
        }
        devices.push_back({{"id", id}, {"ranges", ranges}, {"texts", texts}});
    }
    return {{"panels", panels},
            {"devices", devices},
            {"outstanding", session.host().outstanding()},
            {"alive", session.scriptAlive()}};
}

// What stateJson gives beside the panels and devices, which the host state's revision
// does not cover: the changes of those figures to `shown`, as a JSON Patch applied to it.
json figuresChanged(live_session& session, json& shown) {
    json patch = json::array();
    const auto figure = [&patch, &shown](const char* name, json value) {
        if (shown[name] == value) return;
        patch.push_back({{"op", "replace"}, {"path", std::string("/") + name}, {"value", value}});
        shown[name] = std::move(value);
    };
    figure("outstanding", session.host().outstanding());
    figure("alive", session.scriptAlive());
    return patch;
}

}  // namespace

int runModuleProcess(const module_process_settings& settings, int in, int out) {
#if defined(__linux__)
    // Ended with the server, however it ends: killed outright, it closes no pipe in
    // time for a module that loops. (Asked of the thread that started this process:
    // the server's module thread, which lives as long as the session.)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    request_reader requests(in);
    armCrashReport(out, module_wire::kCrashPrefix, kExitCrashed);
    server_output output(out);
    trace log([&output](const trace_entry& entry) { output.add(module_wire::entryMessage(entry)); }, false);
    // The module is loaded from a copy of its own where loading holds its file (Windows),
    // so that a new build can take its place; the script is told the path it was given.
    // The copy outlives the session, which unloads the module.
    const private_module_copy loaded(settings.modulePath);
    const auto notLoaded = [&output, &loaded](const std::string& why) {
        module_wire::done_answer failed;
        failed.loaded = false;
        failed.loadError = loaded.toldAsTheModule(why);
        output.add(module_wire::doneMessage(failed));
        output.flush();
        return 0;
    };
    // The file checked is the one loaded, which no build changes any more.
    if (const std::string refusal = settings.refusal ? settings.refusal(loaded.path()) : ""; !refusal.empty()) {
        return notLoaded(refusal);
    }
    live_session session(log, loaded.path(), settings.scriptPath);
    session.onModuleCall([&output](const std::string& what) {
        noteModuleCall(readableText(what));
        output.callBegins(module_wire::callMessage(what));
    });
    if (!session.moduleLoaded()) return notLoaded(session.loadError());
    session.host().describePanels(settings.hostDescriptions);
    // The server keeps the session; this process holds one action's commands at a time.
    session.host().keepOnlyActionCommands();
    session.start();
    // The host's state as the server has it: each answer carries what changed since.
    // Out of the module, its making is not timed: for a large state, whose making takes
    // a while, the server is told first that the module's calls are over (a small one's
    // answer follows at once, and tells it so itself). One action grows the state by
    // little against that (an event's body is at most 1 MiB), so the size of the state
    // before it is the measure.
    json shown = nullptr;
    std::size_t shownBytes = 0;
    // The host state's revision when `shown` was made: while it stays, the panels and
    // devices are as shown, and only the figures beside them are looked at again.
    std::optional<unsigned long long> shownRevision;
    const auto outOfTheModule = [&shownBytes, &output] {
        output.callsOver();
        if (shownBytes <= kQuickState) return;
        output.add(module_wire::idleMessage());
        output.flush();
    };
    const auto answer = [&shown, &shownBytes, &shownRevision, &session, &output](module_wire::done_answer done) {
        output.callsOver();
        if (shownRevision != session.state().revision()) {
            shownRevision = session.state().revision();
            json now = stateJson(session, shownBytes);
            done.state = json::diff(shown, now);
            shown = std::move(now);
        } else {
            done.state = figuresChanged(session, shown);
        }
        done.alive = session.scriptAlive();
        done.crashed = session.crashReport();
        output.add(module_wire::doneMessage(done));
    };
    outOfTheModule();
    answer({});
    std::string line;
    for (;;) {
        if (!requests.lineWaiting()) output.flush();
        if (!requests.next(line)) break;
        const module_wire::request request = module_wire::readRequest(line);
        module_wire::done_answer done;
        if (request.what == module_wire::request::op::take && request.whileAlive &&
            (!session.scriptAlive() || session.crashed())) {
            done.skipped = true;
        } else if (request.what == module_wire::request::op::take) {
            std::optional<scenario_action> action;
            try {
                action = parseScenarioLine(request.line, "event", 1);
            } catch (const scenario_error& bad) {
                done.error = bad.what();
            }
            if (action) {
                session.take(*action);
                outOfTheModule();
                done.commands = session.lastActionCommands();
                if (std::holds_alternative<parent_action>(*action)) {
                    done.parent = true;
                    done.reply = session.lastParentReply();
                }
            }
        } else if (request.what == module_wire::request::op::finish) {
            session.finish();
            outOfTheModule();
        } else {
            done.error = "unknown request";
        }
        answer(std::move(done));
    }
    // The server has gone: the script is destroyed (its AS goes to the server while it
    // still reads).
    session.finish();
    output.flush();
    return 0;
}

// ---- the server's side ----

module_process::module_process(const module_process_settings& settings, entry_sink onEntry)
    : modulePath_(settings.modulePath),
      onEntry_(std::move(onEntry)),
      callLimit_(settings.callLimit),
      abandon_(settings.abandon) {
    std::vector<std::string> arguments{"serve", settings.modulePath, "--module-process"};
    if (!settings.scriptPath.empty()) arguments.insert(arguments.end(), {"--path", settings.scriptPath});
    for (const std::string& file : settings.panelFiles) arguments.insert(arguments.end(), {"--panel", file});
    child_ = std::make_unique<child_process>(settings.program, arguments);
    if (!child_->started()) {
        failure_ = "cannot start the module's process: " + child_->startError();
        started_.loaded = false;
        started_.loadError = failure_;
        return;
    }
    running_ = true;
    takeStart();
}

module_process::~module_process() {
    child_->closeInput();
    drain();
    if (!child_->started()) return;
    // The process is given a while to end, then ended; then the copy of the module it
    // loaded goes, even when the process could not remove it (ended outright, or kept the
    // module loaded after a crash). Its handle, held until the child goes, keeps its id
    // from any other process until then.
    if (!child_->waitForExit(std::chrono::milliseconds(500))) child_->end();
    private_module_copy::removeCopyOf(modulePath_, child_->id());
}

bool module_process::readLine(std::string& line, std::chrono::steady_clock::time_point deadline, bool draining) {
    for (;;) {
        if (takeLine(line)) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (*abandon_ && !draining)) {
            readTimedOut_ = true;
            return false;
        }
        const auto wait = left < std::chrono::milliseconds(50) ? left : std::chrono::milliseconds(50);
        if (child_->read(pending_, wait) == child_process::read_result::closed) {
            pending_.clear();
            scanned_ = 0;
            return false;
        }
    }
}

std::string module_process::exitDescription() {
    const std::optional<child_exit> exit = child_->waitForExit(std::chrono::milliseconds(2000));
    return exit ? describeExit(*exit) : "it ended";
}

void module_process::end(const std::string& why) {
    running_ = false;
    sent_ = 0;
    failure_ = why;
    child_->end();
}


void module_process::takeStart() {
    // The start is timed from the first: the module's own start-up code runs as it is
    // loaded, before the load function is called.
    if (std::optional<module_wire::done_answer> first = answer(true)) {
        started_ = std::move(*first);
    } else {
        started_.loaded = true;
        started_.alive = false;
    }
}

void module_process::drain() {
    if (!running_) return;
    // The script is destroyed on the way out: take what it says, for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    std::string line;
    while (readLine(line, deadline, true)) {
        module_wire::message message = module_wire::readMessage(line);
        if (message.what == module_wire::message::kind::entry) onEntry_(std::move(message.entry));
    }
}

namespace {

module_process::action_answer actionAnswer(module_wire::done_answer&& done) {
    return {std::move(done.commands), done.parent, std::move(done.reply), done.alive, std::move(done.error),
            done.skipped};
}

}  // namespace

std::optional<module_process::action_answer> module_process::take(const std::string& scenarioLine) {
    std::optional<module_wire::done_answer> done = request(module_wire::takeRequest(scenarioLine));
    if (!done) return std::nullopt;
    return actionAnswer(std::move(*done));
}

std::size_t module_process::sendAhead(const std::vector<ahead_action>& actions) {
    if (!running_ || actions.empty() || sent_ > 0) return 0;
    std::string lines = module_wire::takeRequest(actions.front().scenarioLine, actions.front().whileAlive);
    const std::size_t firstBytes = lines.size();
    std::size_t count = 1;
    for (; count < actions.size(); ++count) {
        const std::string next = module_wire::takeRequest(actions[count].scenarioLine, actions[count].whileAlive);
        if (lines.size() - firstBytes + next.size() > kAheadBytes) break;
        lines += next;
    }
    sent_ += count;
    // A failed write leaves the answers to tell: what the process said before it went,
    // and why it went.
    child_->send(lines);
    return count;
}

std::optional<module_process::action_answer> module_process::takeSent() {
    if (!running_ || sent_ == 0) return std::nullopt;
    --sent_;
    std::optional<module_wire::done_answer> done = answer(false);
    if (!done) return std::nullopt;
    return actionAnswer(std::move(*done));
}

bool module_process::finish() { return request(module_wire::finishRequest()).has_value(); }

std::optional<module_wire::done_answer> module_process::request(const std::string& line) {
    // The answers to what was sent ahead come first (a caller that asks before it has
    // taken them all has dropped them).
    while (sent_ > 0) takeSent();
    if (!running_) return std::nullopt;
    // A request is timed from the first call into the module it makes.
    if (!child_->send(line)) {
        answer(false);  // takes what it said before it went, and why it went
        return std::nullopt;
    }
    return answer(false);
}

std::optional<module_wire::done_answer> module_process::answer(bool timed) {
    using clock = std::chrono::steady_clock;
    auto deadline = timed ? clock::now() + callLimit_ : clock::time_point::max();
    std::string line;
    for (;;) {
        readTimedOut_ = false;
        if (!readLine(line, deadline)) {
            if (*abandon_) {
                end("the server stopped during " + shortened(during_));
            } else if (readTimedOut_) {
                end(hungCallReport(callLimit_, shortened(during_)) + "; its process was ended");
            } else {
                const std::string how = exitDescription();
                end("the module's process ended (" + how + "), during " + shortened(during_));
            }
            return std::nullopt;
        }
        module_wire::message message = module_wire::readMessage(line);
        switch (message.what) {
            case module_wire::message::kind::crash:
                // The report is the process's last word; it exits at once after it.
                exitDescription();
                end(message.text);
                return std::nullopt;
            case module_wire::message::kind::entry: onEntry_(std::move(message.entry)); break;
            case module_wire::message::kind::call:
                during_ = std::move(message.text);
                deadline = std::chrono::steady_clock::now() + callLimit_;
                break;
            case module_wire::message::kind::idle:
                // Out of the module: what the host does now (its state for the answer,
                // however large) is not timed.
                deadline = std::chrono::steady_clock::time_point::max();
                break;
            case module_wire::message::kind::done:
                if (!message.done.state.is_null()) {
                    try {
                        host_.patch_inplace(message.done.state);
                    } catch (const json::exception& bad) {
                        end(std::string("the module's process sent a host state that does not fit: ") + bad.what());
                        return std::nullopt;
                    }
                    message.done.state = nullptr;
                }
                if (!message.done.crashed.empty()) end(message.done.crashed);
                return std::move(message.done);
            case module_wire::message::kind::unknown: break;
        }
    }
}

bool module_process::takeLine(std::string& line) {
    // A long line comes in many reads: each looks only at what it added.
    const std::size_t end = pending_.find('\n', scanned_);
    if (end == std::string::npos) {
        scanned_ = pending_.size();
        return false;
    }
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    scanned_ = 0;
    return true;
}
