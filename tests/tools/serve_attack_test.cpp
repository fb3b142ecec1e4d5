// zorv-host serve against what a hostile local process or a heavy user does, over
// loopback only, every loop bounded in count and time: bodies over the limit (chunked
// too) and encoded ones, bodies from the unadmitted, header floods, slow clients,
// streams beyond the cap, a crashing raw notify, numbers that would wrap, cross-origin
// posts, keep-alive throughput, a bounded trace, and signals under load.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <winsock2.h>
#  include <windows.h>
#  include <psapi.h>
#endif

#include "panel_server.h"
#include "serve_replay.h"
#include "serve_process.h"
#include "serve_raw_client.h"
#include "test_rows.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

std::size_t residentBytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
#endif
}

class ServeAttack : public ::testing::Test {
protected:
    void SetUp() override {
        options.session.module.modulePath = ZORV_PANEL_MODULE;
        options.session.module.program = ZORV_HOST_PROGRAM;
        options.session.descriptions.push_back(builtInPanelDescription());
        options.limits.headerTime = 1000ms;
        options.limits.bodyTime = 1000ms;
        options.limits.maxStreams = 8;
    }
    void TearDown() override { close(); }

    void open() {
        server = std::make_unique<panel_server>(options);
        ASSERT_TRUE(server->ready()) << server->error();
        serving = std::thread([this] { server->run(); });
    }
    void close() {
        if (!server) return;
        server->stop();
        serving.join();
        server.reset();
    }

    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n"; }
    std::string tokenLine() const { return "X-Zorv-Token: " + server->token() + "\r\n"; }
    std::string get(const std::string& path) const { return "GET " + path + " HTTP/1.1\r\n" + host() + tokenLine() + "\r\n"; }
    std::string post(const json& event, const std::string& extra = "") const {
        const std::string body = event.dump();
        return "POST /api/events HTTP/1.1\r\n" + host() + tokenLine() + "Content-Type: application/json\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    raw_client::answer ask(const std::string& request, std::chrono::milliseconds within = 5s) {
        raw_client client(server->port());
        EXPECT_TRUE(client.connected());
        EXPECT_TRUE(client.send(request));
        return client.response(within);
    }
    json state() { return json::parse(ask(get("/api/state")).body); }

    serve_options options;
    std::unique_ptr<panel_server> server;
    std::thread serving;
};

// A chunked body is held to the limit on the bytes read: 10 MB in 64 KiB chunks is
// refused once 1 MiB has come, and nothing of it is kept.
TEST_F(ServeAttack, AChunkedBodyOverTheLimitIsRefusedAtTheLimit) {
    open();
    const std::size_t before = state()["entries"];
    const std::size_t memory = residentBytes();
    raw_client client(server->port());
    ASSERT_TRUE(client.send("POST /api/events HTTP/1.1\r\n" + host() + tokenLine() +
                            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    std::size_t sent = 0;
    while (sent < 10'000'000 && !client.readable() && client.send(chunk)) sent += 0x10000;
    const raw_client::answer refused = client.response();
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(reasonOf(refused), "the body is over 1 MiB");
    EXPECT_LT(sent, 10'000'000u) << "the server read the whole body";
    EXPECT_LT(residentBytes(), memory + (32u << 20));
    EXPECT_EQ(state()["entries"], before);
}

TEST_F(ServeAttack, AnEncodedBodyIsRefusedUnread) {
    open();
    const raw_client::answer refused = ask(post({{"type", "pointer"}}, "Content-Encoding: gzip\r\n"));
    EXPECT_EQ(refused.status, 415);
    EXPECT_EQ(reasonOf(refused), "request bodies must not be encoded (Content-Encoding)");
}

// Without the token a large body gets 403 at once, its bytes unread.
TEST_F(ServeAttack, AnUnadmittedLargeBodyIsRefusedBeforeItIsRead) {
    open();
    raw_client client(server->port());
    ASSERT_TRUE(client.send("POST /api/events HTTP/1.1\r\n" + host() +
                            "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n"));
    const std::string block(0x10000, ' ');
    std::size_t sent = 0;
    while (sent < 100'000'000 && !client.readable() && client.send(block)) sent += block.size();
    const raw_client::answer refused = client.response();
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(reasonOf(refused), "the token is missing or wrong");
    EXPECT_LT(sent, 8u << 20);
    EXPECT_TRUE(client.closedWithin(2s));
    // Declared over the limit, and admitted: 413 before a byte of it is read.
    const raw_client::answer large = ask("POST /api/events HTTP/1.1\r\n" + host() + tokenLine() +
                                         "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n");
    EXPECT_EQ(large.status, 413);
}

TEST_F(ServeAttack, AMillionHeadersGet431) {
    open();
    raw_client client(server->port());
    ASSERT_TRUE(client.send("GET /api/state HTTP/1.1\r\n" + host() + tokenLine()));
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "X-A: 1\r\n";
    for (int sent = 0; sent < 1000 && !client.readable() && client.send(block); ++sent) {
    }
    const raw_client::answer refused = client.response();
    EXPECT_EQ(refused.status, 431);
    EXPECT_EQ(reasonOf(refused), "the request's headers are over 16 KiB");
    // Fewer bytes, too many fields.
    std::string many = "GET /api/state HTTP/1.1\r\n" + host() + tokenLine();
    for (int i = 0; i < 150; ++i) many += "X-B" + std::to_string(i) + ": 1\r\n";
    const raw_client::answer counted = ask(many + "\r\n");
    EXPECT_EQ(counted.status, 431);
    EXPECT_EQ(reasonOf(counted), "the request has more than 100 header fields");
}

// Slow clients, a byte every 200 ms in the headers or the body, hold no thread: a
// normal client is answered in under 100 ms meanwhile, and each slow one gets 408 and
// its connection closed once its time (1 s here) is up.
TEST_F(ServeAttack, SlowClientsAreClosedAndBlockNoOne) {
    open();
    std::vector<std::unique_ptr<raw_client>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<raw_client>(server->port()));
        ASSERT_TRUE(slow.back()->connected());
    }
    const std::string headers = get("/api/state");
    const std::string body = post({{"type", "integer"}, {"value", 1}});
    const std::string bodyHead = body.substr(0, body.find("\r\n\r\n") + 4);
    for (std::size_t i = 0; i < slow.size(); i += 2) slow[i + 1]->send(bodyHead);
    const auto start = clock_type::now();
    std::chrono::milliseconds longest{0};
    for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < slow.size(); i += 2) {
            slow[i]->send(headers.substr(round, 1));
            slow[i + 1]->send("{");
        }
        const auto asked = clock_type::now();
        const raw_client::answer answered = ask(get("/api/state"), 2s);
        EXPECT_EQ(answered.status, 200);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - asked));
        std::this_thread::sleep_for(200ms - (clock_type::now() - asked));
        if (clock_type::now() - start > 900ms) break;
    }
    // Behind the slow ones it would wait for their time-out (1 s): it is answered well before.
    EXPECT_LT(longest.count(), 800) << "a normal client waited behind the slow ones";
    for (std::size_t i = 0; i < slow.size(); ++i) {
        const raw_client::answer timedOut = slow[i]->response(3s);
        EXPECT_EQ(timedOut.status, 408) << i;
        EXPECT_EQ(reasonOf(timedOut), i % 2 == 0 ? "the request's headers did not come within 1 s"
                                                 : "the request's body did not come within 1 s");
        EXPECT_TRUE(slow[i]->closedWithin(2s)) << i;
    }
}

