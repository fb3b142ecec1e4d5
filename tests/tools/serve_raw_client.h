// A raw TCP client of zorv-host serve's tests, over loopback, every wait bounded: it
// sends bytes as they stand and reads answers (status and body) or the connection's
// end, so that a test can send what no HTTP library would. POSIX sockets, or Winsock
// on Windows (started once for the program by the first client).
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <poll.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

namespace raw_socket {
#if defined(_WIN32)
using handle = SOCKET;
constexpr handle kNone = INVALID_SOCKET;
inline bool startSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
inline void closeSocket(handle s) { closesocket(s); }
inline void setSendLimit(handle s, int seconds) {
    const DWORD limit = static_cast<DWORD>(seconds) * 1000;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}
constexpr int kNoSignal = 0;
#else
using handle = int;
constexpr handle kNone = -1;
inline bool startSockets() { return true; }
inline void closeSocket(handle s) { ::close(s); }
inline void setSendLimit(handle s, int seconds) {
    timeval limit{seconds, 0};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

// The socket has bytes or its end to read within the time.
inline bool readable(handle s, std::chrono::milliseconds within) {
    if (s == kNone) return false;
#if defined(_WIN32)
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(s, &ready);
    timeval limit{static_cast<long>(within.count() / 1000), static_cast<long>(within.count() % 1000) * 1000};
    return select(0, &ready, nullptr, nullptr, &limit) > 0;
#else
    pollfd ready{s, POLLIN, 0};
    return poll(&ready, 1, static_cast<int>(within.count())) > 0;
#endif
}
}  // namespace raw_socket

// One TCP connection to 127.0.0.1, every wait bounded.
class raw_client {
    using clock_type = std::chrono::steady_clock;
public:
    explicit raw_client(int port, const char* address = "127.0.0.1") {
        const bool six = std::string(address).find(':') != std::string::npos;
        if (!raw_socket::startSockets()) return;
        fd_ = socket(six ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (fd_ == raw_socket::kNone) return;
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        raw_socket::setSendLimit(fd_, 5);
        int done = -1;
        if (six) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET6, address, &to.sin6_addr);
            done = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
        } else {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET, address, &to.sin_addr);
            done = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        if (done != 0) {
            raw_socket::closeSocket(fd_);
            fd_ = raw_socket::kNone;
        }
    }
    ~raw_client() { close(); }
    raw_client(const raw_client&) = delete;
    raw_client& operator=(const raw_client&) = delete;

    bool connected() const { return fd_ != raw_socket::kNone; }
    void close() {
        if (fd_ != raw_socket::kNone) raw_socket::closeSocket(fd_);
        fd_ = raw_socket::kNone;
    }
    bool send(const std::string& data) {
        std::size_t at = 0;
        while (at < data.size()) {
            const auto sent = ::send(fd_, data.data() + at, static_cast<int>(data.size() - at), raw_socket::kNoSignal);
            if (sent <= 0) return false;
            at += static_cast<std::size_t>(sent);
        }
        return true;
    }
    // The server has something to say (an answer, or its end).
    bool readable(std::chrono::milliseconds within = std::chrono::milliseconds(0)) const {
        return raw_socket::readable(fd_, within);
    }
    // Reads what comes within the time, once; false at the connection's end or the time.
    bool readSome(std::chrono::milliseconds within) {
        if (within.count() <= 0 || !readable(within)) return false;
        char chunk[65536];
        const auto got = recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        received_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    // Reads until `until` is in what came, the connection ends, or the time is up.
    std::string readUntil(const std::string& until, std::chrono::milliseconds within = std::chrono::seconds(5)) {
        const auto deadline = clock_type::now() + within;
        while (received_.find(until) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
            if (left.count() <= 0 || !readable(left)) break;
            char chunk[16384];
            const auto got = recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                ended_ = true;
                break;
            }
            received_.append(chunk, static_cast<std::size_t>(got));
        }
        return received_;
    }
    // An answer's head alone (its status line and headers, through the blank line),
    // taken from what came: for HEAD, whose answer has no body.
    std::string takeHead(std::chrono::milliseconds within = std::chrono::seconds(5)) {
        readUntil("\r\n\r\n", within);
        const std::size_t end = received_.find("\r\n\r\n");
        if (end == std::string::npos) return "";
        const std::string head = received_.substr(0, end + 4);
        received_.erase(0, end + 4);
        return head;
    }
    // One whole answer: its status (0 for none), its head (the status line and the
    // headers, each line ending in CRLF) and its body.
    struct answer {
        int status = 0;
        std::string head;
        std::string body;
    };
    answer response(std::chrono::milliseconds within = std::chrono::seconds(5)) {
        const auto deadline = clock_type::now() + within;
        readUntil("\r\n\r\n", within);
        const std::size_t end = received_.find("\r\n\r\n");
        if (end == std::string::npos || received_.rfind("HTTP/1.1 ", 0) != 0) return {};
        answer got;
        got.status = std::atoi(received_.c_str() + 9);
        got.head = received_.substr(0, end + 2);
        std::string head = got.head;
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t length = head.find("content-length: ");
        const std::size_t size = length == std::string::npos ? 0 : std::stoul(head.substr(length + 16));
        while (received_.size() < end + 4 + size && clock_type::now() < deadline && !ended_) {
            readSome(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()));
        }
        got.body = received_.substr(end + 4, size);
        received_.erase(0, std::min(received_.size(), end + 4 + size));
        return got;
    }
    // The server closed the connection within the time.
    bool closedWithin(std::chrono::milliseconds within) {
        const auto deadline = clock_type::now() + within;
        while (clock_type::now() < deadline) {
            readUntil(std::string(1, '\0'), std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()));
            if (ended_) return true;
        }
        return ended_;
    }

private:
    raw_socket::handle fd_ = raw_socket::kNone;
    std::string received_;
    bool ended_ = false;
};

// The one-line reason of a refusal ({"error": ...}), or the body in brackets.
inline std::string reasonOf(const raw_client::answer& answer) {
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    return body.is_object() && body.contains("error") ? body["error"].get<std::string>() : "(" + answer.body + ")";
}

