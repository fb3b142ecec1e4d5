// module_watch: tells when the module file of `zorv-host serve --watch` holds a new
// build that is complete. Each poll reads the file's size and modification time (one
// stat, cheap enough for every 250 ms); a version of the file other than the current
// one is due once it has stayed the same, and present, for the settle time, so that a
// file still being written (a linker's output, a copy in pieces) is left alone until
// it stops changing. A due version becomes the current one whether or not it then
// loads: the next reload waits for the next change.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

class module_watch {
public:
    module_watch(std::string path, std::chrono::milliseconds settle)
        : path_(std::move(path)), settle_(settle), current_(read()) {}

    // True when a new, settled version is there; it is the current one from now on.
    bool due(std::chrono::steady_clock::time_point now) {
        const version seen = read();
        if (!seen.present || seen == current_) {
            candidate_.reset();
            return false;
        }
        if (!candidate_ || !(*candidate_ == seen)) {
            candidate_ = seen;
            since_ = now;
            return false;
        }
        if (now - since_ < settle_) return false;
        current_ = seen;
        candidate_.reset();
        return true;
    }

    const std::string& path() const { return path_; }

private:
    struct version {
        bool present = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const version& other) const {
            return present == other.present && size == other.size && written == other.written;
        }
    };

    version read() const {
        std::error_code error;
        version seen;
        const std::filesystem::path file(path_);
        seen.size = std::filesystem::file_size(file, error);
        if (error) return {};
        seen.written = std::filesystem::last_write_time(file, error);
        if (error) return {};
        seen.present = true;
        return seen;
    }

    std::string path_;
    std::chrono::milliseconds settle_;
    version current_;
    std::optional<version> candidate_;
    std::chrono::steady_clock::time_point since_{};
};
