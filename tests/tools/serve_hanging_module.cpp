// A module that never returns from an integer event (kind 7), for the call time-out of
// zorv-host serve: its process is ended and the server answers on.
#include <chrono>
#include <thread>

#include <zorv/zorv_client_callback.h>

namespace {

class hanging_script : public zorv_client_callback {
public:
    explicit hanging_script(zorv_client_callback* host) : host_(host) {
        host_->notify(const_cast<char*>("PS '1' 'p1.zorv_ui'"), NOTIFY_COMMAND);
    }
    void* scalarDeletingDestructor(unsigned flags) override {
        host_->notify(const_cast<char*>("AS"), NOTIFY_COMMAND);
        if (flags & 1u) delete this;
        return this;
    }
    char* notify(void*, int kind) override {
        for (;;) {
            if (kind != NOTIFY_INTEGER) return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

private:
    zorv_client_callback* host_;
};

}  // namespace

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char*) {
    return new hanging_script(host);
}
