// module_handoff: how a request of serve reaches the module thread and its answer
// comes back. The work runs on the module thread (serial_executor.h), one job at a
// time, with the session; what it throws becomes a 500 naming the exception; the
// entries it added are published (`newEntries`, on the module thread, gives the event
// loop's work of handing them to the streams), and then the answer is handed to
// `answered` on the event loop, in one turn of it. Reads go ahead of waiting events, so that
// a page is not kept behind other clients' events, and each client's own events are
// answered before it asks again, so a read still sees everything it sent.
//
// Events are taken together: those that wait when the module thread comes to them (up
// to kEventBatch) go to the session at once (serve_session::takeEvents), which sends
// them ahead to the module's process; each still gets its own answer, in order, as
// soon as it is taken (its entries published first).
//
// The handoff, the executor, the event loop and the session outlive every job: the
// server stops the event loop and joins the executor before it lets them go.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
                   std::function<std::function<void()>()> newEntries)
        : moduleThread_(moduleThread), io_(io), session_(session), newEntries_(std::move(newEntries)) {}

    // A read: `work(serve_session&)` returns an answer_data; `answered(answer_data)` takes it.
    template <class Work, class Answered>
    void post(Work work, Answered answered) {
        moduleThread_.post(
            [this, work = std::move(work), answered = std::move(answered)]() mutable {
                answer_data answer;
                try {
                    answer = work(*session_);
                } catch (const std::exception& failure) {
                    answer = failed(failure);
                }
                boost::asio::post(io_, [published = newEntries_(), answered = std::move(answered),
                                        answer = std::move(answer)]() mutable {
                    if (published) published();
                    answered(std::move(answer));
                });
            },
            true);
    }

    // An event's body, to be taken with the others that wait beside it: 200 with the
    // entries it caused, 400 for a body that is not JSON or an event the session
    // refuses, 500 naming any other exception.
    static constexpr std::size_t kEventBatch = 32;
    void postEvent(std::string body, std::function<void(answer_data)> answered) {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(waitingMutex_);
            first = waiting_.empty();
            waiting_.push_back({std::move(body), std::move(answered)});
        }
        if (first) moduleThread_.post([this] { takeWaitingEvents(); });
    }

private:
    struct waiting_event {
        std::string body;
        std::function<void(answer_data)> answered;
    };

    // On the module thread.
    void takeWaitingEvents() {
        std::vector<waiting_event> batch;
        {
            std::lock_guard<std::mutex> lock(waitingMutex_);
            const std::size_t count = std::min(waiting_.size(), kEventBatch);
            batch.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.begin() + count));
            waiting_.erase(waiting_.begin(), waiting_.begin() + count);
            if (!waiting_.empty()) moduleThread_.post([this] { takeWaitingEvents(); });
        }
        std::vector<nlohmann::json> events;
        std::vector<std::size_t> of;  // the batch's index of each event
        for (std::size_t i = 0; i < batch.size(); ++i) {
            nlohmann::json event = nlohmann::json::parse(batch[i].body, nullptr, false);
            if (event.is_discarded()) {
                answer(std::move(batch[i].answered), jsonAnswer(400, {{"error", "the body is not JSON"}}));
                continue;
            }
            events.push_back(std::move(event));
            of.push_back(i);
        }
        std::size_t answered = 0;
        try {
            session_->takeEvents(events, [&](std::size_t k, serve_session::taken_event taken) {
                answer(std::move(batch[of[k]].answered), eventAnswer(taken));
                answered = k + 1;
            });
        } catch (const std::exception& failure) {
            for (std::size_t k = answered; k < of.size(); ++k) answer(std::move(batch[of[k]].answered), failed(failure));
        }
    }

    // On the module thread: hands the entries added so far and the answer to the event loop.
    void answer(std::function<void(answer_data)> answered, answer_data data) {
        boost::asio::post(io_, [published = newEntries_(), answered = std::move(answered), data = std::move(data)]() mutable {
            if (published) published();
            answered(std::move(data));
        });
    }

    static answer_data failed(const std::exception& failure) {
        return jsonAnswer(500, {{"error", std::string("the server failed: ") + failure.what()}});
    }

    static answer_data eventAnswer(serve_session::taken_event& taken) {
        if (!taken.failure) return jsonAnswer(200, {{"caused", std::move(taken.caused)}});
        try {
            std::rethrow_exception(taken.failure);
        } catch (const event_error& bad) {
            return jsonAnswer(400, {{"error", bad.what()}});
        } catch (const std::exception& failure) {
            return failed(failure);
        }
    }

    serial_executor& moduleThread_;
    boost::asio::io_context& io_;
    std::unique_ptr<serve_session>& session_;
    std::function<std::function<void()>()> newEntries_;
    std::mutex waitingMutex_;
    std::vector<waiting_event> waiting_;  // events posted, not yet taken
};
