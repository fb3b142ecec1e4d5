#include "zorv_module_loader.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#if defined(_WIN32)

namespace {

// The system's message for the last error, with its number: "The specified module
// could not be found. (error 126)".
std::string lastError() {
    const DWORD code = GetLastError();
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
    const std::string number = "error " + std::to_string(code);
    return length > 0 ? std::string(text, length) + " (" + number + ")" : "Windows " + number;
}

HMODULE load(const std::string& path) {
    if (path.find_first_of("/\\") == std::string::npos) return LoadLibraryA(path.c_str());
    // The altered search order takes the folder of a full path only.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return LoadLibraryA(path.c_str());
    HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // That order leaves out the host's own folder, where the module's imports (the string
    // library, the compiler's runtime) may sit instead: then the usual order, which has it.
    if (!module && GetLastError() == ERROR_MOD_NOT_FOUND) module = LoadLibraryA(full);
    return module;
}

}  // namespace

zorv_module::zorv_module(const std::string& path) {
    handle_ = reinterpret_cast<void*>(load(path));
    if (!handle_) error_ = "cannot load " + path + ": " + lastError();
}

zorv_module::~zorv_module() {
    if (handle_ && !keep_) FreeLibrary(static_cast<HMODULE>(handle_));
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
    if (handle_ && !keep_) dlclose(handle_);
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
