/*
 * Turns the host's numbered notifications into calls of a script's event handlers and sends the
 * script's commands back through the host pointer. `notify()` wraps each payload in the type its
 * handler takes; a parent command's reply is the one result that goes back to the host, in a heap
 * buffer that a later `NOTIFY_RELEASE` frees. Destruction sends "AS", so the host has to outlive
 * the script.
 */
#include <zorv/zorv_script_helper.h>

#include "local_parsed_command.h"

#include <zorv/zorv_signature.h>

#include <cstdint>
#include <cstring>

// The library's copy of its signature marker.
ZORV_SIGNATURE_MARKER(zorv_script_helper_signature)

zorv_script_helper::zorv_script_helper(zorv_client_callback* hostCallback, const char* path)
    : host(hostCallback), scriptPath(), alarmHandling(false) {
    scriptPath = path ? path : "";  // a null path is the empty one
}

#if !ZORV_MSVC_TABLE
void* zorv_script_helper::scalarDeletingDestructor(unsigned flags) {
    // Read before the delete; afterwards it serves as an address only and must not be followed.
    void* const self = this;
    if (flags & 1u) {
        delete this;
    } else {
        // With bit 0 clear the destructor runs but the storage stays with the caller.
        this->~zorv_script_helper();
    }
    return self;
}
#endif

zorv_script_helper::~zorv_script_helper() { sendAS(); }

void zorv_script_helper::sendAS() { send("AS"); }

char* zorv_script_helper::send(const char* command) {
    if (!host) return nullptr;
    return host->notify(const_cast<char*>(command), NOTIFY_COMMAND);
}

void zorv_script_helper::onIntegerEvent(int&) {}

void zorv_script_helper::onRecordEvent(record_notify&) {}

namespace {

// The reply buffer for a parent handler's text: null for the empty text.
char* replyBuffer(const zorv_string& reply) {
    const unsigned int length = reply.length();
    if (length == 0) return nullptr;
    // Widened before the addition, so that the largest `unsigned int` length does not wrap to 0
    // where `std::size_t` is wider; the extra byte takes the NUL.
    char* const buffer = new char[std::size_t(length) + 1];
    std::memcpy(buffer, static_cast<const char*>(reply), std::size_t(length) + 1);
    return buffer;
}

}  // namespace

char* zorv_script_helper::notify(void* payload, int kind) {
    switch (kind) {
        case NOTIFY_STATUS: {
            status_notify event(payload);
            onStatusEvent(event);
            return nullptr;
        }
        case NOTIFY_CONTROL: {
            control_notify event(payload);
            // The filter runs only while `alarmHandling` is on; an event it accepts does not reach
            // the script's handler.
            if (!(alarmHandling && filterAlarmEvent(event))) onControlEvent(event);
            return nullptr;
        }
        case NOTIFY_PARENT: {
            const local_parsed_command command(static_cast<const char*>(payload));
            parent_notify event(&command);
            const zorv_string reply = onParentCommand(event);  // the handler's own text, no copy
            return replyBuffer(reply);
        }
        case NOTIFY_POINTER:
            onPointerEvent(payload);
            return nullptr;
        case NOTIFY_RELEASE:
            // Pairs with the `new[]` in `replyBuffer()`; a null payload does nothing.
            delete[] static_cast<char*>(payload);
            return nullptr;
        case NOTIFY_RECORD: {
            record_notify event(payload);
            onRecordEvent(event);
            return nullptr;
        }
        case NOTIFY_INTEGER: {
            // The number travels in the pointer's own bits, so nothing is dereferenced, and a
            // handler's change to `value` ends with this call.
            int value = static_cast<int>(reinterpret_cast<std::intptr_t>(payload));
            onIntegerEvent(value);
            return nullptr;
        }
        default:
            return nullptr;
    }
}
