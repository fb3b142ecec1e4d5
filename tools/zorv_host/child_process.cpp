/*
 * Runs a child process whose standard input and output are pipes held by the parent, once with the
 * Win32 API and once with POSIX calls. The constructor makes the pipes and starts the child. Then
 * send() feeds its input, read() takes its output, and closeInput() lets it see the end. The exit
 * is collected once, by waitForExit() or end(), and kept in exit_, which both check before
 * touching the process again. On Windows a reading thread stands between the pipe and read(),
 * sharing a buffer under a mutex; on POSIX read() polls the pipe itself.
 */
#include "child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fault_names.h"

#if defined(_WIN32)
#  include <windows.h>

#  include <condition_variable>
#  include <mutex>
#  include <thread>

#  include "windows_command_line.h"
#else
#  include <fcntl.h>
#  include <poll.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>

extern char** environ;
#endif

std::string describeExit(const child_exit& exit) {
#if defined(_WIN32)
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(exit.code));
    // A known exception code gets its name and the hex form. Other codes below 0x10000 read best
    // as decimal, so 65535 prints as "exit code 65535" and 65536 as "exit code 0x00010000".
    if (const char* name = windowsExceptionName(exit.code)) return std::string(name) + ", " + hex;
    // The C runtime's abort() ends the process with 3.
    if (exit.code == 3) return "abort, exit code 3";
    return std::string("exit code ") + (exit.code < 0x10000 ? std::to_string(exit.code) : std::string(hex));
#else
    if (exit.signalled) {
        const char* name = signalName(exit.signal);
        return name ? name : "signal " + std::to_string(exit.signal);
    }
    return "exit status " + std::to_string(exit.code);
#endif
}

#if defined(_WIN32)
// Moves the child's output from the pipe into `held`, where read() picks it up. `mutex` guards
// `held`, `closed` and `stopping`; `changed` is signalled in both directions, for new bytes or the
// end to read(), and for freed room or stopping to the thread.
struct child_process::output_reader {
    // The limit is tested after a chunk is appended, so `held` can pass it by less than one chunk:
    // 1048575 bytes plus a full 65536 still go in before the thread waits.
    static constexpr std::size_t kHeld = 1 << 20;  // read ahead of read() at most

    std::mutex mutex;
    std::condition_variable changed;
    std::string held;
    bool closed = false;    // the child's output has ended
    bool stopping = false;  // the object goes: read no more
    // Declared last, so that the mutex, the condition and the flags exist before the thread that
    // uses them starts.
    std::thread thread;

    explicit output_reader(HANDLE from) : thread([this, from] { readAll(from); }) {}
    // `stopping` wakes a thread that waits for room, but not one blocked in ReadFile. That one
    // returns when the pipe's last writer is gone, so the child must have ended before this join.
    ~output_reader() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    void readAll(HANDLE from) {
        for (;;) {
            char chunk[65536];
            DWORD got = 0;
            // Read without the lock, since this can block for as long as the child is silent and
            // read() must be able to time out meanwhile.
            const BOOL read = ReadFile(from, chunk, sizeof chunk, &got, nullptr);
            std::unique_lock<std::mutex> lock(mutex);
            if (!read || got == 0) {
                closed = true;
                changed.notify_all();
                return;
            }
            held.append(chunk, got);
            changed.notify_all();
            // A full buffer stops the reading, the pipe then fills, and the child blocks in its
            // own writes until read() empties `held`.
            changed.wait(lock, [this] { return held.size() < kHeld || stopping; });
            if (stopping) return;
        }
    }
};
#endif

child_process::~child_process() {
    closeInput();
    // A child that ends by itself within the half second keeps its own exit; otherwise end() kills
    // it. An object that never started skips both and just releases its handles.
    if (started_ && !waitForExit(std::chrono::milliseconds(500))) end();
#if defined(_WIN32)
    // The job's end takes whatever of the child still runs, and with it the last writer
    // of its output: the reading thread sees the end and is joined.
    if (job_) CloseHandle(job_);
    output_.reset();
    if (process_) CloseHandle(process_);
    // Closed after the reader is joined, because its thread reads from this handle.
    if (fromChild_) CloseHandle(fromChild_);
#else
    if (fromChild_ >= 0) close(fromChild_);
#endif
}

#if defined(_WIN32)

std::string thisProgram() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        // A path that does not fit gives a length equal to the buffer's size, so only a smaller
        // length is a whole path. Otherwise the buffer doubles, 260 to 520 and so on, and the call
        // is repeated.
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

