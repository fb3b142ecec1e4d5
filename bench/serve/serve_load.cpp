// zorv_serve_load: the throughput and latency of zorv-host serve, measured over loopback
// as its clients meet it. It starts `ZORV_HOST serve MODULE --port 0` and, in each of
// ROUNDS rounds: keep-alive clients (1, 8 and 64, each on a connection of its own)
// post events for a second, counted as events answered a second; then a normal
// client's latency (GET /api/state, 500 times) with 20 slow clients (a byte of their
// headers every 100 ms) and 20 event streams that are never read attached. It prints
// a Markdown table of each figure's median and quartiles over the rounds, for
// docs/benchmarks.md, and writes the rounds to OUT (JSON).
//   zorv_serve_load [--through RUNNER] [--title TITLE] ZORV_HOST MODULE OUT [ROUNDS]
// RUNNER starts the host (`RUNNER ZORV_HOST serve ...`: a build's wine-run.sh for
// zorv-host.exe, measured by this same client over loopback); TITLE heads the table.
// Every wait is bounded; the server (with whatever its runner started) is stopped at
// the end, and killed if it does not end within 10 s.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& data) {
    std::size_t at = 0;
    while (at < data.size()) {
        const ssize_t sent = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads one whole answer (by its Content-Length) within 5 s; false for none.
bool readAnswer(int fd, std::string& buffer) {
    const auto deadline = clock_type::now() + 5s;
    for (;;) {
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t length = buffer.find("Content-Length: ");
            const std::size_t size = length == std::string::npos || length > end ? 0 : std::stoul(buffer.substr(length + 16));
            if (buffer.size() >= end + 4 + size) {
                const bool ok = buffer.rfind("HTTP/1.1 200", 0) == 0;
                buffer.erase(0, end + 4 + size);
                return ok;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[65536];
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

struct server {
    pid_t pid = 0;  // also its process group's, which holds what a runner starts
    int port = 0;
    std::string token;

    server(const std::string& runner, const std::string& host, const std::string& module) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, out[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> words{host, "serve", module, "--port", "0"};
        if (!runner.empty()) words.insert(words.begin(), runner);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ) != 0) pid = 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        close(out[1]);
        std::string line;
        // A program under Wine may take many seconds to start on a loaded machine.
        const auto deadline = clock_type::now() + (runner.empty() ? 10s : 120s);
        while (pid != 0 && line.find('\n') == std::string::npos && clock_type::now() < deadline) {
            pollfd ready{out[0], POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char chunk[512];
            const ssize_t got = read(out[0], chunk, sizeof chunk);
            if (got <= 0) break;
            line.append(chunk, static_cast<std::size_t>(got));
        }
        close(out[0]);
        const std::size_t colon = line.find(':', 7), fragment = line.find("token=") - 1;
        if (colon == std::string::npos || fragment == std::string::npos) return;
        port = std::atoi(line.c_str() + colon + 1);
        token = line.substr(fragment + 7, line.find_first_of("\r\n") - fragment - 7);
    }
    ~server() {
        if (pid == 0) return;
        kill(-pid, SIGTERM);
        int status = 0;
        const auto deadline = clock_type::now() + 10s;
        while (waitpid(pid, &status, WNOHANG) == 0 && clock_type::now() < deadline) std::this_thread::sleep_for(10ms);
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::string head() const {
        return "Host: 127.0.0.1:" + std::to_string(port) + "\r\nX-Zorv-Token: " + token + "\r\n";
    }
};

// Events answered a second by `clients` keep-alive clients posting for `span`.
double eventsPerSecond(const server& served, int clients, std::chrono::milliseconds span) {
    const std::string body = R"({"type":"integer","value":7})";
    const std::string request = "POST /api/events HTTP/1.1\r\n" + served.head() +
                                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    std::atomic<long> answered{0};
    std::vector<std::thread> threads;
    const auto until = clock_type::now() + span;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            const int fd = connectTo(served.port);
            if (fd < 0) return;
            std::string buffer;
            while (clock_type::now() < until && sendAll(fd, request) && readAnswer(fd, buffer)) ++answered;
            close(fd);
        });
    }
    const auto start = clock_type::now();
    for (std::thread& thread : threads) thread.join();
    return answered / std::chrono::duration<double>(clock_type::now() - start).count();
}

struct latency {
    double median = 0, p99 = 0;  // ms
};

// A normal client's GET /api/state, 500 times, beside 20 slow clients and 20 unread streams.
latency besideSlowClientsAndStreams(const server& served) {
    std::vector<int> held;
    for (int i = 0; i < 20; ++i) {
        const int stream = connectTo(served.port);
        if (stream >= 0) sendAll(stream, "GET /api/stream HTTP/1.1\r\n" + served.head() + "\r\n");
        held.push_back(stream);
    }
    std::atomic<bool> done{false};
    std::thread slow([&] {
        std::vector<int> slowOnes;
        for (int i = 0; i < 20; ++i) slowOnes.push_back(connectTo(served.port));
        const std::string request = "GET /api/state HTTP/1.1\r\n" + served.head() + "\r\n";
        for (std::size_t at = 0; !done && at < request.size(); ++at) {
            for (int fd : slowOnes) {
                if (fd >= 0) sendAll(fd, request.substr(at, 1));
            }
            std::this_thread::sleep_for(100ms);
        }
        for (int fd : slowOnes) {
            if (fd >= 0) close(fd);
        }
    });
    const int fd = connectTo(served.port);
    std::string buffer;
    const std::string request = "GET /api/state HTTP/1.1\r\n" + served.head() + "\r\n";
    std::vector<double> times;
    for (int i = 0; i < 500 && fd >= 0; ++i) {
        const auto asked = clock_type::now();
        if (!sendAll(fd, request) || !readAnswer(fd, buffer)) break;
        times.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - asked).count());
    }
    done = true;
    slow.join();
    if (fd >= 0) close(fd);
    for (int stream : held) {
        if (stream >= 0) close(stream);
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) return {};
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

