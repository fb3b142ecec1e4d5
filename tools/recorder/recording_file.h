// recording_file: the scenario file a recorder writes, every piece flushed as it is
// written, so that a host that dies leaves the file complete to its last call.
//
// An event's lines are written as the event goes (its line first, then each command),
// and once it has returned they are written again from where the event began, now with
// the host's answers ahead of the event line; the second writing is never shorter than
// the first, so nothing of the first is left behind it.
//
// A file that cannot be opened or written says why in error() and takes nothing more;
// one object per file, used from one thread.
#pragma once

#include <cstdio>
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

    // Appends `lines` (each with its line end) and flushes.
    void write(const std::string& lines);
    // An event begins here: rewriteEvent() writes from this point on.
    void beginEvent();
    // Writes `lines` from the event's beginning (see above) and flushes.
    void rewriteEvent(const std::string& lines);

private:
    void fail(const char* what);

    std::string path_;
    std::FILE* file_ = nullptr;
    long end_ = 0;  // the bytes written, where the next write goes
    long eventStart_ = 0;
    std::string error_;
};
