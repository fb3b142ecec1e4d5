/*
 * Wraps the platform's loader, error, thread and clock calls twice, once for Windows and once for
 * POSIX, behind the same functions; the file reader at the end uses plain C streams for both.
 * Loading goes from opening the module to finding its export. Whatever step fails, the result
 * holds a null handle and a text. The system keeps just the latest error, so each error text is
 * taken before the clean-up that could replace it.
 */
#include "system_calls.h"

#include <cstdio>

#if defined(_WIN32)

extern "C" {
// These declarations have to agree with the system's own: `extern "C"` and `__stdcall` decide the
// symbol the linker looks for and, on 32-bit Windows, who clears the stack. Handles are plain
// `void*` and DWORD is `unsigned long`, which stays 32 bits wide on 64-bit Windows too.
__declspec(dllimport) void* __stdcall LoadLibraryExA(const char* name, void* file, unsigned long flags);
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) unsigned long __stdcall GetLastError();
__declspec(dllimport) unsigned long __stdcall GetFullPathNameA(const char* name, unsigned long size, char* out,
                                                               char** filePart);
__declspec(dllimport) unsigned long __stdcall FormatMessageA(unsigned long flags, const void* source,
                                                             unsigned long message, unsigned long language,
                                                             char* out, unsigned long size, void* arguments);
__declspec(dllimport) int __stdcall GetModuleHandleExA(unsigned long flags, const char* name, void** module);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module, char* out, unsigned long size);
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId();
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);
}

namespace {

constexpr unsigned long kAlteredSearchPath = 0x8;     // LOAD_WITH_ALTERED_SEARCH_PATH
constexpr unsigned long kModuleNotFound = 126;        // ERROR_MOD_NOT_FOUND
constexpr unsigned long kFromAddress = 0x4;           // GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
constexpr unsigned long kUnchangedRefcount = 0x2;     // GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT
constexpr unsigned long kFromSystem = 0x1000 | 0x200; // FORMAT_MESSAGE_FROM_SYSTEM | _IGNORE_INSERTS

}  // namespace

std::string lastSystemError() {
    // Read first, since the calls below may set a new error code.
    const unsigned long code = GetLastError();
    char text[512];
    unsigned long length = FormatMessageA(kFromSystem, nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
    const std::string number = "error " + std::to_string(code);
    return length > 0 ? std::string(text, length) + " (" + number + ")" : "Windows " + number;
}

namespace {

// A bare name is left to the system's module search. A name with a folder is made absolute first,
// because the altered search path is defined for absolute paths; it then looks for the module's
// imports in the module's own folder.
void* load(const std::string& path) {
    if (path.find_first_of("/\\") == std::string::npos) return LoadLibraryA(path.c_str());
    char full[260];
    const unsigned long length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small the call returns the size it needs, counting the NUL: 259
    // characters fit and return 259, while 260 return 261 and take this branch.
    if (length == 0 || length >= sizeof full) return LoadLibraryA(path.c_str());
    void* module = LoadLibraryExA(full, nullptr, kAlteredSearchPath);
    // This error also stands for a missing import, so the standard search order gets a second try
    // before the load counts as failed.
    if (!module && GetLastError() == kModuleNotFound) module = LoadLibraryA(full);
    return module;
}

}  // namespace

// On success `handle` and `load` are both set and `error` is empty. `load` points into the module,
// so it must not be called once the handle has gone to unloadScriptModule.
loaded_module loadScriptModule(const std::string& path) {
    loaded_module module;
    module.handle = load(path);
    if (!module.handle) {
        module.error = "cannot load " + path + ": " + lastSystemError();
        return module;
    }
    void* address = GetProcAddress(module.handle, ZORV_LOAD_FUNCTION_NAME);
    if (!address) {
        module.error = path + " has no export " ZORV_LOAD_FUNCTION_NAME ": " + lastSystemError();
        FreeLibrary(module.handle);
        module.handle = nullptr;
        return module;
    }
    module.load = reinterpret_cast<zorv_load_function>(address);
    return module;
}

void unloadScriptModule(void* handle) {
    if (handle) FreeLibrary(handle);
}

std::string ownModulePath() {
    void* self = nullptr;
    // With the from-address flag the name argument is an address inside the wanted module, here
    // this function's own. The reference count stays as it was, so there is no handle to free.
    if (!GetModuleHandleExA(kFromAddress | kUnchangedRefcount, reinterpret_cast<const char*>(&ownModulePath), &self)) {
        return "";
    }
    char name[1024];
    const unsigned long length = GetModuleFileNameA(self, name, sizeof name);
    // A truncated name returns the full buffer size, so a length of 1024 is refused rather than
    // passed on as a cut path.
    return length > 0 && length < sizeof name ? std::string(name, length) : "";
}

// The system may give the number to a new thread once this one has ended.
unsigned long currentThread() { return GetCurrentThreadId(); }

long long monotonicMicroseconds() {
    long long count = 0;
    long long frequency = 1;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // Multiplying in `double` avoids an overflow: at 10 MHz, count times 1,000,000 would leave 64
    // bits after about ten days. A count of 25,000,000 at that frequency gives 2,500,000.
    return static_cast<long long>(static_cast<double>(count) * 1e6 / static_cast<double>(frequency));
}

#else

#  include <cerrno>
#  include <cstring>
#  include <dlfcn.h>
#  include <pthread.h>
#  include <time.h>

std::string lastSystemError() { return std::strerror(errno); }

loaded_module loadScriptModule(const std::string& path) {
    loaded_module module;
    // A path without a slash would make dlopen search the library path instead.
    const std::string located = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol here, so a missing one fails the load with a reason instead
    // of ending the process at a later call. RTLD_LOCAL keeps the module's symbols out of the
    // lookup for modules loaded afterwards.
    module.handle = dlopen(located.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) {
        module.error = "cannot load " + path + ": " + dlerror();
        return module;
    }
    // Drops any older message, so that the one read after dlsym belongs to dlsym. It may still be
    // null, when the symbol exists with a null address; the error then ends without a reason.
    dlerror();
    void* address = dlsym(module.handle, ZORV_LOAD_FUNCTION_NAME);
    if (!address) {
        const char* reason = dlerror();
        module.error = path + " has no export " ZORV_LOAD_FUNCTION_NAME + (reason ? std::string(": ") + reason : "");
        dlclose(module.handle);
        module.handle = nullptr;
        return module;
    }
    module.load = reinterpret_cast<zorv_load_function>(address);
    return module;
}

void unloadScriptModule(void* handle) {
    if (handle) dlclose(handle);
}

std::string ownModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownModulePath), &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

unsigned long currentThread() { return static_cast<unsigned long>(pthread_self()); }

long long monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication, so a 32-bit `time_t` cannot overflow. 2 s and 500,999 ns
    // give 2,000,500.
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

#endif

// Binary mode keeps Windows from changing line ends. A read of zero bytes means either the end or
// an error, which ferror tells apart while the file is still open. After a failed read, `out`
// keeps the blocks appended so far.
bool readWholeFile(const std::string& path, std::string& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) out.append(block, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
