// A unit-test program on zorv::test_host whose script ends it, as an author's would:
//   test_host_ending_program hang    a press that does not return (call time-out 1 s)
//   test_host_ending_program crash   a press that writes through a null pointer
//   test_host_ending_program abort   the test itself aborts, after a press returned
//   test_host_ending_program fault   the test itself writes to an unmapped address, after a press returned
// The host names the call and its event on stderr before the program ends (but not
// the test's own abort or fault, which are not the module's: they take the course they
// would take without the host, a sanitizer's report included); CTest checks the line
// and the exit code.
#include <zorv/zorv_test_host.h>

#include <zorv/zorv_script_helper.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class ending_panel : public zorv_script_helper {
public:
    ending_panel(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "p.zorv_ui", zorv_string());
    }
    void onControlEvent(control_notify& event) override {
        if (event.id() == "loop") {
            // Far beyond the time-out, yet bounded.
            for (int tick = 0; tick < 6000; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (event.id() == "crash") *static_cast<volatile int*>(nowhere_) = 1;
    }
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return {}; }
    void onPointerEvent(void*) override {}

private:
    void* volatile nowhere_ = nullptr;
};

volatile std::uintptr_t unmappedInTheTest = 16;  // not null, so that only the fault reports it

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const bool hang = std::strcmp(mode, "hang") == 0;
    zorv::test_host::setCallTimeout(std::chrono::seconds(1));
    zorv::test_host host;
    host.load<ending_panel>();
    host.press("1", "7");
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "fault") == 0) *reinterpret_cast<volatile int*>(unmappedInTheTest) = 1;
    host.press("1", hang ? "loop" : "crash");
    std::puts("the script returned");
    return 0;
}
