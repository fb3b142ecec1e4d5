/*
 * Answers events by hand-built commands: notify() picks a handler by kind, which reads the payload
 * as that kind's record, joins the text with put() in a command_buffer and sends it to the host. A
 * reply belongs to the script until it goes back with NOTIFY_RELEASE, so the handlers copy or
 * parse it first. The entry and status texts are shared by the scripts of a process, which
 * therefore must not handle events on several threads at once.
 */
#include "c_script.h"

#include <cstdlib>
#include <cstring>

#include <zorv/zorv_records.h>

namespace {

constexpr std::size_t kStack = 512;

// The module-level texts of the script, as the panel script keeps them.
char entryText[4096];
char statusText[4096];

// A text built in a stack area, on the heap when it does not fit.
class command_buffer {
public:
    // Reserves room for `length` characters and a NUL: 511 still fit the stack area, 512 go to the
    // heap.
    explicit command_buffer(std::size_t length)
        : text_(length < kStack ? stack_ : static_cast<char*>(std::malloc(length + 1))) {}
    ~command_buffer() {
        if (text_ != stack_) std::free(text_);
    }
    char* text() { return text_; }

private:
    char stack_[kStack];
    char* text_;
};

// Returns the position behind the copied text, where the next piece goes. No NUL is added unless
// `length` includes the literal's own.
char* put(char* at, const char* text, std::size_t length) {
    std::memcpy(at, text, length);
    return at + length;
}

// `into` must be as large as entryText, whose size sets the limit: a text of 5000 characters is
// cut to 4095. The length kept is returned, so callers need not measure again.
std::size_t copyText(char* into, const char* text) {
    const std::size_t length = std::strlen(text);
    const std::size_t kept = length < sizeof entryText - 1 ? length : sizeof entryText - 1;
    std::memcpy(into, text, kept);
    into[kept] = '\0';
    return kept;
}

}  // namespace

#if ZORV_MSVC_TABLE
c_script::~c_script() { host_->notify(const_cast<char*>("AS"), NOTIFY_COMMAND); }
#else
void* c_script::scalarDeletingDestructor(unsigned flags) {
    host_->notify(const_cast<char*>("AS"), NOTIFY_COMMAND);
    if (flags & 1u) delete this;
    return this;
}
#endif

char* c_script::notify(void* payload, int kind) {
    switch (kind) {
        case NOTIFY_CONTROL: {
            const auto* record = static_cast<const control_record*>(payload);
            if (alarmHandling_ && record && record->id && std::strcmp(record->id, "AckAll") == 0) {
                acknowledgeAll();
            } else {
                press(payload);
            }
            return nullptr;
        }
        case NOTIFY_STATUS: status(payload); return nullptr;
        case NOTIFY_PARENT: parent(static_cast<const char*>(payload)); return nullptr;
        case NOTIFY_RELEASE: delete[] static_cast<char*>(payload); return nullptr;
        default: return nullptr;
    }
}

void c_script::press(const void* payload) {
    const auto* record = static_cast<const control_record*>(payload);
    if (!record || !record->panel || std::strcmp(record->panel, "1") != 0 || !record->id) return;
    const char* id = record->id;
    // Lets through 111, 112 and 113 only. The last digit becomes the number in IW, so button 112
    // sends 2.
    if (std::strlen(id) != 3 || id[0] != '1' || id[1] != '1' || id[2] < '1' || id[2] > '3') return;
    const char index = id[2];

    static const char tg[] = "TG '1' '121' 'text'";
    char* reply = host_->notify(const_cast<char*>(tg), NOTIFY_COMMAND);
    std::size_t length = 0;
    if (reply) {
        if (std::strncmp(reply, "text=", 5) == 0) {
            length = copyText(entryText, reply + 5);
        } else {
            entryText[0] = '\0';
        }
        host_->notify(reply, NOTIFY_RELEASE);
    } else {
        entryText[0] = '\0';
    }
    // IW 6 'TEXT' N 0
    command_buffer command(length + 12);
    // The frame takes 6 + 2 + 1 + 2 = 11 characters, within the 12 reserved; lengthening it means
    // raising the reserve.
    char* at = put(command.text(), "IW 6 '", 6);
    at = put(at, entryText, length);
    at = put(at, "' ", 2);
    *at++ = index;
    at = put(at, " 0", 2);
    *at = '\0';
    host_->notify(command.text(), NOTIFY_COMMAND);
}

