// A module that counts the thread notices reaching its entry point, which wraps the
// runtime's DLL start-up. Built twice: as a script module (ZORV_PROBE_SCRIPT_MODULE 1),
// whose DllMain is ZORV_SCRIPT_MODULE's, and as a control without a DllMain of its own,
// which turns nothing off, to show that the host's threads do reach a module.
#if ZORV_PROBE_SCRIPT_MODULE
#  include <zorv/zorv_module.h>
#endif

extern "C" int __stdcall _DllMainCRTStartup(void* module, unsigned long reason, void* reserved);

namespace {
int threadNotices = 0;
}  // namespace

extern "C" int __stdcall zorv_probe_entry(void* module, unsigned long reason, void* reserved) {
    constexpr unsigned long kThreadAttach = 2, kThreadDetach = 3;
    if (reason == kThreadAttach || reason == kThreadDetach) ++threadNotices;
    return _DllMainCRTStartup(module, reason, reserved);
}

extern "C" __declspec(dllexport) int zorv_probe_thread_notices() { return threadNotices; }

#if ZORV_PROBE_SCRIPT_MODULE
namespace {
class probe_script : public zorv_script_helper {
public:
    using zorv_script_helper::zorv_script_helper;
    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}
};
}  // namespace

ZORV_SCRIPT_MODULE(probe_script)
#endif
