// zorv-host serve as a child process, for the tests of the command itself: the built
// binary (./zorv-host beside the tests, zorv-host.exe on Windows, or the program that
// ZORV_SERVE_HOST names, e.g. the host of another ABI) serving a module on 127.0.0.1 at
// a free port. Every wait is bounded; a child still running at the end is killed
// (SIGKILL; TerminateProcess on Windows). One thread uses an object.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <vector>

#if defined(_WIN32)
#  include <winsock2.h>  // before windows.h, which would bring the old winsock.h
#  include <windows.h>
#  include <tlhelp32.h>

#  include "windows_command_line.h"
#else
#  include <csignal>
#  include <filesystem>
#  include <fstream>
#  include <sstream>

#  include <fcntl.h>
#  include <poll.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

// The zorv-host that serves: ZORV_SERVE_HOST when it is set, else the one of this build.
inline std::string serveHostProgram() {
    const char* named = std::getenv("ZORV_SERVE_HOST");
    if (named && *named) return named;
#if defined(_WIN32)
    return "zorv-host.exe";
#else
    return "./zorv-host";
#endif
}

class serve_process {
public:
#if defined(_WIN32)
    using process_id = DWORD;
#else
    using process_id = pid_t;
#endif

    // Starts `HOST serve MODULE --port 0` and reads the URL it prints first. On POSIX
    // systems SIGINT, SIGTERM and SIGHUP are at their default actions and no signal is
    // blocked, whatever this process has, after the shell commands of `prelude` when
    // there are any (e.g. "trap '' HUP", as nohup starts it, or "ulimit -S -n 256");
    // Windows has no prelude (a test that needs one is for POSIX systems).
    explicit serve_process(const std::string& module, const std::string& prelude = "",
                           std::chrono::milliseconds limit = kStartLimit) {
        if (!spawn(module, prelude)) return;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string line;
        while (line.find('\n') == std::string::npos && readSome(out_, line, deadline)) {
        }
        const std::size_t end = line.find('\n');
        if (end == std::string::npos) return;
        output_ = line.substr(end + 1);
        url_ = line.substr(0, end);
        if (!url_.empty() && url_.back() == '\r') url_.pop_back();
        const std::string prefix = "http://127.0.0.1:";
        const std::size_t slash = url_.find('/', prefix.size()), token = url_.find("#token=");
        if (url_.rfind(prefix, 0) != 0 || slash == std::string::npos || token == std::string::npos) return;
        port_ = std::stoi(url_.substr(prefix.size(), slash - prefix.size()));
        token_ = url_.substr(token + 7);
    }
    ~serve_process() {
        end();
        closeHandles();
    }
    serve_process(const serve_process&) = delete;
    serve_process& operator=(const serve_process&) = delete;

    // The URL was read: the server is bound and about to serve.
    bool started() const { return port_ > 0 && !token_.empty(); }
    process_id pid() const { return pid_; }
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    const std::string& url() const { return url_; }

    // Asks the server to stop as a user does: SIGTERM, or on Windows its stop event
    // (the SIGTERM of a server without a console); false when it could not be asked.
    bool stop() {
#if defined(_WIN32)
        const std::string name = "Local\\zorv-host-serve-stop-" + std::to_string(pid_);
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
        if (!event) return false;
        const bool set = SetEvent(event) != 0;
        CloseHandle(event);
        return set;
#else
        return pid_ != 0 && kill(pid_, SIGTERM) == 0;
#endif
    }

