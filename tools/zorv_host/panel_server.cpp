/*
 * Serves a script session over HTTP: a page, an API to read state and send events, and a stream of
 * trace entries. HTTP handlers reach the session through moduleThread.run, which hands the result
 * back to the waiting handler. After an event, publish stores the new entry count under
 * streamMutex and wakes the streams, which then fetch the entries they lack. The constructor loads
 * the session and binds the port, run() listens until stop(), and the destructor stops the server
 * before it drops the session.
 */
#include "panel_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "serial_executor.h"
#include "serve_page.h"
#include "serve_session.h"

namespace {

// 1 << 20 is 1048576 bytes, the largest request body the server takes.
constexpr std::size_t kMaxBody = 1 << 20;

// 32 hex digits of 4 bits each, 128 bits in all. A new token is drawn for each server object, so
// one from an earlier run is refused.
std::string randomToken() {
    std::random_device source;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i) token += digits[source() % 16];
    return token;
}

// Invalid UTF-8 is replaced, as dump would throw on it by default. The -1 keeps the output on one
// line, which the stream needs: a raw line break would end its "data:" field.
std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void answer(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(jsonText(body), "application/json");
}

}  // namespace

struct panel_server::impl {
    serve_options options;
    std::string token = randomToken();
    std::string error;
    int port = -1;
    httplib::Server http;
    serial_executor moduleThread;
    std::unique_ptr<serve_session> session;

    // Trace entries reach the streams through this: their count, and a wake-up. The
    // mutex also guards stopping and running.
    std::mutex streamMutex;
    // Shared by the streams and stop(): both a higher count and stopping must wake a waiting
    // provider.
    std::condition_variable streamWake;
    std::size_t published = 0;
    bool stopping = false;
    bool running = false;  // run() has begun to listen and not yet returned

    // The count is fetched before the lock is taken, so streams and stop() are not held up while
    // the session is busy.
    void publish() {
        const std::size_t count = moduleThread.run([this] { return session->log().entries().size(); });
        {
            std::lock_guard<std::mutex> lock(streamMutex);
            published = count;
        }
        streamWake.notify_all();
    }

    // A browser fills Host from the address it opened, so a page under a foreign domain name that
    // resolves to this machine is turned away. The port must match as well: with port 8080,
    // "localhost:8080" passes and "localhost" does not. A missing header reads as empty and
    // matches nothing.
    bool hostAllowed(const httplib::Request& request) const {
        const std::string host = request.get_header_value("Host");
        const std::string suffix = ":" + std::to_string(port);
        return host == options.bindAddress + suffix || host == "localhost" + suffix || host == "127.0.0.1" + suffix;
    }

    // Either place will do. The query form suits a browser's EventSource, which cannot send
    // headers of its own; a missing value reads as empty and cannot equal the token.
    bool tokenGiven(const httplib::Request& request) const {
        return request.get_param_value("token") == token || request.get_header_value("X-Zorv-Token") == token;
    }

    // "/api" and "/api/state" count, "/apiary" does not: the slash is part of the prefix.
    static bool isApi(const httplib::Request& request) {
        return request.path == "/api" || request.path.rfind("/api/", 0) == 0;
    }

