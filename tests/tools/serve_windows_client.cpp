// zorv-host serve on Windows, as a client meets it: this program starts
// `HOST serve MODULE --port 0` in a process group of its own, reads the URL it prints,
// talks HTTP to it over Winsock on 127.0.0.1, and stops it through its stop event.
//
//   serve_windows_client panel HOST MODULE
//       the panel script: the page, the state, an entry's text set and button 111
//       pressed, device 6 index 1 read back
//   serve_windows_client crash HOST MODULE EVENT PROBLEM
//       EVENT (JSON) crashes the module: its answer holds a problem that begins with
//       PROBLEM, the server still answers, and Load again brings the module back
//
// Every wait is bounded (the whole run by about a minute, under Wine too); a server
// still running at the end is ended. Exit code 0 when every check held, else 1.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "windows_command_line.h"

namespace {

using json = nlohmann::json;

// Counted by check() alone and read once at the end of main(), where any value above zero turns
// the exit code into 1.
int failures = 0;

// A failed check is counted and printed but does not stop the run, so a caller that cannot go on
// without the condition has to test it again and return.
void check(bool ok, const std::string& what, const std::string& detail = "") {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "FAILED: %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

std::string quote(const std::string& argument) { return quoteWindowsArgument(argument); }

// Owns the process handle and the read end of the output pipe, which is why copying is deleted: a
// copy would close both twice. The constructor does not throw when a step fails; it returns early
// and leaves the port at 0 or the token empty, which started() reports as false.
class serve_child {
public:
    serve_child(const std::string& host, const std::string& module) {
        // TRUE makes both pipe ends inheritable, which the child needs for its stdout.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childOut = nullptr;
        if (!CreatePipe(&out_, &childOut, &inherit, 0)) return;
        // The read end stays with this program; without this the child would inherit it too and
        // hold its own pipe open for reading.
        SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string line = quote(host) + " serve " + quote(module) + " --port 0";
        PROCESS_INFORMATION process{};
        // Handle inheritance has to be TRUE here, or the handles set in the startup structure
        // would mean nothing in the child.
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process)) {
            // Closing the thread handle does not affect the thread; only the process handle is
            // needed later, for waiting and for the exit code.
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            id_ = process.dwProcessId;
        }
        // This program's copy of the write end must go, whether or not the child started. While it
        // is open the pipe never counts as broken, so readSome() would wait out its deadline after
        // the server has exited.
        CloseHandle(childOut);
        if (!process_) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // One read may bring half a line or several lines, so reading goes on until a newline has
        // arrived, the pipe breaks or 30 seconds have passed.
        while (output_.find('\n') == std::string::npos && readSome(deadline)) {
        }
        const std::size_t end = output_.find('\n');
        if (end == std::string::npos) return;
        url_ = output_.substr(0, end);
        // Whatever came in the same read after the first line stays in output_, so that output()
        // starts right behind the URL.
        output_.erase(0, end + 1);
        if (!url_.empty() && url_.back() == '\r') url_.pop_back();
        const std::string prefix = "http://127.0.0.1:";
        const std::size_t slash = url_.find('/', prefix.size()), token = url_.find("#token=");
        // A first line of another shape leaves port and token unset, while url_ keeps the line so
        // that the failed check can print it.
        if (url_.rfind(prefix, 0) != 0 || slash == std::string::npos || token == std::string::npos) return;
        port_ = std::atoi(url_.substr(prefix.size(), slash - prefix.size()).c_str());
        token_ = url_.substr(token + 7);
    }
    ~serve_child() {
        if (process_) {
            // A wait of 0 ms only asks whether the process has ended; WAIT_TIMEOUT means it is
            // still running. After a successful stop() this does nothing.
            if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
            CloseHandle(process_);
        }
        if (out_) CloseHandle(out_);
    }
    serve_child(const serve_child&) = delete;
    serve_child& operator=(const serve_child&) = delete;

    bool started() const { return port_ > 0 && !token_.empty(); }
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    const std::string& url() const { return url_; }
    // A process handle becomes signalled when the process exits, so a zero wait that times out
    // means it is alive.
    bool running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

