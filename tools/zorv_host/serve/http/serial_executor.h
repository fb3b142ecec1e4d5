// serial_executor: one thread that runs the jobs handed to it, one at a time, in the
// order they came. zorv-host serve runs every call into the module on it, so the
// module sees one call at a time, always from the same thread, whichever thread of
// the HTTP server took the request.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

class serial_executor {
public:
    serial_executor() : worker_([this] { work(); }) {}
    ~serial_executor() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        worker_.join();
    }
    serial_executor(const serial_executor&) = delete;
    serial_executor& operator=(const serial_executor&) = delete;

    // Runs `job` on the worker and waits for it; its exception, if any, is rethrown here.
    template <typename Job>
    auto run(Job job) -> decltype(job()) {
        std::packaged_task<decltype(job())()> task(std::move(job));
        auto result = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.emplace_back([&task] { task(); });
        }
        ready_.notify_one();
        return result.get();
    }

    // Hands `job` to the worker and returns at once; the job must not throw. A job
    // `ahead` runs before the others that wait (in its own order among those ahead):
    // serve's reads, so that a page is not kept waiting behind other clients' events.
    void post(std::function<void()> job, bool ahead = false) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            (ahead ? ahead_ : jobs_).push_back(std::move(job));
        }
        ready_.notify_one();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !ahead_.empty(); });
                std::deque<std::function<void()>>& from = ahead_.empty() ? jobs_ : ahead_;
                if (from.empty()) return;
                job = std::move(from.front());
                from.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::deque<std::function<void()>> ahead_;
    bool stopping_ = false;
    std::thread worker_;
};
