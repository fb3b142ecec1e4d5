// Script modules of the platform compiler's ABI that fail in one way each, chosen by
// ABI_FAULT at build time, for the tests of the zorv-host that hosts that ABI:
//   1: a press throws boom_error, a std::exception with a message
//   2: a press throws an int
//   3: a press writes through a null pointer
//   4: the export throws boom_error (the script's constructor does)
//   5: a press does not return: it sleeps 10 minutes, far beyond any call time-out
// Before a press throws, a local's destructor is armed to send "IW 6 'unwound' 1 0":
// the trace shows that the module's own unwinding ran before the host took over.
#include <exception>

#include <zorv/zorv_module.h>

// kernel32's Sleep, declared here: Wine's <windows.h> does not compile for this target.
extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

#if !defined(ABI_FAULT)
#  error "ABI_FAULT selects the fault"
#endif

class boom_error : public std::exception {
public:
    explicit boom_error(const char* message) : std::exception(message) {}
};

namespace {

class failing_script;

// Sends one command when it goes out of scope, which a throw makes it do.
class unwind_witness {
public:
    explicit unwind_witness(zorv_script_helper& script) : script_(script) {}
    ~unwind_witness() { script_.sendIW(6, "unwound", 1, false); }
    unwind_witness(const unwind_witness&) = delete;
    unwind_witness& operator=(const unwind_witness&) = delete;

private:
    zorv_script_helper& script_;
};

volatile int* volatile nowhere = nullptr;

class failing_script : public zorv_script_helper {
public:
    failing_script(zorv_client_callback* host, const char* path) : zorv_script_helper(host, path) {
        if (ABI_FAULT == 4) throw boom_error("no panel for this path");
    }

    void onControlEvent(control_notify&) override {
        if (ABI_FAULT == 3) *nowhere = 3;
        if (ABI_FAULT == 5) {
            for (int tick = 0; tick < 6000; ++tick) Sleep(100);
        }
        unwind_witness witness(*this);
        if (ABI_FAULT == 1) throw boom_error("boom from a press");
        if (ABI_FAULT == 2) throw 42;
    }
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return {}; }
    void onPointerEvent(void*) override {}
};

}  // namespace

ZORV_SCRIPT_MODULE(failing_script)