    // Waits up to `limit` for the child to end; false while it still runs.
    bool waitFor(std::chrono::milliseconds limit) {
#if defined(_WIN32)
        if (process_ && !ended_ && WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            status_ = static_cast<int>(code);
            ended_ = true;
        }
#else
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ != 0 && !ended_) {
            const pid_t done = waitpid(pid_, &status_, WNOHANG);
            if (done == pid_) {
                ended_ = true;
                break;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
#endif
        return ended_;
    }
    // Kills a child still running, and reaps it.
    void end() {
#if defined(_WIN32)
        if (!process_ || ended_) return;
        TerminateProcess(process_, kKilledCode);
        waitFor(std::chrono::seconds(30));
#else
        if (pid_ == 0 || ended_) return;
        kill(pid_, SIGKILL);
        ended_ = waitpid(pid_, &status_, 0) == pid_;
#endif
    }
    // waitpid's status (on Windows the exit code), once waitFor() said the child ended.
    int status() const { return status_; }
    // The exit code once the child ended of itself, -1 when a signal ended it.
    int exitCode() const {
#if defined(_WIN32)
        return status_;
#else
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
#endif
    }

    // What the child printed after the URL, and on stderr: all of it once it ended
    // (lines end in "\n", on Windows too).
    std::string output() {
        drain(out_, output_);
        return output_;
    }
    std::string errors() {
        drain(err_, errors_);
        return errors_;
    }

private:
#if defined(_WIN32)
    using pipe_end = HANDLE;
    static constexpr DWORD kKilledCode = 137;
    // Under Wine a program takes seconds to start on a loaded machine.
    static constexpr std::chrono::milliseconds kStartLimit{60000};
#else
    using pipe_end = int;
    static constexpr std::chrono::milliseconds kStartLimit{10000};
#endif

#if defined(_WIN32)
    bool spawn(const std::string& module, const std::string&) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childOut = nullptr, childErr = nullptr;
        if (!CreatePipe(&out_, &childOut, &inherit, 0)) return false;
        if (!CreatePipe(&err_, &childErr, &inherit, 0)) {
            CloseHandle(childOut);
            return false;
        }
        SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(err_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = childOut;
        startup.hStdError = childErr;
        std::string line = quoteWindowsArgument(serveHostProgram()) + " serve " + quoteWindowsArgument(module) +
                           " --port 0";
        PROCESS_INFORMATION process{};
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            pid_ = process.dwProcessId;
        }
        CloseHandle(childOut);
        CloseHandle(childErr);
        return process_ != nullptr;
    }
    // Appends what `from` has within the time left; false at its end or the deadline.
    // (Anonymous pipes cannot be waited on: their bytes are looked for every 5 ms.)
    static bool readSome(HANDLE from, std::string& into, std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr)) return false;
            if (available > 0) {
                char buffer[4096];
                DWORD got = 0;
                if (!ReadFile(from, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) ||
                    got == 0) {
                    return false;
                }
                for (DWORD i = 0; i < got; ++i) {
                    if (buffer[i] != '\r') into += buffer[i];
                }
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            Sleep(5);
        }
    }
    void closeHandles() {
        for (HANDLE* handle : {&out_, &err_, &process_}) {
            if (*handle) CloseHandle(*handle);
            *handle = nullptr;
        }
    }
    HANDLE process_ = nullptr;
    pipe_end out_ = nullptr;
    pipe_end err_ = nullptr;
#else
    bool spawn(const std::string& module, const std::string& prelude) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        if (pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        out_ = out[0];
        err_ = err[0];
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_adddup2(&files, err[1], 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, stopping;
        sigemptyset(&none);
        sigemptyset(&stopping);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &stopping);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string program = serveHostProgram(), command = "serve", path = module, port = "--port", any = "0";
        char* argv[] = {program.data(), command.data(), path.data(), port.data(), any.data(), nullptr};
        std::string shell = "/bin/sh", option = "-c", script = prelude + "; exec \"$0\" \"$@\"";
        char* shellArgv[] = {shell.data(), option.data(), script.data(), program.data(), command.data(),
                             path.data(),  port.data(),   any.data(),    nullptr};
        char** spawned = prelude.empty() ? argv : shellArgv;
        if (posix_spawn(&pid_, spawned[0], &files, &attributes, spawned, environ) != 0) pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        ::close(out[1]);
        ::close(err[1]);
        return pid_ != 0;
    }
    // Appends what `fd` has within the time left; false at its end or the deadline.
    static bool readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    void closeHandles() {
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
        out_ = err_ = -1;
    }
    pipe_end out_ = -1;
    pipe_end err_ = -1;
#endif
    void drain(pipe_end from, std::string& into) const {
        if (!ended_) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (readSome(from, into, deadline)) {
        }
    }

    process_id pid_ = 0;
    int port_ = 0;
    int status_ = 0;
    bool ended_ = false;
    std::string url_;
    std::string token_;
    std::string output_;
    std::string errors_;
};

// The processes that `parent` started and that still run (on Windows, whose parent
// was it, as the system's process list says).
inline std::vector<serve_process::process_id> childrenOf(serve_process::process_id parent) {
    std::vector<serve_process::process_id> found;
#if defined(_WIN32)
    HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (list == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(list, &entry); more; more = Process32Next(list, &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) found.push_back(entry.th32ProcessID);
    }
    CloseHandle(list);
#else
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
#endif
    return found;
}

// Runs, and is not a zombie waiting to be reaped.
inline bool stillRunning(serve_process::process_id pid) {
#if defined(_WIN32)
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
#endif
}

// Ends a process at once (SIGKILL; TerminateProcess on Windows).
inline void killProcess(serve_process::process_id pid) {
#if defined(_WIN32)
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(process, 137);
        CloseHandle(process);
    }
#else
    kill(pid, SIGKILL);
#endif
}