// Connections that never showed the token cannot lock anyone out: with the cap held
// by idle ones (their headers' time far off), the page and the API still get in, the
// oldest idle ones making room; a connection that showed the token is not among them.
TEST_F(ServeAttack, IdleConnectionsAtTheCapDoNotLockThePageOut) {
    options.limits.maxConnections = 32;
    options.limits.headerTime = 60s;
    open();
    raw_client proven(server->port());
    ASSERT_TRUE(proven.send(get("/api/state")));
    ASSERT_EQ(proven.response().status, 200);
    std::vector<std::unique_ptr<raw_client>> idle;
    for (std::size_t i = 0; i < options.limits.maxConnections; ++i) {
        idle.push_back(std::make_unique<raw_client>(server->port()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    std::this_thread::sleep_for(200ms);  // all of them accepted
    const auto asked = clock_type::now();
    const raw_client::answer page = ask("GET / HTTP/1.1\r\n" + host() + "\r\n", 10s);
    EXPECT_EQ(page.status, 200) << reasonOf(page);
    EXPECT_LT(clock_type::now() - asked, 5s) << "the page waited for a time-out";
    EXPECT_EQ(ask(get("/api/state"), 10s).status, 200);
    EXPECT_TRUE(idle[0]->closedWithin(2s)) << "the oldest idle connection is still open";
    ASSERT_TRUE(proven.send(get("/api/state")));
    EXPECT_EQ(proven.response().status, 200) << "the connection that showed the token was closed";
}

// A connection that has not shown the token gets its headers' time for its first byte
// too, not the kept-alive idle time; one that has shown it keeps the idle time.
TEST_F(ServeAttack, AConnectionThatSendsNothingIsClosedAfterTheHeadersTime) {
    options.limits.headerTime = 1000ms;
    options.limits.idleTime = 60s;
    open();
    raw_client silent(server->port());
    raw_client proven(server->port());
    ASSERT_TRUE(proven.send(get("/api/state")));
    ASSERT_EQ(proven.response().status, 200);
    EXPECT_TRUE(silent.closedWithin(10s)) << "a silent connection is kept for the idle time";
    ASSERT_TRUE(proven.send(get("/api/state")));
    EXPECT_EQ(proven.response().status, 200);
}

// Streams beyond the cap get 503 while the others are served; a closed one is freed
// within a second, by its end or the heartbeat.
TEST_F(ServeAttack, StreamsBeyondTheCapGet503AndAClosedOneIsFreedWithinASecond) {
    open();
    std::vector<std::unique_ptr<raw_client>> streams;
    for (std::size_t i = 0; i < options.limits.maxStreams; ++i) {
        streams.push_back(std::make_unique<raw_client>(server->port()));
        ASSERT_TRUE(streams.back()->send(get("/api/stream")));
        EXPECT_NE(streams.back()->readUntil("retry:", 2s).find("200 OK"), std::string::npos) << i;
    }
    const raw_client::answer beyond = ask(get("/api/stream"));
    EXPECT_EQ(beyond.status, 503);
    EXPECT_EQ(reasonOf(beyond), "too many open event streams (8)");
    // The streams hold no thread: an event is answered beside them, long before any
    // heartbeat or time-out of theirs could free one.
    const auto asked = clock_type::now();
    EXPECT_EQ(ask(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})).status, 200);
    EXPECT_LT(clock_type::now() - asked, 2s);
    for (auto& stream : streams) EXPECT_NE(stream->readUntil("IW 6", 2s).find("IW 6"), std::string::npos);
    streams[0]->close();
    streams[1]->close();
    std::this_thread::sleep_for(1100ms);
    raw_client again(server->port());
    ASSERT_TRUE(again.send(get("/api/stream")));
    EXPECT_NE(again.readUntil("retry:", 2s).find("200 OK"), std::string::npos);
}

// A new stream gets a bounded tail of the past, the page its entry numbers to resume.
TEST_F(ServeAttack, TheTraceInMemoryIsBoundedAndTheFileHasItAll) {
    options.session.keptEntries = 100;
    options.limits.streamTail = 20;
    options.session.traceFile = ::testing::TempDir() + "serve_attack_trace.txt";
    open();
    raw_client client(server->port());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(client.send(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})));
        ASSERT_EQ(client.response().status, 200);
    }
    const json now = state();
    const std::size_t total = now["entries"];
    EXPECT_GT(total, 400u);
    EXPECT_EQ(now["firstEntry"], total - 100);
    raw_client stream(server->port());
    ASSERT_TRUE(stream.send(get("/api/stream?from=0")));
    const std::string tail = stream.readUntil("id: " + std::to_string(total - 1), 2s);
    // The last 20 entries, numbered on from where the memory's tail begins.
    std::size_t messages = 0;
    for (std::size_t at = tail.find("\nid: "); at != std::string::npos; at = tail.find("\nid: ", at + 1)) ++messages;
    EXPECT_EQ(messages, 20u) << tail;
    EXPECT_NE(tail.find("\nid: " + std::to_string(total - 20) + "\n"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("\nid: " + std::to_string(total - 21) + "\n"), std::string::npos) << tail;
    close();
    std::ifstream file(options.session.traceFile);
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    EXPECT_GE(lines, total + 2) << "the unload too";  // AS and the destroy
}

