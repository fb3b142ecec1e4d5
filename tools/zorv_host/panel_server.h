// panel_server: zorv-host serve's HTTP side. It serves the page and a JSON API over
// one serve_session, and streams the trace by Server-Sent Events:
//   GET  /                 the page (HTML, its script and styles built in)
//   GET  /api/state        panels, devices, the buffer ledger, problems
//   POST /api/events       one event as a JSON object; the answer lists what it caused
//   GET  /api/stream       the trace entries as they come (Server-Sent Events)
//   GET  /api/scenario     the session as a scenario file that zorv-host run replays
//   GET  /api/trace        the trace so far, in zorv-host run's text format
// Only the person at the machine may drive the module: every /api/ request carries the
// token (query token= or header X-Zorv-Token), else 403; a Host header other than the
// bound address or localhost with the server's port gets 403 (DNS rebinding); both are
// checked once, before routing, for every request; no cross-origin headers are sent. A malformed event gets 400 naming the problem, a body
// over 1 MiB 413. Every call into the module runs on one thread, one at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "panel_description.h"

struct serve_options {
    std::string module;
    std::string scriptPath;
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::vector<panel_description> descriptions;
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
    std::string url() const;  // http://ADDRESS:PORT/?token=TOKEN

    // Serves until stop() is called from another thread; returns at once when stop()
    // came first. stop() locks a mutex: call it from a thread, never from a signal
    // handler.
    void run();
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};
