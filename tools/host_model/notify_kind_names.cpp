/*
 * Turns the number of a notify kind into the text that traces and reports show.
 */
#include "notify_kind_names.h"

#include <zorv/zorv_client_callback.h>

const char* kindName(int kind) {
    switch (kind) {
        case NOTIFY_COMMAND: return "NOTIFY_COMMAND";
        case NOTIFY_STATUS: return "NOTIFY_STATUS";
        case NOTIFY_CONTROL: return "NOTIFY_CONTROL";
        case NOTIFY_PARENT: return "NOTIFY_PARENT";
        case NOTIFY_POINTER: return "NOTIFY_POINTER";
        case NOTIFY_RELEASE: return "NOTIFY_RELEASE";
        case NOTIFY_RECORD: return "NOTIFY_RECORD";
        case NOTIFY_INTEGER: return "NOTIFY_INTEGER";
        default: return "unknown kind";
    }
}

std::string notifyCallName(int kind) {
    // This range relies on the kinds being consecutive: a kind added after NOTIFY_INTEGER needs
    // this bound moved as well as a case in kindName.
    const bool known = kind >= NOTIFY_COMMAND && kind <= NOTIFY_INTEGER;
    return std::string("notify (") + (known ? kindName(kind) : "kind " + std::to_string(kind)) + ")";
}
