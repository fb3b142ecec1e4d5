#include "private_module_copy.h"

#if defined(_WIN32)
#  include <cctype>
#  include <filesystem>
#  include <system_error>

#  include <windows.h>

#  include "win32/seh_frame.h"
#endif

#if defined(_WIN32)

namespace {

namespace fs = std::filesystem;

// What comes between the module's file name and the process id in a copy's name.
constexpr const char* kCopyInfix = ".zorv-host-";

// True unless the process `id` is known to have ended (one of another user's is taken
// as running).
bool processRuns(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// The process id that `name` holds as a copy of the module file `moduleName`; 0 when it
// is no such copy.
DWORD copyOwner(const std::string& name, const std::string& moduleName) {
    const std::string prefix = moduleName + kCopyInfix;
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    unsigned long long id = 0;
    for (std::size_t at = prefix.size(); at < name.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(name[at]))) return 0;
        id = id * 10 + static_cast<unsigned>(name[at] - '0');
    }
    return id <= 0xFFFFFFFFull ? static_cast<DWORD>(id) : 0;
}

// Removes the copies beside the module of processes that no longer run. A copy still
// loaded somewhere cannot be removed anyway.
void removeStaleCopies(const fs::path& module) {
    const std::string moduleName = module.filename().string();
    const DWORD self = GetCurrentProcessId();
    std::error_code error;
    const fs::path folder = module.has_parent_path() ? module.parent_path() : fs::path(".");
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const DWORD owner = copyOwner(entry->path().filename().string(), moduleName);
        if (owner == 0 || owner == self || processRuns(owner)) continue;
        std::error_code ignored;
        fs::remove(entry->path(), ignored);
    }
}

std::string copyPath(const std::string& modulePath, DWORD processId) {
    return modulePath + kCopyInfix + std::to_string(processId);
}

}  // namespace

private_module_copy::private_module_copy(std::string modulePath) : module_(std::move(modulePath)), loaded_(module_) {
    const fs::path module(module_);
    removeStaleCopies(module);
    const fs::path copy = copyPath(module_, GetCurrentProcessId());
    std::error_code error;
    if (!fs::copy_file(module, copy, fs::copy_options::overwrite_existing, error)) {
        fs::remove(copy, error);
        return;  // the module's own file is loaded, and its load says what is wrong with it
    }
    loaded_ = copy.string();
    placeModuleAs(copy.filename().string(), module.filename().string());
}

private_module_copy::~private_module_copy() {
    if (loaded_ == module_) return;
    placeModuleAs("", "");
    std::error_code ignored;
    fs::remove(loaded_, ignored);
}

void private_module_copy::removeCopyOf(const std::string& modulePath, unsigned long processId) {
    if (processId == 0) return;
    std::error_code ignored;
    fs::remove(copyPath(modulePath, processId), ignored);
}

#else

private_module_copy::private_module_copy(std::string modulePath) : module_(std::move(modulePath)), loaded_(module_) {}

private_module_copy::~private_module_copy() = default;

void private_module_copy::removeCopyOf(const std::string&, unsigned long) {}

#endif

std::string private_module_copy::toldAsTheModule(std::string text) const {
    if (loaded_ == module_) return text;
    for (std::size_t at = text.find(loaded_); at != std::string::npos; at = text.find(loaded_, at + module_.size())) {
        text.replace(at, loaded_.size(), module_);
    }
    return text;
}
