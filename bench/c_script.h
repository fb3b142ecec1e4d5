// The panel script's events written by hand in the plainest way, as the reference for
// whole events: the same table and the same commands as the module's PanelScript, but
// texts in stack buffers (heap only beyond them), memcpy, and no framework. Its output
// is checked against the module's before it is measured.
#pragma once

#include <zorv/zorv_client_callback.h>

class c_script : public zorv_client_callback {
public:
    explicit c_script(zorv_client_callback* host) : host_(host) {}
    void* scalarDeletingDestructor(unsigned) override;
    char* notify(void* payload, int kind) override;

private:
    void press(const void* record);
    void status(const void* record);
    void parent(const char* path);

    zorv_client_callback* host_;
};
