#include "recording_file.h"

#include <cerrno>
#include <cstring>

recording_file::recording_file(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) fail("cannot create");
}

recording_file::~recording_file() {
    if (file_) std::fclose(file_);
}

void recording_file::fail(const char* what) {
    const int code = errno;
    error_ = std::string(what) + " " + path_ + ": " + (code ? std::strerror(code) : "the system gave no reason");
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void recording_file::write(const std::string& lines) {
    if (!file_) return;
    errno = 0;
    if (std::fwrite(lines.data(), 1, lines.size(), file_) != lines.size() || std::fflush(file_) != 0) {
        fail("cannot write");
        return;
    }
    end_ += static_cast<long>(lines.size());
}

void recording_file::beginEvent() { eventStart_ = end_; }

void recording_file::rewriteEvent(const std::string& lines) {
    if (!file_) return;
    errno = 0;
    if (std::fseek(file_, eventStart_, SEEK_SET) != 0) {
        fail("cannot go back in");
        return;
    }
    end_ = eventStart_;
    write(lines);
}
