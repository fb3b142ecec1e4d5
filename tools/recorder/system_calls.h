// The few calls of the operating system that the recorder makes, in one shape on every
// platform: loading a module and finding its export, reading a whole file, the
// recorder's own file name, the calling thread and a monotonic clock. Declared here rather than through <windows.h>,
// which not every Windows toolchain of this project can compile.
//
// Texts in, texts out; nothing here keeps state or throws.
#pragma once

#include <string>

#include <zorv/zorv_client_callback.h>

// A loaded module: its handle, or null with `error` saying why ("cannot load FILE:
// REASON", "FILE has no export load_zorv_client_script: REASON").
struct loaded_module {
    void* handle = nullptr;
    zorv_load_function load = nullptr;
    std::string error;
};
// Loads `path` (a path with a folder loads its imports from that folder first) and
// finds its export. A module without the export is unloaded again.
loaded_module loadScriptModule(const std::string& path);
void unloadScriptModule(void* handle);

// Appends the bytes of the file `path` to `out`; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out);

// The file name of the module that holds this code (the recorder itself); empty when
// the system does not say.
std::string ownModulePath();

// The system's message for the latest failed call of this thread, with its number on
// Windows: "The system cannot find the path specified. (error 3)", "Permission denied".
std::string lastSystemError();

// An identifier of the calling thread, equal for calls on the same thread.
unsigned long currentThread();

// Microseconds since an arbitrary start, never going back.
long long monotonicMicroseconds();
