/*
 * Builds the payloads and host replies of the benchmark events on the C heap, records the commands
 * a script sends, and wraps a script made by the loaded module. An event's constructor fills the
 * record its type calls for, and the destructor frees what was allocated, so payload and replies
 * are valid only while the event lives. The recording host appends each command to one growing
 * buffer, and two such buffers are compared as bytes.
 */
#include "bench_events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// `prefix`, then `count` times `fill`, on the heap.
char* repeated(const char* prefix, long count, char fill) {
    const std::size_t length = std::strlen(prefix), filled = count > 0 ? static_cast<std::size_t>(count) : 0;
    char* text = static_cast<char*>(std::malloc(length + filled + 1));
    std::memcpy(text, prefix, length);
    std::memset(text + length, fill, filled);
    text[length + filled] = '\0';
    return text;
}

char* copied(const char* text) { return repeated(text, 0, ' '); }

// "alm_0,alm_1,...": the identifiers of `count` alarm controls, on the heap.
char* alarmControls(long count) {
    // Starts at 1 for the NUL. The first identifier has no comma but is counted with one, so for
    // two controls 13 bytes are reserved and 12 used.
    std::size_t length = 1;
    for (long i = 0; i < count; ++i) length += std::snprintf(nullptr, 0, "alm_%ld,", i);
    char* text = static_cast<char*>(std::malloc(length));
    char* at = text;
    *at = '\0';
    for (long i = 0; i < count; ++i) {
        at += std::snprintf(at, length - static_cast<std::size_t>(at - text), "%salm_%ld", i ? "," : "", i);
    }
    return text;
}

// The benchmarks' names of the types, in their order.
constexpr const char* kNames[] = {"ButtonPress", "Status", "Parent", "Ignored", "AckAll"};

const char* commandPathOf(bench_event::type what) {
    return what == bench_event::press || what == bench_event::ignored || what == bench_event::acknowledgeAll
               ? "pressed"
               : nullptr;
}

}  // namespace

bench_event::bench_event(type what, long size)
    : kind_(what == status ? NOTIFY_STATUS : what == parent ? NOTIFY_PARENT : NOTIFY_CONTROL),
      command_(commandPathOf(what)) {
    control_.panel = what == ignored ? "2" : "1";
    control_.id = what == ignored ? "999" : what == acknowledgeAll ? "AckAll" : "112";
    control_.command = &command_;
    payload_ = &control_;
    if (what == press || what == status || what == acknowledgeAll) {
        std::snprintf(name_, sizeof name_, "%s/%ld", kNames[what], size);
    } else {
        std::snprintf(name_, sizeof name_, "%s", kNames[what]);
    }
    if (what == press) tgReply_ = repeated("text=", size, 'e');
    if (what == status) {
        const std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
        // The text is the record's tail, so the block ends `length` + 1 bytes after the text's
        // offset; calloc's zeros supply the NUL.
        owned_ = static_cast<char*>(std::calloc(1, offsetof(status_record, text) + length + 1));
        status_record* record = reinterpret_cast<status_record*>(owned_);
        record->device = 15;
        record->index = 2;
        std::memset(record->text, 's', length);
        payload_ = record;
    }
    if (what == parent) payload_ = owned_ = copied("panel.button.press=1");
    if (what == acknowledgeAll) {
        tgReply_ = copied("value=1");
        xiReply_ = alarmControls(size);
    }
}

bench_event::~bench_event() {
    std::free(owned_);
    std::free(tgReply_);
    std::free(xiReply_);
}

recording_host::~recording_host() { std::free(kept_); }

char* recording_host::notify(void* payload, int kind) {
    if (kind == NOTIFY_COMMAND) {
        const std::size_t length = std::strlen(static_cast<const char*>(payload));
        // Reserves twice the need so that few commands cause a copy: a first command of 18
        // characters needs 20 and gets 40.
        if (used_ + length + 2 > size_) {
            size_ = (used_ + length + 2) * 2;
            kept_ = static_cast<char*>(std::realloc(kept_, size_));
        }
        std::memcpy(kept_ + used_, payload, length);
        used_ += length;
        kept_[used_++] = '\n';
    }
    return bench_host::notify(payload, kind);
}

bool recording_host::sameAs(const recording_host& other) const {
    // Before the first command kept_ is null, so two empty recordings are found equal without
    // calling memcmp.
    return used_ == other.used_ && (used_ == 0 || std::memcmp(kept_, other.kept_, used_) == 0);
}

shipped_script::shipped_script(zorv_client_callback* host) : script_(nullptr) {
    // Without a load function script_ stays null; isMade() tells, and notify() must not be called
    // then.
    if (const zorv_load_function load = shippedLoadFunction()) script_ = load(host, "");
}

shipped_script::~shipped_script() {
    if (script_) zorv_destroy(script_);
}
