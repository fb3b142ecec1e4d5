#include "serve_module_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crash_report.h"
#include "exit_codes.h"
#include "scenario.h"
#include "session.h"
#include "text_escape.h"

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>

#  include "windows_command_line.h"
#else
#  include <dirent.h>
#  include <fcntl.h>
#  include <poll.h>
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

using json = nlohmann::json;

std::string unwire(const json& value) {
    std::string out, expected;
    if (!value.is_string() || !unescapeText(value.get<std::string>(), out, expected)) return "";
    return out;
}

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

void send(int fd, const json& message) {
    // The server is gone when this fails: nothing is left to do.
    if (!writeAll(fd, message.dump(-1, ' ', true, json::error_handler_t::replace) + "\n")) _exit(0);
}

bool readRequest(int fd, std::string& pending, std::string& line) {
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
#if defined(_WIN32)
        const int got = _read(fd, chunk, sizeof chunk);
#else
        const ssize_t got = read(fd, chunk, sizeof chunk);
#endif
        if (got <= 0) return false;
        pending.append(chunk, static_cast<std::size_t>(got));
    }
}

json hostState(live_session& session) {
    const host_state& host = session.state();
    json panels = json::array();
    for (const auto& [id, panel] : host.panels()) {
        json controls = json::array();
        std::vector<std::string> listed;
        for (const control_state& control : panel.controls) {
            json properties = json::object();
            for (const auto& [name, value] : control.properties) properties[name] = value;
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
        for (const auto& [index, text] : device.texts) texts[std::to_string(index)] = text;
        devices.push_back({{"id", id}, {"ranges", ranges}, {"texts", texts}});
    }
    return {{"panels", panels},
            {"devices", devices},
            {"outstanding", session.host().outstanding()},
            {"alive", session.scriptAlive()}};
}

#if !defined(_WIN32)

// The fork holds every descriptor of the server (its sockets among them): it keeps
// only its pipes and the standard ones.
void closeOthers(int in, int out) {
    std::vector<int> open;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* item = readdir(folder)) {
            if (item->d_name[0] >= '0' && item->d_name[0] <= '9') open.push_back(std::atoi(item->d_name));
        }
        closedir(folder);
    } else {
        for (int fd = 3; fd < 4096; ++fd) open.push_back(fd);
    }
    for (int fd : open) {
        if (fd > 2 && fd != in && fd != out) close(fd);
    }
}

std::string signalName(int number) {
    switch (number) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGKILL: return "SIGKILL";
        default: return "signal " + std::to_string(number);
    }
}

#endif

}  // namespace

int runModuleProcess(const module_process_settings& settings, int in, int out) {
    armCrashReport(out, "crash ", kExitCrashed);
    trace log(
        [out](const trace_entry& entry) {
            send(out, {{"entry",
                        {static_cast<int>(entry.kind), escapeText(entry.text), escapeText(entry.detail), entry.ok,
                         entry.replyOut}}});
        },
        false);
    live_session session(log, settings.modulePath, settings.scriptPath);
    session.onModuleCall([out](const std::string& what) {
        noteModuleCall(readableText(what));
        send(out, {{"call", escapeText(what)}});
    });
    if (!session.moduleLoaded()) {
        send(out, {{"done", {{"loaded", false}, {"loadError", escapeText(session.loadError())}, {"alive", false}}}});
        return 0;
    }
    session.host().describePanels(settings.hostDescriptions);
    session.start();
    send(out, {{"done", {{"loaded", true}, {"alive", session.scriptAlive()}, {"crashed", session.crashed()}}}});
    std::string pending, line;
    while (readRequest(in, pending, line)) {
        const json request = json::parse(line, nullptr, false);
        const std::string op = request.is_object() && request.contains("op") && request["op"].is_string()
                                   ? request["op"].get<std::string>()
                                   : "";
        json done = json::object();
        if (op == "take") {
            std::optional<scenario_action> action;
            try {
                action = parseScenarioLine(unwire(request.value("line", json())), "event", 1);
            } catch (const scenario_error& bad) {
                done["error"] = escapeText(bad.what());
            }
            if (action) {
                session.take(*action);
                json commands = json::array();
                for (const std::string& command : session.lastActionCommands()) commands.push_back(escapeText(command));
                done["commands"] = commands;
            }
        } else if (op == "state") {
            done["state"] = hostState(session);
        } else if (op == "finish") {
            session.finish();
        } else {
            done["error"] = "unknown request";
        }
        done["alive"] = session.scriptAlive();
        done["crashed"] = session.crashed();
        send(out, {{"done", done}});
    }
    // The server has gone: the script is destroyed (its AS goes to the server while it
    // still reads).
    session.finish();
    return 0;
}

// ---- the server's side ----

#if defined(_WIN32)

