// file_span: the first bytes of a file as the body of an answer, read as it is sent
// (Beast's File concept, for http::basic_file_body<file_span>), so that an answer of any
// length holds 4 KiB of it at a time. A file that its writer still appends to is sent
// as far as it was when the span was opened. Reading only; each span its own handle,
// opened so that the writer's own handle stays (std::fopen shares the file on Windows).
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/file_base.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

class file_span {
public:
    file_span() = default;
    ~file_span() {
        if (file_) std::fclose(file_);
    }
    file_span(file_span&& other) noexcept
        : file_(std::exchange(other.file_, nullptr)), size_(other.size_), at_(other.at_) {}
    file_span& operator=(file_span&& other) noexcept {
        if (this != &other) {
            if (file_) std::fclose(file_);
            file_ = std::exchange(other.file_, nullptr);
            size_ = other.size_;
            at_ = other.at_;
        }
        return *this;
    }

    // The first `bytes` bytes of the file at `path`.
    void openSpan(const std::string& path, std::uint64_t bytes, boost::beast::error_code& ec) {
        open(path.c_str(), boost::beast::file_mode::read, ec);
        size_ = bytes;
    }

    // ---- the File concept ----
    bool is_open() const { return file_ != nullptr; }
    void close(boost::beast::error_code& ec) {
        ec = {};
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }
    // Reading alone; the span is the whole file as it is now.
    void open(char const* path, boost::beast::file_mode mode, boost::beast::error_code& ec) {
        close(ec);
        if (mode != boost::beast::file_mode::read && mode != boost::beast::file_mode::scan) {
            ec = make_error_code(boost::system::errc::operation_not_supported);
            return;
        }
        file_ = std::fopen(path, "rb");
        if (!file_) {
            ec = make_error_code(boost::system::errc::no_such_file_or_directory);
            return;
        }
        size_ = 0;
        at_ = 0;
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            const long end = std::ftell(file_);
            if (end > 0) size_ = static_cast<std::uint64_t>(end);
        }
        std::rewind(file_);
    }
    std::uint64_t size(boost::beast::error_code& ec) const {
        ec = {};
        return size_;
    }
    std::uint64_t pos(boost::beast::error_code& ec) const {
        ec = {};
        return at_;
    }
    // Sequential reading only: the body is sent from its start.
    void seek(std::uint64_t offset, boost::beast::error_code& ec) {
        ec = offset == at_ ? boost::beast::error_code() : make_error_code(boost::system::errc::operation_not_supported);
    }
    std::size_t read(void* buffer, std::size_t n, boost::beast::error_code& ec) {
        ec = {};
        if (!file_) {
            ec = make_error_code(boost::system::errc::bad_file_descriptor);
            return 0;
        }
        const std::uint64_t left = size_ - at_;
        const std::size_t wanted = left < n ? static_cast<std::size_t>(left) : n;
        const std::size_t got = std::fread(buffer, 1, wanted, file_);
        if (got < wanted && std::ferror(file_)) ec = make_error_code(boost::system::errc::io_error);
        at_ += got;
        return got;
    }
    std::size_t write(void const*, std::size_t, boost::beast::error_code& ec) {
        ec = make_error_code(boost::system::errc::operation_not_supported);
        return 0;
    }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t at_ = 0;
};