// Past either bound of the trace in memory (entries, bytes) the oldest entries are
// folded, told once by an entry of its own and by the text trace's first line, while
// the scenario stays complete and replays with every expectation met.
struct fold_row {
    const char* name;
    std::size_t entries;
    std::size_t bytes;
    int presses;
};
using test_rows::operator<<;

class ServeTraceBound : public ServeAttack, public ::testing::WithParamInterface<fold_row> {};

TEST_P(ServeTraceBound, FoldsTheOldestAndKeepsTheScenarioWhole) {
    const fold_row& row = GetParam();
    options.session.keptEntries = row.entries;
    options.session.keptBytes = row.bytes;
    options.session.traceFile = ::testing::TempDir() + "serve_trace_bound_" + row.name + ".txt";
    open();
    raw_client client(server->port());
    for (int i = 0; i < row.presses; ++i) {
        ASSERT_TRUE(client.send(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})));
        ASSERT_EQ(client.response().status, 200);
    }
    const json now = state();
    const std::size_t total = now["entries"], first = now["firstEntry"];
    EXPECT_GT(first, 0u) << "nothing was folded";
    EXPECT_LE(now["memory"]["keptEntries"].get<std::size_t>(), row.entries);
    EXPECT_LE(now["memory"]["keptBytes"].get<std::size_t>(), row.bytes);
    EXPECT_EQ(now["memory"]["keptEntries"].get<std::size_t>(), total - first);
    const std::string trace = ask(get("/api/trace")).body;
    EXPECT_EQ(trace.rfind("   [... the first " + std::to_string(first) + " entries are folded: the trace in memory holds "
                          "the latest " + std::to_string(row.entries) + " entries and ", 0), 0u)
        << trace.substr(0, 400);
    EXPECT_NE(trace.find("the trace file " + options.session.traceFile + " has every entry"), std::string::npos);

    const std::string scenario = ask(get("/api/scenario")).body;
    std::size_t presses = 0;
    std::istringstream lines(scenario);
    for (std::string line; std::getline(lines, line);) presses += line == "press 1 111 pressed";
    EXPECT_EQ(presses, static_cast<std::size_t>(row.presses));
    close();
    std::ifstream file(options.session.traceFile);
    std::size_t told = 0;
    for (std::string line; std::getline(file, line);) told += line.find("older ones are folded from here on") != std::string::npos;
    EXPECT_EQ(told, 1u) << "the fold is told once, in the trace itself";
    const std::string saved = ::testing::TempDir() + "serve_trace_bound_" + row.name + ".scenario";
    ASSERT_TRUE(writeTestFile(saved, scenario));
    std::string output;
    const std::optional<child_exit> replayed = replayWithZorvHost({"run", ZORV_PANEL_MODULE, saved}, output);
    ASSERT_TRUE(replayed) << "zorv-host run did not end";
    EXPECT_EQ(describeExit(*replayed), describeExit(child_exit{})) << "the scenario does not replay with every expectation met";
}

