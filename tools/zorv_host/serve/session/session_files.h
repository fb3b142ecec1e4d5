// session_files: where a serve session keeps its past, so that memory holds none of it.
//   session_folder  a folder of its own under the system's temporary folder, readable
//                   by this user alone (0700 on POSIX; the user's own temporary folder
//                   on Windows), removed with everything in it when the object goes.
//                   Named zorv-serve-PID-...: the folders of this user's servers that
//                   were killed outright (their process gone) are removed as it is made.
//   spill_file      a file of lines that the session appends to and reads back; the
//                   bytes written so far are known without asking the system.
//   line_reader     reads such a file's lines back, one at a time, in bounded memory
//                   (a line is as long as it is).
// Each object is used from one thread; a file may be read (line_reader, or an answer
// that sends its first size() bytes) while it is appended to, after a flush().
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class session_folder {
public:
    session_folder();
    ~session_folder();
    session_folder(const session_folder&) = delete;
    session_folder& operator=(const session_folder&) = delete;

    // Empty when the folder was made; else why not.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // The path of a file called `name` in it.
    std::string file(const std::string& name) const;

private:
    std::string path_;
    std::string error_;
};

class spill_file {
public:
    spill_file() = default;
    ~spill_file() { close(); }
    spill_file(const spill_file&) = delete;
    spill_file& operator=(const spill_file&) = delete;

    // Makes the file at `path`, empty; false when it cannot (error() says why).
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Appends `text` (its lines with their ends, or a piece of a line); a failed write
    // sets error(). What is appended waits in a buffer of the file's own until flush().
    void append(std::string_view text);
    // Hands what was appended to the system, so that readers see it.
    void flush();
    // Empties the file.
    void clear();
    // The bytes appended since it was made or emptied.
    std::uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }
    // Empty while every write went through; else the first failure.
    const std::string& error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t size_ = 0;
    std::string error_;
};

class line_reader {
public:
    // Reads the first `bytes` bytes of the file at `path` (flushed before).
    line_reader(const std::string& path, std::uint64_t bytes);
    ~line_reader();
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // The next line without its end; false at the end (or when the file cannot be read).
    bool next(std::string& line);

private:
    std::FILE* file_ = nullptr;
    std::uint64_t left_ = 0;
};
