// serve's admission and routes, as functions of the request head alone: each row a
// head and the status and reason it gets (0: let in), run alone by its name.
#include "admission.h"
#include "routes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The rows' expected texts repeat these numbers: "more than 100 header fields" is maxHeaderFields,
// and "over 1 MiB" is maxBody, 1 << 20 or 1,048,576 bytes. Change one here and the builders and
// reasons below must follow.
admission_rules rules() {
    admission_rules given;
    given.hosts = {"127.0.0.1:8080", "localhost:8080"};
    given.token = "abc123";
    given.maxHeaderFields = 100;
    given.maxBody = 1 << 20;
    return given;
}

// The starting point of the rows: a listed host, 3 fields of the 100 allowed, and neither token
// nor body. The builders below change a head that would be let in, so a refusal can be traced to
// that change.
request_head head(const std::string& method, const std::string& target) {
    request_head made;
    made.method = method;
    made.target = target;
    made.fields = 3;
    made.host = "127.0.0.1:8080";
    return made;
}

// Works on its own copy of the head. The text must equal the token in rules(), or the rows that
// expect status 0 would get 403.
request_head withToken(request_head made) {
    made.token = "abc123";
    return made;
}

// A POST that is let in as it stands. The charset parameter shows that the media type is accepted
// with parameters after it. The head carries no body, so its length and its presence are set by
// hand, separately.
request_head jsonPost(const std::string& target) {
    request_head made = withToken(head("POST", target));
    made.contentType = "application/json; charset=utf-8";
    made.contentLength = 20;
    made.hasBody = true;
    return made;
}

// A status of 0 goes with an empty reason, since the test compares both for admitted heads too.
struct admission_row {
    const char* name;
    request_head head;
    unsigned status;
    const char* reason;
};

// A row shows as its name (its bytes hold padding).
void PrintTo(const admission_row& row, std::ostream* out) { *out << row.name; }

class Admission : public ::testing::TestWithParam<admission_row> {};

TEST_P(Admission, DecidesOnTheHeadAlone) {
    const admission_row& row = GetParam();
    const admission decided = admit(row.head, rules());
    EXPECT_EQ(decided.status, row.status);
    EXPECT_EQ(decided.reason, row.reason);
}

// 101 is the first count over the limit of 100.
request_head manyFields() {
    request_head made = withToken(head("GET", "/api/state"));
    made.fields = 101;
    return made;
}
// The token is right, so the 403 can come only from the host; the reason tells it from the 403 of
// a bad token.
request_head otherHost() {
    request_head made = withToken(head("GET", "/api/state"));
    made.host = "evil.example:8080";
    return made;
}
// An absent host, not an empty one; it gets the same reason as a wrong host.
request_head noHost() {
    request_head made = withToken(head("GET", "/api/state"));
    made.host.reset();
    return made;
}
// The host kept in the head still matches, so the flag alone must bring the 400.
request_head twoHosts() {
    request_head made = withToken(head("GET", "/api/state"));
    made.repeatedHost = true;
    return made;
}
// Sets the token even when the text is empty, so "an_empty_token" is a token given as "", while
// "no_token" leaves the field untouched.
request_head withTokenText(const std::string& given) {
    request_head made = head("GET", "/api/state");
    made.token = given;
    return made;
}
request_head encoded() {
    request_head made = jsonPost("/api/events");
    made.contentEncoding = "gzip";
    return made;
}
request_head formPost() {
    request_head made = jsonPost("/api/events");
    made.contentType = "application/x-www-form-urlencoded";
    return made;
}
request_head foreignOrigin() {
    request_head made = jsonPost("/api/events");
    made.origin = "http://evil.example";
    return made;
}
request_head ownOrigin() {
    request_head made = jsonPost("/api/events");
    made.origin = "http://127.0.0.1:8080";
    return made;
}
// The limit is inclusive: 1,048,576 bytes pass here, and 1,048,577 in the next builder get 413.
request_head atTheBodyLimit() {
    request_head made = jsonPost("/api/events");
    made.contentLength = 1 << 20;
    return made;
}
request_head overTheBodyLimit() {
    request_head made = jsonPost("/api/events");
    made.contentLength = (1 << 20) + 1;
    return made;
}
// Only the flag is set and no length is given, so the presence of a body is enough for the
// refusal.
request_head bodyOnAGet() {
    request_head made = withToken(head("GET", "/api/state"));
    made.hasBody = true;
    return made;
}