void c_script::status(const void* payload) {
    const auto* record = static_cast<const status_record*>(payload);
    if (!record || record->device != 15) return;
    const std::size_t length = copyText(statusText, record->text);
    // The text is already kept for any index of device 15, but only 1 and 2 have a control that
    // shows it, 215 and 216.
    if (record->index != 1 && record->index != 2) return;
    // TP 'text=TEXT' '1' '215'
    command_buffer command(length + 22);
    char* at = put(command.text(), "TP 'text=", 9);
    at = put(at, statusText, length);
    // Both endings have 11 characters, so one length serves either.
    at = put(at, record->index == 1 ? "' '1' '215'" : "' '1' '216'", 11);
    *at = '\0';
    host_->notify(command.text(), NOTIFY_COMMAND);
}

void c_script::parent(const char* path) {
    // The parse's work: a copy, its separators made NULs; the script answers nothing.
    if (!path) return;
    const std::size_t length = std::strlen(path);
    command_buffer copy(length);
    std::memcpy(copy.text(), path, length + 1);
    int parts = 0;
    // For "panel.button.press=1" two dots become NULs, then the = does and ends the scan, with
    // parts at 2.
    for (char* at = copy.text(); *at && parts < 32; ++at) {
        if (*at == '.' || *at == '=') {
            const bool value = *at == '=';
            *at = '\0';
            if (value) break;
            ++parts;
        }
    }
    // The volatile store keeps the compiler from dropping the count and the scan behind it.
    volatile int kept = parts;
    static_cast<void>(kept);
}

void c_script::acknowledgeAll() {
    static const char xi[] = "XI '1' 'alm_'";
    char* reply = host_->notify(const_cast<char*>(xi), NOTIFY_COMMAND);
    if (!reply) return;
    // The list is copied and handed back before the first control, as the module does.
    const std::size_t length = std::strlen(reply);
    command_buffer list(length);
    std::memcpy(list.text(), reply, length + 1);
    host_->notify(reply, NOTIFY_RELEASE);
    // "alm_0,alm_1" gives two passes of length 5. The length is passed because a piece ends at a
    // comma, not a NUL. An empty list still makes one pass, with an empty identifier.
    for (const char* id = list.text();;) {
        const char* comma = std::strchr(id, ',');
        acknowledge(id, comma ? static_cast<std::size_t>(comma - id) : std::strlen(id));
        if (!comma) break;
        id = comma + 1;
    }
}

void c_script::acknowledge(const char* id, std::size_t length) {
    // TP 'alarm=4' '1' 'ID', then TG '1' 'ID' 'value', then TP 'value=4' '1' 'ID' unless
    // the value is 0, 2, 3, 4 or 5.
    command_buffer command(length + 32);
    char* at = put(command.text(), "TP 'alarm=4' '1' '", 18);
    at = put(at, id, length);
    // Length 2 copies the quote and the literal's NUL, which ends the command.
    put(at, "'", 2);
    host_->notify(command.text(), NOTIFY_COMMAND);

    at = put(command.text(), "TG '1' '", 8);
    at = put(at, id, length);
    put(at, "' 'value'", 10);
    char* reply = host_->notify(command.text(), NOTIFY_COMMAND);
    // Stays 0 when the reply is null or does not begin with "value=", and then no further command
    // is sent.
    int value = 0;
    if (reply) {
        if (std::strncmp(reply, "value=", 6) == 0) value = std::atoi(reply + 6);
        host_->notify(reply, NOTIFY_RELEASE);
    }
    if (value == 0 || (value >= 2 && value <= 5)) return;
    at = put(command.text(), "TP 'value=4' '1' '", 18);
    at = put(at, id, length);
    put(at, "'", 2);
    host_->notify(command.text(), NOTIFY_COMMAND);
}
