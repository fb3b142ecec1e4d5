#include "zorv_module_loader.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#if defined(_WIN32)

namespace {
std::string lastError() { return "Windows error " + std::to_string(GetLastError()); }
}  // namespace

zorv_module::zorv_module(const std::string& path) {
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle_) error_ = "cannot load " + path + ": " + lastError();
}

zorv_module::~zorv_module() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

zorv_load_function zorv_module::loadFunction() {
    if (!handle_) return nullptr;
    FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), ZORV_LOAD_FUNCTION_NAME);
    if (!address) {
        error_ = std::string("export ") + ZORV_LOAD_FUNCTION_NAME + " not found: " + lastError();
        return nullptr;
    }
    return reinterpret_cast<zorv_load_function>(reinterpret_cast<void*>(address));
}

#else

zorv_module::zorv_module(const std::string& path) {
    // A path without a slash would make dlopen search the library path instead.
    const std::string located = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(located.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = "cannot load " + path + ": " + dlerror();
}

zorv_module::~zorv_module() {
    if (handle_) dlclose(handle_);
}

zorv_load_function zorv_module::loadFunction() {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, ZORV_LOAD_FUNCTION_NAME);
    if (!address) {
        const char* reason = dlerror();
        error_ = std::string("export ") + ZORV_LOAD_FUNCTION_NAME + " not found" + (reason ? std::string(": ") + reason : "");
        return nullptr;
    }
    return reinterpret_cast<zorv_load_function>(address);
}

#endif