// The wrong tokens are near misses of the six characters "abc123": the last one changed, one
// short, one extra. Only the whole text may match. A token in the URL gets a reason of its own
// instead of "missing or wrong". The row names become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Heads, Admission,
    ::testing::Values(
        admission_row{"the_page_needs_no_token", head("GET", "/"), 0, ""},
        admission_row{"the_api_with_the_header", withToken(head("GET", "/api/state")), 0, ""},
        admission_row{"an_event_of_this_origin", ownOrigin(), 0, ""},
        admission_row{"a_body_at_the_limit", atTheBodyLimit(), 0, ""},
        admission_row{"more_than_100_fields", manyFields(), 431, "the request has more than 100 header fields"},
        admission_row{"another_host", otherHost(), 403, "the Host header names another server"},
        admission_row{"no_host", noHost(), 403, "the Host header names another server"},
        admission_row{"two_hosts", twoHosts(), 400, "the request has more than one Host header"},
        admission_row{"no_token", head("GET", "/api/state"), 403, "the token is missing or wrong"},
        admission_row{"a_wrong_token", withTokenText("abc124"), 403, "the token is missing or wrong"},
        admission_row{"a_prefix_of_the_token", withTokenText("abc12"), 403, "the token is missing or wrong"},
        admission_row{"the_token_and_more", withTokenText("abc1234"), 403, "the token is missing or wrong"},
        admission_row{"an_empty_token", withTokenText(""), 403, "the token is missing or wrong"},
        admission_row{"the_token_in_the_url", head("GET", "/api/state?token=abc123"), 403,
                      "the token belongs in the X-Zorv-Token header, not the URL"},
        admission_row{"an_encoded_body", encoded(), 415, "request bodies must not be encoded (Content-Encoding)"},
        admission_row{"a_form_post", formPost(), 415, "a POST must say Content-Type: application/json"},
        admission_row{"another_origin", foreignOrigin(), 403, "the request comes from another origin"},
        admission_row{"a_body_over_the_limit", overTheBodyLimit(), 413, "the body is over 1 MiB"},
        admission_row{"a_body_on_a_get", bodyOnAGet(), 400, "this request takes no body"}),
    [](const ::testing::TestParamInfo<admission_row>& row) { return row.param.name; });

// The target is split at the question mark, which ends up in neither part. The assertion comes
// first because the other fields matter only for an admitted request.
TEST(AdmissionOfAnEvent, SplitsThePathFromTheQueryAndReadsTheBody) {
    const admission decided = admit(jsonPost("/api/events?x=1"), rules());
    ASSERT_TRUE(decided.admitted()) << decided.reason;
    EXPECT_EQ(decided.path, "/api/events");
    EXPECT_EQ(decided.query, "x=1");
    EXPECT_TRUE(decided.tokenGiven);
    EXPECT_TRUE(decided.readBody);
}

// In the rows, a status other than 0 goes with route::refused, and 0 with a real route.
struct route_row {
    const char* name;
    const char* method;
    const char* path;
    route to;
    unsigned status;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// route_row.
void PrintTo(const route_row& row, std::ostream* out) { *out << row.name; }

class Routes : public ::testing::TestWithParam<route_row> {};

TEST_P(Routes, GoByMethodAndPath) {
    const route_row& row = GetParam();
    const route_choice chosen = routeOf(row.method, row.path);
    EXPECT_EQ(chosen.to, row.to);
    EXPECT_EQ(chosen.status, row.status);
    EXPECT_EQ(chosen.reason, row.reason);
}

// A known path with the wrong method gets 405 and the method it takes; an unknown path gets 404.
// HEAD of the page goes to the same route as GET.
INSTANTIATE_TEST_SUITE_P(
    Requests, Routes,
    ::testing::Values(route_row{"the_page", "GET", "/", route::page, 0, ""},
                      route_row{"the_page_by_head", "HEAD", "/", route::page, 0, ""},
                      route_row{"an_event", "POST", "/api/events", route::events, 0, ""},
                      route_row{"the_state", "GET", "/api/state", route::state, 0, ""},
                      route_row{"the_scenario", "GET", "/api/scenario", route::scenario, 0, ""},
                      route_row{"the_scenarios_trace", "GET", "/api/scenario-trace", route::scenarioTrace, 0, ""},
                      route_row{"the_trace", "GET", "/api/trace", route::trace, 0, ""},
                      route_row{"the_stream", "GET", "/api/stream", route::stream, 0, ""},
                      route_row{"a_post_to_the_page", "POST", "/", route::refused, 405, "/ takes GET"},
                      route_row{"a_get_of_events", "GET", "/api/events", route::refused, 405,
                                "/api/events takes POST"},
                      route_row{"a_delete_of_the_state", "DELETE", "/api/state", route::refused, 405,
                                "/api/state takes GET"},
                      route_row{"an_unknown_path", "GET", "/api/other", route::refused, 404,
                                "nothing is served at /api/other"}),
    [](const ::testing::TestParamInfo<route_row>& row) { return row.param.name; });

// The path has 301 characters, a slash and 300 x's; the reason quotes the slash and 199 of them,
// so a long path cannot swell the answer.
TEST(RoutesOfALongPath, NameItsFirst200Characters) {
    const std::string path = "/" + std::string(300, 'x');
    EXPECT_EQ(routeOf("GET", path).reason, "nothing is served at " + path.substr(0, 200));
}

}  // namespace
