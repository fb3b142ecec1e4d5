// zorv::test_host: a panel host inside a unit test. It is the simulated host of
// zorv-host (the same panels, controls, devices, reply-buffer accounting and problems),
// driven one call at a time, so that a test reads like a scenario:
//
//   zorv::test_host host;
//   MyPanel& script = host.load<MyPanel>("path");   // constructs the class against the host
//   host.set("1", "121", "text", "Hello");           // the user types: no event
//   host.press("1", "111");                          // a control event, path "pressed"
//   assert(host.commands() == (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 'Hello' 1 0"}));
//   assert(host.device(6).text(1) == "Hello");
//   host.unload();                                   // AS; then no reply buffer may be out
//   assert(host.problems().empty());
//
// The host answers TG and XI from its panels and PS with the panel it shows; every
// reply to TG and XI is a fresh buffer that must come back exactly once. What the host
// sees wrong is a problem (problems()), never a crash of the test program: a buffer
// handed back twice or one it never gave, a command for a panel no PS has shown, a
// malformed command, an exception out of the script, reply buffers still out when the
// script is destroyed, AS missing or sent twice. A script that crashes still ends the
// test program natively, after one line on stderr naming the fault and the event,
//   zorv::test_host: the module crashed (SIGSEGV) during event 2: press 1 7 pressed
// (on Windows the host names the fault as a problem and goes on).
//
// A call into the script that does not return within the call time-out (5 s unless
// setCallTimeout() or the environment variable ZORV_CALL_TIMEOUT, in seconds, says
// otherwise; 0 is none, for a debugger) is named on stderr,
//   zorv::test_host: the module did not return within 5 s, during event 3: press 1 7 pressed
// and ends the test program with exit code 4: the script's thread cannot be stopped
// safely, so a watchdog thread reports and ends the process.
//
// When the host is unloaded or destroyed with problems left (not taken with
// takeProblems()), it writes them, with what the script still holds and the whole
// exchange, to stderr and hands the same message to the failure handler: with
// GoogleTest or Catch2 included before this header, the running test fails with it, at
// the test's own line: the unload's, or (from the destructor) that of the host's latest
// call. Each call takes its caller's place as a defaulted last argument (call_site).
//
// One test host at a time in a process: it listens to the debugger output while it lives.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <zorv/zorv_client_callback.h>

namespace zorv {

// A place in the test's source: each call of the host takes its caller's by default,
// so that a failure is reported where the test made the call.
struct call_site {
    explicit call_site(const char* at = __builtin_FILE(), int number = __builtin_LINE()) : file(at), line(number) {}
    const char* file;
    int line;
};

// What load<Script>() throws when no script came of the load.
class test_host_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One device as the host keeps it: the texts written to its indices (IW) and the
// index ranges the script asked for (RR, RP, IR, IP).
class test_device {
public:
    // The text last written to `index`; empty when none was.
    std::string text(int index) const;
    bool written(int index) const { return texts.count(index) != 0; }

    std::map<int, std::string> texts;
    // By mnemonic ("RR", "RP", "IR", "IP"): each range as {first, last}.
    std::map<std::string, std::vector<std::pair<int, int>>> ranges;
};

class test_host {
public:
    test_host();
    ~test_host();
    test_host(const test_host&) = delete;
    test_host& operator=(const test_host&) = delete;

    // Constructs Script(host, path) against this host (the script's start-up commands
    // are the load's commands()). Throws test_host_error, with the problems and the
    // exchange, when the constructor did not return.
    template <class Script>
    Script& load(const std::string& path = "", call_site site = call_site()) {
        static_assert(std::is_base_of<zorv_client_callback, Script>::value,
                      "a script derives from zorv_script_helper");
        zorv_client_callback* script = start(&construct<Script>, path, site);
        if (!script) throw test_host_error(report());
        return static_cast<Script&>(*script);
    }
    // Loads a built module (.so, .dll) and calls its export, as zorv-host run does.
    // False, with the reason in problems(), when the file cannot be loaded, has no
    // export, or made no script.
    bool loadModule(const std::string& file, const std::string& path = "", call_site site = call_site());
    // Whether a script lives (loaded and not unloaded).
    bool loaded() const;

