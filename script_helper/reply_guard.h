// Hands a host reply back with NOTIFY_RELEASE exactly once: at handBack(), or when
// the guard goes out of scope first (a failed copy). A null reply is never handed back.
#pragma once

#include <zorv/zorv_client_callback.h>

class reply_guard {
public:
    reply_guard(zorv_client_callback* host, char* reply) noexcept : host_(host), reply_(reply) {}
    reply_guard(const reply_guard&) = delete;
    reply_guard& operator=(const reply_guard&) = delete;
    ~reply_guard() { handBack(); }

    void handBack() {
        char* const reply = reply_;
        reply_ = nullptr;
        if (reply) host_->notify(reply, NOTIFY_RELEASE);
    }

private:
    zorv_client_callback* host_;
    char* reply_;
};
