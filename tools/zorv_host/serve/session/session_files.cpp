/*
 * Keeps a session's past on disk: a folder is made for the object and deleted with it, text is
 * appended through a stdio buffer, and a reader opens the same path on its own. Writer and reader
 * share only the path and a byte count, so the reader depends on flush() having run and stops at
 * its count even if the file has grown since. A folder or spill file that cannot be made leaves
 * the reason in error_.
 */
#include "session_files.h"

#include <filesystem>
#include <string>
#include <random>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <cerrno>
#  include <csignal>
#  include <cstdlib>
#  include <cstring>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A spill file's buffer: the system is asked to write once for many entries' lines.
constexpr std::size_t kSpillBuffer = 64 << 10;

constexpr const char* kPrefix = "zorv-serve-";

#if defined(_WIN32)
unsigned long thisProcess() { return GetCurrentProcessId(); }
bool processRuns(unsigned long id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it runs
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}
#else
unsigned long thisProcess() { return static_cast<unsigned long>(getpid()); }
// Signal 0 delivers nothing and only asks whether the process exists. An error other than ESRCH,
// such as EPERM for another user's process, still means that it runs.
bool processRuns(unsigned long id) { return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH; }
#endif

// The folders of this user's servers that ended without removing theirs (killed
// outright): named zorv-serve-PID-..., their process no longer runs.
void removeFoldersOfEndedServers(const fs::path& temporary) {
    std::error_code failure;
    // increment() with an error code ends the loop on a failure, where a range-based for would
    // throw out of the constructor.
    for (fs::directory_iterator entry(temporary, failure), end; !failure && entry != end; entry.increment(failure)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0) continue;
        const std::string rest = name.substr(std::string(kPrefix).size());
        const std::size_t dash = rest.find('-');
        // From "zorv-serve-4321-ab12cd" rest is "4321-ab12cd" and dash is 4, which is also the
        // first non-digit, so it passes. "43a1-x" fails, its first non-digit being at 2. At most
        // nine digits keep stoul within a 32-bit unsigned long.
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash || dash > 9) continue;
        const unsigned long id = std::stoul(rest.substr(0, dash));
        // This process is skipped too, since another session_folder in it may still be in use.
        if (id == thisProcess() || processRuns(id)) continue;
#if !defined(_WIN32)
        struct stat held {};
        // lstat does not follow links, so a symbolic link with a matching name is passed over, as
        // is anything this user does not own.
        if (lstat(entry->path().c_str(), &held) != 0 || held.st_uid != getuid() || !S_ISDIR(held.st_mode)) continue;
#endif
        std::error_code ignored;
        fs::remove_all(entry->path(), ignored);
    }
}

}  // namespace

session_folder::session_folder() {
    std::error_code failure;
    const fs::path temporary = fs::temp_directory_path(failure);
    if (failure) {
        error_ = "no temporary folder: " + failure.message();
        return;
    }
    removeFoldersOfEndedServers(temporary);
    const std::string prefix = kPrefix + std::to_string(thisProcess()) + "-";
#if !defined(_WIN32)
    std::string pattern = (temporary / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen characters over the six X's, so it needs a writable buffer that
    // ends in NUL. It picks the name and makes the folder in one call.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error_ = "cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
        return;
    }
    path_ = name.data();
#else
    std::random_device source;
    static const char digits[] = "0123456789abcdef";
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
        std::string name = prefix;
        for (int i = 0; i < 12; ++i) name += digits[source() % 16];
        const fs::path candidate = temporary / name;
        // create_directory returns false for a name that is already taken, which leads to another
        // try. path_ is set only for a folder made here, so the destructor cannot remove someone
        // else's.
        if (fs::create_directory(candidate, failure)) path_ = candidate.string();
    }
    if (path_.empty()) error_ = "cannot make a folder in " + temporary.string() + ": " + failure.message();
#endif
}

session_folder::~session_folder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string session_folder::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

bool spill_file::open(const std::string& path) {
    // Lets one object be opened again: the earlier file is closed before its path and size are
    // replaced.
    close();
    path_ = path;
    size_ = 0;
    error_.clear();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = "cannot write " + path;
        return false;
    }
    // The buffer has to be set before the first write on the stream.
    std::setvbuf(file_, nullptr, _IOFBF, kSpillBuffer);
    return true;
}

void spill_file::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void spill_file::append(std::string_view text) {
    if (!file_) return;
    // Because of the buffer, a full disk may show only at a later append than the one whose text
    // was lost. The first error is kept.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() && error_.empty()) {
        error_ = "cannot write " + path_ + " (is the disk full?)";
    }
    size_ += text.size();
}

void spill_file::flush() {
    if (file_) std::fflush(file_);
}

void spill_file::clear() {
    if (!file_) return;
    // Reopened empty: the system takes the bytes back at once.
    file_ = std::freopen(path_.c_str(), "wb", file_);
    if (file_) {
        std::setvbuf(file_, nullptr, _IOFBF, kSpillBuffer);
    } else if (error_.empty()) {
        error_ = "cannot write " + path_;
    }
    size_ = 0;
}

line_reader::line_reader(const std::string& path, std::uint64_t bytes) : file_(std::fopen(path.c_str(), "rb")), left_(bytes) {}

line_reader::~line_reader() {
    if (file_) std::fclose(file_);
}

bool line_reader::next(std::string& line) {
    line.clear();
    if (!file_ || left_ == 0) return false;
    // The lines are escaped text: no NUL among them, so a piece's length is strlen's.
    char chunk[4096];
    while (left_ > 0) {
        // fgets reads one byte less than room, hence the + 1: with 10 bytes left room is 11 and at
        // most 10 are read. Longer stretches go in pieces of up to 4095 bytes.
        const int room = static_cast<int>(left_ + 1 < sizeof chunk ? left_ + 1 : sizeof chunk);
        if (!std::fgets(chunk, room, file_)) {
            // The file ended before the promised count or could not be read; later calls return
            // false at once.
            left_ = 0;
            break;
        }
        const std::size_t got = std::char_traits<char>::length(chunk);
        left_ -= got < left_ ? got : left_;
        if (got > 0 && chunk[got - 1] == '\n') {
            line.append(chunk, got - 1);
            return true;
        }
        line.append(chunk, got);
    }
    // A last line without a newline still counts as a line. An empty line in the middle has
    // already returned true above.
    return !line.empty();
}
