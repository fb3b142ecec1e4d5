// A script module that counts the thread notices reaching its entry point, which wraps
// the runtime's DLL start-up. Its parent command "notices" answers the count. Built
// twice: as a script module (ZORV_PROBE_SCRIPT_MODULE 1), whose DllMain is
// ZORV_SCRIPT_MODULE's, and as a control without a DllMain of its own, which turns
// nothing off, to show that the host's threads do reach a module.
#include <zorv/zorv_module.h>

#if defined(__MINGW32__)
#  define ZORV_RUNTIME_DLL_START DllMainCRTStartup
#else
#  define ZORV_RUNTIME_DLL_START _DllMainCRTStartup
#endif
extern "C" int __stdcall ZORV_RUNTIME_DLL_START(void* module, unsigned long reason, void* reserved);

namespace {

int threadNotices = 0;

class probe_script : public zorv_script_helper {
public:
    using zorv_script_helper::zorv_script_helper;
    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(threadNotices, 0, 0, 10); }
    void onPointerEvent(void*) override {}
};

}  // namespace

extern "C" int __stdcall zorv_probe_entry(void* module, unsigned long reason, void* reserved) {
    constexpr unsigned long kThreadAttach = 2, kThreadDetach = 3;
    if (reason == kThreadAttach || reason == kThreadDetach) ++threadNotices;
    return ZORV_RUNTIME_DLL_START(module, reason, reserved);
}

#if ZORV_PROBE_SCRIPT_MODULE
ZORV_SCRIPT_MODULE(probe_script)
#else
extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host,
                                                                            const char* path) {
    return new probe_script(host, path);
}
#endif
