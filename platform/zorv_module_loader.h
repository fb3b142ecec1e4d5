// zorv_module: a loaded script module, for hosts. Loads with LoadLibrary on Windows
// and dlopen elsewhere, finds the export by its plain name, and unloads on
// destruction. A failed load leaves the object closed, with the reason in error().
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

private:
    void* handle_ = nullptr;
    std::string error_;
};
