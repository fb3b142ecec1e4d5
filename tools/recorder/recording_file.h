// recording_file: the scenario file a recorder writes. The file is mapped into memory
// and every piece is copied into the mapping as it is written, so it is in the
// system's hands at once: a host that dies leaves the file complete to its last call,
// without a system call per write. The mapping grows by doubling; the part not yet
// written holds line ends, which a scenario reads as blank lines, and the file is cut
// to what was written when it is closed.
//
// An event's lines are written as the event goes (its line first, then each command),
// and once it has returned they are written again from where the event began, now with
// the host's answers ahead of the event line; the second writing is never shorter than
// the first, so nothing of the first is left behind it.
//
// A file that cannot be made, mapped or grown says why in error() and takes nothing
// more; one object per file, used from one thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

class recording_file {
public:
    // Creates (or empties) the file at `path`.
    explicit recording_file(const std::string& path);
    ~recording_file();
    recording_file(const recording_file&) = delete;
    recording_file& operator=(const recording_file&) = delete;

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
    void close();

    std::string path_;
    std::string error_;
    void* file_ = nullptr;     // the system's handle (on POSIX the descriptor + 1)
    void* mapping_ = nullptr;  // Windows: the file mapping object
    char* view_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t end_ = 0;  // the bytes written, where the next write goes
    std::size_t eventStart_ = 0;
};