namespace {

std::string quote(const std::string& argument) { return quoteWindowsArgument(argument); }

// This very program, wherever it was started from (argv[0] may lack the folder or the
// .exe); `given` when the system does not say.
std::string thisProgram(const std::string& given) {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return given;
        if (length < path.size()) return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// The handle the child writes its standard error to: the server's own, or NUL when the
// server has none (what the module prints never lands on the wire).
HANDLE inheritableErrorOutput() {
    HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (own && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return copy;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    copy = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    return copy == INVALID_HANDLE_VALUE ? nullptr : copy;
}

}  // namespace

module_process::module_process(const module_process_settings& settings, entry_sink onEntry)
    : onEntry_(std::move(onEntry)), callLimit_(settings.callLimit), abandon_(settings.abandon) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild, &inherit, 0)) {
        failure_ = "cannot create a pipe for the module's process";
        started_ = {{"loaded", false}, {"loadError", failure_}};
        return;
    }
    if (!CreatePipe(&fromChild, &childOut, &inherit, 0)) {
        CloseHandle(childIn);
        CloseHandle(toChild);
        failure_ = "cannot create a pipe for the module's process";
        started_ = {{"loaded", false}, {"loadError", failure_}};
        return;
    }
    SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
    HANDLE childError = inheritableErrorOutput();

    // The child inherits its three standard handles and nothing else of the server's
    // (its sockets are inheritable handles too).
    std::vector<HANDLE> inherited{childIn, childOut};
    if (childError) inherited.push_back(childError);
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    bool listed = listSize > 0 && InitializeProcThreadAttributeList(list, 1, 0, &listSize);
    if (listed && !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                             inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        DeleteProcThreadAttributeList(list);
        listed = false;
    }
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childIn;
    startup.StartupInfo.hStdOutput = childOut;
    startup.StartupInfo.hStdError = childError;
    startup.lpAttributeList = listed ? list : nullptr;

    const std::string self = thisProgram(settings.selfPath);
    std::string commandLine = quote(self) + " serve " + quote(settings.modulePath) + " --module-process";
    if (!settings.scriptPath.empty()) commandLine += " --path " + quote(settings.scriptPath);
    for (const std::string& file : settings.panelFiles) commandLine += " --panel " + quote(file);
    PROCESS_INFORMATION process{};
    // No console of its own: Ctrl-C in the server's console is the server's alone.
    const DWORD flags = CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL created = CreateProcessA(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        nullptr, &startup.StartupInfo, &process);
    const DWORD createError = created ? 0 : GetLastError();
    if (listed) DeleteProcThreadAttributeList(list);
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (childError) CloseHandle(childError);
    toChild_ = toChild;
    fromChild_ = fromChild;
    if (!created) {
        failure_ = "cannot start the module's process (" + self + ": error " + std::to_string(createError) + ")";
        started_ = {{"loaded", false}, {"loadError", failure_}};
        return;
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    running_ = true;
    takeStart();
}

