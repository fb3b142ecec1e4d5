// The host's event records and the views through which handlers read them.
//
// Records are built and owned by the host and are valid only during the notify call
// that carries them. A view holds one pointer and copies nothing until an accessor is
// called; accessors return fresh copies that a handler may keep. A view over a null
// record reads as empty texts and zeros, so a null payload cannot crash a handler.
// The ...View() accessors copy nothing: they return the record's own text (never
// null; the empty text where the record has none), readable only during the handler.
// Every view is valid only inside the handler it is passed to: keep what its
// accessors return, never the view, its record or a pointer read from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zorv/parsed_command.h>
#include <zorv/zorv_string.h>

// Payload of NOTIFY_CONTROL. 32-bit layout: panel at 8, id at 12, command at 16.
struct control_record {
    int hostWords[2];  // the host's; never read by the module
    const char* panel;
    const char* id;
    parsed_command* command;
};

// Payload of NOTIFY_STATUS. 32-bit layout: device at 0, index at 8, text at 16. The text
// is stored inside the record, up to its NUL, so the record is longer than this struct.
struct status_record {
    int device;
    int hostWord1;  // the host's; never read by the module
    int index;
    int hostWord3;  // the host's; never read by the module
    char text[1];
};

// The view of NOTIFY_CONTROL; valid only inside onControlEvent.
class control_notify {
public:
    explicit control_notify(const void* payload) noexcept : record_(static_cast<const control_record*>(payload)) {}
    zorv_string panel() const;
    zorv_string id() const;
    const char* panelView() const noexcept { return orEmpty(record_ ? record_->panel : nullptr); }
    const char* idView() const noexcept { return orEmpty(record_ ? record_->id : nullptr); }
    zorv_string command() const;  // the name of the event's command path
    zorv_string value() const;    // the text behind its "=", empty when there is none

private:
    static const char* orEmpty(const char* text) noexcept { return text ? text : ""; }
    const control_record* record_;
};

// The view of NOTIFY_STATUS; valid only inside onStatusEvent.
class status_notify {
public:
    explicit status_notify(const void* payload) noexcept : record_(static_cast<const status_record*>(payload)) {}
    int device() const noexcept { return record_ ? record_->device : 0; }
    int index() const noexcept { return record_ ? record_->index : 0; }
    zorv_string text() const;
    const char* textView() const noexcept { return record_ ? record_->text : ""; }
    // into = textView(): one assignment of the string library, which keeps a text that
    // fits into's own room there.
    void copyText(zorv_string& into) const;

private:
    const status_record* record_;
};

// The view of NOTIFY_PARENT; it and its path() are valid only inside onParentCommand.
class parent_notify {
public:
    explicit parent_notify(const parsed_command* command) noexcept : command_(command) {}
    const parsed_command& path() const noexcept { return *command_; }

private:
    const parsed_command* command_;
};

// The view of NOTIFY_RECORD; valid only inside onRecordEvent.
class record_notify {
public:
    explicit record_notify(void* payload) noexcept : record_(payload) {}
    void* record() const noexcept { return record_; }

private:
    void* record_;
};

// The shared layouts, proven wherever pointers are 32 bits wide.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(control_record, panel) == 8, "control_record::panel at 8");
static_assert(offsetof(control_record, id) == 12, "control_record::id at 12");
static_assert(offsetof(control_record, command) == 16, "control_record::command at 16");
static_assert(sizeof(control_record) == 20, "control_record is 20 bytes");
static_assert(offsetof(status_record, device) == 0, "status_record::device at 0");
static_assert(offsetof(status_record, index) == 8, "status_record::index at 8");
static_assert(offsetof(status_record, text) == 16, "status_record::text at 16");
#endif