INSTANTIATE_TEST_SUITE_P(Bounds, ServeTraceBound,
                         ::testing::Values(fold_row{"entries", 100, 16u << 20, 300},
                                           fold_row{"bytes", 10'000'000, 64u << 10, 300}),
                         test_rows::rowName<fold_row>);

// The module processes this one started (the server in this process starts no other
// children) that still run.
std::size_t runningModuleProcesses() {
#if defined(_WIN32)
    const serve_process::process_id self = GetCurrentProcessId();
#else
    const serve_process::process_id self = getpid();
#endif
    std::size_t count = 0;
    for (const serve_process::process_id child : childrenOf(self)) count += stillRunning(child);
    return count;
}

// An unload ends the script's life: its actions and the module's process go (the next
// Load again replays nothing), and what the page shows of the host stays.
TEST_F(ServeAttack, AnUnloadLetsTheScriptsLifeAndItsProcessGo) {
    open();
    raw_client client(server->port());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(client.send(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})));
        ASSERT_EQ(client.response().status, 200);
    }
    EXPECT_EQ(state()["lifeActions"], 5);
    EXPECT_EQ(runningModuleProcesses(), 1u);
    ASSERT_EQ(ask(post({{"type", "unload"}})).status, 200);
    const json after = state();
    EXPECT_EQ(after["lifeActions"], 0);
    EXPECT_EQ(after["loaded"], false);
    EXPECT_FALSE(after["devices"].empty()) << "the host as the script left it is still shown";
    const auto deadline = clock_type::now() + 5s;
    while (runningModuleProcesses() != 0 && clock_type::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runningModuleProcesses(), 0u) << "the module's process outlived the unload";
    EXPECT_EQ(reasonOf(ask(post({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "x"}}))),
              "no script is loaded; load it first");
    const raw_client::answer loaded = ask(post({{"type", "load"}}));
    ASSERT_EQ(loaded.status, 200);
    EXPECT_EQ(loaded.body.find("replaying"), std::string::npos) << loaded.body;
    EXPECT_EQ(runningModuleProcesses(), 1u);
}

