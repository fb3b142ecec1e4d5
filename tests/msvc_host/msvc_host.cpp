// Compiled with clang --target=i686-pc-windows-msvc, either into a MinGW test program
// with -fno-rtti -fno-exceptions and no C++ runtime, where everything it needs beyond
// malloc and free is defined here, or into a program of the msvc-abi build, which has
// the project's runtime support (ZORV_MSVC_RUNTIME).
#include "msvc_host.h"
#include <zorv/zorv_client_callback.h>

static_assert(ZORV_MSVC_TABLE, "this host must see the MSVC table of zorv_client_callback");

using size_type = decltype(sizeof 0);
extern "C" void* malloc(size_type size);
extern "C" void free(void* block);

#if !defined(ZORV_MSVC_RUNTIME)
// The MSVC ABI fills the table slots of pure virtual functions with this symbol, so the link needs
// it. A call that lands here stops the program at once.
extern "C" int _purecall() { __builtin_trap(); }

void* operator new(size_type size) { return malloc(size); }
void operator delete(void* block) noexcept { free(block); }
// The compiler may pick the sized or the unsized form for a delete expression, so both exist and
// both end in free, matching the malloc in operator new.
void operator delete(void* block, size_type) noexcept { free(block); }
#endif

namespace {

size_type length(const char* text) {
    size_type count = 0;
    while (text[count]) ++count;
    return count;
}

// The loop runs up to and including count, which copies the terminator. The caller owns the copy
// and gives it back with free.
char* duplicate(const char* text) {
    const size_type count = length(text);
    char* copy = static_cast<char*>(malloc(count + 1));
    for (size_type i = 0; i <= count; ++i) copy[i] = text[i];
    return copy;
}

// A text shorter than the prefix ends the loop at its terminator, which differs from the prefix
// character there, so nothing past its end is read.
bool startsWith(const char* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text) {
        if (*text != *prefix) return false;
    }
    return true;
}

// The host's own view of the shared layouts.
struct host_parsed_command {
    const char* name;
    const char* parts[32];
    const char* value;
    int partCount;
    bool hasValue;
    char* buffer;
};
// With 4-byte pointers: name 4, parts 128, value 4 and partCount 4 put hasValue at 140; three
// bytes of padding bring buffer to 144 and the end to 148.
static_assert(sizeof(host_parsed_command) == 148, "parsed_command layout");
static_assert(__builtin_offsetof(host_parsed_command, buffer) == 144, "parsed_command layout");

struct host_control_record {
    int hostWords[2];
    const char* panel;
    const char* id;
    host_parsed_command* command;
};
static_assert(__builtin_offsetof(host_control_record, command) == 16, "control_record layout");

struct host_status_record {
    int device;
    int hostWord1;
    int index;
    int hostWord3;
    char text[200];
};
static_assert(__builtin_offsetof(host_status_record, text) == 16, "status_record layout");

constexpr int kMaxCommands = 32;

// Plays the host's side: keeps a copy of each command up to kMaxCommands and lends out at most one
// reply buffer at a time. The counters let a test compare buffers lent with buffers returned.
class host_object : public zorv_client_callback {
public:
    ~host_object() override {
        for (int i = 0; i < commandCount; ++i) free(commands[i]);
        if (tgReply) free(tgReply);
    }

    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            // A pointer other than the lent buffer is neither freed nor counted, so a script that
            // returns the wrong address shows up as a difference between the two counters.
            if (payload == outstanding) {
                ++buffersBack;
                free(outstanding);
                outstanding = nullptr;
            }
            return nullptr;
        }
        if (kind != NOTIFY_COMMAND || !payload) return nullptr;
        const char* command = static_cast<const char*>(payload);
        // A command past the 32nd is not recorded, yet a TG among those is still answered below.
        if (commandCount < kMaxCommands) commands[commandCount++] = duplicate(command);
        if (startsWith(command, "TG ") && tgReply && !outstanding) {
            ++buffersOut;
            // The script gets a fresh copy, so tgReply stays with the host and can answer again
            // once this buffer has come back.
            outstanding = duplicate(tgReply);
            return outstanding;
        }
        return nullptr;
    }

    char* commands[kMaxCommands] = {};
    int commandCount = 0;
    char* tgReply = nullptr;
    char* outstanding = nullptr;
    int buffersOut = 0;
    int buffersBack = 0;
};

}  // namespace

