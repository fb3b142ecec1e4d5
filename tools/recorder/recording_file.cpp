/*
 * Holds a file under a lock and appends to it by copying into a shared memory mapping, with one
 * set of system calls for Windows and one for POSIX. The order is claim, start, then writes, which
 * land at end_ and call unmap and map again when the capacity is used up. A failure after the
 * claim closes the file and leaves view_ null, so later writes do nothing while error_ keeps the
 * reason. Closing cuts off the spare line ends, and the destructor does it too.
 */
#include "recording_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "recorder_settings.h"
#include "system_calls.h"

namespace {

// One mebibyte. It must not be zero, as write() reaches a larger capacity only by doubling.
constexpr std::size_t kFirstCapacity = 1 << 20;
// The numbers a recording's files may take: a host with more recordings at once than
// this records the rest nowhere.
constexpr int kMostRecordings = 99;

// Takes the system's last error at the time of the call, so it comes before close(), whose own
// calls could replace that error.
std::string systemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + lastSystemError();
}

}  // namespace

#if defined(_WIN32)

extern "C" {
__declspec(dllimport) void* __stdcall CreateFileA(const char* name, unsigned long access, unsigned long share,
                                                  void* security, unsigned long disposition, unsigned long flags,
                                                  void* templateFile);
__declspec(dllimport) void* __stdcall CreateFileMappingA(void* file, void* security, unsigned long protect,
                                                         unsigned long sizeHigh, unsigned long sizeLow,
                                                         const char* name);
__declspec(dllimport) void* __stdcall MapViewOfFile(void* mapping, unsigned long access, unsigned long offsetHigh,
                                                    unsigned long offsetLow, std::size_t bytes);
__declspec(dllimport) int __stdcall UnmapViewOfFile(const void* view);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) unsigned long __stdcall SetFilePointer(void* file, long distance, long* distanceHigh,
                                                             unsigned long method);
__declspec(dllimport) int __stdcall SetEndOfFile(void* file);
__declspec(dllimport) unsigned long __stdcall GetLastError();
}

namespace {

void* const kInvalidHandle = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
constexpr unsigned long kReadWrite = 0x80000000ul | 0x40000000ul;  // GENERIC_READ | GENERIC_WRITE
// Readers may open the file as it is written; a second writer may not.
constexpr unsigned long kShareForReading = 0x1 | 0x4;  // FILE_SHARE_READ | FILE_SHARE_DELETE
constexpr unsigned long kOpenAlways = 4;
constexpr unsigned long kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr unsigned long kNormal = 0x80;       // FILE_ATTRIBUTE_NORMAL
constexpr unsigned long kPageReadWrite = 0x04;
constexpr unsigned long kMapWrite = 0x0002;   // FILE_MAP_WRITE
constexpr unsigned long kFromStart = 0;       // FILE_BEGIN

}  // namespace

// When the file is held, path_ and error_ stay as they were, and the same object can claim the
// next numbered name.
recording_file::claim_result recording_file::claim(const std::string& path) {
    void* file = CreateFileA(path.c_str(), kReadWrite, kShareForReading, nullptr, kOpenAlways, kNormal, nullptr);
    if (file == kInvalidHandle) {
        if (GetLastError() == kSharingViolation) return claim_result::held;
        path_ = path;
        error_ = systemError("cannot create", path);
        return claim_result::failed;
    }
    path_ = path;
    file_ = file;
    return claim_result::claimed;
}

void recording_file::start() {
    started_ = true;
    SetFilePointer(file_, 0, nullptr, kFromStart);
    if (!SetEndOfFile(file_)) {
        error_ = systemError("cannot empty", path_);
        close();
        return;
    }
    map(kFirstCapacity);
}

// capacity_ still holds the old size here: growing from 1 MiB to 2 MiB fills only the second MiB
// with line ends and keeps the lines before it. Creating the mapping object lengthens the file to
// the new capacity.
bool recording_file::map(std::size_t capacity) {
    mapping_ = CreateFileMappingA(file_, nullptr, kPageReadWrite, 0, static_cast<unsigned long>(capacity), nullptr);
    view_ = mapping_ ? static_cast<char*>(MapViewOfFile(mapping_, kMapWrite, 0, 0, capacity)) : nullptr;
    if (!view_) {
        error_ = systemError("cannot map", path_);
        close();
        return false;
    }
    std::memset(view_ + capacity_, '\n', capacity - capacity_);
    capacity_ = capacity;
    return true;
}

void recording_file::unmap() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
}

void recording_file::close() {
    // Windows does not cut a file while a view of it is mapped, so the mapping goes first.
    unmap();
    if (!file_) return;
    // A file claimed but not started keeps its old contents and length.
    if (started_) {
        SetFilePointer(file_, static_cast<long>(end_), nullptr, kFromStart);
        SetEndOfFile(file_);
    }
    CloseHandle(file_);
    file_ = nullptr;
}