struct spread {
    double low, median, high;
};

spread quartiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double share) { return values[static_cast<std::size_t>(share * (values.size() - 1) + 0.5)]; };
    return {at(0.25), at(0.5), at(0.75)};
}

}  // namespace

int main(int argc, char** argv) {
    std::string runner, title = "serve, over loopback";
    std::vector<char*> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if ((word == "--through" || word == "--title") && i + 1 < argc) {
            (word == "--through" ? runner : title) = argv[++i];
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() < 3) {
        std::fprintf(stderr, "usage: zorv_serve_load [--through RUNNER] [--title TITLE] ZORV_HOST MODULE OUT [ROUNDS]\n");
        return 2;
    }
    const int rounds = positional.size() > 3 ? std::max(1, std::atoi(positional[3])) : 5;
    const server served(runner, positional[0], positional[1]);
    if (served.port == 0) {
        std::fprintf(stderr, "zorv_serve_load: %s%s%s serve %s printed no URL\n", runner.c_str(),
                     runner.empty() ? "" : " ", positional[0], positional[1]);
        return 1;
    }
    const char* names[] = {"keep-alive events a second, 1 client", "keep-alive events a second, 8 clients",
                           "keep-alive events a second, 64 clients",
                           "a normal client's median beside 20 slow clients and 20 unread streams (ms)",
                           "a normal client's p99 beside 20 slow clients and 20 unread streams (ms)"};
    std::vector<std::vector<double>> figures(5);
    for (int round = 0; round < rounds; ++round) {
        figures[0].push_back(eventsPerSecond(served, 1, 1000ms));
        figures[1].push_back(eventsPerSecond(served, 8, 1000ms));
        figures[2].push_back(eventsPerSecond(served, 64, 1000ms));
        const latency measured = besideSlowClientsAndStreams(served);
        figures[3].push_back(measured.median);
        figures[4].push_back(measured.p99);
    }
    std::ofstream out(positional[2]);
    out << "{\n";
    std::printf("| %s (%d rounds) | lower quartile | median | upper quartile |\n|---|---:|---:|---:|\n",
                title.c_str(), rounds);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const spread s = quartiles(figures[i]);
        const bool rate = i < 3;
        std::printf(rate ? "| %s | %.0f | %.0f | %.0f |\n" : "| %s | %.2f | %.2f | %.2f |\n", names[i], s.low, s.median,
                    s.high);
        out << "  \"" << names[i] << "\": [";
        for (std::size_t r = 0; r < figures[i].size(); ++r) out << (r ? ", " : "") << figures[i][r];
        out << "]" << (i + 1 < figures.size() ? "," : "") << "\n";
    }
    out << "}\n";
    // The conditions: on a shared machine the rates are its own as much as serve's.
    std::string load = "unknown";
    std::ifstream average("/proc/loadavg");
    if (average) average >> load;
    const std::time_t now = std::time(nullptr);
    char day[32];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&now));
    std::printf("\nMeasured on %s with %u cores, load average %s at the end.\n", day,
                std::thread::hardware_concurrency(), load.c_str());
    return 0;
}
