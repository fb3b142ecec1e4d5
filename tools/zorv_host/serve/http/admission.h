// admission: whether serve lets a request in, decided on its request line and headers
// alone, before anything of its body is read. A pure function of the head and the
// server's rules: the same head gets the same answer, and nothing is read or written.
//
// In order: at most `maxHeaderFields` fields (else 431); one Host header (400), and
// that one of the server's (403); /api/ needs the token in the X-Zorv-Token header, compared in constant time
// (403, saying so when it came in the URL instead; no cookie carries it, since a
// cookie goes to every port of the host); no Content-Encoding (415); a POST says
// Content-Type: application/json (415) and comes from this origin or none (403); a
// declared body is at most `maxBody` (413); only POST /api/events takes a body (400).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What admission looks at of a request: its line and the headers it needs, as sent
// (an absent header is none).
struct request_head {
    std::string method;  // "GET", "POST", ...
    std::string target;  // the path and the query
    std::size_t fields = 0;
    std::optional<std::string> host;  // the first Host header
    bool repeatedHost = false;        // more than one Host header came
    std::optional<std::string> token;  // X-Zorv-Token
    std::optional<std::string> contentEncoding;
    std::optional<std::string> contentType;
    std::optional<std::string> origin;
    std::optional<std::uint64_t> contentLength;
    bool hasBody = false;  // a body follows (declared by length or chunked)
};

struct admission_rules {
    std::vector<std::string> hosts;  // the Host values accepted
    std::string token;
    std::size_t maxHeaderFields = 100;
    std::size_t maxBody = 1 << 20;
};

struct admission {
    unsigned status = 0;  // 0: let in; else the refusal's status, with its reason
    std::string reason;
    bool tokenGiven = false;  // the request carries the token (so it may send more)
    std::string path;
    std::string query;
    bool readBody = false;  // let in with a body to read (POST /api/events)

    bool admitted() const { return status == 0; }
};

admission admit(const request_head& head, const admission_rules& rules);

// A query parameter's value as it stands (the API's values are digits and hex); none
// when the query lacks it, empty when it is there without a value.
std::optional<std::string> queryValue(const std::string& query, const std::string& name);

// "1 MiB", "16 KiB", "100 bytes": a limit as refusals name it.
std::string bytesText(std::size_t count);
