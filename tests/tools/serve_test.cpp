// zorv-host serve's API, driven by an HTTP client as the page drives it: every event
// type, the token and Host checks, the answers to malformed input, and the session's
// scenario replayed by zorv-host run with the same exchange.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "panel_server.h"
#include "runner.h"
#include "scenario.h"
#include "serve_process.h"
#include "serve_replay.h"

namespace {

using json = nlohmann::json;

// Runs a panel_server inside the test process, on a thread of its own, and talks to it over
// loopback HTTP, so each check sees what a page would see. A test sends an event through caused(),
// filters the entries that come back by kind with texts(), and compares state() before and after.
// SetUp opens the panel module; a test that needs another module calls close() and then open().
// Server, thread and client belong together and are renewed together by open(), so none may be
// kept across a reopen.
class Serve : public ::testing::Test {
protected:
    void SetUp() override { open(ZORV_PANEL_MODULE); }
    void TearDown() override { close(); }

    // Builds a new session around `module` and returns once the server has answered a request.
    // Call it only when no server is running: assigning to `serving` while it is still joinable
    // would end the whole test program.
    void open(const char* module) {
        serve_options options;
        options.session.module.modulePath = module;
        options.session.module.program = ZORV_HOST_PROGRAM;
        options.session.descriptions.push_back(builtInPanelDescription());
        server = std::make_unique<panel_server>(options);
        ASSERT_TRUE(server->ready()) << server->error();
        // The thread reaches the server through the fixture's own pointer, so `server` must stay
        // unchanged until the thread is joined.
        serving = std::thread([this] { server->run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The new thread may not be listening yet, so a failed connection is tried again, 1 ms
        // apart, until 5000 tries or 10 seconds are used up. Any HTTP answer ends the wait,
        // whatever its status.
        for (int tries = 0; !client->Get("/"); ++tries) {
            ASSERT_TRUE(tries < 5000 && std::chrono::steady_clock::now() < deadline) << "the server does not answer";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void close() {
        // A second close is harmless: reset() below leaves the pointer null, and this line
        // returns.
        if (!server) return;
        // The order matters: stop() makes run() return, join() waits until the thread has left it,
        // and only then may the object it was using be destroyed.
        server->stop();
        serving.join();
        server.reset();
    }

    // Reads the token at each call, so it fits the current server after a reopen too.
    httplib::Headers withToken() const { return {{"X-Zorv-Token", server->token()}}; }
    httplib::Result post(const json& event) { return client->Post("/api/events", withToken(), event.dump(), "application/json"); }
    // Sends one event and returns the log entries it caused. It checks with EXPECT, since ASSERT
    // needs a function returning void. Without an answer it returns a null json, over which
    // texts() finds nothing, so the caller's comparison fails instead of crashing.
    json caused(const json& event) {
        const httplib::Result result = post(event);
        EXPECT_TRUE(result);
        if (!result) return json();
        EXPECT_EQ(result->status, 200) << result->body;
        return json::parse(result->body)["caused"];
    }
    json state() { return json::parse(client->Get("/api/state", withToken())->body); }

    std::unique_ptr<panel_server> server;
    std::thread serving;
    std::unique_ptr<httplib::Client> client;
};

// The texts of the entries of one kind, in log order. Comparing the whole vector therefore also
// checks how many there were and in which order they came.
std::vector<std::string> texts(const json& entries, const char* kind) {
    std::vector<std::string> out;
    for (const json& entry : entries) {
        if (entry["kind"] == kind) out.push_back(entry["text"]);
    }
    return out;
}

TEST_F(Serve, EveryEventTypeReachesTheScript) {
    // Setting a property stores the value without the script issuing any command.
    EXPECT_TRUE(texts(caused({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "X"}}),
                      "command")
                    .empty());
    // The press makes the script read control 121 (TG) and write what it read to device 6 (IW).
    // The 'X' in the second command is the value set just before, so this shows that the stored
    // property reaches the script.
    EXPECT_EQ(texts(caused({{"type", "press"}, {"panel", "1"}, {"control", "112"}}), "command"),
              (std::vector<std::string>{"TG '1' '121' 'text'", "IW 6 'X' 2 0"}));
    EXPECT_EQ(texts(caused({{"type", "status"}, {"device", 15}, {"index", 1}, {"text", "level"}}), "command"),
              std::vector<std::string>{"TP 'text=level' '1' '215'"});
    EXPECT_EQ(texts(caused({{"type", "parent"}, {"path", "a.b=c"}}), "event"),
              std::vector<std::string>{"parent: \"a.b=c\" (NOTIFY_PARENT)"});
    // Events that the script takes without acting: each must still leave exactly one event entry.
    // Both payload forms are covered, null and a text.
    for (const json& quiet : {json{{"type", "pointer"}}, json{{"type", "record"}}, json{{"type", "integer"}, {"value", 7}},
                              json{{"type", "notify"}, {"kind", 9}, {"payload", nullptr}},
                              json{{"type", "notify"}, {"kind", 1}, {"payload", "raw"}}}) {
        const json entries = caused(quiet);
        EXPECT_EQ(texts(entries, "event").size(), 1u) << quiet;
        EXPECT_TRUE(texts(entries, "command").empty()) << quiet;
    }
    // The state must agree with the commands above: IW 6 'X' 2 0 appears as text "2" of device 6,
    // and the set value as control 121's property.
    const json after = state();
    EXPECT_EQ(after["devices"][0]["id"], 6);
    EXPECT_EQ(after["devices"][0]["texts"]["2"], "X");
    EXPECT_EQ(after["panels"][0]["controls"][0]["properties"]["text"], "X");
    EXPECT_EQ(after["buffers"]["outstanding"], 0);

    EXPECT_EQ(texts(caused({{"type", "unload"}}), "command"), std::vector<std::string>{"AS"});
    EXPECT_FALSE(state()["loaded"]);
    // With no script loaded, an event for it is refused with 400 rather than quietly dropped.
    EXPECT_EQ(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})->status, 400);
    EXPECT_EQ(texts(caused({{"type", "load"}}), "command").size(), 5u);  // the start-up again
    EXPECT_TRUE(state()["loaded"]);
    EXPECT_TRUE(state()["problems"].empty());
}

TEST_F(Serve, AControlTheScriptOnlyReadsIsListedToo) {
    EXPECT_TRUE(state()["panels"][0]["controls"].empty());
    caused({{"type", "press"}, {"panel", "1"}, {"control", "113"}});  // TG '1' '121' 'text' on no known control
    const json controls = state()["panels"][0]["controls"];
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0]["id"], "121");
    // Reading a property lists the control but must not invent a value: the property list stays
    // empty until something sets one.
    EXPECT_TRUE(controls[0]["properties"].empty());
}

