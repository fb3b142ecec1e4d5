// response_headers: the headers every answer of serve carries, the event stream's
// among them, written once: the server's name, no caching, no referrer, no sniffing of
// types, and no framing by another page (X-Frame-Options and the CSP's frame-ancestors).
#pragma once

#include <string>
#include <utility>
#include <vector>

const std::vector<std::pair<std::string, std::string>>& securityHeaders();
