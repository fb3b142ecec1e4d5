#include "serve_command.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
// The console's closing is named as the hang-up it is on POSIX systems.
#  if !defined(SIGHUP)
#    define SIGHUP 1
#  endif
#else
#  include <pthread.h>
#  include <unistd.h>
#endif

#include "descriptor_limit.h"
#include "exit_codes.h"
#include "fault_names.h"
#include "inputs.h"
#include "panel_server.h"
#include "serve_module_process.h"

namespace {

const char* stopSignalName(int signal) {
    const char* name = signalName(signal);
    return name ? name : "a signal";
}

#if !defined(_WIN32)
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

#else
// Ctrl-C, Ctrl-Break and the console's closing stop the server. Windows runs the
// handler on a thread of its own, which may call stop(). A server without a console
// (started by a service, a program with no window, a test runner) is stopped by
// another program through the event named Local\zorv-host-serve-stop-PID, PID the
// server's process id; that stop is named SIGTERM, as Ctrl-Break's is.
panel_server* stoppedServer = nullptr;
std::atomic<int> caughtControl{0};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    int none = 0;
    caughtControl.compare_exchange_strong(none, event == CTRL_C_EVENT       ? SIGINT
                                                : event == CTRL_BREAK_EVENT ? SIGTERM
                                                                            : SIGHUP);
    if (stoppedServer) stoppedServer->stop();
    return TRUE;
}

class stop_signals {
public:
    stop_signals() {
        const std::string name = "Local\\zorv-host-serve-stop-" + std::to_string(GetCurrentProcessId());
        stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
        quit_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~stop_signals() {
        finish();
        if (stopEvent_) CloseHandle(stopEvent_);
        if (quit_) CloseHandle(quit_);
    }
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;
    void stopOnSignal(panel_server& server) {
        stoppedServer = &server;
        SetConsoleCtrlHandler(onControl, TRUE);
        if (!stopEvent_ || !quit_) return;
        waiter_ = std::thread([this, &server] {
            HANDLE waited[2] = {stopEvent_, quit_};
            if (WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0) return;
            int none = 0;
            caughtControl.compare_exchange_strong(none, SIGTERM);
            server.stop();
        });
    }
    int finish() {
        if (waiter_.joinable()) {
            SetEvent(quit_);
            waiter_.join();
        }
        if (stoppedServer) {
            SetConsoleCtrlHandler(onControl, FALSE);
            stoppedServer = nullptr;
        }
        return caughtControl;
    }

private:
    HANDLE stopEvent_ = nullptr;
    HANDLE quit_ = nullptr;
    std::thread waiter_;
};
#endif

}  // namespace

const char* serveStopAndExitHelp() {
    return "SIGINT (Ctrl-C), SIGTERM or SIGHUP stops the server: it prints\n"
           "\"zorv-host serve: stopped by SIGNAL\" and exits with 0.\n"
           "Exit codes: 0 stopped by one of those signals; 2 bad input: a panel description,\n"
           "an address, or a module that cannot be loaded. A module that crashes, aborts or\n"
           "hangs is a problem on the page, and the server goes on.";
}

int serve(serve_command_options options) {
    serve_options& server = options.server;
    module_process_settings& module = server.session.module;
    try {
        module.hostDescriptions = readPanelDescriptions(module.panelFiles);
    } catch (const input_error& error) {
        std::cerr << "zorv-host: " << error.what() << "\n";
        return kExitBadInput;
    }
    if (options.moduleProcess) {
#if defined(_WIN32)
        _setmode(0, _O_BINARY);
        _setmode(1, _O_BINARY);
        const int out = _dup(1);
        _dup2(2, 1);  // what the module prints stays off the wire
#else
        const int out = dup(1);
        dup2(2, 1);
#endif
        return runModuleProcess(module, 0, out);
    }

    module.callLimit = std::chrono::milliseconds(static_cast<long long>(options.callSeconds * 1000));
    if (server.bindAddress.empty()) server.bindAddress = "127.0.0.1";
    if (!isLoopbackAddress(server.bindAddress)) {
        if (server.allowedHosts.empty()) {
            std::cerr << "zorv-host serve: " << server.bindAddress
                      << " is not a loopback address: name each Host the server is to accept with --allow-host NAME\n";
            return kExitBadInput;
        }
        std::cerr << "zorv-host serve: warning: listening on " << server.bindAddress
                  << ", not only on this machine; anyone who learns the token can drive the module\n";
    }
    server.session.descriptions.push_back(builtInPanelDescription());
    for (const panel_description& description : module.hostDescriptions) {
        server.session.descriptions.push_back(description);
    }

    if (const std::optional<std::size_t> descriptors = raiseDescriptorLimit()) {
        server.limits.maxConnections = connectionCapUnder(*descriptors, server.limits.maxConnections);
    }
    stop_signals stopSignals;  // before panel_server starts its threads
    panel_server served(server);
    if (!served.ready()) {
        std::cerr << "zorv-host: " << served.error() << "\n";
        return kExitBadInput;
    }
    stopSignals.stopOnSignal(served);
    std::cout << served.url() << std::endl;
    served.run();
    if (const int signal = stopSignals.finish()) {
        std::cout << "zorv-host serve: stopped by " << stopSignalName(signal) << std::endl;
    }
    return kExitOk;
}
