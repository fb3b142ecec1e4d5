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
// This header includes nothing, so that hosts built with any compiler can use it.
#pragma once

enum zorv_notify_kind : int {
    NOTIFY_COMMAND = 0,  // script to host: NUL-terminated command text
    NOTIFY_STATUS = 1,   // host to script: status_record*
    NOTIFY_CONTROL = 2,  // host to script: control_record*
    NOTIFY_PARENT = 3,   // host to script: command path text or null; the result is a reply buffer
    NOTIFY_POINTER = 4,  // host to script: a pointer passed on unread
    NOTIFY_RELEASE = 5,  // both ways: a reply buffer the receiver returned earlier, or null
    NOTIFY_RECORD = 6,   // host to script: a host record the module does not read
    NOTIFY_INTEGER = 7,  // host to script: a 32-bit value carried in the payload argument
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
    // Entry 1. The payload and any returned buffer follow the rules of `kind`.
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
