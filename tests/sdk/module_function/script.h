// The smallest script: it answers nothing and sends nothing of its own.
#pragma once

#include <zorv/zorv_script_helper.h>

class quiet_script : public zorv_script_helper {
public:
    using zorv_script_helper::zorv_script_helper;
    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}
};
