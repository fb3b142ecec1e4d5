#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "zorv_string_allocator.h"
#include "recording_host.h"
#include "test_script.h"

namespace {

using strings = std::vector<std::string>;

std::vector<std::string> items(const zorv_stringlist& list) {
    std::vector<std::string> out;
    for (zorv_stringlistIterator it = list.begin(); it != list.end(); ++it) out.emplace_back(static_cast<const char*>(*it));
    return out;
}

TEST(PanelCommands, EachBuilderSendsItsExactText) {
    struct row {
        const char* path;
        std::function<void(test_script&)> call;
        const char* expected;
    };
    const row rows[] = {
        {"", [](test_script& s) { s.panelShow("1", "p1.zorv_ui", ""); }, "PS '1' 'p1.zorv_ui'"},
        {"PATH", [](test_script& s) { s.panelShow("1", "p1.zorv_ui", ""); }, "PS '1' 'PATH/p1.zorv_ui'"},
        {"dir/", [](test_script& s) { s.panelShow("1", "p1.zorv_ui", ""); }, "PS '1' 'dir//p1.zorv_ui'"},
        {"", [](test_script& s) { s.panelShow("2", "f", "extra"); }, "PS '2' 'f' 'extra'"},
        {"P", [](test_script& s) { s.panelShow("2", "f", "x"); }, "PS '2' 'P/f' 'x'"},
        {"", [](test_script& s) { s.textPut("text", "VALUE", "1", "215"); }, "TP 'text=VALUE' '1' '215'"},
        {"", [](test_script& s) { s.textPut("text", "", "1", "216"); }, "TP 'text=' '1' '216'"},
        {"", [](test_script& s) { s.textPut("text", "it's a=b", "1", "2"); }, "TP 'text=it's a=b' '1' '2'"},
        {"", [](test_script& s) { s.textPut("%1", "%2", "%3", "%4"); }, "TP '%1=%2' '%3' '%4'"},
        {"", [](test_script& s) { zorv_string out; s.textGet("text", "1", "121", out); }, "TG '1' '121' 'text'"},
        {"", [](test_script& s) { zorv_string out; s.textGet("a'b", "%2", "c=d", out); }, "TG '%2' 'c=d' 'a'b'"},
        {"", [](test_script& s) { s.listControls("1", "alm_"); }, "XI '1' 'alm_'"},
        {"", [](test_script& s) { s.listControls("%2", "x"); }, "XI '%2' 'x'"},
        {"", [](test_script& s) { s.listControls("%1", "%1"); }, "XI '%1' '%1'"},
        {"", [](test_script& s) { s.listControls("", ""); }, "XI '' ''"},
        {"", [](test_script& s) { s.listControls("\x01\xfe'", "\x7f"); }, "XI '\x01\xfe'' '\x7f'"},
    };
    for (const row& r : rows) {
        recording_host host;
        test_script script(&host, r.path);
        r.call(script);
        EXPECT_EQ(host.commands(), strings{r.expected});
    }
}

TEST(PanelCommands, PanelShowOnlyTestsItsReply) {
    struct row {
        std::optional<std::string> reply;
        bool expected;
    };
    for (const row& r : {row{std::nullopt, false}, row{"", true}, row{"ok", true}}) {
        recording_host host;
        host.answer("PS", r.reply, false);
        test_script script(&host, "");
        EXPECT_EQ(script.panelShow("1", "p1.zorv_ui", ""), r.expected);
        EXPECT_EQ(host.foreignReleases(), 0) << "the PS reply is never handed back";
        EXPECT_EQ(host.buffersBack(), 0);
    }
}

TEST(PanelCommands, TextGetChecksTheReturnedName) {
    struct row {
        const char* property;
        std::optional<std::string> reply;
        const char* out;
        strings messages;
    };
    const char* const other =
        "textGet: value returned \"colour\" was not the value requested \"text\" "
        "(value returned was \"colour=red\" from control \"121\", on panel \"1\")";
    const row rows[] = {
        {"text", "text=abc", "abc", {}},
        {"text", "Text=abc", "", {"textGet: value returned \"Text\" was not the value requested \"text\" "
                                  "(value returned was \"Text=abc\" from control \"121\", on panel \"1\")"}},
        {"text", "colour=red", "", {other}},
        {"text", "text=", "", {}},
        {"text", "text=a=b", "a=b", {}},
        {"text", "text", "", {}},
        {"text", "", "", {"textGet: value returned \"\" was not the value requested \"text\" "
                          "(value returned was \"\" from control \"121\", on panel \"1\")"}},
        {"text", std::nullopt, "", {}},
        {"all", "text=abc", "text=abc", {}},
        {"all", "anything at all", "anything at all", {}},
        // The message is filled by nine calls of arg, so the reply's own "%3" is filled
        // by the later arguments: R fills it, then the control, then the panel.
        {"text", "%3=x", "", {"textGet: value returned \"121=x\" was not the value requested \"text\" "
                              "(value returned was \"121=x\" from control \"1\", on panel \"\")"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.property) + " <- " + (r.reply ? *r.reply : "null"));
        recording_host host;
        host.answer("TG", r.reply);
        test_script script(&host, "");
        zorv_debug_capture capture;
        zorv_string out("stale");
        script.textGet(r.property, "1", "121", out);
        EXPECT_STREQ(static_cast<const char*>(out), r.out);
        EXPECT_EQ(capture.messages(), r.messages);
        EXPECT_EQ(host.outstanding(), 0u);
        EXPECT_EQ(host.buffersBack(), r.reply ? 1 : 0);
        EXPECT_EQ(host.foreignReleases(), 0);
    }
}

TEST(PanelCommands, TheMismatchMessageComesAfterTheReplyIsBack) {
    recording_host host;
    host.answer("TG", "colour=red");
    test_script script(&host, "");
    std::vector<std::size_t> outstandingAtMessage;
    zorv_debug_capture capture([&](const std::string&) { outstandingAtMessage.push_back(host.outstanding()); });
    zorv_string out;
    script.textGet("text", "1", "121", out);
    EXPECT_EQ(outstandingAtMessage, std::vector<std::size_t>{0u});
    EXPECT_EQ(host.buffersBack(), 1);
}

TEST(PanelCommands, RepliesComeBackRightAfterTheCommand) {
    recording_host host;
    host.answer("TG", "text=abc");
    host.answer("XI", "A1,A2");
    test_script script(&host, "");
    zorv_string out;
    script.textGet("text", "1", "121", out);
    EXPECT_EQ(items(script.listControls("1", "alm_")), (strings{"A1", "A2"}));
    ASSERT_EQ(host.calls().size(), 4u);
    EXPECT_EQ(host.calls()[0].kind, NOTIFY_COMMAND);
    EXPECT_EQ(host.calls()[1].kind, NOTIFY_RELEASE);
    EXPECT_EQ(host.calls()[2].kind, NOTIFY_COMMAND);
    EXPECT_EQ(host.calls()[3].kind, NOTIFY_RELEASE);
    EXPECT_EQ(host.buffersBack(), 2);
    EXPECT_EQ(host.foreignReleases(), 0);
}

TEST(PanelCommands, ListControlsSplitsTheReply) {
    struct row {
        std::optional<std::string> reply;
        strings expected;
    };
    const row rows[] = {
        {"A1,A2", {"A1", "A2"}}, {"alm_1", {"alm_1"}}, {"", {}}, {std::nullopt, {}}, {"a,,b", {"a", "", "b"}},
    };
    for (const row& r : rows) {
        recording_host host;
        host.answer("XI", r.reply);
        test_script script(&host, "");
        EXPECT_EQ(items(script.listControls("1", "alm_")), r.expected);
        EXPECT_EQ(host.outstanding(), 0u);
        EXPECT_EQ(host.buffersBack(), r.reply ? 1 : 0);
    }
}

TEST(PanelCommands, WithoutHostNothingIsSent) {
    zorv_debug_capture capture;
    test_script script(nullptr, "PATH");
    EXPECT_TRUE(script.panelShow("1", "p1.zorv_ui", ""));
    script.textPut("text", "v", "1", "215");
    zorv_string out("stale");
    script.textGet("text", "1", "121", out);
    EXPECT_STREQ(static_cast<const char*>(out), "");
    EXPECT_EQ(items(script.listControls("1", "alm_")), strings{});
    EXPECT_TRUE(capture.messages().empty());
}

// debugTrace applies the library's arg nine times: each call fills the lowest marker
// left, so a marker that an argument brought in is filled by a later argument.
TEST(PanelCommands, DebugTraceAppliesArgNineTimes) {
    test_script script(nullptr, "");
    zorv_debug_capture capture;
    const zorv_string none;
    script.debugTrace("a=%1 b=%2 c=%3 d=%4 e=%5", "1", "%5", "3", "4", "5", none, none, none, none);
    script.debugTrace("%9%8%7%6%5%4%3%2%1", "1", "2", "3", "4", "5", "6", "7", "8", "9");
    script.debugTrace("no markers, no line end", "x", none, none, none, none, none, none, none, none);
    script.debugTrace("left out: [%1] [%2] [%9]", "one");
    EXPECT_EQ(capture.messages(),
              (strings{"a=1 b=5 c=3 d=4 e=5", "987654321", "no markers, no line end", "left out: [one] [] []"}));
}

}  // namespace