    // The server's stop event (a test runner gives it no console for Ctrl-Break); its
    // exit code once it ended within `limit`, else -1.
    long stop(std::chrono::milliseconds limit) {
        // The process id in the name directs the stop at this child only, even when other servers
        // run in the same session.
        const std::string name = "Local\\zorv-host-serve-stop-" + std::to_string(id_);
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
        if (!event) {
            std::fprintf(stderr, "no event %s: error %lu\n", name.c_str(), GetLastError());
            return -1;
        }
        SetEvent(event);
        CloseHandle(event);
        // A server that ignores the event gives -1 here and is left running for the destructor to
        // end.
        if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        // The server's last lines may still sit in the pipe after it has exited. They are drained
        // here, so output() is complete only once stop() has returned; the 2 seconds bound the
        // case where something else still holds the write end.
        readSome(std::chrono::steady_clock::now() + std::chrono::seconds(2), true);
        return static_cast<long>(code);
    }
    // What the server printed after its URL, so far.
    const std::string& output() const { return output_; }

private:
    // Polls the pipe, because a blocking ReadFile on it could not be given a time limit. Normally
    // it returns true after one chunk. With toTheEnd it goes on until the pipe breaks or the
    // deadline passes and so returns false even when it has read everything.
    bool readSome(std::chrono::steady_clock::time_point deadline, bool toTheEnd = false) {
        for (;;) {
            DWORD available = 0;
            // Peeking fails once every write end is closed and the pipe is empty, which is how the
            // end of the child's output shows.
            if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr)) return false;
            if (available > 0) {
                char chunk[4096];
                DWORD got = 0;
                // Asking for no more than what is already there keeps ReadFile from waiting.
                if (!ReadFile(out_, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) ||
                    got == 0) {
                    return false;
                }
                output_.append(chunk, got);
                if (!toTheEnd) return true;
                continue;
            }
            // The deadline is looked at only when the pipe is empty, so output that is already
            // waiting is still read after it.
            if (std::chrono::steady_clock::now() >= deadline) return false;
            Sleep(10);
        }
    }

    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    HANDLE out_ = nullptr;
    std::string output_;
    std::string url_;
    std::string token_;
    int port_ = 0;
};

struct answer {
    int status = 0;  // 0: no answer
    std::string headers;
    std::string body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, for which
    // is_object() is false; the callers test that before they use it.
    json parsed() const { return json::parse(body, nullptr, false); }
};

// One request on a connection of its own, closed after the answer; 20 s at most.
answer request(int port, const std::string& method, const std::string& target, const std::string& token,
               const std::string& body = "") {
    // Each early return below hands this back unchanged, with status 0, so a failed connection
    // shows up as a failed status check in the caller.
    answer result;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return result;
    // Winsock takes these time-outs as a DWORD in milliseconds, not as the timeval that other
    // socket systems use.
    DWORD limit = 20000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return result;
    }
    // "Connection: close" matters to the reading loop below, which takes the server's closing of
    // the connection as the end of the answer and does not look at Content-Length.
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nConnection: close\r\n";
    // An empty token leaves the header out altogether, which is how the page is fetched and how
    // the refusal is tested.
    if (!token.empty()) text += "X-Zorv-Token: " + token + "\r\n";
    if (method == "POST") {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    text += "\r\n" + body;
    // send() may accept only part of the text, so the rest is offered again from where it stopped.
    for (std::size_t sent = 0; sent < text.size();) {
        const int now = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
        if (now <= 0) {
            closesocket(s);
            return result;
        }
        sent += static_cast<std::size_t>(now);
    }
    std::string got;
    // The socket time-out starts anew with each recv(), so a server that trickles bytes could
    // stretch the loop without end; this deadline covers the loop as a whole.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char chunk[8192];
    for (int reads = 0; reads < 100000 && std::chrono::steady_clock::now() < deadline; ++reads) {
        const int now = recv(s, chunk, sizeof chunk, 0);
        // Zero is an orderly close, a negative value an error or a time-out; what has arrived by
        // then is parsed in either case.
        if (now <= 0) break;
        got.append(chunk, static_cast<std::size_t>(now));
    }
    closesocket(s);
    const std::size_t split = got.find("\r\n\r\n");
    if (got.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos) return result;
    // The status is the three digits behind the 9 characters of "HTTP/1.1 ".
    result.status = std::atoi(got.substr(9, 3).c_str());
    result.headers = got.substr(0, split);
    result.body = got.substr(split + 4);
    // Chunk sizes are hexadecimal lines between the data. For "5\r\nhello\r\n0\r\n\r\n" the first
    // line ends at 1, the size is 5, "hello" is taken from 3, and the next size line starts at 1 +
    // 2 + 5 + 2 = 10, where the 0 ends the loop.
    if (result.headers.find("Transfer-Encoding: chunked") != std::string::npos) {
        std::string plain;
        std::size_t at = 0;
        while (at < result.body.size()) {
            const std::size_t line = result.body.find("\r\n", at);
            if (line == std::string::npos) break;
            const std::size_t size = std::strtoul(result.body.substr(at, line - at).c_str(), nullptr, 16);
            if (size == 0) break;
            plain += result.body.substr(line + 2, size);
            at = line + 2 + size + 2;
        }
        result.body = plain;
    }
    return result;
}

// Keeps the order of the entries. Anything but an array gives an empty list, so a failed request
// ends in a failed check and not in an exception.
std::vector<std::string> texts(const json& entries, const char* kind) {
    std::vector<std::string> out;
    if (!entries.is_array()) return out;
    for (const json& entry : entries) {
        if (entry.value("kind", "") == kind) out.push_back(entry.value("text", ""));
    }
    return out;
}

json caused(const serve_child& serve, const json& event) {
    const answer result = request(serve.port(), "POST", "/api/events", serve.token(), event.dump());
    check(result.status == 200, "POST " + event.dump() + " answers 200",
          std::to_string(result.status) + " " + result.body);
    const json parsed = result.parsed();
    // parsed is const, and operator[] on a const object requires the key to exist, hence the
    // contains() test first.
    return parsed.is_object() && parsed.contains("caused") ? parsed["caused"] : json::array();
}

