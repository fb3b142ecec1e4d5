// Random sequences of notify kinds and payloads through the panel script and through
// a script with alarm handling on, against a host that answers TG and XI from the
// input and checks the reply-buffer rules: every host reply comes back exactly once,
// nothing else comes back, only kind 3 returns a buffer, "AS" comes once and last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host_payloads.h"
#include "panel_script.h"

namespace {

// Aborts in every build type, unlike assert, which NDEBUG removes; the abort is how both libFuzzer
// and the replay program notice a failure.
void require(bool condition) {
    if (!condition) std::abort();
}

// Turns the fuzz input into decisions. Past the end each byte reads as 0, so decoding cannot fail
// and any input, even an empty one, gives a complete run.
class input_reader {
public:
    input_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return position_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[position_++]; }
    // A text of up to 63 bytes, none of them NUL.
    std::string text() {
        // A length byte of 70 asks for 6 characters, and fewer come if the input ends first. A NUL
        // becomes '.', so the C string is as long as the std::string.
        const std::size_t length = byte() % 64;
        std::string out;
        for (std::size_t i = 0; i < length && !done(); ++i) {
            const char c = static_cast<char>(byte());
            out += c ? c : '.';
        }
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Owns every reply it hands out through outstanding_, from the insert until the script returns the
// buffer with NOTIFY_RELEASE.
class checking_host : public zorv_client_callback {
public:
    explicit checking_host(input_reader& input) : input_(input) {}
    ~checking_host() {
        for (char* buffer : outstanding_) delete[] buffer;
    }
    // The host lives on the stack of LLVMFuzzerTestOneInput, so a script that tries to delete it
    // has failed.
    void* scalarDeletingDestructor(unsigned) override {
        std::abort();
    }
    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            // erase gives 1 only for a buffer still held. A second return, a foreign pointer or
            // null gives 0 and aborts before delete[] can touch it.
            require(outstanding_.erase(static_cast<char*>(payload)) == 1);
            delete[] static_cast<char*>(payload);
            return nullptr;
        }
        require(kind == NOTIFY_COMMAND && payload != nullptr);
        // After "AS" any further command aborts, a second "AS" included, while releases are still
        // accepted above.
        require(!sawAs_);
        const std::string command = static_cast<const char*>(payload);
        if (command == "AS") sawAs_ = true;
        const bool replies = command.rfind("TG ", 0) == 0 || command.rfind("XI ", 0) == 0;
        // A command without a reply uses up no input. For TG and XI a byte divisible by 4 means a
        // null reply, so once the input has run out they all get null.
        if (!replies || input_.byte() % 4 == 0) return nullptr;
        const std::string text = input_.text();
        char* buffer = new char[text.size() + 1];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        outstanding_.insert(buffer);
        return buffer;
    }
    bool sawAs() const { return sawAs_; }
    std::size_t outstanding() const { return outstanding_.size(); }

private:
    input_reader& input_;
    std::set<char*> outstanding_;
    bool sawAs_ = false;
};

class alarm_script : public PanelScript {
public:
    // The flag is set after the PanelScript constructor has run, so the start-up commands are sent
    // before alarm handling is on.
    alarm_script(zorv_client_callback* hostCallback) : PanelScript(hostCallback, "") { alarmHandling = true; }
};

const char* const kControls[] = {"111", "112", "113", "121", "AckAll", "ActionAll", "alm_1", ""};

void play(zorv_client_callback* script, input_reader& input, checking_host& host) {
    int events = 0;
    while (!input.done() && events++ < 64) {
        // Gives kinds from -1 (byte 0) to 8 (byte 9), so kinds the script does not know are tried
        // as well.
        const int kind = static_cast<int>(input.byte() % 10) - 1;
        const bool null = input.byte() % 8 == 0;
        char* result = nullptr;
        if (kind == NOTIFY_STATUS) {
            status_payload status(input.byte() % 2 ? 15 : 6, input.byte() % 4, input.text());
            result = script->notify(null ? nullptr : status.record(), kind);
        } else if (kind == NOTIFY_CONTROL) {
            // Half of the events name panel "1" outright, since a random text would seldom get
            // past the script's panel check.
            const std::string panel = input.byte() % 2 ? "1" : input.text();
            const std::string id = kControls[input.byte() % 8];
            const std::string path = input.text();
            control_payload control(panel, id, path);
            result = script->notify(null ? nullptr : control.record(), kind);
        } else if (kind == NOTIFY_RELEASE) {
            // Only null is released here: a buffer the script returned goes back to it at the end
            // of the same round, so none is left over for a later one.
            result = script->notify(nullptr, kind);
        } else {
            std::string text = input.text();
            const std::string before = text;
            result = script->notify(null ? nullptr : text.data(), kind);
            // The text belongs to the host, so the script must leave it as it was.
            require(text == before);
        }
        // An empty answer has to arrive as null, not as an empty buffer. The script made the
        // buffer, so it goes back through the script's own notify.
        if (result) {
            require(kind == NOTIFY_PARENT);
            require(std::strlen(result) > 0);
            script->notify(result, NOTIFY_RELEASE);
        }
        // Checked after each event: replies to TG and XI must be back by the time notify returns,
        // not merely by the end of the run.
        require(host.outstanding() == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_reader input(data, size);
    checking_host host(input);
    zorv_client_callback* script = nullptr;
    if (input.byte() % 2) {
        script = new alarm_script(&host);
    } else {
        script = new PanelScript(&host, "");
    }
    play(script, input, host);
    // "AS" belongs to the destruction: it must not have come during play, and zorv_destroy must
    // have sent it.
    require(!host.sawAs());
    zorv_destroy(script);
    require(host.sawAs());
    require(host.outstanding() == 0);
    return 0;
}
