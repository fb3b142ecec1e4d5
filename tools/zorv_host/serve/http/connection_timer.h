// connection_timer: the one deadline a connection of serve has at a time (its headers',
// its body's, its idle time's, its answer's, a stream's heartbeat). arm() sets it and
// replaces the one before, disarm() drops it; a deadline that was replaced or dropped
// never fires, even when its wait had already ended. The handler runs on the event
// loop, and the owner (a shared_ptr given to arm) lives at least until then. The
// timer must be a member of that owner. One thread (the event loop's) uses it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>
#include <utility>

class connection_timer {
public:
    explicit connection_timer(boost::asio::io_context& io) : timer_(io) {}

    template <class Owner, class Handler>
    void arm(std::chrono::milliseconds time, std::shared_ptr<Owner> owner, Handler expired) {
        const unsigned generation = ++generation_;
        timer_.expires_after(time);
        timer_.async_wait([this, owner = std::move(owner), generation,
                           expired = std::move(expired)](const boost::system::error_code& error) mutable {
            if (error || generation != generation_) return;
            expired();
        });
    }
    void disarm() {
        ++generation_;
        timer_.cancel();
    }

private:
    boost::asio::steady_timer timer_;
    unsigned generation_ = 0;
};
