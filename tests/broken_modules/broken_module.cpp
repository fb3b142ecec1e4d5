// Deliberately broken script modules, one fault each, chosen by BROKEN_FAULT at
// build time. They show that zorv-host check finds each fault.
//   1: never sends AS
//   2: sends a command after AS
//   3: hands a TG reply back twice
//   4: hands back a pointer the host never gave
//   5: crashes on a kind outside 0 to 7 (writes through a null pointer)
//   6: throws std::runtime_error on a control event
//   7: divides by zero on a status event
//   8: keeps the reply of the TG it sends when its own control "go" is pressed
//   9: sends TG with its fields swapped (control, property, panel) on every press
//  10: does not return from an integer event (kind 7): it waits 10 minutes, far beyond
//      any call time-out
//  11: replies to every parent command with a text of 10 MiB (10,485,760 bytes)
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <zorv/zorv_client_callback.h>
#include <zorv/zorv_records.h>

#if !defined(BROKEN_FAULT)
#  error "BROKEN_FAULT selects the fault"
#endif

namespace {

class broken_script : public zorv_client_callback {
public:
    explicit broken_script(zorv_client_callback* host) : host_(host) { send("PS '1' 'p1.zorv_ui'"); }

    void* scalarDeletingDestructor(unsigned flags) override {
        if (BROKEN_FAULT != 1) send("AS");
        if (BROKEN_FAULT == 2) send("RR 1 1 1");
        if (flags & 1u) delete this;
        return this;
    }

    char* notify(void* payload, int kind) override {
        if (BROKEN_FAULT == 5 && (kind < 0 || kind > 7)) *static_cast<volatile int*>(nullptr) = kind;
        if (BROKEN_FAULT == 6 && kind == NOTIFY_CONTROL && payload) throw std::runtime_error("boom from a press");
        if (BROKEN_FAULT == 7 && kind == NOTIFY_STATUS && payload) divisor_ = 100 / divisor_;
        if (BROKEN_FAULT == 11 && kind == NOTIFY_PARENT) {
            static char longReply[(10u << 20) + 1];
            if (longReply[0] == '\0') std::memset(longReply, 'x', 10u << 20);
            return longReply;
        }
        if (BROKEN_FAULT == 10 && kind == NOTIFY_INTEGER) {
            for (int tick = 0; tick < 6000; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (BROKEN_FAULT == 8 && kind == NOTIFY_CONTROL && payload &&
            std::strcmp(static_cast<const control_record*>(payload)->id, "go") == 0) {
            send("TG '1' 'go' 'text'");  // the reply is never handed back
            return nullptr;
        }
        if (kind == NOTIFY_CONTROL && payload) {
            char* reply = send(BROKEN_FAULT == 9 ? "TG 'src' 'text' '1'" : "TG '1' '121' 'text'");
            if (reply) {
                host_->notify(reply, NOTIFY_RELEASE);
                if (BROKEN_FAULT == 3) host_->notify(reply, NOTIFY_RELEASE);
            }
            if (BROKEN_FAULT == 4) host_->notify(foreign_, NOTIFY_RELEASE);
        }
        return nullptr;
    }

private:
    char* send(const char* command) {
        return host_ ? host_->notify(const_cast<char*>(command), NOTIFY_COMMAND) : nullptr;
    }

    zorv_client_callback* host_;
    char foreign_[8] = "foreign";
    volatile int divisor_ = 0;
};

}  // namespace

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char*) {
    return new broken_script(host);
}
