// recording_file: the scenario file a recorder writes. The file is mapped into memory
// and every piece is copied into the mapping as it is written, so it is in the
// system's hands at once: a host that dies leaves the file complete to its last call,
// without a system call per write. The mapping grows by doubling; the part not yet
// written holds line ends, which a scenario reads as blank lines (outside Windows they
// are written into the file before it is mapped, which costs the system far less than
// storing them through the mapping page by page, and leaves no part of the mapping
// that a full disk could fail to hold), and the file is cut to what was written when
// it is closed.
//
// An event's lines are written as the event goes (its line first, then each command),
// and once it has returned they are written again from where the event began, now with
// the host's answers ahead of the event line; the second writing is never shorter than
// the first, so nothing of the first is left behind it.
//
// A recording file is held by one object alone: it is opened without being emptied
// and locked (on Windows opened without sharing it for writing, elsewhere with an
// exclusive flock) before it is emptied, so that a second recording, of this process
// or another, finds it held and leaves it untouched rather than cutting a file that
// the first still maps.
//
// A file that cannot be made, mapped or grown says why in error() and takes nothing
// more; one object per file, used from one thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

class recording_file {
public:
    // What claim() found.
    enum class claim_result { claimed, held, failed };

    recording_file() = default;
    // Closes the file; one that was started is cut to what was written.
    ~recording_file();
    recording_file(const recording_file&) = delete;
    recording_file& operator=(const recording_file&) = delete;

    // Opens and locks the file at `path` (made when missing) without changing it: held
    // when another recording holds it (this object stays without a file), failed when
    // it cannot be opened (error() says why). Called once, on an object without a file.
    claim_result claim(const std::string& path);
    // Empties the claimed file and maps it: from here on it takes what is written.
    void start();
    // Closes the file (one started is cut to what was written), releasing its lock.
    void close();

    // Claims the files of a recording: `scenario` and `trace` at the paths themselves,
    // or, when another recording holds either, the first pair after them numbered -2,
    // -3, ... (numberedPath() of recorder_settings.h) that no recording holds, and starts
    // both. A failure is in the error() of the file concerned (every number held: the
    // scenario's).
    static void claimRecording(recording_file& scenario, recording_file& trace, const std::string& scenarioPath,
                               const std::string& tracePath);

    // Empty while the file takes what is written; else the first reason it did not.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    // Appends `length` bytes of lines (each with its line end).
    void write(const char* lines, std::size_t length);
    void write(const std::string& lines) { write(lines.data(), lines.size()); }
    // An event begins here: rewriteEvent() writes from this point on.
    void beginEvent() { eventStart_ = end_; }
    // Writes the pieces, one after the other, from the event's beginning (see above).
    void rewriteEvent(std::initializer_list<const std::string*> pieces);

private:
    // Maps `capacity` bytes of the file; false with error_ set when it cannot.
    bool map(std::size_t capacity);
    void unmap();

    std::string path_;
    std::string error_;
    void* file_ = nullptr;     // the system's handle (on POSIX the descriptor + 1)
    void* mapping_ = nullptr;  // Windows: the file mapping object
    char* view_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t end_ = 0;  // the bytes written, where the next write goes
    std::size_t eventStart_ = 0;
    bool started_ = false;  // emptied by start(): cut to end_ when closed
};
