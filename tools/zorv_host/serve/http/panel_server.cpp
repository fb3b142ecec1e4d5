#include "panel_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <csignal>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <random>

#include "admission.h"
#include "connection_timer.h"
#include "event_stream.h"
#include "file_span.h"
#include "module_handoff.h"
#include "module_watch.h"
#include "response_headers.h"
#include "routes.h"
#include "seconds_text.h"
#include "serial_executor.h"
#include "serve_page.h"
#include "serve_session.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using json = nlohmann::json;

namespace {

std::string randomToken() {
    std::random_device source;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i) token += digits[source() % 16];
    return token;
}

std::string text(beast::string_view view) { return std::string(view.data(), view.size()); }

class connection;

// The server's state. The members below `io` are the event loop's alone, except the
// session (the module thread's) and what the constructor sets before either runs.
struct server_state {
    serve_options options;
    admission_rules admissionRules;  // the Host values accepted and the token
    std::string error;
    int port = -1;

    net::io_context io{1};
    tcp::acceptor acceptor{io};
    net::steady_timer acceptPause{io};
    std::shared_ptr<std::size_t> connections = std::make_shared<std::size_t>(0);
    std::size_t streams = 0;
    std::vector<std::weak_ptr<connection>> streamList;
    // The connections that have not shown the token yet, oldest first (some of them
    // since closed or proven: those are skipped, and dropped now and then).
    std::deque<std::weak_ptr<connection>> unproven;
    // The stream's messages (one trace entry each), the latest of them: message
    // `firstMessage` is messages.front().
    std::deque<std::string> messages;
    std::size_t firstMessage = 0;
    std::size_t messageCapacity = 4096;

    std::mutex stopMutex;
    bool stopping = false;
    std::shared_ptr<std::atomic<bool>> abandon;

    std::unique_ptr<serve_session> session;
    std::size_t published = 0;  // the module thread's: entries handed to the event loop
    serial_executor moduleThread;
    module_handoff handoff{moduleThread, io, session, [this] { return newEntries(); }};

    // --watch: the file's watch, its timer, and a reload under way on the module thread.
    std::optional<module_watch> watch;
    net::steady_timer watchTimer{io};
    bool reloading = false;

    void accept();
    // At the connection cap: closes the oldest connection that has not shown the token,
    // other than `asking`; false when there is none.
    bool makeRoom(const connection* asking);
    void watchModule();
    void addMessages(std::size_t first, std::vector<std::string> added);
    // On the module thread: hands the entries the session has added to the streams.
    void publish() {
        if (std::function<void()> deliver = newEntries()) net::post(io, std::move(deliver));
    }
    // On the module thread: the entries the session has added, as the streams'
    // messages, and the event loop's work of handing them over (null when none).
    std::function<void()> newEntries() {
        const std::size_t total = session->entryCount();
        if (total <= published) return nullptr;
        std::size_t first = published < session->firstKept() ? session->firstKept() : published;
        const json entries = session->entriesFrom(first);
        std::vector<std::string> added;
        added.reserve(entries.size());
        std::size_t number = first;
        for (const json& entry : entries) {
            added.push_back(streamMessage(number++, jsonText(entry)));
        }
        published = total;
        return [this, first, added = std::move(added)]() mutable { addMessages(first, std::move(added)); };
    }
    std::size_t messageEnd() const { return firstMessage + messages.size(); }
};

class connection : public std::enable_shared_from_this<connection> {
public:
    connection(server_state& server, tcp::socket socket)
        : server_(server),
          limits_(server.options.limits),
          socket_(std::move(socket)),
          buffer_(limits_.maxHeaderBytes + limits_.maxBody + 65536),
          timer_(server.io),
          count_(server.connections) {
        ++*count_;
    }
    ~connection() { uncount(); }

    void start() {
        beast::error_code ignored;
        socket_.set_option(tcp::no_delay(true), ignored);
        server_.unproven.push_back(shared_from_this());
        if (*count_ > limits_.maxConnections && !server_.makeRoom(this)) {
            request_.keep_alive(false);
            refuse(503, "too many open connections (" + std::to_string(limits_.maxConnections) +
                            "), each of them with the token");
            return;
        }
        awaitRequest();
    }

