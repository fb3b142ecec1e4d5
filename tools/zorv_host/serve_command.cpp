#include "serve_command.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "file_io.h"
#include "panel_server.h"

namespace {

// The module runs in this process: when it crashes, the server goes down with it.
void onCrash(int signal) {
    static const char message[] = "zorv-host serve: the module crashed (";
    const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGILL ? "SIGILL"
                       : signal == SIGFPE ? "SIGFPE" : "SIGABRT";
    ssize_t ignored = write(2, message, sizeof message - 1);
    ignored = write(2, name, std::strlen(name));
    ignored = write(2, "); the server stops\n", 20);
    static_cast<void>(ignored);
    _exit(1);
}

const char* stopSignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
}

// SIGINT, SIGTERM and SIGHUP stop the server. No handler runs for them: they are
// blocked in every thread (the mask is set before the first thread starts, and each
// thread inherits it) and one thread of ours takes them with sigwait and stops the
// server as ordinary code, which may lock what it needs. (A handler could land in a
// thread that holds the very lock that stop() takes, and the process would hang.)
// SIGINT and SIGTERM stop it even when they came ignored (a script's background job
// ignores SIGINT); SIGHUP ignored, as under nohup, stays ignored.
class stop_signals {
public:
    stop_signals() {
        sigemptyset(&set_);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &previousActions_[i]);
            taken_[i] = !(kSignals[i] == SIGHUP && previousActions_[i].sa_handler == SIG_IGN);
            if (taken_[i]) sigaddset(&set_, kSignals[i]);
        }
        pthread_sigmask(SIG_BLOCK, &set_, &previousMask_);
        struct sigaction waited {};
        waited.sa_handler = SIG_DFL;
        sigemptyset(&waited.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            if (taken_[i]) sigaction(kSignals[i], &waited, nullptr);
        }
    }
    ~stop_signals() {
        finish();
        // Take the signals that came after the first, so that none of them acts when
        // the mask and the actions are as they were again.
        const timespec now{};
        while (sigtimedwait(&set_, nullptr, &now) > 0) {
        }
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            if (taken_[i]) sigaction(kSignals[i], &previousActions_[i], nullptr);
        }
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

    // Stops `server` on the first of the signals that comes.
    void stopOnSignal(panel_server& server) {
        waiter_ = std::thread([this, &server] {
            int signal = 0;
            if (sigwait(&set_, &signal) != 0 || finished_) return;
            caught_ = signal;
            server.stop();
        });
    }

    // Once the server has ended, before it goes: ends the waiting thread (with a SIGTERM
    // of its own when no signal came) and returns the signal that stopped the server,
    // or 0.
    int finish() {
        if (waiter_.joinable()) {
            if (caught_ == 0) {
                finished_ = true;
                pthread_kill(waiter_.native_handle(), SIGTERM);
            }
            waiter_.join();
        }
        return caught_;
    }

private:
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<bool, 3> taken_{};
    std::array<struct sigaction, 3> previousActions_{};
    sigset_t set_;
    sigset_t previousMask_;
    std::thread waiter_;
    std::atomic<bool> finished_{false};
    std::atomic<int> caught_{0};
};

bool isLoopback(const std::string& address) { return address == "127.0.0.1" || address == "::1" || address == "localhost"; }

}  // namespace

const char* serveStopAndExitHelp() {
    return "SIGINT (Ctrl-C), SIGTERM or SIGHUP stops the server: it prints\n"
           "\"zorv-host serve: stopped by SIGNAL\" and exits with 0.\n"
           "Exit codes: 0 stopped by one of those signals; 1 the module crashed (said on\n"
           "stderr); 2 bad input: a panel description, an address, or a module that cannot\n"
           "be loaded.";
}

int serve(const serve_command_options& options) {
    serve_options settings;
    settings.module = options.module;
    settings.scriptPath = options.scriptPath;
    settings.port = options.port;
    if (!options.bindAddress.empty()) settings.bindAddress = options.bindAddress;
    if (!isLoopback(settings.bindAddress)) {
        std::cerr << "zorv-host serve: warning: listening on " << settings.bindAddress
                  << ", not only on this machine; anyone who learns the token can drive the module\n";
    }
    settings.descriptions.push_back(builtInPanelDescription());
    for (const std::string& file : options.panelFiles) {
        std::string text;
        if (!readFile(file, text)) {
            std::cerr << "zorv-host: cannot read " << file << "\n";
            return 2;
        }
        try {
            settings.descriptions.push_back(parsePanelDescription(text, file));
        } catch (const description_error& error) {
            std::cerr << "zorv-host: " << error.what() << "\n";
            return 2;
        }
    }

    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, onCrash);
    stop_signals stopSignals;  // before panel_server starts its threads
    panel_server server(settings);
    if (!server.ready()) {
        std::cerr << "zorv-host: " << server.error() << "\n";
        return 2;
    }
    stopSignals.stopOnSignal(server);
    std::cout << server.url() << std::endl;
    server.run();
    if (const int signal = stopSignals.finish()) {
        std::cout << "zorv-host serve: stopped by " << stopSignalName(signal) << std::endl;
    }
    return 0;
}
