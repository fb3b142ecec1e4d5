// response_headers: the headers every answer of serve carries, the event stream's
// among them, written once: the server's name, no caching, no referrer, no sniffing of
// types, and no framing by another page (X-Frame-Options and the CSP's frame-ancestors).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

const std::vector<std::pair<std::string, std::string>>& securityHeaders();

// The head of an answer, up to its body: the status line of HTTP/1.`minor`, the headers
// above, its type and length, and "Connection: close" or "keep-alive" where the version
// does not say so itself.
std::string answerHead(unsigned minor, unsigned status, const std::string& type, std::size_t length, bool keepAlive);