    // Open and without the token so far: closed first when the cap is reached.
    bool evictable() const { return !closed_ && !shownToken_; }
    void evict() { closeNow(); }

    // A stream's new messages are there.
    void pump() {
        if (closed_ || phase_ != phase::stream || writing_) return;
        std::string batch;
        if (next_ < server_.firstMessage) {
            batch = skippedEntries(server_.firstMessage - next_);
            next_ = server_.firstMessage;
        }
        while (next_ < server_.messageEnd() && batch.size() < (256u << 10)) {
            batch += server_.messages[next_ - server_.firstMessage];
            ++next_;
        }
        if (!batch.empty()) streamWrite(std::move(batch));
    }
    bool streaming() const { return !closed_ && phase_ == phase::stream; }

private:
    enum class phase { idle, header, body, handling, writing, stream, closing };

    void arm(std::chrono::milliseconds time) {
        timer_.arm(time, shared_from_this(), [this] { expired(); });
    }
    void disarm() { timer_.disarm(); }
    void expired() {
        if (closed_) return;
        if (phase_ == phase::stream) return heartbeat();
        if (phase_ == phase::header || phase_ == phase::body) {
            // The read ends with operation_aborted, and its handler answers 408.
            timedOut_ = true;
            beast::error_code ignored;
            socket_.cancel(ignored);
            return;
        }
        closeNow();
    }

    // A closed connection no longer counts towards the cap, whatever of it is still
    // under way.
    void uncount() {
        if (counted_) --*count_;
        counted_ = false;
    }