module_process::~module_process() {
    if (toChild_) CloseHandle(toChild_);
    toChild_ = nullptr;
    drain();
    if (process_) {
        if (WaitForSingleObject(process_, 500) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    if (fromChild_) CloseHandle(fromChild_);
}

bool module_process::readLine(std::string& line, std::chrono::steady_clock::time_point deadline, bool draining) {
    for (;;) {
        if (takeLine(line)) return true;
        DWORD available = 0;
        if (!PeekNamedPipe(fromChild_, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) {
            if (std::chrono::steady_clock::now() >= deadline || (*abandon_ && !draining)) {
                readTimedOut_ = true;
                return false;
            }
            Sleep(1);
            continue;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(fromChild_, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) ||
            got == 0) {
            return false;
        }
        pending_.append(chunk, got);
    }
}

std::string module_process::exitDescription() {
    DWORD code = 0;
    if (WaitForSingleObject(process_, 2000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process_, &code)) {
        return "it ended";
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    switch (code) {
        case 0xC0000005: return std::string("access violation, ") + hex;
        case 0xC000001D: return std::string("illegal instruction, ") + hex;
        case 0xC0000094: return std::string("integer division by zero, ") + hex;
        case 0xC00000FD: return std::string("stack overflow, ") + hex;
        case 0xC0000409: return std::string("fast fail, ") + hex;
        case 3: return "abort, exit code 3";
        default: return std::string("exit code ") + (code < 0x10000 ? std::to_string(code) : std::string(hex));
    }
}

void module_process::end(const std::string& why) {
    running_ = false;
    failure_ = why;
    if (process_) TerminateProcess(process_, 1);
}

bool module_process::sendLine(const std::string& text) {
    DWORD written = 0;
    return WriteFile(toChild_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

#else

module_process::module_process(const module_process_settings& settings, entry_sink onEntry)
    : onEntry_(std::move(onEntry)), callLimit_(settings.callLimit), abandon_(settings.abandon) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        started_ = {{"loaded", false}, {"loadError", "cannot create a pipe for the module's process"}};
        return;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        started_ = {{"loaded", false}, {"loadError", "cannot create a pipe for the module's process"}};
        return;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        closeOthers(toChild[0], fromChild[1]);
        signal(SIGPIPE, SIG_DFL);
        _exit(runModuleProcess(settings, toChild[0], fromChild[1]));
    }
    close(toChild[0]);
    close(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
    if (child < 0) {
        started_ = {{"loaded", false}, {"loadError", "cannot start the module's process"}};
        return;
    }
    pid_ = child;
    running_ = true;
    takeStart();
}

module_process::~module_process() {
    if (toChild_ >= 0) close(toChild_);
    toChild_ = -1;
    drain();
    if (pid_ > 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(2000);
        }
    }
    if (fromChild_ >= 0) close(fromChild_);
}

bool module_process::readLine(std::string& line, std::chrono::steady_clock::time_point deadline, bool draining) {
    for (;;) {
        if (takeLine(line)) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || (*abandon_ && !draining)) {
            readTimedOut_ = true;
            return false;
        }
        pollfd ready{fromChild_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left < 50 ? left : 50));
        if ((polled < 0 && errno == EINTR) || polled == 0) continue;
        if (polled < 0) return false;
        char chunk[65536];
        const ssize_t got = read(fromChild_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            pending_.clear();
            return false;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string module_process::exitDescription() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return "it ended";
    pid_ = 0;
    if (WIFSIGNALED(status)) return signalName(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

void module_process::end(const std::string& why) {
    running_ = false;
    failure_ = why;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }
}

bool module_process::sendLine(const std::string& text) { return writeAll(toChild_, text); }

#endif

void module_process::takeStart() {
    if (auto first = answer()) {
        started_ = *first;
        if (started_.contains("loadError")) started_["loadError"] = unwire(started_["loadError"]);
    } else {
        started_ = {{"loaded", true}, {"alive", false}};
    }
}

void module_process::takeEntry(const json& entry) {
    if (!entry.is_array() || entry.size() != 5 || !entry[0].is_number_integer() || !entry[3].is_boolean() ||
        !entry[4].is_boolean()) {
        return;
    }
    onEntry_({static_cast<trace_kind>(entry[0].get<int>()), unwire(entry[1]), unwire(entry[2]), entry[3].get<bool>(),
              entry[4].get<bool>()});
}

void module_process::drain() {
    if (!running_) return;
    // The script is destroyed on the way out: take what it says, for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    std::string line;
    while (readLine(line, deadline, true)) {
        const json message = json::parse(line, nullptr, false);
        if (message.is_object() && message.contains("entry")) takeEntry(message["entry"]);
    }
}

std::optional<json> module_process::request(const json& message) {
    if (!running_) return std::nullopt;
    if (!sendLine(message.dump() + "\n")) {
        answer();  // takes what it said before it went, and why it went
        return std::nullopt;
    }
    return answer();
}

std::optional<json> module_process::answer() {
    auto deadline = std::chrono::steady_clock::now() + callLimit_;
    std::string line;
    for (;;) {
        readTimedOut_ = false;
        if (!readLine(line, deadline)) {
            if (*abandon_) {
                end("the server stopped during " + shortened(during_));
            } else if (readTimedOut_) {
                std::string limit = std::to_string(callLimit_.count() / 1000.0);
                limit.erase(limit.find_last_not_of('0') + 1);
                if (limit.back() == '.') limit.pop_back();
                end("the module did not return within " + limit +
                    " s, during " + shortened(during_) + "; its process was ended");
            } else {
                const std::string how = exitDescription();
                end("the module's process ended (" + how + "), during " + shortened(during_));
            }
            return std::nullopt;
        }
        if (line.rfind("crash ", 0) == 0) {
            // The report is the process's last word; it exits at once after it.
            const std::string report = line.substr(6);
            exitDescription();
            end(report);
            return std::nullopt;
        }
        const json message = json::parse(line, nullptr, false);
        if (!message.is_object()) continue;
        if (message.contains("entry")) {
            takeEntry(message["entry"]);
        } else if (message.contains("call")) {
            during_ = unwire(message["call"]);
            deadline = std::chrono::steady_clock::now() + callLimit_;
        } else if (message.contains("done")) {
            json done = message["done"];
            if (done.contains("commands")) {
                for (json& command : done["commands"]) command = unwire(command);
            }
            if (done.value("crashed", false)) end("the module crashed, during " + shortened(during_));
            return done;
        }
    }
}

bool module_process::takeLine(std::string& line) {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) return false;
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return true;
}
