// DisableThreadLibraryCalls succeeds in a script module's entry: a thread that the
// host starts after the load brings no notice to the module (whose DLL therefore has
// no TLS directory), while the same thread does reach a control module that turns
// nothing off. The probes answer their count of thread notices to a parent command.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "recording_host.h"
#include "zorv_module_loader.h"

namespace {

int noticesAfterOneThread(const char* name) {
    zorv_module module(name);
    EXPECT_TRUE(module.isLoaded()) << module.error();
    zorv_load_function load = module.loadFunction();
    if (!load) return -1;
    recording_host host;
    zorv_client_callback* script = load(&host, "");
    std::thread([] {}).join();
    char path[] = "notices";
    char* reply = script->notify(path, NOTIFY_PARENT);
    const int notices = reply ? std::stoi(reply) : -1;
    if (reply) script->notify(reply, NOTIFY_RELEASE);
    zorv_destroy(script);
    return notices;
}

TEST(ThreadNotices, ReachTheControlModule) { EXPECT_GT(noticesAfterOneThread(ZORV_CONTROL_PROBE), 0); }

TEST(ThreadNotices, NeverReachAScriptModule) { EXPECT_EQ(noticesAfterOneThread(ZORV_SCRIPT_PROBE), 0); }

}  // namespace
