/*
 * Builds the text that precedes an HTTP answer's body. The shared headers live in one list, which
 * is joined into a single string once and then copied into each head between the status line and
 * the type and length.
 */
#include "response_headers.h"

#include <ostream>  // what beast's status header leans on

#include <boost/beast/http/status.hpp>

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
    static const std::vector<std::pair<std::string, std::string>> headers{
        {"Server", "zorv-host"},
        {"Cache-Control", "no-store"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", "frame-ancestors 'none'"},
    };
    return headers;
}

std::string answerHead(unsigned minor, unsigned status, const std::string& type, std::size_t length, bool keepAlive) {
    // Joined on the first call and kept; a local static is initialized once even when several
    // threads arrive together.
    static const std::string fixed = [] {
        std::string lines;
        for (const auto& [name, value] : securityHeaders()) lines += name + ": " + value + "\r\n";
        return lines;
    }();
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    std::string head = "HTTP/1." + std::to_string(minor) + " " + std::to_string(status) + " ";
    head.append(reason.data(), reason.size());
    head += "\r\n";
    head += fixed;
    head += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(length) + "\r\n";
    // HTTP/1.1 keeps a connection by default and HTTP/1.0 closes it: minor 1 with keepAlive true
    // gets no Connection line, minor 0 with true gets keep-alive.
    if (minor == 0 && keepAlive) head += "Connection: keep-alive\r\n";
    if (minor != 0 && !keepAlive) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}