TEST_F(Serve, OnlyTheTokenHolderAtThisAddressGetsIn) {
    EXPECT_EQ(client->Get("/api/state")->status, 403);
    EXPECT_EQ(client->Get("/api/state", {{"X-Zorv-Token", "wrong"}})->status, 403);
    EXPECT_EQ(client->Post("/api/events", R"({"type":"pointer"})", "application/json")->status, 403);
    // The token comes in the page's address once, in its fragment; the API takes it
    // from the header alone, never from a URL or a cookie (which would go to every port
    // of this host), and the page sets no cookie.
    EXPECT_EQ(client->Get(("/api/state?token=" + server->token()).c_str())->status, 403);
    // The same path with the right header succeeds, so the refusals above come from the token and
    // not from the route.
    EXPECT_EQ(client->Get("/api/state", withToken())->status, 200);
    EXPECT_EQ(server->url(), "http://127.0.0.1:" + std::to_string(server->port()) + "/#token=" + server->token());
    // The page itself is given out without a token; it has to load before it can use the one in
    // its address.
    const httplib::Result page = client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_FALSE(page->has_header("Set-Cookie"));
    // Keeps the browser from sending the page's address on to other sites as a referrer.
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    // The token as a cookie in three shapes: under a name with the port, under a plain name, and
    // bare. None may count as the header.
    for (const std::string& cookie : {"zorv_token_" + std::to_string(server->port()) + "=" + server->token(),
                                      "token=" + server->token(), server->token()}) {
        EXPECT_EQ(client->Get("/api/state", {{"Cookie", cookie}})->status, 403) << cookie;
    }

    const std::string port = std::to_string(server->port());
    // Each row has a valid token and one wrong part in Host: a foreign name with the right port, a
    // right name with the wrong port, and the right address with no port.
    for (const std::string& host : {"evil.example:" + port, std::string("localhost:1"), std::string("127.0.0.1")}) {
        httplib::Headers headers = withToken();
        // httplib fills in Host itself only when the headers have none, so this value is what gets
        // sent. The connection still goes to 127.0.0.1.
        headers.emplace("Host", host);
        EXPECT_EQ(client->Get("/api/state", headers)->status, 403) << host;
    }
    httplib::Headers local = withToken();
    local.emplace("Host", "localhost:" + port);
    const httplib::Result answer = client->Get("/api/state", local);
    EXPECT_EQ(answer->status, 200);
    // Without this header a browser does not let a page from another origin read the answer.
    EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin"));
}

