// The real module DLL driven by a host built with the platform's own C++ ABI: its
// table calls and its `delete` reach notify and the destructor at their places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msvc_host.h"
#include "zorv_module_loader.h"

namespace {

std::vector<std::string> commands(const msvc_host* host) {
    std::vector<std::string> out;
    for (int i = 0; i < msvc_host_command_count(host); ++i) out.emplace_back(msvc_host_command(host, i));
    return out;
}

TEST(MsvcHost, PlaysStartUpAButtonAndTheDeletion) {
    zorv_module module(ZORV_PANEL_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    zorv_load_function load = module.loadFunction();
    ASSERT_NE(load, nullptr) << module.error();

    msvc_host* host = msvc_host_create();
    msvc_host_set_tg_reply(host, "text=ABC");
    void* script = msvc_host_load(host, reinterpret_cast<void*>(load), "PATH");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(commands(host), (std::vector<std::string>{"PS '1' 'PATH/p1.zorv_ui'", "RR 15 1 12", "RP 15 1 12",
                                                         "IR 6 1 3", "IP 6 1 3"}));

    EXPECT_EQ(msvc_host_press(script, "1", "112"), nullptr);
    EXPECT_EQ(msvc_host_notify(script, nullptr, 9), nullptr);
    msvc_host_delete(script);

    const std::vector<std::string> all = commands(host);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[5], "TG '1' '121' 'text'");
    EXPECT_EQ(all[6], "IW 6 'ABC' 2 0");
    EXPECT_EQ(all[7], "AS");
    EXPECT_EQ(msvc_host_buffers_out(host), 1);
    EXPECT_EQ(msvc_host_buffers_back(host), 1);
    msvc_host_free(host);
}

}  // namespace
