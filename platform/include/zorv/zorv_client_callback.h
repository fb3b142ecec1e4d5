// The interface between the host and a script module, as both sides compile it.
//
// Both sides implement zorv_client_callback: the host hands its own object to the
// module's export, and the module returns a script object. Every exchange afterwards
// is one notify(payload, kind) call, in either direction.
//
// The table the host sees has exactly two entries: the destructor, then notify. The
// platform's own compiler gives a virtual destructor one table entry, which takes a
// flags word (bit 0: free the object after destroying it) and returns the object's
// address. GCC and clang in their GNU mode would give it two entries and move notify
// to the third place, so outside MSVC's ABI the first entry is declared by hand and
// this class has no virtual destructor; destroy script objects with zorv_destroy.
//
// Calls and threads: the host makes one call into the module at a time (the export,
// notify, the destructor), all on its own thread; the module starts no threads and
// calls the host back only synchronously, from inside such a call, so the host gets
// commands nested in its own calls. The host does not call the module from inside
// its handling of a command. Every payload is valid only during the call it comes
// with; a receiver keeps copies, never the pointer.
//
// This header includes nothing, so that hosts built with any compiler can use it.
#pragma once

// The kind of every notify call: its direction, its payload, and what its result is.
enum zorv_notify_kind : int {
    // script -> host: a NUL-terminated command text. Result: the host's reply or null;
    // for TG and XI a buffer the host keeps until the script hands it back with
    // NOTIFY_RELEASE (at once, exactly once); any other reply is never handed back.
    NOTIFY_COMMAND = 0,
    NOTIFY_STATUS = 1,   // host -> script: status_record*, or null. Result: null.
    NOTIFY_CONTROL = 2,  // host -> script: control_record*, or null. Result: null.
    // host -> script: a command path text, or null. Result: null, or a reply buffer of
    // the module's (length + 1 bytes) that the host hands back with NOTIFY_RELEASE
    // when done and never frees itself.
    NOTIFY_PARENT = 3,
    NOTIFY_POINTER = 4,  // host -> script: a host pointer, passed on unread. Result: null.
    // both ways: a buffer the receiver handed out earlier, now its own again to free;
    // or null, which the host ignores. Result: null. A script has no reason to hand
    // back null, so zorv-host, which checks the contract, reports it as a fault.
    NOTIFY_RELEASE = 5,
    NOTIFY_RECORD = 6,   // host -> script: a host record the module does not read. Result: null.
    NOTIFY_INTEGER = 7,  // host -> script: a 32-bit value carried in the payload argument. Result: null.
};

#if defined(_MSC_VER)
#  define ZORV_MSVC_TABLE 1
#else
#  define ZORV_MSVC_TABLE 0
#endif

class zorv_client_callback {
public:
#if ZORV_MSVC_TABLE
    virtual ~zorv_client_callback() {}
#else
    // Entry 0: destroys the whole object; with bit 0 of `flags` set, frees it too.
    // Returns the object's address.
    virtual void* scalarDeletingDestructor(unsigned flags) = 0;
#endif
    // Entry 1. [one call at a time] [the caller's thread] The payload and the result
    // follow the rules of `kind`. Into the script, the script may call the host's
    // notify from inside this call; into the host, the host answers within the call.
    virtual char* notify(void* payload, int kind) = 0;

#if !ZORV_MSVC_TABLE
protected:
    ~zorv_client_callback() = default;
#endif
};

// Destroys and frees an object reached through its interface, on every compiler.
inline void zorv_destroy(zorv_client_callback* object) {
#if ZORV_MSVC_TABLE
    delete object;
#else
    if (object) object->scalarDeletingDestructor(1);
#endif
}

// Marks a module's load function as exported from its DLL or shared object.
#if defined(_WIN32)
#  define ZORV_MODULE_EXPORT __declspec(dllexport)
#else
#  define ZORV_MODULE_EXPORT __attribute__((visibility("default")))
#endif

// The module's only export. `path` is NUL-terminated and may be empty. The result is
// the new script object, owned by the host until it destroys it with zorv_destroy.
extern "C" {
typedef zorv_client_callback* (*zorv_load_function)(zorv_client_callback* host, const char* path);
}
#define ZORV_LOAD_FUNCTION_NAME "load_zorv_client_script"