// The trace file has every entry whole, however long its text: the page's trace cuts
// a long text, the file does not.
TEST_F(ServeAttack, TheTraceFileHasLongTextsWhole) {
    options.session.traceFile = ::testing::TempDir() + "serve_attack_long_trace.txt";
    open();
    const std::string text(5000, 'x');
    ASSERT_EQ(ask(post({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", text}})).status,
              200);
    ASSERT_EQ(ask(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})).status, 200);
    close();
    std::ifstream file(options.session.traceFile);
    bool whole = false;
    for (std::string line; std::getline(file, line);) {
        if (line.find("IW 6") != std::string::npos) whole = line.find(text) != std::string::npos;
    }
    EXPECT_TRUE(whole) << "the command's line does not hold the 5,000-byte text";
}

TEST_F(ServeAttack, NumbersAboveTheIntRangeAreRefusedUnsignedOrNot) {
    open();
    for (const char* number : {"18446744073709551615", "4294967295", "2147483648", "-2147483649"}) {
        const std::string body = std::string(R"({"type":"integer","value":)") + number + "}";
        const raw_client::answer refused =
            ask("POST /api/events HTTP/1.1\r\n" + host() + tokenLine() + "Content-Type: application/json\r\n" +
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_EQ(refused.status, 400) << number;
        EXPECT_EQ(reasonOf(refused), "\"value\" is outside the int range") << number;
    }
}

// A form post from another page, which may carry the token and no preflight: refused
// for its type or its origin.
TEST_F(ServeAttack, CrossOriginAndFormPostsAreRefused) {
    open();
    const std::string body = R"({"type":"pointer"})";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    const raw_client::answer form = ask("POST /api/events HTTP/1.1\r\n" + host() + tokenLine() +
                                        "Content-Type: text/plain\r\n" + length + body);
    EXPECT_EQ(form.status, 415);
    EXPECT_EQ(reasonOf(form), "a POST must say Content-Type: application/json");
    const raw_client::answer elsewhere =
        ask(post({{"type", "pointer"}}, "Origin: http://127.0.0.1:" + std::to_string(server->port() + 1) + "\r\n"));
    EXPECT_EQ(elsewhere.status, 403);
    EXPECT_EQ(reasonOf(elsewhere), "the request comes from another origin");
    const raw_client::answer same =
        ask(post({{"type", "pointer"}}, "Origin: http://127.0.0.1:" + std::to_string(server->port()) + "\r\n"));
    EXPECT_EQ(same.status, 200);
    const raw_client::answer inUrl =
        ask("GET /api/state?token=" + server->token() + " HTTP/1.1\r\n" + host() + "\r\n");
    EXPECT_EQ(inUrl.status, 403);
}

// A raw notify of kind 5 (a buffer the script handed out) or kind 2 (a control
// record) with a text crashes the module in its process; the server answers on, the
// page sees the problem with the signal, and Load again replays the session so far.
TEST_F(ServeAttack, ACrashingRawNotifyLeavesTheServerAnswering) {
    open();
    EXPECT_EQ(ask(post({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "kept"}}))
                  .status,
              200);
    EXPECT_EQ(ask(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})).status, 200);
    const std::vector<json> crashing{
#if !defined(_WIN32)
        // (Windows' heap takes the foreign pointer back without a fault.)
        json{{"type", "notify"}, {"kind", 5}, {"payload", "x"}},
#endif
        json{{"type", "notify"}, {"kind", 2}, {"payload", std::string(64, 'A')}}};
    for (const json& bad : crashing) {
        const raw_client::answer crashed = ask(post(bad), 15s);
        ASSERT_EQ(crashed.status, 200) << bad;
        const json caused = json::parse(crashed.body)["caused"];
        ASSERT_FALSE(caused.empty());
        EXPECT_EQ(caused.back()["kind"], "problem") << crashed.body;
        const std::string problem = caused.back()["text"];
        EXPECT_TRUE(problem.find("the module crashed (SIG") != std::string::npos ||
                    problem.find("the module crashed in notify (") != std::string::npos ||
                    problem.find("the module's process ended") != std::string::npos)
            << problem;
        const json after = state();
        EXPECT_FALSE(after["loaded"]);
        EXPECT_TRUE(after["crashed"].is_string());
        EXPECT_EQ(ask(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})).status, 400);
        const raw_client::answer again = ask(post({{"type", "load"}}), 15s);
        EXPECT_EQ(again.status, 200);
        EXPECT_NE(again.body.find("load again: replaying"), std::string::npos) << again.body;
        const json replayed = state();
        EXPECT_TRUE(replayed["loaded"]);
        EXPECT_EQ(replayed["devices"][0]["texts"]["1"], "kept");
    }
}

// A module that does not return: its process is ended after the call's time, and the
// server answers meanwhile.
TEST_F(ServeAttack, AHangingModuleIsEndedAfterItsTime) {
    options.session.module.modulePath = ZORV_HANGING_MODULE;
    options.session.module.callLimit = 1000ms;
    open();
    const auto sent = clock_type::now();
    const raw_client::answer hung = ask(post({{"type", "integer"}, {"value", 1}}), 10s);
    EXPECT_EQ(hung.status, 200);
    EXPECT_LT(clock_type::now() - sent, 5s);
    EXPECT_NE(hung.body.find("the module did not return within 1 s"), std::string::npos) << hung.body;
    EXPECT_EQ(ask(get("/")).status, 200);
    // Its process was ended in the call; once the server has stopped, no copy of the
    // module that a module's process loaded (on Windows) is left beside the module.
    close();
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_EQ(entry.path().filename().string().rfind(std::string(ZORV_HANGING_MODULE) + ".zorv-host-", 0),
                  std::string::npos)
            << entry.path();
    }
}

// A large host state costs the module nothing: the state is answered from the copy the
// server keeps, and the call time-out (short here) covers calls into the module alone,
// so a healthy module is never ended for what the host does around it.
TEST_F(ServeAttack, ALargeHostStateDoesNotEndAHealthyModule) {
#if defined(_WIN32)
    // The load is timed from the start of the module's process, which under Wine alone
    // takes longer than 100 ms.
    options.session.module.callLimit = 1000ms;
#else
    options.session.module.callLimit = 100ms;
#endif
    open();
    raw_client client(server->port());
    const std::string text((1 << 20) - 200, 'x');  // within the 1 MiB a body may hold
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(client.send(post({{"type", "set"}, {"panel", "1"}, {"control", std::to_string(300 + i)},
                                      {"property", "text"}, {"value", text}})));
        const raw_client::answer set = client.response(30s);
        ASSERT_EQ(set.status, 200) << i << ": " << reasonOf(set);
    }
    for (int asked = 0; asked < 3; ++asked) {
        ASSERT_TRUE(client.send(get("/api/state")));
        const raw_client::answer answered = client.response(30s);
        ASSERT_EQ(answered.status, 200);
        const json now = json::parse(answered.body, nullptr, false);
        EXPECT_TRUE(now["loaded"]) << now["crashed"];
        EXPECT_TRUE(now["crashed"].is_null()) << now["crashed"];
        ASSERT_FALSE(now["panels"].empty());
        EXPECT_EQ(now["panels"][0]["controls"].size(), 24u);
    }
    ASSERT_TRUE(client.send(post({{"type", "press"}, {"panel", "1"}, {"control", "111"}})));
    EXPECT_EQ(client.response(30s).status, 200);
    EXPECT_EQ(state()["problemCount"], 0);
}

