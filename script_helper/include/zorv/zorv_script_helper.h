// zorv_script_helper: the base class of every panel script.
//
// It keeps the host's callback object (may be null; not owned), the path given at
// load and the alarm-handling switch; turns each host notify call into one typed
// handler call; builds every command a script sends; and sends "AS" to the host when
// it is destroyed, after the derived destructor and before its own fields go.
//
// Table order, which the host relies on: destructor, notify, then onControlEvent,
// onStatusEvent, onParentCommand, onIntegerEvent, onPointerEvent, onRecordEvent.
//
// Commands: each builder composes one text and passes it to host->notify with
// NOTIFY_COMMAND; the text is valid only during that call. Without a host nothing is
// sent. Replies to TG and XI are copied and handed back with NOTIFY_RELEASE exactly
// once, on every path; other replies are not handed back. Argument texts are placed
// into commands unchanged: nothing is escaped, and markers such as "%1" inside an
// argument are never substituted.
//
// Failures: nothing here catches. A failed allocation (std::bad_alloc) propagates out
// of notify, or out of the constructor, after every temporary of that call is freed.
//
// Tags on the members below:
//   [handler]  called by notify, inside the host's call, one at a time; it may call
//              the builders. Its argument (a view, a pointer) is valid only during the
//              call: keep copies, never the view or the pointer.
//   [builder]  sends its command synchronously from inside the host's current call
//              (a handler, or the constructor of a derived script, whose commands the
//              host receives within its call of the export); returns once the host has
//              answered. The command text is valid only during the host's notify call.
#pragma once

#include <zorv/parsed_command.h>
#include <zorv/zorv_client_callback.h>
#include <zorv/zorv_records.h>
#include <zorv/zorv_string.h>
#include <zorv/zorv_stringlist.h>

// A TG command for one property of one control, composed once when it is made, for a
// script that reads the same text again and again: textGet(command, out) sends
// TG 'PANEL' 'CONTROL' 'PROPERTY' and treats the reply as textGet(property, panel,
// control, out) does. Keeps copies of the three texts, and reads the characters of its
// texts once, when it is made (they stay valid, as the texts never change): so it is
// neither copied nor assigned.
class text_get_command {
public:
    text_get_command(const zorv_string& property, const zorv_string& panel, const zorv_string& control);
    text_get_command(const text_get_command&) = delete;
    text_get_command& operator=(const text_get_command&) = delete;

    const zorv_string& property() const noexcept { return property_; }
    const zorv_string& panel() const noexcept { return panel_; }
    const zorv_string& control() const noexcept { return control_; }
    // "TG 'PANEL' 'CONTROL' 'PROPERTY'".
    const zorv_string& text() const noexcept { return text_; }

private:
    friend class zorv_script_helper;

    zorv_string property_;
    zorv_string panel_;
    zorv_string control_;
    zorv_string text_;
    const char* propertyChars_;
    unsigned int propertyLength_;
    const char* controlChars_;
    const char* textChars_;
};

// A TP command for one property of one control, its fixed parts composed once when it
// is made: textPut(command, value) sends what textPut(property, value, panel, control)
// sends, TP 'PROPERTY=VALUE' 'PANEL' 'CONTROL'. Reads the characters of its parts once,
// when it is made: so it is neither copied nor assigned.
class text_put_command {
public:
    text_put_command(const zorv_string& property, const zorv_string& panel, const zorv_string& control);
    text_put_command(const text_put_command&) = delete;
    text_put_command& operator=(const text_put_command&) = delete;

    // "TP 'PROPERTY=' 'PANEL' 'CONTROL'": the command with an empty value.
    const zorv_string& text() const noexcept { return text_; }

private:
    friend class zorv_script_helper;

    zorv_string text_;
    const char* textChars_;
    unsigned int textLength_;
    unsigned int valueAt_;  // where the value goes in text_
};

class zorv_script_helper : public zorv_client_callback {
public:
    zorv_script_helper(zorv_client_callback* hostCallback, const char* path);
    zorv_script_helper(const zorv_script_helper&) = delete;
    zorv_script_helper& operator=(const zorv_script_helper&) = delete;

#if ZORV_MSVC_TABLE
    ~zorv_script_helper() override;
#else
    void* scalarDeletingDestructor(unsigned flags) override;
#endif

    // The dispatcher. [one call at a time] Kinds outside 1 to 7 call nothing. The
    // result is a reply buffer of length + 1 bytes for NOTIFY_PARENT with a non-empty
    // reply (the host hands it back with NOTIFY_RELEASE), and null otherwise.
    char* notify(void* payload, int kind) override;

    // [handler] NOTIFY_CONTROL, after the bulk alarm filter when alarm handling is on.
    virtual void onControlEvent(control_notify& event) = 0;
    // [handler] NOTIFY_STATUS. The result is discarded.
    virtual int onStatusEvent(status_notify& event) = 0;
    // [handler] NOTIFY_PARENT, with the payload parsed. The returned text becomes the
    // reply buffer; the empty text means no reply.
    virtual zorv_string onParentCommand(parent_notify& event) = 0;
    // [handler] NOTIFY_INTEGER, with the value carried in the payload. Does nothing here.
    virtual void onIntegerEvent(int& value);
    // [handler] NOTIFY_POINTER: the host's pointer, which the script must not free.
    virtual void onPointerEvent(void* pointer) = 0;
    // [handler] NOTIFY_RECORD: the host's record, unread. Does nothing here.
    virtual void onRecordEvent(record_notify& event);

#if !ZORV_MSVC_TABLE
    // Declared after the handlers so that GCC's two destructor entries come last.
    virtual ~zorv_script_helper();
#endif

