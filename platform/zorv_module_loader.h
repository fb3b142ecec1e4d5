// zorv_module: a loaded script module, for hosts. Loads with LoadLibrary on Windows
// (a path with a folder part with LoadLibraryEx and LOAD_WITH_ALTERED_SEARCH_PATH, so
// that the DLLs it imports are looked for in its own folder first, and then, if that
// finds them nowhere, in the usual order, the host's own folder included) and dlopen
// elsewhere, finds the export by its plain name, and unloads on destruction. A failed
// load leaves the object closed, with the reason in error(): "cannot load PATH: "
// and the system's message.
#pragma once

#include <string>

#include <zorv/zorv_client_callback.h>

class zorv_module {
public:
    explicit zorv_module(const std::string& path);
    ~zorv_module();
    zorv_module(const zorv_module&) = delete;
    zorv_module& operator=(const zorv_module&) = delete;

    bool isLoaded() const { return handle_ != nullptr; }
    // The export load_zorv_client_script, or null (with error() saying why).
    zorv_load_function loadFunction();
    const std::string& error() const { return error_; }
    // Leaves the module loaded at destruction: after a crash inside it, its unload code
    // is not run on whatever state the crash left.
    void keepLoaded() { keep_ = true; }

private:
    void* handle_ = nullptr;
    std::string error_;
    bool keep_ = false;
};