// One keep-alive connection takes thousands of events in a row, each answered on it.
// The rate is recorded, not judged (measured here: about 6,000 a second); the bound
// only catches a server that stalls.
TEST_F(ServeAttack, OneKeepAliveConnectionTakesThousandsOfEventsInARow) {
    open();
    raw_client client(server->port());
    const std::string request = post({{"type", "integer"}, {"value", 7}});
    constexpr int kEvents = 2000;
    const auto start = clock_type::now();
    int answered = 0;
    for (; answered < kEvents && clock_type::now() - start < 60s; ++answered) {
        ASSERT_TRUE(client.send(request));
        ASSERT_EQ(client.response().status, 200) << "event " << answered;
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    RecordProperty("events_per_second", static_cast<int>(answered / seconds));
    std::printf("keep-alive: %d events in %.2f s, %.0f a second\n", answered, seconds, answered / seconds);
    EXPECT_EQ(answered, kEvents) << "the server stalled: " << answered << " events in " << seconds << " s";
}

TEST_F(ServeAttack, AnIpv6BindIsBracketedAndAcceptedInTheHostCheck) {
    options.bindAddress = "::1";
    server = std::make_unique<panel_server>(options);
    if (!server->ready()) GTEST_SKIP() << "no IPv6 loopback here: " << server->error();
    serving = std::thread([this] { server->run(); });
    const std::string port = std::to_string(server->port());
    EXPECT_EQ(server->url().rfind("http://[::1]:" + port + "/#token=", 0), 0u) << server->url();
    raw_client client(server->port(), "::1");
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("GET /api/state HTTP/1.1\r\nHost: [::1]:" + port + "\r\n" + tokenLine() + "\r\n"));
    EXPECT_EQ(client.response().status, 200);
}

TEST(ServeBind, AllOf127Slash8IsLoopbackAndOtherAddressesAreNot) {
    EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(isLoopbackAddress("127.1.2.3"));
    EXPECT_TRUE(isLoopbackAddress("::1"));
    EXPECT_TRUE(isLoopbackAddress("localhost"));
    EXPECT_FALSE(isLoopbackAddress("0.0.0.0"));
    EXPECT_FALSE(isLoopbackAddress("192.168.1.1"));
    EXPECT_FALSE(isLoopbackAddress("::"));
}

// Started under a low soft limit on descriptors (a common default is 1,024, below
// what the connection cap needs), serve raises it to the hard limit.
TEST(ServeAttackCommand, TheDescriptorLimitIsRaisedToTheHardLimit) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no soft limit on a process's handles to raise";
#else
    serve_process serve(ZORV_PANEL_MODULE, "ulimit -S -n 256");
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url() << serve.errors();
    std::ifstream limits("/proc/" + std::to_string(serve.pid()) + "/limits");
    std::string soft, hard;
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind("Max open files", 0) != 0) continue;
        std::istringstream fields(line.substr(14));
        fields >> soft >> hard;
    }
    ASSERT_FALSE(hard.empty()) << "no descriptor limit in /proc/PID/limits";
    EXPECT_EQ(soft, hard);
    EXPECT_NE(soft, "256");
#endif
}

// serve killed outright (SIGKILL, as the OOM killer does; TerminateProcess on Windows)
// while the module loops in a call: its process ends too, and nothing of serve is
// left running.
TEST(ServeAttackCommand, TheModuleProcessEndsWhenServeIsKilled) {
    serve_process serve(ZORV_HANGING_MODULE);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url() << serve.errors();
    const std::string body = R"({"type":"integer","value":1})";
    raw_client client(serve.port());
    ASSERT_TRUE(client.send("POST /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port()) +
                            "\r\nX-Zorv-Token: " + serve.token() +
                            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body));
    std::vector<serve_process::process_id> module;
    const auto found = clock_type::now() + 10s;
    while ((module = childrenOf(serve.pid())).empty() && clock_type::now() < found) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(module.size(), 1u) << "the module's process is not to be found";
    std::this_thread::sleep_for(300ms);  // the module in its endless call
    ASSERT_FALSE(client.readable()) << "the call was answered";
    serve.end();
    ASSERT_TRUE(serve.waitFor(10s));
    const auto ended = clock_type::now() + 10s;
    while (stillRunning(module[0]) && clock_type::now() < ended) std::this_thread::sleep_for(10ms);
    const bool orphaned = stillRunning(module[0]);
    if (orphaned) killProcess(module[0]);
    EXPECT_FALSE(orphaned) << "the module's process " << module[0] << " ran on 10 s after serve was killed";
}