#else

#  include <cerrno>
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/mman.h>
#  include <unistd.h>

namespace {

// Descriptor 0 is valid, so it is kept as 1 and null still means no file.
int descriptorOf(void* file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }

}  // namespace

recording_file::claim_result recording_file::claim(const std::string& path) {
    path_ = path;
    // O_CLOEXEC keeps a program started by the host from inheriting the descriptor, and with it
    // the lock.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error_ = systemError("cannot create", path);
        return claim_result::failed;
    }
    // The lock belongs to this one opening of the file, so a second open in the same process is
    // refused as well; LOCK_NB returns at once rather than waiting.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (!held) error_ = systemError("cannot lock", path);
        ::close(descriptor);
        if (held) path_.clear();
        return held ? claim_result::held : claim_result::failed;
    }
    file_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor) + 1);
    return claim_result::claimed;
}

void recording_file::start() {
    started_ = true;
    if (::ftruncate(descriptorOf(file_), 0) != 0) {
        error_ = systemError("cannot empty", path_);
        close();
        return;
    }
    map(kFirstCapacity);
}

namespace {

// Writes line ends from `from` to `to` of the file: the system fills its own pages in
// large pieces, where line ends stored through the mapping would take a page fault for
// every page (the dearest part of a recording's writing).
bool fillWithLineEnds(int descriptor, std::size_t from, std::size_t to) {
    static const std::string lineEnds(std::size_t{1} << 16, '\n');
    while (from < to) {
        // At most 64 KiB a turn, so a fresh 1 MiB takes 16 full writes; a short write moves from
        // on by what was taken, and the next turn goes on there.
        const std::size_t length = std::min(lineEnds.size(), to - from);
        const ssize_t written = ::pwrite(descriptor, lineEnds.data(), length, static_cast<off_t>(from));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        from += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool recording_file::map(std::size_t capacity) {
    const int descriptor = descriptorOf(file_);
    void* view = MAP_FAILED;
    // The file must reach the new capacity before it is mapped, since touching a page past its end
    // raises SIGBUS.
    if (fillWithLineEnds(descriptor, capacity_, capacity)) {
        view = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    }
    if (view == MAP_FAILED) {
        error_ = systemError("cannot map", path_);
        close();
        return false;
    }
    view_ = static_cast<char*>(view);
    capacity_ = capacity;
    return true;
}

void recording_file::unmap() {
    if (view_) ::munmap(view_, capacity_);
    view_ = nullptr;
}

void recording_file::close() {
    unmap();
    if (!file_) return;
    const int descriptor = descriptorOf(file_);
    if (started_ && ::ftruncate(descriptor, static_cast<off_t>(end_)) != 0 && error_.empty()) {
        error_ = systemError("cannot cut", path_);
    }
    ::close(descriptor);
    file_ = nullptr;
}

#endif

recording_file::~recording_file() { close(); }

void recording_file::write(const char* lines, std::size_t length) {
    if (!view_ || length == 0) return;
    // With 1,048,000 bytes written, 1,000 more pass 1,048,576, so the capacity doubles to
    // 2,097,152. If mapping fails, these lines are dropped and the file is cut to those already
    // written.
    if (end_ + length > capacity_) {
        std::size_t capacity = capacity_;
        while (end_ + length > capacity) capacity *= 2;
        unmap();
        if (!map(capacity)) return;
    }
    std::memcpy(view_ + end_, lines, length);
    end_ += length;
}

void recording_file::rewriteEvent(std::initializer_list<const std::string*> pieces) {
    end_ = eventStart_;
    for (const std::string* piece : pieces) write(*piece);
}

void recording_file::claimRecording(recording_file& scenario, recording_file& trace,
                                    const std::string& scenarioPath, const std::string& tracePath) {
    using claim_result = recording_file::claim_result;
    for (int number = 1; number <= kMostRecordings; ++number) {
        const claim_result got = scenario.claim(numberedPath(scenarioPath, number));
        // A failure ends the search rather than trying the next number; the trace is then left
        // without a file.
        if (got == claim_result::failed) return;
        if (got == claim_result::held) continue;
        if (trace.claim(numberedPath(tracePath, number)) == claim_result::held) {
            // Both files carry the same number, so a held trace gives up the scenario too: with
            // session.trace held, session.scenario is released unchanged and the session-2 pair is
            // tried.
            scenario.close();
            continue;
        }
        scenario.start();
        // A trace that failed to open does not stop the scenario, which is recorded alone.
        if (trace.error().empty()) trace.start();
        return;
    }
    scenario.path_ = scenarioPath;
    scenario.error_ = "cannot create " + scenarioPath + ": it and its " + std::to_string(kMostRecordings - 1) +
                      " numbered names are held by other recordings";
}
