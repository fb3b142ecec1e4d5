// module_handoff: how a request of serve reaches the module thread and its answer
// comes back. The work runs on the module thread (serial_executor.h), one job at a
// time, with the session; what it throws becomes a 500 naming the exception; the
// entries it added are published (`afterEach`, on the module thread); then the answer
// is handed to `answered` on the event loop. Reads go ahead of waiting events, so that
// a page is not kept behind other clients' events, and each client's own events are
// answered before it asks again, so a read still sees everything it sent.
//
// The handoff, the executor, the event loop and the session outlive every job: the
// server stops the event loop and joins the executor before it lets them go.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "serial_executor.h"
#include "serve_session.h"

// An answer's status, body and type, before it is an HTTP response. With a file, the
// body is the file's first `fileBytes` bytes, sent from the file as they are read.
struct answer_data {
    unsigned status = 200;
    std::string body;
    std::string type = "application/json";
    std::string filePath = {};
    std::uint64_t fileBytes = 0;
};

inline std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline answer_data jsonAnswer(unsigned status, const nlohmann::json& body) {
    return {status, jsonText(body), "application/json", "", 0};
}

// A file of the session as a text answer, or 409 naming why there is none (500 when it
// could not be written).
inline answer_data fileAnswer(const saved_file& saved) {
    if (saved.path.empty()) return jsonAnswer(409, {{"error", saved.unavailable}});
    if (!saved.unavailable.empty()) return jsonAnswer(500, {{"error", saved.unavailable}});
    return {200, "", "text/plain; charset=utf-8", saved.path, saved.bytes};
}

class module_handoff {
public:
    module_handoff(serial_executor& moduleThread, boost::asio::io_context& io, std::unique_ptr<serve_session>& session,
                   std::function<void()> afterEach)
        : moduleThread_(moduleThread), io_(io), session_(session), afterEach_(std::move(afterEach)) {}

    // `work(serve_session&)` returns an answer_data; `answered(answer_data)` takes it.
    template <class Work, class Answered>
    void post(Work work, Answered answered, bool read) {
        moduleThread_.post(
            [this, work = std::move(work), answered = std::move(answered)]() mutable {
                answer_data answer;
                try {
                    answer = work(*session_);
                } catch (const std::exception& failure) {
                    answer = jsonAnswer(500, {{"error", std::string("the server failed: ") + failure.what()}});
                }
                afterEach_();
                boost::asio::post(io_, [answered = std::move(answered), answer = std::move(answer)]() mutable {
                    answered(std::move(answer));
                });
            },
            read);
    }

private:
    serial_executor& moduleThread_;
    boost::asio::io_context& io_;
    std::unique_ptr<serve_session>& session_;
    std::function<void()> afterEach_;
};