// The session's folder (zorv-serve-PID-...) of a serve started as `pid`; empty when none.
std::string sessionFolderOf(pid_t pid) {
    const std::string prefix = "zorv-serve-" + std::to_string(pid) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
    }
    return "";
}

// serve removes its session's files when it stops; those of a serve killed outright go
// when the next serve starts, and those of a serve that still runs stay.
TEST(ServeAttackCommand, TheFilesOfAKilledServeGoWhenTheNextStarts) {
    serve_process running(ZORV_PANEL_MODULE);
    serve_process killed(ZORV_PANEL_MODULE);
    ASSERT_TRUE(running.started() && killed.started());
    const std::string runningFolder = sessionFolderOf(running.pid()), killedFolder = sessionFolderOf(killed.pid());
    ASSERT_FALSE(runningFolder.empty());
    ASSERT_FALSE(killedFolder.empty());
    EXPECT_TRUE(std::filesystem::exists(runningFolder + "/session.scenario"));
    killed.end();
    ASSERT_TRUE(killed.waitFor(10s)) << "the killed serve still runs";
    EXPECT_TRUE(std::filesystem::exists(killedFolder)) << "nothing removed it yet";
    {
        serve_process next(ZORV_PANEL_MODULE);
        ASSERT_TRUE(next.started());
        EXPECT_FALSE(std::filesystem::exists(killedFolder)) << "the killed serve's files are left";
        EXPECT_TRUE(std::filesystem::exists(runningFolder)) << "a running serve's files were removed";
        const std::string nextFolder = sessionFolderOf(next.pid());
        ASSERT_FALSE(nextFolder.empty());
        ASSERT_TRUE(next.stop());
        ASSERT_TRUE(next.waitFor(10s));
        EXPECT_FALSE(std::filesystem::exists(nextFolder)) << "a stopped serve left its files";
    }
}

// The command under load: 8 keep-alive clients, 20 open streams and 20 slow clients,
// and SIGTERM stops it (at once; the bound only catches a server that does not stop).
TEST(ServeAttackCommand, ASignalUnderLoadStopsIt) {
    serve_process serve(ZORV_PANEL_MODULE);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(serve.port()) + "\r\n";
    const std::string token = "X-Zorv-Token: " + serve.token() + "\r\n";
    std::vector<std::unique_ptr<raw_client>> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(std::make_unique<raw_client>(serve.port()));
        held.back()->send("GET /api/stream HTTP/1.1\r\n" + host + token + "\r\n");
        held.push_back(std::make_unique<raw_client>(serve.port()));
        held.back()->send("GET /api/st");
    }
    std::atomic<bool> stopped{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&] {
            raw_client client(serve.port());
            const std::string body = R"({"type":"press","panel":"1","control":"111"})";
            const std::string request = "POST /api/events HTTP/1.1\r\n" + host + token +
                                        "Content-Type: application/json\r\nContent-Length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body;
            const auto deadline = clock_type::now() + 20s;
            while (!stopped && clock_type::now() < deadline && client.send(request) && client.response(2s).status == 200) {
                ++answered;
            }
        });
    }
    const auto deadline = clock_type::now() + 10s;
    while (answered < 200 && clock_type::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_GE(answered.load(), 200);
    const auto sent = clock_type::now();
    ASSERT_TRUE(serve.stop());
    const bool ended = serve.waitFor(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - sent);
    stopped = true;
    if (!ended) serve.end();
    for (std::thread& client : clients) client.join();
    ASSERT_TRUE(ended) << "still running " << took.count() << " ms after SIGTERM";
    EXPECT_EQ(serve.output(), "zorv-host serve: stopped by SIGTERM\n");
}

}  // namespace

// Every answer carries the headers that keep another page from framing or sniffing it:
// the page, the API, a refusal and the event stream alike.
struct headed_answer {
    const char* name;
    const char* request;  // after the method: path, and whether the token is sent
    bool withToken;
    const char* until;  // the end of the head, or the stream's first line after it
};

// A row shows as its name (its bytes hold padding).
void PrintTo(const headed_answer& row, std::ostream* out) { *out << row.name; }

class ServeHeaders : public ServeAttack, public ::testing::WithParamInterface<headed_answer> {};