struct msvc_host {
    host_object object;
};

extern "C" {

msvc_host* msvc_host_create(void) { return new msvc_host(); }
void msvc_host_free(msvc_host* host) { delete host; }

// Copies the reply, so the caller's string may go away afterwards. A buffer already lent to the
// script is a separate copy and stays as it was.
void msvc_host_set_tg_reply(msvc_host* host, const char* reply) {
    if (host->object.tgReply) free(host->object.tgReply);
    host->object.tgReply = reply ? duplicate(reply) : nullptr;
}

int msvc_host_command_count(const msvc_host* host) { return host->object.commandCount; }
// The text belongs to the host and lasts until msvc_host_free; position must be at least 0 and
// below the command count.
const char* msvc_host_command(const msvc_host* host, int position) { return host->object.commands[position]; }
int msvc_host_buffers_out(const msvc_host* host) { return host->object.buffersOut; }
int msvc_host_buffers_back(const msvc_host* host) { return host->object.buffersBack; }

void* msvc_host_load(msvc_host* host, void* load_function, const char* path) {
    // The script keeps using this callback, up to the command it sends while being destroyed, so
    // the host must be freed after the script.
    return reinterpret_cast<zorv_load_function>(load_function)(&host->object, path);
}

char* msvc_host_notify(void* script, void* payload, int kind) {
    return static_cast<zorv_client_callback*>(script)->notify(payload, kind);
}

char* msvc_host_press(void* script, const char* panel, const char* id) {
    static const char empty[1] = {0};
    char name[] = "pressed";
    host_parsed_command command;
    command.name = name;
    // Each part points at one shared empty string instead of being left unset, although partCount
    // is 0. The whole record lives on this stack frame and is valid only during the notify call.
    for (const char*& part : command.parts) part = empty;
    command.value = empty;
    command.partCount = 0;
    command.hasValue = false;
    command.buffer = name;
    host_control_record record = {{0, 0}, panel, id, &command};
    return msvc_host_notify(script, &record, NOTIFY_CONTROL);
}

char* msvc_host_status(void* script, int device, int index, const char* text) {
    host_status_record record = {device, 0, index, 0, {}};
    // Copies at most 199 characters; the rest of the array was zeroed by the initializer, so the
    // text stays terminated even when cut.
    for (size_type i = 0; i + 1 < sizeof record.text && text[i]; ++i) record.text[i] = text[i];
    return msvc_host_notify(script, &record, NOTIFY_STATUS);
}

int msvc_host_parent_number(void* script, const char* path) {
    char text[64];
    size_type i = 0;
    for (; path[i] && i + 1 < sizeof text; ++i) text[i] = path[i];
    text[i] = 0;
    char* reply = msvc_host_notify(script, text, NOTIFY_PARENT);
    if (!reply) return -1;
    int number = 0;
    // Reads digits until the first other character: "12" gives 1, then 1 * 10 + 2 = 12, and a
    // reply that starts with no digit gives 0. This has to come before the release, which hands
    // the buffer back.
    for (const char* digit = reply; *digit >= '0' && *digit <= '9'; ++digit) number = number * 10 + (*digit - '0');
    msvc_host_notify(script, reply, NOTIFY_RELEASE);
    return number;
}

void msvc_host_delete(void* script) { delete static_cast<zorv_client_callback*>(script); }

void* msvc_host_destroy_in_place(void* script) {
    using table_entry = void*(__thiscall*)(void* self, unsigned int flags);
    // The first word of the object is its table pointer. In the MSVC ABI a virtual destructor's
    // entry takes a flags word, and bit 0 asks it to free the memory as well.
    table_entry* const table = *static_cast<table_entry**>(script);
    return table[0](script, 0);
}
}
