// shown_panel_script: the raw script of serve's small test modules. Made, it shows
// p1.zorv_ui in panel 1; destroyed, it sends AS. Each notify goes to the module's own
// handler, whose result notify returns. The host outlives the script; the host's
// thread calls it.
#pragma once

#include <zorv/zorv_client_callback.h>

class shown_panel_script final : public zorv_client_callback {
public:
    using notify_handler = char* (*)(void* payload, int kind);

    shown_panel_script(zorv_client_callback* host, notify_handler onNotify) : host_(host), onNotify_(onNotify) {
        host_->notify(const_cast<char*>("PS '1' 'p1.zorv_ui'"), NOTIFY_COMMAND);
    }
    void* scalarDeletingDestructor(unsigned flags) override {
        host_->notify(const_cast<char*>("AS"), NOTIFY_COMMAND);
        if (flags & 1u) delete this;
        return this;
    }
    char* notify(void* payload, int kind) override { return onNotify_(payload, kind); }

private:
    zorv_client_callback* host_;
    notify_handler onNotify_;
};