TEST_P(ServeHeaders, EveryAnswerForbidsFramingAndSniffing) {
    open();
    raw_client client(server->port());
    const headed_answer& row = GetParam();
    ASSERT_TRUE(client.send(std::string("GET ") + row.request + " HTTP/1.1\r\n" + host() +
                            (row.withToken ? tokenLine() : "") + "\r\n"));
    const std::string got = client.readUntil(row.until, 2s);
    const std::string head = got.substr(0, got.find("\r\n\r\n"));
    ASSERT_EQ(head.rfind("HTTP/1.1 ", 0), 0u) << got;
    for (const char* header : {"X-Frame-Options: DENY", "Content-Security-Policy: frame-ancestors 'none'",
                               "X-Content-Type-Options: nosniff", "Referrer-Policy: no-referrer",
                               "Cache-Control: no-store"}) {
        EXPECT_NE(head.find(std::string("\r\n") + header + "\r\n"), std::string::npos) << header << " in\n" << head;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ServeHeaders,
                         ::testing::Values(headed_answer{"page", "/", false, "\r\n\r\n"},
                                           headed_answer{"state", "/api/state", true, "\r\n\r\n"},
                                           headed_answer{"refusal", "/api/state", false, "\r\n\r\n"},
                                           headed_answer{"stream", "/api/stream", true, "retry:"}),
                         [](const ::testing::TestParamInfo<headed_answer>& row) { return row.param.name; });

// Requests the standard refuses, each with its status and reason: a second Host header
// (the first may match while the second names another server), a header folded onto
// the next line (obs-fold), trailers past the headers' limits.
struct malformed_request {
    const char* name;
    std::string (*request)(const std::string& host, const std::string& token);
    int status;
    const char* reason;
};

void PrintTo(const malformed_request& row, std::ostream* out) { *out << row.name; }

std::string chunkedWithTrailers(const std::string& host, const std::string& token, int trailers, std::size_t size) {
    const std::string body = R"({"type":"pointer"})";
    char length[16];
    std::snprintf(length, sizeof length, "%zx", body.size());
    std::string request = "POST /api/events HTTP/1.1\r\n" + host + token +
                          "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + length + "\r\n" +
                          body + "\r\n0\r\n";
    for (int i = 0; i < trailers; ++i) request += "X-T" + std::to_string(i) + ": " + std::string(size, 'a') + "\r\n";
    return request + "\r\n";
}

class ServeMalformed : public ServeAttack, public ::testing::WithParamInterface<malformed_request> {};

TEST_P(ServeMalformed, IsRefusedWithItsReason) {
    open();
    const malformed_request& row = GetParam();
    const raw_client::answer refused = ask(row.request(host(), tokenLine()));
    EXPECT_EQ(refused.status, row.status) << refused.body;
    EXPECT_EQ(reasonOf(refused), row.reason);
    EXPECT_EQ(state()["problemCount"], 0) << "the request reached the module";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ServeMalformed,
    ::testing::Values(
        malformed_request{"a_second_host",
                          [](const std::string& host, const std::string& token) {
                              return "GET /api/state HTTP/1.1\r\n" + host + "Host: evil.example\r\n" + token + "\r\n";
                          },
                          400, "the request has more than one Host header"},
        malformed_request{"a_folded_header",
                          [](const std::string& host, const std::string& token) {
                              return "GET /api/state HTTP/1.1\r\n" + host + "X-A: 1\r\n  folded\r\n" + token + "\r\n";
                          },
                          400, "a header is folded onto the next line (obs-fold)"},
        malformed_request{"trailers_over_16_kib",
                          [](const std::string& host, const std::string& token) {
                              return chunkedWithTrailers(host, token, 20, 1000);
                          },
                          431, "the request's headers and trailers are over 16 KiB"},
        malformed_request{"trailers_over_100_fields",
                          [](const std::string& host, const std::string& token) {
                              return chunkedWithTrailers(host, token, 120, 1);
                          },
                          431, "the request's headers and trailers have more than 100 fields"}),
    [](const ::testing::TestParamInfo<malformed_request>& row) { return row.param.name; });

// HEAD gets the answer's headers alone, its Content-Length that of GET's body, and the
// connection goes on: the next answer on it reads whole. HEAD of the stream opens none.
struct head_request {
    const char* name;
    const char* path;
    bool withToken;
    const char* type;
};

void PrintTo(const head_request& row, std::ostream* out) { *out << row.name; }

class ServeHead : public ServeAttack, public ::testing::WithParamInterface<head_request> {};

TEST_P(ServeHead, HasNoBodyAndTheConnectionGoesOn) {
    open();
    const head_request& row = GetParam();
    raw_client client(server->port());
    ASSERT_TRUE(client.send(std::string("HEAD ") + row.path + " HTTP/1.1\r\n" + host() + (row.withToken ? tokenLine() : "") +
                            "\r\n" + get("/api/state")));
    const std::string head = client.takeHead();
    ASSERT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
    EXPECT_NE(head.find(std::string("Content-Type: ") + row.type), std::string::npos) << head;
    const raw_client::answer next = client.response(5s);
    // What follows the head is the next answer, not a body or a stream.
    EXPECT_EQ(next.status, 200) << head;
    EXPECT_TRUE(json::parse(next.body, nullptr, false).contains("loaded")) << next.body;
}

INSTANTIATE_TEST_SUITE_P(Paths, ServeHead,
                         ::testing::Values(head_request{"page", "/", false, "text/html"},
                                           head_request{"state", "/api/state", true, "application/json"},
                                           head_request{"stream", "/api/stream", true, "text/event-stream"}),
                         [](const ::testing::TestParamInfo<head_request>& row) { return row.param.name; });