// Admission comes before routing: a request that fails it reaches no route, not even
// to learn that the route does not exist, and its body is not read: one over the limit
// gets 403, not 413 (or, while the client still sends it, a closed connection).
TEST_F(Serve, EveryRequestIsAdmittedBeforeItIsRouted) {
    const std::size_t before = state()["entries"];
    // Without a token an unknown API path looks the same as a known one, 403; with the token, two
    // lines below, it is 404. Paths outside /api need no token, but the Host check covers them as
    // well.
    EXPECT_EQ(client->Get("/api/nothing")->status, 403);
    EXPECT_EQ(client->Get("/api")->status, 403);
    EXPECT_EQ(client->Get("/api/nothing", withToken())->status, 404);
    EXPECT_EQ(client->Get("/nothing")->status, 404);
    httplib::Headers elsewhere = withToken();
    elsewhere.emplace("Host", "evil.example:" + std::to_string(server->port()));
    EXPECT_EQ(client->Get("/", elsewhere)->status, 403);
    EXPECT_EQ(client->Get("/nothing", elsewhere)->status, 403);
    // 2 << 20 is 2,097,152 bytes, 2 MiB of spaces. With a token a body of this size gets 413, as
    // the next test shows.
    const std::string huge(2 << 20, ' ');
    if (const httplib::Result refused = client->Post("/api/events", huge, "application/json")) {
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(json::parse(refused->body)["error"], "the token is missing or wrong");
    }
    // Neither the refused requests nor the state requests themselves add a log entry.
    EXPECT_EQ(state()["entries"], before);
}

TEST_F(Serve, MalformedEventsGet400AndChangeNothing) {
    const std::size_t before = state()["entries"];
    struct row {
        std::string body;
        std::string message;
    };
    // Each row breaks one rule and names the exact message. 4294967296 is 2 to the power 32: cut
    // to 32 bits it would become 0 and pass, so the range must be checked on the wider value. The
    // last row is well formed and refused only because the script is already loaded.
    const row rows[] = {
        {"{not json", "the body is not JSON"},
        {R"([1,2])", "an event must be a JSON object"},
        {R"({"type":"dance"})", "unknown event type \"dance\""},
        {R"({"panel":"1"})", "\"type\" must be a text"},
        {R"({"type":"press","panel":"1"})", "\"control\" must be a text"},
        {R"({"type":"press","panel":"1 2","control":"3"})", "\"panel\" must not hold spaces or control characters"},
        {R"({"type":"notify","kind":"3","payload":null})", "\"kind\" must be an integer"},
        {R"({"type":"notify","kind":4294967296,"payload":null})", "\"kind\" is outside the int range"},
        {R"({"type":"notify","kind":3})", "\"payload\" must be null or a text"},
        {R"({"type":"status","device":15,"index":"one"})", "\"index\" must be an integer"},
        {R"({"type":"set","panel":"1","control":"2","property":"a=b","value":""})", "\"property\" must be a name without ="},
        {R"({"type":"load"})", "the script is loaded; unload it first"},
    };
    for (const row& r : rows) {
        const httplib::Result result = client->Post("/api/events", withToken(), r.body, "application/json");
        // Posts the text as it stands; post() takes a json value and could not send a broken body.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << r.body;
        EXPECT_EQ(json::parse(result->body)["error"], r.message) << r.body;
    }
    EXPECT_EQ(state()["entries"], before);

    EXPECT_EQ(client->Get("/api/stream?from=x", withToken())->status, 400);
    const std::string huge(2 << 20, ' ');
    EXPECT_EQ(client->Post("/api/events", withToken(), huge, "application/json")->status, 413);
}

