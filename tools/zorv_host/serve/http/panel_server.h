// panel_server: zorv-host serve's HTTP side. It serves the page and a JSON API over
// one serve_session, and streams the trace by Server-Sent Events:
//   GET  /                 the page (HTML, its script and styles built in)
//   GET  /api/state        panels, devices, the buffer ledger, problems
//   POST /api/events       one event as a JSON object; the answer lists what it caused
//   GET  /api/stream       the trace entries as they come (Server-Sent Events)
//   GET  /api/scenario     the session as a scenario file that zorv-host run replays
//   GET  /api/trace        the trace so far, in zorv-host run's text format
//
// It is event-driven (Boost.Beast over Boost.Asio, one thread): no connection holds a
// thread, whatever it does; each has one deadline at a time (connection_timer.h).
// Every call into the module runs on one other thread, one at a time
// (module_handoff.h), and the module itself runs in a process of its own.
//
// Admission comes before anything of a body is read, on the request line and headers
// alone: the Host must name this server (else 403); /api/ needs the token in the
// X-Zorv-Token header (else 403), which the page takes from its address's fragment; a request
// body may not be encoded (415), a POST must say Content-Type: application/json (415)
// and come from this origin or none (403). The headers may hold 100 fields and 16 KiB
// (431), a body 1 MiB on the bytes read, chunked or not (413); headers must come within
// 5 s and a body within 10 s of them (408, then the connection is closed). At most 64
// event streams are open at once (503 beyond); each gets a heartbeat every second, so
// a closed one is freed within a second. A connection that has not shown the token
// gets the headers' time for its first byte too, and at the connection cap the oldest
// such connection is closed to make room (503 only when every one has shown it).
// Every refusal has its status and a one-line reason as JSON {"error": ...}, and the
// connection is closed after it.
//
// With `watch`, the event loop looks at the module file every `watchPoll`
// (module_watch.h) and, once a new build has settled, has the session reload it on
// the module thread, in turn with the events (serve_session::reload).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "panel_description.h"
#include "serve_session.h"

struct serve_limits {
    std::size_t maxBody = 1 << 20;
    std::size_t maxHeaderBytes = 16 << 10;
    std::size_t maxHeaderFields = 100;
    std::chrono::milliseconds headerTime{5000};  // from the request's first byte
    std::chrono::milliseconds bodyTime{10000};   // from the end of its headers
    std::chrono::milliseconds idleTime{60000};   // a kept-alive connection between requests
    std::chrono::milliseconds writeTime{10000};  // for an answer, or a stream's next part
    std::size_t maxStreams = 64;
    std::size_t maxConnections = 1024;
    std::size_t streamTail = 1000;  // entries a new stream gets at most of the past
    std::chrono::milliseconds heartbeat{1000};
};

struct serve_options {
    serve_session_settings session;  // the module, its process, the page's layouts, the trace
    std::string bindAddress = "127.0.0.1";
    int port = 0;                           // 0: any free port
    std::vector<std::string> allowedHosts;  // Host names accepted besides the bound address
    bool watch = false;                          // reload the module when its file holds a new build
    std::chrono::milliseconds watchPoll{250};    // how often the file is looked at
    std::chrono::milliseconds watchSettle{500};  // how long a new file must stay unchanged
    serve_limits limits;
};

class panel_server {
public:
    // Loads the module and binds the port; check ready() before run().
    explicit panel_server(serve_options options);
    ~panel_server();
    panel_server(const panel_server&) = delete;
    panel_server& operator=(const panel_server&) = delete;

    bool ready() const;
    // Why the server is not ready: the module, its export or the address.
    const std::string& error() const;
    int port() const;
    const std::string& token() const;
    // http://ADDRESS:PORT/#token=TOKEN, an IPv6 address in brackets: the token in the
    // fragment, which a browser keeps to the page and never sends.
    std::string url() const;

    // Serves until stop() is called from another thread; returns at once when stop()
    // came first. Call stop() from a thread, never from a signal handler.
    void run();
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

// An address of this machine alone: 127.0.0.0/8, ::1 or localhost.
bool isLoopbackAddress(const std::string& address);
