// zorv-host serve stopped by a signal: the built binary serves the panel script on
// loopback while a few clients keep it busy (events into the module, state, a live
// stream), and SIGINT, SIGTERM or SIGHUP ends it within two seconds, with its line
// naming the signal and exit code 0; so does a signal that comes before it listens,
// and one that comes while a client holds an idle connection. SIGINT stops it even
// when it came ignored; SIGHUP ignored, as under nohup, stays ignored.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "serve_process.h"

namespace {

using namespace std::chrono_literals;

constexpr int kClients = 4;
constexpr int kMostRequestsEach = 2000;
constexpr int kAnsweredBeforeTheSignal = 40;
constexpr auto kLoadLimit = 20s;  // no client runs longer than this, whatever happens
constexpr auto kStopLimit = 2s;

// Clients that keep the server busy until it has gone (or their bounds are reached).
class load {
public:
    explicit load(const serve_process& serve) {
        const auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
        const httplib::Headers token{{"X-Zorv-Token", serve.token()}};
        const int port = serve.port();
        for (int number = 0; number < kClients; ++number) {
            clients_.emplace_back([this, port, token, deadline, number] {
                httplib::Client client("127.0.0.1", port);
                client.set_connection_timeout(1s);
                client.set_read_timeout(2s);
                client.set_write_timeout(2s);
                client.set_keep_alive(number % 2 == 0);
                for (int sent = 0; sent < kMostRequestsEach && std::chrono::steady_clock::now() < deadline; ++sent) {
                    const httplib::Result result =
                        sent % 3 == 2 ? client.Get("/api/state", token)
                                      : client.Post("/api/events", token,
                                                    R"({"type":"press","panel":"1","control":"111"})", "application/json");
                    if (result && result->status == 200) {
                        ++answered_;
                    } else if (signalled_) {
                        return;  // the server has gone
                    }
                }
            });
        }
        // A page's live exchange: a stream held open until the server ends it.
        clients_.emplace_back([port, token] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(1s);
            client.set_read_timeout(kLoadLimit);
            client.Get("/api/stream", token, [](const char*, std::size_t) { return true; });
        });
    }
    ~load() {
        signalled_ = true;
        for (std::thread& client : clients_) client.join();
    }
    load(const load&) = delete;
    load& operator=(const load&) = delete;

    // Waits until the clients had `count` answers (false when they did not within the limit).
    bool answered(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
        while (answered_ < count) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void signalled() { signalled_ = true; }

private:
    std::atomic<int> answered_{0};
    std::atomic<bool> signalled_{false};
    std::vector<std::thread> clients_;
};

// Sends `signal` and checks that serve ends in time, saying which signal stopped it.
void expectStoppedBy(serve_process& serve, int signal, const std::string& name) {
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(serve.pid(), signal), 0);
    const bool ended = serve.waitFor(kStopLimit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    if (!ended) serve.end();  // so that the clients end at once
    ASSERT_TRUE(ended) << "zorv-host serve still runs " << took.count() << " ms after " << name;
    ASSERT_TRUE(WIFEXITED(serve.status())) << "ended by signal " << WTERMSIG(serve.status()) << "; "
                                           << serve.errors();
    EXPECT_EQ(WEXITSTATUS(serve.status()), 0) << serve.errors();
    EXPECT_EQ(serve.output(), "zorv-host serve: stopped by " + name + "\n") << serve.errors();
    EXPECT_EQ(serve.errors(), "");
}

// Asks for the state over `client`: serve answers it.
void expectServing(httplib::Client& client, const serve_process& serve) {
    client.set_connection_timeout(1s);
    client.set_read_timeout(2s);
    const httplib::Result answer = client.Get("/api/state", {{"X-Zorv-Token", serve.token()}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

class ServeStopUnderLoad : public ::testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(ServeStopUnderLoad, WithinTwoSecondsSayingWhichSignal) {
    serve_process serve(ZORV_PANEL_MODULE);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url();
    load clients(serve);
    const bool busy = clients.answered(kAnsweredBeforeTheSignal);
    clients.signalled();
    if (!busy) serve.end();
    ASSERT_TRUE(busy) << "the clients had no " << kAnsweredBeforeTheSignal << " answers";
    expectStoppedBy(serve, GetParam().first, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServeStopUnderLoad,
                         ::testing::Values(std::make_pair(SIGINT, "SIGINT"), std::make_pair(SIGTERM, "SIGTERM"),
                                           std::make_pair(SIGHUP, "SIGHUP")),
                         [](const auto& signal) { return std::string(signal.param.second); });

// The signal may come while serve is between printing its URL and listening.
TEST(ServeStop, ASignalRightAfterTheUrlStopsItToo) {
    serve_process serve(ZORV_PANEL_MODULE);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url();
    expectStoppedBy(serve, SIGTERM, "SIGTERM");
}

// A browser keeps its connections open between requests; the stop does not wait for them.
TEST(ServeStop, AnIdleConnectionDoesNotHoldIt) {
    serve_process serve(ZORV_PANEL_MODULE);
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url();
    httplib::Client idle("127.0.0.1", serve.port());
    idle.set_keep_alive(true);
    expectServing(idle, serve);
    expectStoppedBy(serve, SIGINT, "SIGINT");
}

// A script's background job comes with SIGINT ignored: SIGINT stops it all the same.
TEST(ServeStop, SigintStopsItEvenWhenItCameIgnored) {
    serve_process serve(ZORV_PANEL_MODULE, "trap '' INT");
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url();
    expectStoppedBy(serve, SIGINT, "SIGINT");
}

// Under nohup SIGHUP stays ignored: the server goes on serving, and SIGTERM stops it.
TEST(ServeStop, SighupIgnoredAsUnderNohupLeavesItServing) {
    serve_process serve(ZORV_PANEL_MODULE, "trap '' HUP");
    ASSERT_TRUE(serve.started()) << "no URL: " << serve.url();
    ASSERT_EQ(kill(serve.pid(), SIGHUP), 0);
    EXPECT_FALSE(serve.waitFor(300ms));
    httplib::Client client("127.0.0.1", serve.port());
    expectServing(client, serve);
    expectStoppedBy(serve, SIGTERM, "SIGTERM");
}

}  // namespace