TEST_F(Serve, TheSessionReplaysAsAScenarioWithTheSameExchange) {
    // The values are chosen to strain the scenario's quoting: a tab, a backslash and quotes here,
    // a leading space, a negative kind and a parent command without a path further down.
    caused({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "tab\there \\ \"q\""}});
    caused({{"type", "press"}, {"panel", "1"}, {"control", "111"}});
    caused({{"type", "status"}, {"device", 15}, {"index", 2}, {"text", " leading space"}});
    caused({{"type", "notify"}, {"kind", -1}, {"payload", "x"}});
    caused({{"type", "parent"}});
    // Trace and scenario are both taken while the script is still loaded, so they cover the same
    // events.
    const std::string session = client->Get("/api/trace", withToken())->body;
    const std::string text = client->Get("/api/scenario", withToken())->body;

    trace replayLog;
    const run_result replay = runScenario(replayLog, parseScenario(text, "session"), {ZORV_PANEL_MODULE, "", {}, nullptr});
    ASSERT_TRUE(replay.loaded);
    EXPECT_NE(text.find("\nparent\nexpect-none\nexpect-reply "), std::string::npos)
        << "a parent command is saved with its reply:\n" << text;
    EXPECT_EQ(replayLog.counts().failedExpectations, 0) << text;
    EXPECT_EQ(replayLog.counts().problems, 0);
    // The replay also logs a line for each expectation that held, which the live session has not.
    // Those lines are dropped, and each kept line gets back the newline that getline removed.
    std::istringstream lines(replayLog.renderText());
    std::string withoutExpectations;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("   expect ok:", 0) != 0) withoutExpectations += line + "\n";
    }
    // Compares only as much as the session holds, since the replay may log more after its last
    // event.
    EXPECT_EQ(withoutExpectations.substr(0, session.size()), session) << text;
}

// Saved with its golden trace once the script is unloaded, the session replays on the
// desk as the recorder's recordings do: `zorv-host run MODULE session.scenario
// --expect-trace session.trace` passes, and fails on a trace that differs. A later
// life is in neither file.
TEST_F(Serve, ASavedSessionReplaysToItsGoldenTrace) {
    caused({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", std::string(5000, 'L')}});
    caused({{"type", "press"}, {"panel", "1"}, {"control", "111"}});
    caused({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "tab\there \\ \"q\""}});
    caused({{"type", "press"}, {"panel", "1"}, {"control", "112"}});
    caused({{"type", "status"}, {"device", 15}, {"index", 2}, {"text", " leading space"}});
    caused({{"type", "parent"}, {"path", "a.b=1"}});
    // The golden trace is refused with 409 while the script is loaded, because more could still be
    // added to it.
    const httplib::Result early = client->Get("/api/scenario-trace", withToken());
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 409);
    EXPECT_NE(early->body.find("complete once its script is unloaded"), std::string::npos) << early->body;
    caused({{"type", "unload"}});
    // Starts the later life; its press must not show up in the saved files.
    caused({{"type", "load"}});
    caused({{"type", "press"}, {"panel", "1"}, {"control", "111"}});

    const httplib::Result scenario = client->Get("/api/scenario", withToken());
    const httplib::Result golden = client->Get("/api/scenario-trace", withToken());
    ASSERT_TRUE(scenario && golden);
    ASSERT_EQ(golden->status, 200) << golden->body;
    EXPECT_NE(scenario->body.find("\n# The script was loaded again here"), std::string::npos) << scenario->body;
    const httplib::Result head = client->Head("/api/scenario", withToken());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(scenario->body.size())) << "HEAD: the length alone";
    EXPECT_TRUE(head->body.empty());
    // Four events: two presses, one status and one parent command. The two property settings and
    // the press after the reload are not counted.
    EXPECT_NE(golden->body.find("== summary: 4 events,"), std::string::npos) << golden->body;
    const std::string folder = ::testing::TempDir();
    ASSERT_TRUE(writeTestFile(folder + "serve_saved.scenario", scenario->body));
    ASSERT_TRUE(writeTestFile(folder + "serve_saved.trace", golden->body));
    std::string output;
    std::optional<child_exit> replayed = replayWithZorvHost(
        {"run", ZORV_PANEL_MODULE, folder + "serve_saved.scenario", "--expect-trace", folder + "serve_saved.trace"}, output);
    ASSERT_TRUE(replayed) << "zorv-host run did not end";
    EXPECT_EQ(describeExit(*replayed), describeExit(child_exit{})) << output << "\n" << golden->body.substr(0, 2000);

    // Changes one digit in the command that wrote the second text, at equal length, so the
    // comparison must notice a single character. The text after IW 6 picks that command out from
    // the others.
    std::string changed = golden->body;
    changed.replace(changed.find("IW 6 'tab"), 4, "IW 7");
    ASSERT_TRUE(writeTestFile(folder + "serve_saved_changed.trace", changed));
    // replayWithZorvHost appends to its output, so the first run's text has to go before the
    // second.
    output.clear();
    replayed = replayWithZorvHost(
        {"run", ZORV_PANEL_MODULE, folder + "serve_saved.scenario", "--expect-trace", folder + "serve_saved_changed.trace"},
        output);
    ASSERT_TRUE(replayed) << "zorv-host run did not end";
    EXPECT_EQ(describeExit(*replayed), describeExit(child_exit{false, 0, 1})) << "a trace that differs passed";
}

