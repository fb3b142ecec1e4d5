/*
 * Times calls into a module and ends the process when one overruns. The calling thread records a
 * deadline in one shared watchdog, and a detached thread sleeps until that deadline or until the
 * call ends. The mutex guards all of this shared state, and each change the thread waits for is
 * followed by a notify.
 */
#include "call_time_limit.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "seconds_text.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

struct watchdog {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::milliseconds limit{0};
    hang_listener onHang;
    int exitCode = 1;
    bool threadStarted = false;
    int depth = 0;              // watched calls in progress (nested ones count)
    std::uint64_t calls = 0;    // outermost calls begun, so that the thread tells one from the next
    std::chrono::steady_clock::time_point deadline;
    std::string during;
};

// Never destroyed: the thread may still wait on it while the process exits.
watchdog& theWatchdog() {
    static watchdog* const instance = new watchdog;
    return *instance;
}

[[noreturn]] void endProcess(int code) {
#if defined(_WIN32)
    // Not ExitProcess: that would call the module's DLL entry while its thread is stopped
    // anywhere, perhaps holding a lock.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
    // _Exit runs no atexit handlers or static destructors, which could block on something the hung
    // thread holds.
    std::_Exit(code);
}

void watch(watchdog& dog) {
    std::unique_lock<std::mutex> lock(dog.mutex);
    for (;;) {
        dog.changed.wait(lock, [&] { return dog.depth > 0 && dog.limit.count() > 0; });
        // The call's number and deadline are copied because the next call may begin before this
        // thread wakes. If call 7 ends and call 8 starts meanwhile, depth is above 0 again, and
        // only the number shows that 7 returned.
        const std::uint64_t call = dog.calls;
        const auto deadline = dog.deadline;
        const bool ended = dog.changed.wait_until(lock, deadline, [&] { return dog.calls != call || dog.depth == 0; });
        // wait_until gives false only when the deadline passed with the same call still in
        // progress. A limit set to 0 meanwhile cancels the report.
        if (ended || dog.limit.count() == 0) continue;
        const std::string report = hungCallReport(dog.limit, dog.during);
        const hang_listener onHang = dog.onHang;
        const int code = dog.exitCode;
        // The listener runs on copies and without the lock, so it may call callTimeLimit() without
        // a deadlock.
        lock.unlock();
        if (onHang) onHang(report);
        endProcess(code);
    }
}

}  // namespace

std::string hungCallReport(std::chrono::milliseconds limit, const std::string& during) {
    return "the module did not return within " + secondsText(limit) + ", during " + during;
}

void armCallTimeLimit(std::chrono::milliseconds limit, hang_listener onHang, int exitCode) {
    watchdog& dog = theWatchdog();
    std::lock_guard<std::mutex> lock(dog.mutex);
    dog.limit = limit;
    dog.onHang = std::move(onHang);
    dog.exitCode = exitCode;
    // The thread starts with the first limit above 0 and serves every later one; a process that
    // never sets one has no thread.
    if (limit.count() > 0 && !dog.threadStarted) {
        std::thread(watch, std::ref(dog)).detach();
        dog.threadStarted = true;
    }
    dog.changed.notify_all();
}

std::chrono::milliseconds callTimeLimit() {
    watchdog& dog = theWatchdog();
    std::lock_guard<std::mutex> lock(dog.mutex);
    return dog.limit;
}

watched_call::watched_call(const std::string& during) : timed_(false) {
    watchdog& dog = theWatchdog();
    std::lock_guard<std::mutex> lock(dog.mutex);
    if (!dog.threadStarted) return;
    // Remembers that this object raised the depth. The destructor relies on it rather than on
    // threadStarted, which could have changed since, so the depth stays balanced.
    timed_ = true;
    // A nested call only raises the depth; the outermost call's deadline and description stay in
    // force.
    if (dog.depth++ > 0) return;
    ++dog.calls;
    dog.deadline = std::chrono::steady_clock::now() + dog.limit;
    dog.during = during;
    dog.changed.notify_all();
}

watched_call::~watched_call() {
    if (!timed_) return;
    watchdog& dog = theWatchdog();
    std::lock_guard<std::mutex> lock(dog.mutex);
    // Only the end of the outermost call wakes the thread, which then goes back to waiting without
    // a deadline.
    if (--dog.depth == 0) dog.changed.notify_all();
}