namespace {

// The handle the child writes its standard error to: the parent's own, or NUL when the
// parent has none.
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

child_process::child_process(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string self = program.empty() ? thisProgram() : program;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild, &inherit, 0)) {
        startError_ = "cannot create a pipe for the child process";
        return;
    }
    if (!CreatePipe(&fromChild, &childOut, &inherit, 0)) {
        CloseHandle(childIn);
        CloseHandle(toChild);
        startError_ = "cannot create a pipe for the child process";
        return;
    }
    // Both pipe ends were created inheritable; the parent's two are taken back. A child holding a
    // copy of the write end of its own input would not see that input end when the parent closes
    // it.
    SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
    toChild_ = toChild;
    fromChild_ = fromChild;
    HANDLE childError = inheritableErrorOutput();

    // The child inherits its three standard handles and nothing else of the parent's.
    std::vector<HANDLE> inherited{childIn, childOut};
    if (childError) inherited.push_back(childError);
    SIZE_T listSize = 0;
    // This first call is expected to fail: it only reports how many bytes a list with one
    // attribute takes.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    bool listed = listSize > 0 && InitializeProcThreadAttributeList(list, 1, 0, &listSize);
    // The list refers to the array in `inherited` instead of copying it, so the vector must stay
    // alive and unchanged until CreateProcessA has returned.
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

    std::string commandLine = quoteWindowsArgument(self);
    for (const std::string& argument : arguments) commandLine += " " + quoteWindowsArgument(argument);
    PROCESS_INFORMATION process{};
    // No console of its own: Ctrl-C in the parent's console is the parent's alone. It
    // starts suspended, to be put in the job before it runs a line.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL created = CreateProcessA(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        nullptr, &startup.StartupInfo, &process);
    // Fetched before the clean-up calls below, which may overwrite the thread's last error.
    const DWORD createError = created ? 0 : GetLastError();
    if (listed) DeleteProcThreadAttributeList(list);
    // The parent lets go of the child's ends. If it kept `childOut`, the pipe would still have a
    // writer after the child's end and the reading thread would wait for ever.
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (childError) CloseHandle(childError);
    if (!created) {
        // toChild_ and fromChild_ stay set here and are closed by the destructor; without output_,
        // read() answers closed.
        startError_ = "cannot start " + self + " (error " + std::to_string(createError) + ")";
        return;
    }
    // In a job that ends it when the job's last handle, ours, closes: when this program
    // ends, however it ends. (Where jobs cannot be had, the child learns it from the end
    // of its input.)
    job_ = CreateJobObjectA(nullptr, nullptr);
    if (job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
            !AssignProcessToJobObject(job_, process.hProcess)) {
            CloseHandle(job_);
            job_ = nullptr;
        }
    }
    // Resumed only after the job is assigned, so processes that the child starts fall into the job
    // too.
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    output_ = std::make_unique<output_reader>(fromChild_);
    started_ = true;
}