// Returns an object even after a failure, because value(), which the callers use on the result,
// throws on any other JSON type.
json state(const serve_child& serve) {
    const answer result = request(serve.port(), "GET", "/api/state", serve.token());
    check(result.status == 200, "GET /api/state answers 200", std::to_string(result.status) + " " + result.body);
    const json parsed = result.parsed();
    return parsed.is_object() ? parsed : json::object();
}

void stopAndCheck(serve_child& serve) {
    // The stop has to come before the second check: it is what collects the server's last lines
    // into output().
    const long code = serve.stop(std::chrono::seconds(10));
    check(code == 0, "the stop event stops the server with exit code 0", std::to_string(code));
    check(serve.output().find("zorv-host serve: stopped by SIGTERM") != std::string::npos,
          "the server says what stopped it", serve.output());
}

void panelRun(const std::string& host, const std::string& module) {
    serve_child serve(host, module);
    check(serve.started(), "the server prints its URL", serve.url());
    if (!serve.started()) return;
    // The page's path, without the fragment that holds the token (a browser never sends it).
    const std::string address = serve.url().substr(0, serve.url().find('#'));
    const std::string path = address.substr(address.find('/', 7));
    const answer page = request(serve.port(), "GET", path, "");
    check(page.status == 200 && page.body.find("<html") != std::string::npos, "GET / answers the page",
          std::to_string(page.status));
    check(request(serve.port(), "GET", "/api/state", "").status == 403, "the API without the token is refused");
    check(state(serve).value("loaded", false), "the module is loaded");

    const std::string text = "Hello from Wine";
    // The text must be set before the button is pressed, since the press makes the script read it
    // from entry 121.
    caused(serve, {{"type", "set"}, {"panel", "1"}, {"control", "121"}, {"property", "text"}, {"value", text}});
    const std::vector<std::string> commands =
        texts(caused(serve, {{"type", "press"}, {"panel", "1"}, {"control", "111"}}), "command");
    bool wrote = false;
    // Other commands may come before or after this one; the check asks only that it occurs among
    // them.
    for (const std::string& command : commands) wrote = wrote || command == "IW 6 '" + text + "' 1 0";
    check(wrote, "pressing button 111 writes the entry's text to device 6", json(commands).dump());
    const json after = state(serve);
    std::string shown;
    // The keys of "texts" are strings, so index 1 is looked up as "1". If device 6 is absent,
    // shown stays empty and the check below fails.
    for (const json& device : after.value("devices", json::array())) {
        if (device.value("id", 0) == 6 && device.contains("texts")) shown = device["texts"].value("1", "");
    }
    check(shown == text, "the state shows the text on device 6 index 1", shown);
    const answer scenario = request(serve.port(), "GET", "/api/scenario", serve.token());
    check(scenario.status == 200 && scenario.body.find("press 1 111") != std::string::npos,
          "the session is a scenario with the press", scenario.body);
    stopAndCheck(serve);
}

void crashRun(const std::string& host, const std::string& module, const std::string& event,
              const std::string& problem) {
    serve_child serve(host, module);
    check(serve.started(), "the server prints its URL", serve.url());
    if (!serve.started()) return;
    // This harmless event gives the session the one action that Load again is expected to replay
    // further down; the crashing event is not part of that count.
    caused(serve, {{"type", "integer"}, {"value", 3}});
    const json parsedEvent = json::parse(event, nullptr, false);
    check(parsedEvent.is_object(), "the crashing event is JSON", event);
    const std::vector<std::string> problems = texts(caused(serve, parsedEvent), "problem");
    check(problems.size() == 1 && problems[0].rfind(problem, 0) == 0, "the crash is one problem beginning \"" + problem + "\"",
          json(problems).dump());
    check(serve.running(), "the server outlives the module");
    const json after = state(serve);
    // The default of true makes a state without "loaded" fail the check, just as the default of
    // false does where the module should be loaded.
    check(!after.value("loaded", true) && after.contains("crashed") && !after["crashed"].is_null(),
          "the state says the module crashed", after.dump());
    // Sent with request() and not caused(), because the replay message is looked for in the whole
    // body.
    const answer again = request(serve.port(), "POST", "/api/events", serve.token(), R"({"type":"load"})");
    check(again.status == 200 && again.body.find("replaying the 1 actions") != std::string::npos,
          "Load again replays the session", again.body);
    check(state(serve).value("loaded", false), "the module is loaded again");
    stopAndCheck(serve);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    WSADATA winsock;
    // No socket call works before this, so it comes ahead of both runs.
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 1;
    if (args.size() == 3 && args[0] == "panel") {
        panelRun(args[1], args[2]);
    } else if (args.size() == 5 && args[0] == "crash") {
        crashRun(args[1], args[2], args[3], args[4]);
    } else {
        std::fprintf(stderr, "usage: serve_windows_client panel HOST MODULE | crash HOST MODULE EVENT PROBLEM\n");
        return 2;
    }
    WSACleanup();
    if (failures == 0) std::printf("all checks held\n");
    return failures == 0 ? 0 : 1;
}
