// A Load again of zorv-host serve that fails, in each way a load can fail: the load
// crashes, returns null or never returns, or no process can be started for want of
// descriptors. Each time the failure is named in the trace, the actions of the
// session so far are kept, and the next Load again replays them.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif

#include "panel_server.h"
#include "serve_raw_client.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

#if !defined(_WIN32)
// Takes every free descriptor of this process (a bounded number) until released.
class descriptors_taken {
public:
    descriptors_taken() {
        getrlimit(RLIMIT_NOFILE, &before_);
        rlimit lowered = before_;
        if (lowered.rlim_cur > 4096) lowered.rlim_cur = 4096;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int i = 0; i < 5000; ++i) {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            taken_.push_back(fd);
        }
    }
    ~descriptors_taken() {
        for (int fd : taken_) close(fd);
        setrlimit(RLIMIT_NOFILE, &before_);
    }
    descriptors_taken(const descriptors_taken&) = delete;
    descriptors_taken& operator=(const descriptors_taken&) = delete;

    bool exhausted() const {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) close(fd);
        return fd < 0;
    }

private:
    rlimit before_{};
    std::vector<int> taken_;
};
#endif

struct load_failure {
    const char* name;
    const char* fault;  // the word the module's file holds; null: descriptors run out
    const char* named;    // what the trace and the state say of it
    const char* orNamed;  // or this, when a sanitizer's handler takes the crash (and exits with 1)
};

bool names(const std::string& text, const load_failure& row) {
    return text.find(row.named) != std::string::npos || (row.orNamed && text.find(row.orNamed) != std::string::npos);
}

void PrintTo(const load_failure& row, std::ostream* out) { *out << row.name; }

class ServeLoadFailure : public ::testing::TestWithParam<load_failure> {
protected:
    void SetUp() override {
        faultFile = ::testing::TempDir() + "serve_load_fault_" + GetParam().name;
        setFault("");
        serve_options options;
        options.session.module.modulePath = ZORV_LOAD_FAULT_MODULE;
        options.session.module.scriptPath = faultFile;
        options.session.module.program = ZORV_HOST_PROGRAM;
        options.session.module.callLimit = 1000ms;
        options.session.descriptions.push_back(builtInPanelDescription());
        server = std::make_unique<panel_server>(options);
        ASSERT_TRUE(server->ready()) << server->error();
        serving = std::thread([this] { server->run(); });
        client = std::make_unique<raw_client>(server->port());
        ASSERT_TRUE(client->connected());
    }
    void TearDown() override {
        if (server) server->stop();
        if (serving.joinable()) serving.join();
        server.reset();
        std::remove(faultFile.c_str());
    }

    void setFault(const std::string& word) { std::ofstream(faultFile, std::ios::binary) << word; }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n"; }
    std::string tokenLine() const { return "X-Zorv-Token: " + server->token() + "\r\n"; }
    // On the one kept-alive connection, so that no descriptor is needed for it.
    raw_client::answer post(const json& event) {
        const std::string body = event.dump();
        EXPECT_TRUE(client->send("POST /api/events HTTP/1.1\r\n" + host() + tokenLine() +
                                 "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\n\r\n" + body));
        return client->response(15s);
    }
    json state() {
        EXPECT_TRUE(client->send("GET /api/state HTTP/1.1\r\n" + host() + tokenLine() + "\r\n"));
        return json::parse(client->response(15s).body, nullptr, false);
    }

    std::string faultFile;
    std::unique_ptr<panel_server> server;
    std::thread serving;
    std::unique_ptr<raw_client> client;
};

TEST_P(ServeLoadFailure, KeepsTheSessionNamesTheFailureAndTheNextLoadReplaysIt) {
    const load_failure& row = GetParam();
#if defined(_WIN32)
    if (!row.fault) GTEST_SKIP() << "Windows has no limit on a process's handles for a test to exhaust";
#endif
    ASSERT_EQ(post({{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", "kept"}}).status,
              200);
    const raw_client::answer crashed = post({{"type", "integer"}, {"value", 1}});
    ASSERT_EQ(crashed.status, 200) << crashed.body;
    ASSERT_TRUE(state()["crashed"].is_string());

    raw_client::answer failed;
#if defined(_WIN32)
    setFault(row.fault);
    failed = post({{"type", "load"}});
#else
    {
        std::unique_ptr<descriptors_taken> taken;
        if (row.fault) {
            setFault(row.fault);
        } else {
            taken = std::make_unique<descriptors_taken>();
            ASSERT_TRUE(taken->exhausted());
        }
        failed = post({{"type", "load"}});
    }
#endif
    ASSERT_EQ(failed.status, 200) << failed.body;
    EXPECT_TRUE(names(failed.body, row)) << failed.body;
    EXPECT_NE(failed.body.find("the next Load again replays them"), std::string::npos) << failed.body;
    const json after = state();
    EXPECT_FALSE(after["loaded"]) << after;
    ASSERT_TRUE(after["crashed"].is_string()) << after;
    EXPECT_TRUE(names(after["crashed"].get<std::string>(), row)) << after["crashed"];

    setFault("");
    const raw_client::answer again = post({{"type", "load"}});
    ASSERT_EQ(again.status, 200);
    EXPECT_NE(again.body.find("load again: replaying the 1 actions of the session so far"), std::string::npos)
        << again.body;
    const json replayed = state();
    EXPECT_TRUE(replayed["loaded"]) << replayed;
    EXPECT_TRUE(replayed["crashed"].is_null()) << replayed;
    ASSERT_FALSE(replayed["panels"].empty()) << replayed;
    ASSERT_FALSE(replayed["panels"][0]["controls"].empty()) << replayed;
    EXPECT_EQ(replayed["panels"][0]["controls"][0]["properties"]["text"], "kept") << replayed;
}

const load_failure kWays[] = {
#if defined(_WIN32)
    // The fault and its place in the module's own file, in the trace and the state alike.
    {"crash", "crash",
     "the module crashed in load_zorv_client_script: access violation writing address 0x00000000 at "
     ZORV_LOAD_FAULT_MODULE "+0x",
     nullptr},
#else
    {"crash", "crash", "the module crashed (SIGSEGV) during the load",
     "the module's process ended (exit status 1), during the load"},
#endif
    {"null", "null", "load_zorv_client_script returned null", nullptr},
    {"hang", "hang", "the module did not return within 1 s, during the load", nullptr},
    {"no_descriptors", nullptr, "cannot start the module's process", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Ways, ServeLoadFailure, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<load_failure>& row) { return row.param.name; });

}  // namespace
