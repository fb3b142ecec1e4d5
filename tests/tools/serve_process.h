// zorv-host serve as a child process, for the tests of the command itself: the built
// binary (./zorv-host, beside the tests) serving a module on 127.0.0.1 at a free port.
// Every wait is bounded; a child still running at the end is killed.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

class serve_process {
public:
    // Starts `./zorv-host serve MODULE --port 0` with SIGINT, SIGTERM and SIGHUP at
    // their default actions and no signal blocked, whatever this process has, after
    // the shell commands of `prelude` when there are any (e.g. "trap '' HUP", as nohup
    // starts it, or "ulimit -S -n 256"), and reads the URL it prints first.
    explicit serve_process(const std::string& module, const std::string& prelude = "",
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        if (pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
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
        std::string program = "./zorv-host", command = "serve", path = module, port = "--port", any = "0";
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
        if (pid_ == 0) return;

        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string line;
        while (line.find('\n') == std::string::npos && readSome(out_, line, deadline)) {
        }
        const std::size_t end = line.find('\n');
        if (end == std::string::npos) return;
        output_ = line.substr(end + 1);
        url_ = line.substr(0, end);
        const std::string prefix = "http://127.0.0.1:";
        const std::size_t slash = url_.find('/', prefix.size()), token = url_.find("#token=");
        if (url_.rfind(prefix, 0) != 0 || slash == std::string::npos || token == std::string::npos) return;
        port_ = std::stoi(url_.substr(prefix.size(), slash - prefix.size()));
        token_ = url_.substr(token + 7);
    }
    ~serve_process() {
        end();
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }
    serve_process(const serve_process&) = delete;
    serve_process& operator=(const serve_process&) = delete;

    // The URL was read: the server is bound and about to serve.
    bool started() const { return port_ > 0 && !token_.empty(); }
    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    const std::string& url() const { return url_; }

    // Waits up to `limit` for the child to end; false while it still runs.
    bool waitFor(std::chrono::milliseconds limit) {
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
        return ended_;
    }
    // Kills a child still running, and reaps it.
    void end() {
        if (pid_ == 0 || ended_) return;
        kill(pid_, SIGKILL);
        ended_ = waitpid(pid_, &status_, 0) == pid_;
    }
    // waitpid's status, once waitFor() said the child ended.
    int status() const { return status_; }

    // What the child printed after the URL, and on stderr: all of it once it ended.
    std::string output() {
        drain(out_, output_);
        return output_;
    }
    std::string errors() {
        drain(err_, errors_);
        return errors_;
    }

private:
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
    void drain(int fd, std::string& into) const {
        if (!ended_ || fd < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (readSome(fd, into, deadline)) {
        }
    }

    pid_t pid_ = 0;
    int out_ = -1;
    int err_ = -1;
    int port_ = 0;
    int status_ = 0;
    bool ended_ = false;
    std::string url_;
    std::string token_;
    std::string output_;
    std::string errors_;
};
