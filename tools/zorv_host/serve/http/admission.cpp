/*
 * Judges a request by its head in a fixed run of checks, where the first that fails decides the
 * status and reason. What earlier checks learned survives a refusal: refused() takes the admission
 * so far, so a request turned away after the token check still carries tokenGiven, path and query.
 * The Host check must stay ahead of the Origin check, which builds its expected value from the
 * accepted host.
 */
#include "admission.h"

#include <algorithm>

namespace {

// Whether `given` is the token, in a time that does not depend on where they differ
// (nor on `given`'s length beyond the token's), so that the time of a refusal tells
// nothing of the token.
bool sameToken(const std::string& given, const std::string& token) {
    // A wrong length only sets a bit here instead of returning, so the loop below still runs over
    // the whole token; a shorter offer is filled up with zero bytes.
    unsigned difference = given.size() == token.size() ? 0u : 1u;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const unsigned char offered = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
        difference |= offered ^ static_cast<unsigned char>(token[i]);
    }
    return difference == 0;
}

admission refused(admission given, unsigned status, std::string reason) {
    given.status = status;
    given.reason = std::move(reason);
    given.readBody = false;
    return given;
}

}  // namespace

std::optional<std::string> queryValue(const std::string& query, const std::string& name) {
    std::size_t at = 0;
    // For the name "token", "a=1&token=5" skips "a=1", moves at to 4 and returns "5". The first
    // match wins, and an empty query is one empty pair.
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        if (pair == name) return std::string();
        at = end + 1;
    }
    return std::nullopt;
}

std::string bytesText(std::size_t count) {
    // Only exact multiples get a unit: 16384 gives "16 KiB", while 1536 gives "1536 bytes".
    if (count % (1 << 20) == 0) return std::to_string(count >> 20) + " MiB";
    if (count % (1 << 10) == 0) return std::to_string(count >> 10) + " KiB";
    return std::to_string(count) + " bytes";
}

admission admit(const request_head& head, const admission_rules& rules) {
    admission result;
    if (head.fields > rules.maxHeaderFields) {
        return refused(result, 431, "the request has more than " + std::to_string(rules.maxHeaderFields) + " header fields");
    }
    if (head.repeatedHost) return refused(result, 400, "the request has more than one Host header");
    const std::string host = head.host.value_or("");
    if (std::find(rules.hosts.begin(), rules.hosts.end(), host) == rules.hosts.end()) {
        return refused(result, 403, "the Host header names another server");
    }
    const std::size_t question = head.target.find('?');
    result.path = head.target.substr(0, question);
    result.query = question == std::string::npos ? "" : head.target.substr(question + 1);
    // A path such as "/apix" is not under the API and needs no token.
    const bool api = result.path == "/api" || result.path.rfind("/api/", 0) == 0;
    if (api) {
        result.tokenGiven = head.token && sameToken(*head.token, rules.token);
        if (!result.tokenGiven) {
            return refused(result, 403,
                           queryValue(result.query, "token") ? "the token belongs in the X-Zorv-Token header, not the URL"
                                                             : "the token is missing or wrong");
        }
    }
    if (head.contentEncoding) return refused(result, 415, "request bodies must not be encoded (Content-Encoding)");
    const bool post = head.method == "POST";
    if (post) {
        const std::string type = head.contentType.value_or("");
        // Parameters are cut off first, so "application/json; charset=utf-8" passes.
        if (type.substr(0, type.find(';')) != "application/json") {
            return refused(result, 415, "a POST must say Content-Type: application/json");
        }
        if (head.origin && *head.origin != "http://" + host) {
            return refused(result, 403, "the request comes from another origin");
        }
    }
    // A chunked body declares no length and passes here; the connection limits it while reading.
    if (head.contentLength && *head.contentLength > rules.maxBody) {
        return refused(result, 413, "the body is over " + bytesText(rules.maxBody));
    }
    if (head.hasBody && (!post || result.path != "/api/events")) return refused(result, 400, "this request takes no body");
    result.readBody = head.hasBody;
    return result;
}
