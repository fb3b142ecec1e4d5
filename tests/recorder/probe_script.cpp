// A script for the recorder's tests that tells its host what it received. At its load
// it shows panel 1 (PS) and asks XI '1' 'alm_', handing any reply back at once; each event
// sends "XP ADDRESS KIND", ADDRESS the payload pointer as the script saw it; a control
// event also asks TG '1' '121' 'text' and hands the reply back at once; a parent
// command replies "reply:" and its text; NOTIFY_RELEASE of anything but its own live
// reply sends "XB ADDRESS"; NOTIFY_INTEGER 13 throws std::runtime_error("probe"), and
// NOTIFY_INTEGER 99 crashes (a write through a null pointer).
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include <zorv/zorv_client_callback.h>

namespace {

class probe_script final : public zorv_client_callback {
public:
    explicit probe_script(zorv_client_callback* host) : host_(host) {
        send("PS '1' 'p1.zorv_ui'");
        if (char* reply = host_->notify(const_cast<char*>("XI '1' 'alm_'"), NOTIFY_COMMAND)) {
            host_->notify(reply, NOTIFY_RELEASE);
        }
    }

#if ZORV_MSVC_TABLE
    ~probe_script() override { send("AS"); }
#else
    void* scalarDeletingDestructor(unsigned flags) override {
        send("AS");
        if (flags & 1u) delete this;
        return this;
    }
#endif

    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            if (replies_.erase(static_cast<char*>(payload))) {
                delete[] static_cast<char*>(payload);
            } else {
                send("XB " + address(payload));
            }
            return nullptr;
        }
        send("XP " + address(payload) + " " + std::to_string(kind));
        if (kind == NOTIFY_CONTROL) {
            if (char* reply = host_->notify(const_cast<char*>("TG '1' '121' 'text'"), NOTIFY_COMMAND)) {
                host_->notify(reply, NOTIFY_RELEASE);
            }
        }
        if (kind == NOTIFY_INTEGER && payload == reinterpret_cast<void*>(13)) throw std::runtime_error("probe");
        if (kind == NOTIFY_INTEGER && payload == reinterpret_cast<void*>(99)) *static_cast<volatile int*>(nothing_) = 1;
        if (kind != NOTIFY_PARENT || !payload) return nullptr;
        const std::string text = std::string("reply:") + static_cast<const char*>(payload);
        char* reply = new char[text.size() + 1];
        std::memcpy(reply, text.c_str(), text.size() + 1);
        replies_.insert(reply);
        return reply;
    }

private:
    static std::string address(const void* pointer) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", pointer);
        return text;
    }
    void send(const std::string& command) { host_->notify(const_cast<char*>(command.c_str()), NOTIFY_COMMAND); }

    zorv_client_callback* host_;
    std::set<char*> replies_;
    void* volatile nothing_ = nullptr;
};

}  // namespace

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char*) {
    return new probe_script(host);
}
