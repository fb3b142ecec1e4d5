// zorv-host serve, the command as a user starts it: the built program serves the panel
// script on loopback until it is asked to stop (SIGTERM, or its stop event on Windows),
// and a module that crashes is a problem while the server goes on. The server and the
// crashing module may be another build's (ZORV_SERVE_HOST, ZORV_SERVE_CRASHING_MODULE
// with ZORV_SERVE_CRASHING_EVENT and ZORV_SERVE_CRASH_PROBLEM), for the hosts of each
// Windows ABI.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "serve_process.h"
#include "serve_raw_client.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Under Wine a call that starts the module's process takes seconds.
constexpr auto kAnswerLimit = 30s;

std::string fromEnvironment(const char* name, const std::string& otherwise) {
    const char* given = std::getenv(name);
    return given && *given ? given : otherwise;
}

// One request on a connection of its own: the answer, its status 0 when none came.
raw_client::answer request(const serve_process& serve, const std::string& method, const std::string& target,
                           bool withToken, const std::string& body = "") {
    raw_client client(serve.port());
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port()) + "\r\n";
    if (withToken) text += "X-Zorv-Token: " + serve.token() + "\r\n";
    if (method == "POST") {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    if (!client.send(text + "\r\n" + body)) return {};
    return client.response(kAnswerLimit);
}

json parsed(const raw_client::answer& answer) { return json::parse(answer.body, nullptr, false); }

json caused(const serve_process& serve, const json& event) {
    const raw_client::answer answer = request(serve, "POST", "/api/events", true, event.dump());
    EXPECT_EQ(answer.status, 200) << event << ": " << answer.body;
    const json body = parsed(answer);
    return body.is_object() && body.contains("caused") ? body["caused"] : json::array();
}

json state(const serve_process& serve) {
    const raw_client::answer answer = request(serve, "GET", "/api/state", true);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const json body = parsed(answer);
    return body.is_object() ? body : json::object();
}

std::vector<std::string> texts(const json& entries, const char* kind) {
    std::vector<std::string> out;
    for (const json& entry : entries) {
        if (entry.value("kind", "") == kind) out.push_back(entry.value("text", ""));
    }
    return out;
}

// Asks serve to stop as a user does: it ends with exit code 0, saying what stopped it.
void expectStops(serve_process& serve) {
    ASSERT_TRUE(serve.stop()) << "serve could not be asked to stop";
    const bool ended = serve.waitFor(20s);
    if (!ended) serve.end();
    ASSERT_TRUE(ended) << "serve still runs 20 s after it was asked to stop";
    EXPECT_EQ(serve.exitCode(), 0) << serve.errors();
    EXPECT_EQ(serve.output(), "zorv-host serve: stopped by SIGTERM\n") << serve.errors();
}

TEST(ServeCommand, ServesThePanelScriptUntilAskedToStop) {
    serve_process serve(ZORV_PANEL_MODULE);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url() << serve.errors();
    // The page's path, without the fragment that holds the token (a browser never sends it).
    const std::string address = serve.url().substr(0, serve.url().find('#'));
    const raw_client::answer page = request(serve, "GET", address.substr(address.find('/', 7)), false);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<html"), std::string::npos);
    EXPECT_EQ(request(serve, "GET", "/api/state", false).status, 403);
    EXPECT_TRUE(state(serve).value("loaded", false));

    const std::string text = "Hello from the command";
    caused(serve, {{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", text}});
    EXPECT_EQ(texts(caused(serve, {{"type", "press"}, {"panel", "1"}, {"control", "111"}}), "command"),
              (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 '" + text + "' 1 0"}));
    std::string shown;
    for (const json& device : state(serve).value("devices", json::array())) {
        if (device.value("id", 0) == 6 && device.contains("texts")) shown = device["texts"].value("1", "");
    }
    EXPECT_EQ(shown, text) << "device 6 index 1";
    const raw_client::answer scenario = request(serve, "GET", "/api/scenario", true);
    EXPECT_EQ(scenario.status, 200);
    EXPECT_NE(scenario.body.find("press 1 111"), std::string::npos) << scenario.body;
    expectStops(serve);
}

// The module runs in a process of its own, so its crash is a problem naming what it
// did, the server goes on answering, and Load again replays the session so far. (The
// default is a module that crashes on a notify of kind 8.)
TEST(ServeCommand, AModuleThatCrashesIsAProblemAndTheServerGoesOn) {
#if defined(_WIN32)
    const std::string crashedBy = std::string("the module crashed in notify (kind 8): access violation writing address "
                                              "0x00000000 at ") + ZORV_CRASHING_MODULE + "+";
#elif defined(__SANITIZE_ADDRESS__)
    // In the sanitizer build, their report of the fault ends the module's process first.
    const std::string crashedBy = "the module's process ended (exit status";
#else
    const std::string crashedBy = "the module crashed (SIGSEGV) during event 2: notify 8 null";
#endif
    const std::string module = fromEnvironment("ZORV_SERVE_CRASHING_MODULE", ZORV_CRASHING_MODULE);
    const json crashing = json::parse(
        fromEnvironment("ZORV_SERVE_CRASHING_EVENT", R"({"type":"notify","kind":8,"payload":null})"), nullptr, false);
    const std::string problem = fromEnvironment("ZORV_SERVE_CRASH_PROBLEM", crashedBy);
    ASSERT_TRUE(crashing.is_object()) << "ZORV_SERVE_CRASHING_EVENT is not a JSON object";

    serve_process serve(module);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url() << serve.errors();
    caused(serve, {{"type", "integer"}, {"value", 3}});
    const std::vector<std::string> problems = texts(caused(serve, crashing), "problem");
    ASSERT_EQ(problems.size(), 1u) << json(problems);
    EXPECT_EQ(problems[0].rfind(problem, 0), 0u) << problems[0] << "\ndoes not begin with\n" << problem;
    EXPECT_FALSE(serve.waitFor(100ms)) << "the server went down with the module";
    const json after = state(serve);
    EXPECT_FALSE(after.value("loaded", true)) << after;
    EXPECT_TRUE(after.contains("crashed") && after["crashed"].is_string()) << after;
    const raw_client::answer again = request(serve, "POST", "/api/events", true, R"({"type":"load"})");
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_NE(again.body.find("load again: replaying the 1 actions of the session so far"), std::string::npos)
        << again.body;
    EXPECT_NE(again.body.find("integer: 3"), std::string::npos) << again.body;
    EXPECT_TRUE(state(serve).value("loaded", false));
    expectStops(serve);
}

}  // namespace