    void closeNow() {
        if (closed_) return;
        closed_ = true;
        uncount();
        if (phase_ == phase::stream) --server_.streams;
        timer_.stop();
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    // Between requests: wait for the next one's first byte (a kept-alive connection
    // that has shown the token may idle; one that has not gets the headers' time for
    // it), then its headers must come within their time.
    void awaitRequest() {
        phase_ = phase::idle;
        if (buffer_.size() > 0) return readHeader();
        arm(shownToken_ ? limits_.idleTime : limits_.headerTime);
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code error) {
            if (error || self->closed_) return self->closeNow();
            self->readHeader();
        });
    }

    void readHeader() {
        phase_ = phase::header;
        timedOut_ = false;
        headOnly_ = false;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
        // The declared length is weighed after admission (413 only for the admitted);
        // the limit on the bytes read is set before the body is read.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        arm(limits_.headerTime);
        readHeaderPart();
    }

    // The headers are read here up to their blank line, and only then parsed, so that
    // their bytes can be looked at as sent: a line folded onto the one before (obs-fold)
    // is refused, where the parser would join the two.
    void readHeaderPart() {
        const std::string_view got(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const std::size_t end = got.find("\r\n\r\n");
        if (end != std::string_view::npos && end + 4 <= limits_.maxHeaderBytes) {
            const std::string_view lines = got.substr(0, end + 2);
            if (lines.find("\r\n ") != std::string_view::npos || lines.find("\r\n\t") != std::string_view::npos) {
                disarm();
                request_ = {};
                return refuse(400, "a header is folded onto the next line (obs-fold)");
            }
            beast::error_code error;
            buffer_.consume(parser_->put(net::buffer(got.data(), end + 4), error));
            if (!error && !parser_->is_header_done()) error = http::error::partial_message;
            return onHeader(error);
        }
        if (got.size() >= limits_.maxHeaderBytes) return onHeader(http::error::header_limit);
        const std::size_t room = std::min<std::size_t>(4096, buffer_.max_size() - buffer_.size());
        socket_.async_read_some(buffer_.prepare(room), [self = shared_from_this()](beast::error_code error, std::size_t read) {
            self->buffer_.commit(read);
            if (error) return self->onHeader(error == net::error::eof ? http::error::end_of_stream : error);
            self->readHeaderPart();
        });
    }

    // The request line and the headers that admission looks at.
    request_head headOf(const http::request<http::string_body>& request) const {
        request_head head;
        head.method = text(request.method_string());
        head.target = text(request.target());
        for (auto it = request.begin(); it != request.end(); ++it) ++head.fields;
        const auto field = [&request](auto name) -> std::optional<std::string> {
            if (request.count(name) == 0) return std::nullopt;
            return text(request[name]);
        };
        head.host = field(http::field::host);
        head.repeatedHost = request.count(http::field::host) > 1;
        head.token = field("X-Zorv-Token");
        head.contentEncoding = field(http::field::content_encoding);
        head.contentType = field(http::field::content_type);
        head.origin = field(http::field::origin);
        if (parser_->content_length()) head.contentLength = *parser_->content_length();
        head.hasBody = !parser_->is_done();
        return head;
    }

    void onHeader(beast::error_code error) {
        disarm();
        if (closed_) return;
        request_ = {};
        admitted_ = false;
        if (timedOut_) return refuse(408, "the request's headers did not come within " + secondsText(limits_.headerTime));
        if (error == http::error::end_of_stream || error == net::error::eof || error == net::error::connection_reset) {
            return closeNow();
        }
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            return refuse(431, "the request's headers are over " + bytesText(limits_.maxHeaderBytes));
        }
        if (error) return refuse(400, "a malformed request: " + error.message());
        const http::request<http::string_body>& request = parser_->get();
        request_.version(request.version());
        request_.keep_alive(request.keep_alive());
        headOnly_ = request.method() == http::verb::head;
        headerFields_ = static_cast<std::size_t>(std::distance(request.begin(), request.end()));
        const admission let = admit(headOf(request), server_.admissionRules);
        admitted_ = let.tokenGiven;
        if (let.tokenGiven) shownToken_ = true;
        path_ = let.path;
        query_ = let.query;
        if (!let.admitted()) return refuse(let.status, let.reason);
        if (!let.readBody) return route();
        parser_->body_limit(limits_.maxBody);
        phase_ = phase::body;
        arm(limits_.bodyTime);
        if (request[http::field::expect] == "100-continue") {
            static const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(socket_, net::buffer(goOn), [self = shared_from_this()](beast::error_code failed, std::size_t) {
                if (failed) return self->closeNow();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->onBody(error);
        });
    }

    void onBody(beast::error_code error) {
        disarm();
        if (closed_) return;
        if (timedOut_) return refuse(408, "the request's body did not come within " + secondsText(limits_.bodyTime));
        if (error == http::error::body_limit || error == http::error::buffer_overflow) {
            return refuse(413, "the body is over " + bytesText(limits_.maxBody));
        }
        if (error == http::error::end_of_stream || error == net::error::eof) return closeNow();
        if (error) return refuse(400, "a malformed request body: " + error.message());
        // A chunked body's trailers join the headers, and are held to their limits.
        std::size_t fields = 0, bytes = 0;
        for (const auto& field : parser_->get()) {
            ++fields;
            bytes += field.name_string().size() + field.value().size() + 4;
        }
        if (fields > headerFields_) {
            if (fields > limits_.maxHeaderFields) {
                return refuse(431, "the request's headers and trailers have more than " +
                                       std::to_string(limits_.maxHeaderFields) + " fields");
            }
            if (bytes > limits_.maxHeaderBytes) {
                return refuse(431, "the request's headers and trailers are over " + bytesText(limits_.maxHeaderBytes));
            }
        }
        route();
    }

    void route() {
        phase_ = phase::handling;
        const route_choice chosen = routeOf(text(parser_->get().method_string()), path_);
        switch (chosen.to) {
            case route::page: return respond({200, servePage(), "text/html; charset=utf-8"});
            case route::events: {
                return server_.handoff.postEvent(std::move(parser_->get().body()),
                                                 [self = shared_from_this()](answer_data answered) {
                                                     self->respond(std::move(answered));
                                                 });
            }
            case route::state:
                return onModule([](serve_session& session) { return jsonAnswer(200, session.state()); });
            case route::scenario:
                return onModule([](serve_session& session) { return fileAnswer(session.scenarioFile()); });
            case route::scenarioTrace:
                return onModule([](serve_session& session) { return fileAnswer(session.scenarioTraceFile()); });
            case route::trace:
                return onModule([](serve_session& session) {
                    return answer_data{200, session.traceText(), "text/plain; charset=utf-8"};
                });
            case route::stream:
                // HEAD of the stream: the head a stream's answer would have, and no stream.
                if (headOnly_) return respond({200, "", "text/event-stream"});
                return openStream();
            case route::refused: break;
        }
        refuse(chosen.status, chosen.reason);
    }

    // Runs `work` on the module thread and answers with what it gives (module_handoff.h).
    template <class Work>
    void onModule(Work work) {
        server_.handoff.post(std::move(work),
                             [self = shared_from_this()](answer_data answered) { self->respond(std::move(answered)); });
    }

    void refuse(unsigned status, const std::string& reason) {
        closeAfter_ = true;
        respond(jsonAnswer(status, {{"error", reason}}));
    }

    void respond(answer_data answered) {
        if (closed_) return;
        if (!answered.filePath.empty() && !headOnly_) return respondFromFile(std::move(answered));
        const bool fromFile = !answered.filePath.empty();
        const std::uint64_t fileBytes = answered.fileBytes;
        phase_ = phase::writing;
        struct written {
            std::string head;
            std::string body;
        };
        const bool keepAlive = request_.keep_alive() && !closeAfter_;
        const unsigned version = request_.version() ? request_.version() : 11;
        auto out = std::make_shared<written>();
        // HEAD: the length GET's body (or file) would have, and no body.
        const std::uint64_t length = fromFile ? fileBytes : answered.body.size();
        out->head = answerHead(version % 10, answered.status, answered.type, static_cast<std::size_t>(length), keepAlive);
        if (!headOnly_) out->body = std::move(answered.body);
        arm(limits_.writeTime);
        const std::array<net::const_buffer, 2> parts{net::buffer(out->head), net::buffer(out->body)};
        net::async_write(socket_, parts, [self = shared_from_this(), out, keepAlive](beast::error_code error, std::size_t) {
            self->disarm();
            if (error) return self->closeNow();
            if (!keepAlive) return self->linger();
            self->awaitRequest();
        });
    }

    // An answer whose body is read from a file as it is sent (file_span.h); a HEAD's is
    // respond()'s, with the length alone.
    void respondFromFile(answer_data answered) {
        beast::error_code error;
        file_span span;
        span.openSpan(answered.filePath, answered.fileBytes, error);
        http::basic_file_body<file_span>::value_type body;
        if (!error) body.reset(std::move(span), error);
        if (error) {
            return respond(jsonAnswer(500, {{"error", "cannot read " + answered.filePath + ": " + error.message()}}));
        }
        phase_ = phase::writing;
        auto response = std::make_shared<http::response<http::basic_file_body<file_span>>>(
            static_cast<http::status>(answered.status), request_.version() ? request_.version() : 11);
        for (const auto& [name, value] : securityHeaders()) response->set(name, value);
        response->set(http::field::content_type, answered.type);
        response->body() = std::move(body);
        response->keep_alive(request_.keep_alive() && !closeAfter_);
        response->prepare_payload();
        arm(limits_.writeTime);
        http::async_write(socket_, *response,
                          [self = shared_from_this(), response](beast::error_code failed, std::size_t) {
                              self->disarm();
                              if (failed) return self->closeNow();
                              if (!response->keep_alive()) return self->linger();
                              self->awaitRequest();
                          });
    }

    // After a refusal the rest of the request is not read: the answer is sent, the
    // sending side shut, and what the client still sends is dropped unkept (one second
    // at most; 64 KiB from a client without the token, 4 MiB from one with it, which
    // may be a script sending too much) so that it sees the answer, not a reset.
    void linger() {
        phase_ = phase::closing;
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        arm(std::chrono::milliseconds(1000));
        drain();
    }
    void drain() {
        socket_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code error, std::size_t got) {
            self->drained_ += got;
            if (error || self->drained_ > (self->admitted_ ? (4u << 20) : (64u << 10))) return self->closeNow();
            self->drain();
        });
    }

    void openStream() {
        std::size_t from = 0;
        bool given = false;
        std::string number = text(parser_->get()["Last-Event-ID"]);
        if (!number.empty()) {
            if (number.size() > 15 || number.find_first_not_of("0123456789") != std::string::npos) {
                return refuse(400, "Last-Event-ID must be an entry number");
            }
            from = std::stoull(number) + 1;
            given = true;
        } else if (const std::optional<std::string> value = queryValue(query_, "from")) {
            if (value->empty() || value->size() > 15 || value->find_first_not_of("0123456789") != std::string::npos) {
                return refuse(400, "\"from\" must be an entry number");
            }
            from = std::stoull(*value);
            given = true;
        }
        if (server_.streams >= limits_.maxStreams) {
            return refuse(503, "too many open event streams (" + std::to_string(limits_.maxStreams) + ")");
        }
        ++server_.streams;
        phase_ = phase::stream;
        const std::size_t end = server_.messageEnd();
        const std::size_t tail = end > limits_.streamTail ? end - limits_.streamTail : 0;
        next_ = !given || from < tail ? tail : from;
        server_.streamList.push_back(shared_from_this());
        // A stream's client sends nothing more: anything from it, or its end, closes it.
        socket_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code, std::size_t) {
            self->closeNow();
        });
        streamWrite(streamStart());
        arm(limits_.heartbeat);
    }

    void streamWrite(std::string batch) {
        writing_ = true;
        writeSince_ = std::chrono::steady_clock::now();
        outgoing_ = std::move(batch);
        net::async_write(socket_, net::buffer(outgoing_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->writing_ = false;
            if (error) return self->closeNow();
            self->pump();
        });
    }

    void heartbeat() {
        if (writing_) {
            if (std::chrono::steady_clock::now() - writeSince_ > limits_.writeTime) return closeNow();
        } else {
            streamWrite(heartbeatComment());
        }
        arm(limits_.heartbeat);
    }

    server_state& server_;
    const serve_limits& limits_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::empty_body> request_;  // the version and keep-alive of the request answered
    connection_timer timer_;
    std::shared_ptr<std::size_t> count_;
    bool counted_ = true;
    bool shownToken_ = false;  // a request of this connection carried the token
    phase phase_ = phase::idle;
    bool timedOut_ = false;
    bool closed_ = false;
    bool closeAfter_ = false;
    bool headOnly_ = false;           // the request answered is a HEAD
    std::size_t headerFields_ = 0;    // its fields before any trailers
    std::string path_;
    std::string query_;
    std::size_t drained_ = 0;
    bool admitted_ = false;  // the request carried the token
    char scratch_[4096];
    // A stream's: the next message, and the write under way.
    std::size_t next_ = 0;
    bool writing_ = false;
    std::string outgoing_;
    std::chrono::steady_clock::time_point writeSince_;
};