    // The actions, each as the scenario line of the same name. Each is true when the
    // script's call returned and kept the host contract; an event without a script is
    // false, with a problem. Before a load, set() prepares the panel the script meets.
    bool set(const std::string& panel, const std::string& control, const std::string& property,
             const std::string& value, call_site site = call_site());
    bool press(const std::string& panel, const std::string& control, const std::string& path = "pressed",
               call_site site = call_site());
    bool status(int device, int index, const std::string& text = "", call_site site = call_site());
    // A parent command: the script's reply (handed back to it), or none.
    std::optional<std::string> parent(const std::string& path = "", call_site site = call_site());
    bool pointer(call_site site = call_site());
    bool record(call_site site = call_site());
    bool integer(int value, call_site site = call_site());
    // A raw notify of any kind, with a null payload or with `text`.
    bool notify(int kind, call_site site = call_site());
    bool notify(int kind, const std::string& text, call_site site = call_site());
    // Destroys the script (it sends AS), then checks that it sent AS once and that no
    // reply buffer is still out. True when the host has seen no problem at all.
    bool unload(call_site site = call_site());

    // The commands the script sent during the latest action (load, event, unload), in
    // order, exactly as sent: "TG '1' '121' 'text'".
    const std::vector<std::string>& commands() const;
    // Every command since the load.
    const std::vector<std::string>& allCommands() const;
    // The debugger output of the latest action, one message each, as written.
    const std::vector<std::string>& debugLines() const;
    // Every problem the host has seen since it was made, in order.
    const std::vector<std::string>& problems() const;
    // The problems, handed to the test: they are not reported again at the end.
    std::vector<std::string> takeProblems();

    // The host's state: a control's property as TG reads it ("NAME=VALUE"'s VALUE),
    // the file a panel shows, a device.
    std::optional<std::string> property(const std::string& panel, const std::string& control,
                                        const std::string& property) const;
    std::optional<std::string> panelFile(const std::string& panel) const;
    test_device device(int device) const;
    // The commands whose replies the script still holds, in the order they were sent.
    std::vector<std::string> heldReplies() const;

    // The exchange so far in zorv-host run's text form, one entry a line.
    std::string exchange() const;
    // The problems, what the script still holds, and the exchange: a failure's message.
    std::string report() const;
    // Empty when commands() equals `expected`; otherwise a message naming the first
    // command that differs, with both lists and the exchange.
    std::string commandsMismatch(const std::vector<std::string>& expected) const;
    // commandsMismatch, written to stderr when not empty; true when the commands match.
    bool expectCommands(const std::vector<std::string>& expected) const;

    // Called with the message and the test's place (see call_site) when a host ends
    // (unload, destruction) with problems left; null: stderr only. Process-wide; returns
    // the handler it replaces.
    using failure_handler = void (*)(const std::string& message, const call_site& site);
    static failure_handler setFailureHandler(failure_handler handler);
    // The call time-out of every test host of the process (see above); 0: none.
    static void setCallTimeout(std::chrono::milliseconds limit);

private:
    template <class Script>
    static zorv_client_callback* construct(zorv_client_callback* host, const char* path) {
        return new Script(host, path);
    }
    // Makes the script with `load` and returns it, or null.
    zorv_client_callback* start(zorv_load_function make, const std::string& path, const call_site& site);

    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace zorv

// With GoogleTest or Catch2 included first, a host's leftover problems fail the test
// that is running (define ZORV_TEST_HOST_NO_FRAMEWORK to keep stderr alone).
#if !defined(ZORV_TEST_HOST_NO_FRAMEWORK)
#  if defined(ADD_FAILURE) && defined(GTEST_NONFATAL_FAILURE_)
namespace zorv::test_host_framework {
inline void gtestFailure(const std::string& message, const call_site& site) {
    ADD_FAILURE_AT(site.file, site.line) << message;
}
inline const bool gtestInstalled = (test_host::setFailureHandler(&gtestFailure), true);
}  // namespace zorv::test_host_framework
#  elif defined(FAIL_CHECK)
namespace zorv::test_host_framework {
inline void catchFailure(const std::string& message, const call_site& site) {
    FAIL_CHECK(std::string(site.file) + ":" + std::to_string(site.line) + ": " + message);
}
inline const bool catchInstalled = (test_host::setFailureHandler(&catchFailure), true);
}  // namespace zorv::test_host_framework
#  endif
#endif
