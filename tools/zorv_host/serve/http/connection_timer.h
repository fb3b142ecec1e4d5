// connection_timer: the one deadline a connection of serve has at a time (its headers',
// its body's, its idle time's, its answer's, a stream's heartbeat). arm() sets it and
// replaces the one before, disarm() drops it; a deadline that was replaced or dropped
// never fires, even when its wait had already ended. The handler runs on the event
// loop, and the owner (a shared_ptr given to arm) lives at least until then; stop()
// drops the deadline and lets the owner go at once (a connection that closes). The
// timer must be a member of that owner. One thread (the event loop's) uses it.
//
// A connection moves its deadline with every step of every request, so the wait under
// way is left to run when the new deadline is no earlier than its end: it then waits
// on to the deadline, or ends unheeded when there is none. Only an earlier deadline
// replaces the wait.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class connection_timer {
public:
    using clock = std::chrono::steady_clock;

    explicit connection_timer(boost::asio::io_context& io) : timer_(io) {}

    template <class Owner, class Handler>
    void arm(std::chrono::milliseconds time, std::shared_ptr<Owner> owner, Handler expired) {
        deadline_ = clock::now() + time;
        expired_ = std::move(expired);
        if (waiting_ && waitingUntil_ <= deadline_) return;
        wait(std::move(owner));
    }
    void disarm() {
        expired_ = nullptr;
        deadline_ = clock::time_point::max();
    }
    void stop() {
        disarm();
        ++generation_;
        waiting_ = false;
        timer_.cancel();
    }

private:
    // Replaces the wait under way (whose handler then sees another generation).
    void wait(std::shared_ptr<void> owner) {
        const unsigned generation = ++generation_;
        waiting_ = true;
        waitingUntil_ = deadline_;
        timer_.expires_at(deadline_);
        timer_.async_wait([this, owner = std::move(owner), generation](const boost::system::error_code& error) mutable {
            if (generation != generation_) return;
            waiting_ = false;
            if (error || !expired_) return;
            if (clock::now() < deadline_) return wait(std::move(owner));
            std::function<void()> expired = std::move(expired_);
            disarm();
            expired();
        });
    }

    boost::asio::steady_timer timer_;
    unsigned generation_ = 0;
    bool waiting_ = false;              // a wait of generation_ is under way
    clock::time_point waitingUntil_{};  // its end
    clock::time_point deadline_ = clock::time_point::max();
    std::function<void()> expired_;     // null: no deadline
};