void server_state::accept() {
    acceptor.async_accept([this](beast::error_code failed, tcp::socket socket) {
        if (failed == net::error::operation_aborted || !acceptor.is_open()) return;
        if (failed) {
            // Out of descriptors, say: try again shortly rather than spin.
            acceptPause.expires_after(std::chrono::milliseconds(50));
            acceptPause.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        if (unproven.size() > 2 * options.limits.maxConnections + 64) {
            unproven.erase(std::remove_if(unproven.begin(), unproven.end(),
                                          [](const std::weak_ptr<connection>& weak) {
                                              const std::shared_ptr<connection> held = weak.lock();
                                              return !held || !held->evictable();
                                          }),
                           unproven.end());
        }
        std::make_shared<connection>(*this, std::move(socket))->start();
        accept();
    });
}

bool server_state::makeRoom(const connection* asking) {
    while (!unproven.empty()) {
        const std::shared_ptr<connection> oldest = unproven.front().lock();
        if (oldest.get() == asking) return false;  // the newest: no other is left
        unproven.pop_front();
        if (!oldest || !oldest->evictable()) continue;
        oldest->evict();
        return true;
    }
    return false;
}

void server_state::watchModule() {
    watchTimer.expires_after(options.watchPoll);
    watchTimer.async_wait([this](beast::error_code failed) {
        if (failed) return;
        if (!reloading && watch->due(std::chrono::steady_clock::now())) {
            reloading = true;
            moduleThread.post([this] {
                session->reload();
                publish();
                net::post(io, [this] { reloading = false; });
            });
        }
        watchModule();
    });
}

void server_state::addMessages(std::size_t first, std::vector<std::string> added) {
    if (messages.empty()) firstMessage = first;
    for (std::string& message : added) messages.push_back(std::move(message));
    while (messages.size() > messageCapacity) {
        messages.pop_front();
        ++firstMessage;
    }
    std::vector<std::weak_ptr<connection>> live;
    for (const std::weak_ptr<connection>& weak : streamList) {
        if (const std::shared_ptr<connection> stream = weak.lock()) {
            if (!stream->streaming()) continue;
            stream->pump();
            live.push_back(stream);
        }
    }
    streamList.swap(live);
}

std::string hostWithPort(const std::string& address, int port) {
    const bool six = address.find(':') != std::string::npos;
    return (six ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace

bool isLoopbackAddress(const std::string& address) {
    if (address == "localhost") return true;
    beast::error_code error;
    const net::ip::address parsed = net::ip::make_address(address, error);
    return !error && parsed.is_loopback();
}

struct panel_server::impl {
    server_state state;
};

panel_server::panel_server(serve_options options) : impl_(std::make_unique<impl>()) {
    server_state& s = impl_->state;
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe or socket is an error code, not the end
#endif
    s.options = std::move(options);
    if (s.options.bindAddress == "localhost") s.options.bindAddress = "127.0.0.1";
    s.messageCapacity = std::max<std::size_t>(s.options.limits.streamTail * 2, 64);
    s.admissionRules.token = randomToken();
    s.admissionRules.maxHeaderFields = s.options.limits.maxHeaderFields;
    s.admissionRules.maxBody = s.options.limits.maxBody;
    const serve_session_settings& settings = s.options.session;
    s.abandon = settings.module.abandon;
    beast::error_code error;
    const net::ip::address address = net::ip::make_address(s.options.bindAddress, error);
    if (error) {
        s.error = "cannot listen on " + s.options.bindAddress + ": not an IP address";
        return;
    }
    if (s.options.watch) s.watch.emplace(settings.module.modulePath, s.options.watchSettle);  // the file as it is loaded
    s.session = s.moduleThread.run([&settings] { return std::make_unique<serve_session>(settings); });
    if (!s.session->loaded()) {
        s.error = s.session->loadError();
        return;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(s.options.port));
    s.acceptor.open(endpoint.protocol(), error);
#if !defined(_WIN32)
    if (!error) s.acceptor.set_option(net::socket_base::reuse_address(true), error);
#else
    // On Windows SO_REUSEADDR would let another program bind the same port over ours.
    if (!error) {
        BOOL exclusive = TRUE;
        if (setsockopt(s.acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                       reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0) {
            error = beast::error_code(WSAGetLastError(), net::error::get_system_category());
        }
    }
#endif
    if (!error) s.acceptor.bind(endpoint, error);
    if (!error) s.acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        s.error = "cannot listen on " + hostWithPort(s.options.bindAddress, s.options.port) + ": " + error.message();
        return;
    }
    s.port = s.acceptor.local_endpoint().port();
    s.admissionRules.hosts.push_back(hostWithPort(s.options.bindAddress, s.port));
    s.admissionRules.hosts.push_back("localhost:" + std::to_string(s.port));
    if (address.is_v4()) s.admissionRules.hosts.push_back("127.0.0.1:" + std::to_string(s.port));
    for (const std::string& name : s.options.allowedHosts) {
        s.admissionRules.hosts.push_back(name);
        s.admissionRules.hosts.push_back(hostWithPort(name, s.port));
    }
    s.moduleThread.run([&s] { s.publish(); });
    s.accept();
    if (s.watch) s.watchModule();
}

panel_server::~panel_server() {
    stop();
    server_state& s = impl_->state;
    s.moduleThread.run([&s] { s.session.reset(); });
}

bool panel_server::ready() const { return impl_->state.error.empty(); }
const std::string& panel_server::error() const { return impl_->state.error; }
int panel_server::port() const { return impl_->state.port; }
const std::string& panel_server::token() const { return impl_->state.admissionRules.token; }

std::string panel_server::url() const {
    return "http://" + hostWithPort(impl_->state.options.bindAddress, impl_->state.port) + "/#token=" + impl_->state.admissionRules.token;
}

void panel_server::run() {
    if (!ready()) return;
    {
        std::lock_guard<std::mutex> lock(impl_->state.stopMutex);
        if (impl_->state.stopping) return;
    }
    impl_->state.io.run();
}

void panel_server::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->state.stopMutex);
        impl_->state.stopping = true;
    }
    if (impl_->state.abandon) *impl_->state.abandon = true;
    impl_->state.io.stop();
}