bool child_process::send(const std::string& bytes) {
    if (!toChild_) return false;
    DWORD written = 0;
    // Blocks while the pipe is full, until the child reads or its end of the pipe closes.
    return WriteFile(toChild_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void child_process::closeInput() {
    if (toChild_) CloseHandle(toChild_);
    toChild_ = nullptr;
}

child_process::read_result child_process::read(std::string& out, std::chrono::milliseconds wait) {
    if (!output_) return read_result::closed;
    std::unique_lock<std::mutex> lock(output_->mutex);
    output_->changed.wait_for(lock, wait, [this] { return !output_->held.empty() || output_->closed; });
    // Held bytes come before the end: if the child writes "ok" and exits, the first call gives got
    // with "ok" and the next gives closed.
    if (output_->held.empty()) return output_->closed ? read_result::closed : read_result::quiet;
    out += output_->held;
    output_->held.clear();
    // Wakes the reading thread if it waits for room.
    output_->changed.notify_all();
    return read_result::got;
}

std::optional<child_exit> child_process::waitForExit(std::chrono::milliseconds wait) {
    // Once known, the exit is returned again without waiting; with no process the answer is empty
    // at once.
    if (exit_ || !process_) return exit_;
    DWORD code = 0;
    if (WaitForSingleObject(process_, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_, &code)) {
        return std::nullopt;
    }
    exit_ = child_exit{false, 0, code};
    return exit_;
}

void child_process::end() {
    if (!process_ || exit_) return;
    TerminateProcess(process_, 1);
    // TerminateProcess only requests the end, so the wait lets the process finish and stores its
    // exit, with code 1 if the kill was what ended it.
    waitForExit(std::chrono::milliseconds(5000));
}

unsigned long child_process::id() const { return process_ ? GetProcessId(process_) : 0; }

#else

std::string thisProgram() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently and adds no terminator. A result that fills all 4096
    // bytes may be cut, so it counts as unknown.
    return length > 0 && static_cast<std::size_t>(length) < path.size() ? path.substr(0, static_cast<std::size_t>(length))
                                                                          : "";
}

child_process::child_process(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string self = program.empty() ? thisProgram() : program;
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these descriptors out of other programs that the parent starts
    // meanwhile; the copies that dup2 makes as 0 and 1 do not carry the flag.
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        startError_ = std::string("cannot create a pipe for the child process: ") + std::strerror(errno);
        return;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        startError_ = std::string("cannot create a pipe for the child process: ") + std::strerror(errno);
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    // The pipes become its standard input and output; every other descriptor closes.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The actions run in the order added, so the pipe ends are copied to 0 and 1 before everything
    // from 3 up is closed. Descriptor 2 is left alone and stays the parent's standard error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A write to a parent that has gone ends the child, whatever the parent ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    // These pointers lead into `self` and `arguments`, which outlive the spawn call; the closing
    // null marks the end of the list.
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // Asked first: where posix_spawn forks and then execs, a missing program only ends
    // the child with 127.
    int error = 0;
    if (self.empty()) {
        error = ENOENT;
    } else if (access(self.c_str(), X_OK) != 0) {
        error = errno;
    } else {
        error = posix_spawn(&child, self.c_str(), &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed in the parent whether or not the start succeeded; a kept write
    // end would hide the end of the child's output from read().
    close(toChild[0]);
    close(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
    if (error != 0) {
        startError_ = "cannot start " + (self.empty() ? std::string("this program") : self) + " (error " +
                      std::to_string(error) + ")";
        return;
    }
    pid_ = child;
    started_ = true;
}

bool child_process::send(const std::string& bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    // A write may take only part: of 100000 bytes the pipe may accept 65536, and the loop goes on
    // with the remaining 34464. An interrupted write is simply repeated.
    while (left > 0) {
        if (toChild_ < 0) return false;
        const ssize_t written = write(toChild_, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void child_process::closeInput() {
    if (toChild_ >= 0) close(toChild_);
    toChild_ = -1;
}

child_process::read_result child_process::read(std::string& out, std::chrono::milliseconds wait) {
    if (fromChild_ < 0) return read_result::closed;
    // A fixed deadline keeps interrupted polls from stretching the wait. The rest is clamped at 0,
    // since a negative time-out would make poll wait without limit; a wait of 0 still looks once.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd ready{fromChild_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left > 0 ? left : 0));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) return read_result::quiet;
        if (polled < 0) return read_result::closed;
        char chunk[65536];
        // The hang-up of the pipe also wakes poll, so `revents` need not be examined: read
        // delivers the bytes still in the pipe first and returns 0 after them.
        const ssize_t got = ::read(fromChild_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return read_result::closed;
        out.append(chunk, static_cast<std::size_t>(got));
        return read_result::got;
    }
}

std::optional<child_exit> child_process::waitForExit(std::chrono::milliseconds wait) {
    if (exit_ || pid_ <= 0) return exit_;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int status = 0;
        // Looks without blocking, then sleeps 2 ms between tries until the deadline, so even a
        // wait of 0 collects a child that has already ended. A successful waitpid also frees the
        // process id, which is why exit_ must be stored at once.
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            exit_ = WIFSIGNALED(status) ? child_exit{true, WTERMSIG(status), 0}
                                        : child_exit{false, 0, static_cast<std::uint32_t>(WEXITSTATUS(status))};
            return exit_;
        }
        if (ended < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        usleep(2000);
    }
}

unsigned long child_process::id() const { return pid_ > 0 ? static_cast<unsigned long>(pid_) : 0; }

void child_process::end() {
    // After the child is collected its id may belong to another process, so nothing is signalled
    // once exit_ is set.
    if (pid_ <= 0 || exit_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught or ignored, so this wait has no time limit. If the child had
    // already ended by itself, the status is that of its own end.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_ = WIFSIGNALED(status) ? child_exit{true, WTERMSIG(status), 0}
                                : child_exit{false, 0, static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

#endif