    // Panel commands. panelShow: [builder] PS 'PANEL' '[PATH/]FILE' ['EXTRA']; true when
    // the host answered non-null, or when there is no host. The reply is not handed back.
    bool panelShow(const zorv_string& panel, const zorv_string& file, const zorv_string& extra);
    // [builder] TP 'PROPERTY=VALUE' 'PANEL' 'CONTROL'.
    void textPut(const zorv_string& property, const zorv_string& value, const zorv_string& panel,
                 const zorv_string& control);
    // [builder] TG 'PANEL' 'CONTROL' 'PROPERTY'. `out` gets the value behind "PROPERTY=", or the
    // whole reply for the property "all"; empty without a host, without a reply, or
    // when the reply names another property (then a message goes to debugTrace).
    void textGet(const zorv_string& property, const zorv_string& panel, const zorv_string& control,
                 zorv_string& out);
    // [builder] The same, with the command composed when `command` was made.
    void textGet(const text_get_command& command, zorv_string& out);
    // [builder] textPut with the fixed parts composed when `command` was made.
    void textPut(const text_put_command& command, const zorv_string& value);
    // [builder] XI 'PANEL' 'FILTER'. The identifiers the host answered, comma-separated, in its
    // order; empty without a host or without a reply.
    zorv_stringlist listControls(const zorv_string& panel, const zorv_string& filter);
    // Applies the string library's arg to a copy of `format` nine times, with the
    // arguments in order, so that a1 fills %1, a2 %2 and so on to %9, and writes the
    // result to the debugger output, with no line end. (Each arg works on the previous
    // result, so a marker inside an argument may be filled by a later one.)
    // Calls nothing of the host; callable from anywhere a builder is.
    // Arguments a call does not use may be left out (they are empty).
    void debugTrace(const zorv_string& format, const zorv_string& a1 = zorv_string(),
                    const zorv_string& a2 = zorv_string(), const zorv_string& a3 = zorv_string(),
                    const zorv_string& a4 = zorv_string(), const zorv_string& a5 = zorv_string(),
                    const zorv_string& a6 = zorv_string(), const zorv_string& a7 = zorv_string(),
                    const zorv_string& a8 = zorv_string(), const zorv_string& a9 = zorv_string());

    // Device commands, each a [builder]. The range commands are composed on the stack and
    // allocate nothing. When the three numbers need more than 26 characters (20 with
    // 'ADD'), the command is longer than 31 characters and is not sent at all: a cut
    // command could address another device or index. Then one line goes to the
    // debugger output (even without a host), "The RR command is too long (max 31
    // chars): not sent\n" with the command's mnemonic.
    void sendRR(int device, int first, int last, bool add);
    void sendRP(int device, int first, int last);
    void sendIR(int device, int first, int last, bool add);
    void sendIP(int device, int first, int last);
    // [builder] IW DEVICE 'TEXT' INDEX FLAG. A text longer than 256 characters first writes a
    // warning to the debugger output (even without a host) and is still sent whole.
    void sendIW(int device, const zorv_string& text, int index, bool flag);

    // [builder] Applies `action` to every alarm control of panel 1, all from inside the
    // current host call: XI '1' 'alm_', then for each listed control TP 'alarm=ACTION'
    // and, by the action's level: an acknowledgement ("ack" or "4", as AckAll sends)
    // reads its value with TG and writes TP 'value=4' unless the value is 0, 2, 3, 4 or 5;
    // another one-character level L writes TP 'value=L' without reading; any other
    // action (empty, or two characters or more) writes nothing more.
    void alarmActionAll(const zorv_string& action);

protected:
    zorv_client_callback* const host;
    zorv_string scriptPath;
    bool alarmHandling;

private:
    // "AS", the script's last command; sent by the destructor only.
    void sendAS();
    // Sends `command` and returns the host's reply (null without a host).
    char* send(const char* command);
    // Sends XI 'PANEL' 'FILTER' and returns the host's reply, for the caller to hand
    // back; null without a host or a reply.
    char* sendXI(const zorv_string& panel, const zorv_string& filter);
    void sendRange(const char* mnemonic, int device, int first, int last, bool add);
    // What textGet does with the host's reply to its TG (null: none): `out` gets the
    // value, and the reply is handed back. The property's characters are passed as read
    // (propertyChars, propertyLength), and the control as its NUL-terminated text.
    void takeTextReply(char* reply, const zorv_string& property, const char* propertyChars,
                       unsigned int propertyLength, const zorv_string& panel, const char* control, zorv_string& out);
    // alarmActionAll's work, with the action's level already derived from it.
    void alarmAction(const zorv_string& action, int level);
    // The bulk alarm filter; true when it consumed the event.
    bool filterAlarmEvent(control_notify& event);
};