    // The checks every request passes before it is routed: the Host header always, the
    // token for the API. A refused request gets its 403 here and reaches no route.
    httplib::Server::HandlerResponse admit(const httplib::Request& request, httplib::Response& response) const {
        if (!hostAllowed(request)) {
            answer(response, 403, {{"error", "the Host header names another server"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        if (isApi(request) && !tokenGiven(request)) {
            answer(response, 403, {{"error", "the token is missing or wrong"}});
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void routes() {
        http.set_payload_max_length(kMaxBody);
        // An idle connection holds a worker until it times out, and a stop waits for the
        // workers: keep that wait short.
        http.set_keep_alive_timeout(1);
        http.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) { return admit(request, response); });
        http.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(servePage(), "text/html; charset=utf-8");
        });
        http.Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
            answer(response, 200, moduleThread.run([this] { return session->state(); }));
        });
        http.Get("/api/scenario", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(moduleThread.run([this] { return session->scenarioText(); }), "text/plain; charset=utf-8");
        });
        http.Get("/api/trace", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(moduleThread.run([this] { return session->log().renderText(); }),
                                 "text/plain; charset=utf-8");
        });
        http.Post("/api/events", [this](const httplib::Request& request, httplib::Response& response) {
            // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
            const nlohmann::json event = nlohmann::json::parse(request.body, nullptr, false);
            if (event.is_discarded()) {
                answer(response, 400, {{"error", "the body is not JSON"}});
                return;
            }
            try {
                // event can be captured by reference because run returns after the work is done.
                // The catch below relies on run passing an event_error on to this thread.
                const nlohmann::json caused = moduleThread.run([this, &event] { return session->take(event); });
                answer(response, 200, {{"caused", caused}});
            } catch (const event_error& bad) {
                answer(response, 400, {{"error", bad.what()}});
            }
            // Reached after a refused event too, so entries logged before the refusal still get to
            // the streams.
            publish();
        });
        http.Get("/api/stream", [this](const httplib::Request& request, httplib::Response& response) {
            std::size_t from = 0;
            if (request.has_param("from")) {
                const std::string text = request.get_param_value("from");
                // Nine digits give at most 999999999, which fits any unsigned long, so std::stoul
                // below can neither overflow nor meet an empty text.
                if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
                    answer(response, 400, {{"error", "\"from\" must be an entry number"}});
                    return;
                }
                from = std::stoul(text);
            }
            response.set_header("Cache-Control", "no-cache");
            // The provider is called again for each chunk. sent belongs to this one connection and
            // counts the entries already passed on, which is why the lambda is mutable.
            response.set_chunked_content_provider(
                "text/event-stream", [this, sent = from](std::size_t, httplib::DataSink& sink) mutable {
                    {
                        std::unique_lock<std::mutex> lock(streamMutex);
                        // The predicate is checked before waiting, so entries published between
                        // two chunks are not missed. After 15 seconds without news the wait ends
                        // anyway and a keep-alive line goes out.
                        streamWake.wait_for(lock, std::chrono::seconds(15),
                                            [&] { return stopping || published > sent; });
                        // Returning false ends the response and frees its worker, which a stopping
                        // server waits for.
                        if (stopping) return false;
                    }
                    // The lock is released by now; holding it during this call would block
                    // publish() and stop() for as long as the session takes.
                    const nlohmann::json entries = moduleThread.run([this, sent] { return session->entriesFrom(sent); });
                    std::string message;
                    for (const nlohmann::json& entry : entries) message += "data: " + jsonText(entry) + "\n\n";
                    if (message.empty()) message = ": still here\n\n";  // shows a closed connection
                    // With sent at 5 and three entries fetched, the next chunk starts at 8.
                    // Counting what was fetched, not published, avoids repeats when more entries
                    // arrived in between.
                    sent += entries.size();
                    return sink.write(message.data(), message.size());
                });
        });
    }
};

// A session that fails to load leaves the port unbound at -1 and the reason in error. Binding
// happens here and listening in run(), so port() and url() are valid before run() is called, even
// when port 0 asked for any free one.
panel_server::panel_server(serve_options options) : impl_(std::make_unique<impl>()) {
    impl_->options = std::move(options);
    impl_->session = impl_->moduleThread.run([this] {
        return std::make_unique<serve_session>(impl_->options.module, impl_->options.scriptPath,
                                               impl_->options.descriptions);
    });
    if (!impl_->moduleThread.run([this] { return impl_->session->loaded(); })) {
        impl_->error = impl_->moduleThread.run([this] { return impl_->session->loadError(); });
        return;
    }
    impl_->routes();
    impl_->port = impl_->options.port == 0 ? impl_->http.bind_to_any_port(impl_->options.bindAddress)
                                           : (impl_->http.bind_to_port(impl_->options.bindAddress, impl_->options.port)
                                                  ? impl_->options.port
                                                  : -1);
    if (impl_->port < 0) impl_->error = "cannot listen on " + impl_->options.bindAddress;
    // Entries logged during loading count as published, so a stream that starts from 0 sends them
    // at once. No lock is needed, as no request is served before run().
    impl_->published = impl_->moduleThread.run([this] { return impl_->session->log().entries().size(); });
}

// The session is destroyed through moduleThread like its other uses. stop() does not wait for
// run() to return, and run() still touches impl_ after listening, so a run() on another thread
// must have returned before this object goes.
panel_server::~panel_server() {
    stop();
    impl_->moduleThread.run([this] { impl_->session.reset(); });
}

bool panel_server::ready() const { return impl_->error.empty(); }
const std::string& panel_server::error() const { return impl_->error; }
int panel_server::port() const { return impl_->port; }
const std::string& panel_server::token() const { return impl_->token; }

std::string panel_server::url() const {
    return "http://" + impl_->options.bindAddress + ":" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

void panel_server::run() {
    if (!ready()) return;
    {
        std::lock_guard<std::mutex> lock(impl_->streamMutex);
        // stopping is tested and running set under one lock: either stop() came first and run()
        // leaves here, or stop() sees running and waits for the server. stopping is not reset, so
        // a stopped server cannot be run again.
        if (impl_->stopping) return;
        impl_->running = true;
    }
    impl_->http.listen_after_bind();
    std::lock_guard<std::mutex> lock(impl_->streamMutex);
    impl_->running = false;
}

void panel_server::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->streamMutex);
        impl_->stopping = true;
    }
    impl_->streamWake.notify_all();
    // The HTTP server ignores a stop that comes before it listens: when run() has begun
    // but the server is not listening yet, wait until it is (or run() has returned).
    for (;;) {
        if (impl_->http.is_running()) break;
        {
            std::lock_guard<std::mutex> lock(impl_->streamMutex);
            // If run() was not called or has returned, there is no listener to wait for. The lock
            // is dropped before the sleep so that run() can clear the flag.
            if (!impl_->running) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->http.stop();
}
