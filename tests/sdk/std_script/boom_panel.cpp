// boom_panel: every control event ends in a std::runtime_error that the script does
// not catch; it leaves notify for the host.
#include <zorv/zorv_module.h>

#include <stdexcept>

class BoomPanel : public zorv_script_helper {
public:
    using zorv_script_helper::zorv_script_helper;
    void onControlEvent(control_notify&) override { throw std::runtime_error("boom"); }
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}
};

ZORV_SCRIPT_MODULE(BoomPanel)
