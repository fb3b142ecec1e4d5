// The part of cpp-httplib's client that serve's tests use (Client's Get, Head and Post,
// Result, Response, Headers), for the Windows build: Debian's cpp-httplib is a library
// built for the build machine, which a cross build cannot link. The same names and
// meaning over the tests' raw client (serve_raw_client.h): each request on a
// connection of its own to 127.0.0.1, closed after the answer ("Connection: close",
// cpp-httplib's default); a Host header given replaces the one of the address; the
// answer within the read time-out (5 s unless set), else a Result that is false. One
// thread uses a Client.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "serve_raw_client.h"

namespace httplib {

struct header_name_less {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) < std::tolower(y);
        });
    }
};
using Headers = std::multimap<std::string, std::string, header_name_less>;

struct Response {
    int status = -1;
    Headers headers;
    std::string body;
    bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string get_header_value(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? "" : found->second;
    }
};

// An answer, or none (false) when the connection failed or the time ran out.
class Result {
public:
    Result() = default;
    explicit Result(Response response) : response_(std::make_unique<Response>(std::move(response))) {}
    explicit operator bool() const { return response_ != nullptr; }
    const Response* operator->() const { return response_.get(); }
    const Response& operator*() const { return *response_; }

private:
    std::unique_ptr<Response> response_;
};

class Client {
public:
    Client(const std::string& host, int port) : host_(host), port_(port) {}

    template <typename Duration>
    void set_read_timeout(Duration limit) {
        readLimit_ = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
    }

    Result Get(const std::string& path, const Headers& headers = {}) { return request("GET", path, headers, nullptr); }
    // The answer's head alone: the server closes the connection after it (no body follows).
    Result Head(const std::string& path, const Headers& headers = {}) { return request("HEAD", path, headers, nullptr); }
    Result Post(const std::string& path, const Headers& headers, const std::string& body, const std::string& type) {
        Headers all = headers;
        all.emplace("Content-Type", type);
        return request("POST", path, all, &body);
    }
    Result Post(const std::string& path, const std::string& body, const std::string& type) {
        return Post(path, Headers{}, body, type);
    }

private:
    Result request(const std::string& method, const std::string& path, const Headers& headers, const std::string* body) {
        raw_client connection(port_, host_.c_str());
        if (!connection.connected()) return Result();
        std::string text = method + " " + path + " HTTP/1.1\r\n";
        if (headers.find("Host") == headers.end()) text += "Host: " + host_ + ":" + std::to_string(port_) + "\r\n";
        for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
        text += "Connection: close\r\n";
        if (body) text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
        text += "\r\n";
        if (body) text += *body;
        // A server may answer before it has read all of a body (and refuse the rest):
        // the answer is read whether or not all of it went.
        connection.send(text);
        const raw_client::answer got = connection.response(readLimit_);
        if (got.status == 0) return Result();
        Response response;
        response.status = got.status;
        response.body = got.body;
        for (std::size_t at = got.head.find("\r\n") + 2; at < got.head.size();) {
            const std::size_t end = got.head.find("\r\n", at);
            const std::string line = got.head.substr(at, end - at);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                const std::size_t value = line.find_first_not_of(' ', colon + 1);
                response.headers.emplace(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
            }
            at = end + 2;
        }
        return Result(std::move(response));
    }

    std::string host_;
    int port_;
    std::chrono::milliseconds readLimit_{5000};
};

}  // namespace httplib
