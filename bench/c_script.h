// The panel script's events written by hand in the plainest way, as the reference for
// whole events: the same table and the same commands as the module's PanelScript, but
// texts in stack buffers (heap only beyond them), memcpy, and no framework. Its output
// is checked against the module's before it is measured. With alarm handling on, it
// also acknowledges every alarm control on "AckAll", as the framework's filter does
// (the other alarm actions are not written here).
#pragma once

#include <cstddef>

#include <zorv/zorv_client_callback.h>

class c_script : public zorv_client_callback {
public:
    explicit c_script(zorv_client_callback* host, bool alarmHandling = false)
        : host_(host), alarmHandling_(alarmHandling) {}
#if ZORV_MSVC_TABLE
    ~c_script() override;
#else
    void* scalarDeletingDestructor(unsigned) override;
#endif
    char* notify(void* payload, int kind) override;

private:
    void press(const void* record);
    void status(const void* record);
    void parent(const char* path);
    void acknowledgeAll();
    void acknowledge(const char* id, std::size_t length);

    zorv_client_callback* host_;
    bool alarmHandling_;
};