TEST_F(Serve, AnExceptionOutOfNotifyIsAProblemAndTheServerGoesOn) {
    // The fixture has already opened the panel module, so that server must be closed before
    // another module can be opened.
    close();
    open(ZORV_FAULT_MODULE);
    caused({{"type", "integer"}, {"value", 1}});  // the fault module's next allocation fails
    const json entries = caused({{"type", "parent"}, {"path", "first.part"}});
    // The integer event was number 1, so the parent command that hits the failed allocation is
    // reported as event 2.
    EXPECT_EQ(texts(entries, "problem"), std::vector<std::string>{
        "notify (NOTIFY_PARENT) ended with an exception: std::bad_alloc, during event 2: parent first.part"});
    EXPECT_EQ(state()["problems"].size(), 1u);
    // After the value 0 the same parent command gives a result again, so the exception ended
    // neither the session nor the server.
    caused({{"type", "integer"}, {"value", 0}});
    EXPECT_FALSE(texts(caused({{"type", "parent"}, {"path", "first.part"}}), "result").empty());
}

// The host's rules are run's and check's: the one reply limit, and the alarm actions'
// panel named by its cause.
TEST_F(Serve, AReplyOverTheLimitAndTheAlarmActionsPanelAreTheProblemsRunNames) {
    close();
    open(ZORV_LONG_REPLY_MODULE);
    // 10,485,760 bytes is ten times 1 MiB. Numbering starts again with each open, so this first
    // event is event 1.
    EXPECT_EQ(texts(caused({{"type", "parent"}, {"path", "get"}}), "problem"),
              std::vector<std::string>{
                  "a reply of 10,485,760 bytes, over the 1 MiB that zorv-host accepts, during event 1: parent get"});
    close();
    open(ZORV_SECOND_PANEL_ALARMS_MODULE);
    // The press is on panel 2, but the command it leads to addresses panel 1, which has not been
    // shown; the problem must name that panel and the reason.
    EXPECT_EQ(texts(caused({{"type", "press"}, {"panel", "2"}, {"control", "AckAll"}}), "problem"),
              std::vector<std::string>{"XI '1' 'alm_' is for panel '1', which no PS has shown: with alarm handling on, "
                                       "AckAll acts on panel 1's alarm controls wherever it is pressed, so it would "
                                       "change another panel's controls"});
}

TEST_F(Serve, ThePageIsServedWithItsTestHooks) {
    const httplib::Result page = client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Looks for these names in the page's text alone; no browser runs its script here.
    EXPECT_NE(page->body.find("data-control"), std::string::npos);
    EXPECT_NE(page->body.find("/api/stream"), std::string::npos);
    EXPECT_EQ(page->body.find("http://"), std::string::npos) << "the page loads nothing from elsewhere";
}

}  // namespace
