#include "panel_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "host_payloads.h"
#include "recording_host.h"

namespace {

using strings = std::vector<std::string>;
const strings kStartUp{"PS '1' 'p1.zorv_ui'", "RR 15 1 12", "RP 15 1 12", "IR 6 1 3", "IP 6 1 3"};

TEST(PanelScriptStartUp, SendsFiveCommandsInOrder) {
    struct row {
        const char* path;
        std::optional<std::string> psReply;
        const char* ps;
    };
    const row rows[] = {
        {"", std::nullopt, "PS '1' 'p1.zorv_ui'"},
        {"", std::string("ok"), "PS '1' 'p1.zorv_ui'"},
        {"PATH", std::string("ok"), "PS '1' 'PATH/p1.zorv_ui'"},
        {"C:\\panels\\", std::nullopt, "PS '1' 'C:\\panels\\/p1.zorv_ui'"},
    };
    for (const row& r : rows) {
        recording_host host;
        host.answer("PS", r.psReply, false);
        PanelScript script(&host, r.path);
        strings expected = kStartUp;
        expected[0] = r.ps;
        EXPECT_EQ(host.commands(), expected);
        EXPECT_EQ(host.foreignReleases(), 0);
    }
}

class PanelScriptEvents : public ::testing::Test {
protected:
    PanelScriptEvents() { host.clear(); }

    void press(const std::string& panel, const std::string& control) {
        control_payload event(panel, control, "pressed");
        EXPECT_EQ(script.notify(event.record(), NOTIFY_CONTROL), nullptr);
    }
    void status(int device, int index, const std::string& text) {
        status_payload event(device, index, text);
        EXPECT_EQ(script.notify(event.record(), NOTIFY_STATUS), nullptr);
    }

    recording_host host;
    PanelScript script{&host, ""};
};

TEST_F(PanelScriptEvents, ButtonsCopyTheEntryTextToDeviceSix) {
    struct row {
        const char* panel;
        const char* control;
        std::optional<std::string> reply;
        strings expected;
        size_t messages;
    };
    const row rows[] = {
        {"1", "111", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 1 0"}, 0},
        {"1", "112", "text=ABC", {"TG '1' '121' 'text'", "IW 6 'ABC' 2 0"}, 0},
        {"1", "113", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 3 0"}, 0},
        {"1", "111", "colour=red", {"TG '1' '121' 'text'", "IW 6 '' 1 0"}, 1},
        {"1", "112", std::nullopt, {"TG '1' '121' 'text'", "IW 6 '' 2 0"}, 0},
        {"1", "113", "text=it's %1", {"TG '1' '121' 'text'", "IW 6 'it's %1' 3 0"}, 0},
        {"2", "111", "text=X", {}, 0},
        {"01", "111", "text=X", {}, 0},
        {"1", "110", "text=X", {}, 0},
        {"1", "114", "text=X", {}, 0},
        {"1", "11/", "text=X", {}, 0},
        {"1", "11!", "text=X", {}, 0},
        {"1", "121", "text=X", {}, 0},
        {"1", "111x", "text=X", {}, 0},
        {"1", "+112", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 2 0"}, 0},
        {"1", "00113", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 3 0"}, 0},
        {"1", "+0111", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 1 0"}, 0},
        {"1", "-111", "text=X", {}, 0},
        {"1", "++111", "text=X", {}, 0},
        {"1", " 111", "text=X", {}, 0},
        {"1", "1111", "text=X", {}, 0},
        {"1", "+", "text=X", {}, 0},
        {"1", "", "text=X", {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("panel ") + r.panel + ", control " + r.control);
        host.clear();
        host.answer("TG", r.reply);
        zorv_debug_capture capture;
        press(r.panel, r.control);
        EXPECT_EQ(host.commands(), r.expected);
        EXPECT_EQ(capture.messages().size(), r.messages);
        EXPECT_EQ(host.outstanding(), 0u);
    }
}

TEST_F(PanelScriptEvents, DeviceFifteenTextsAppearInTheLabels) {
    struct row {
        int device;
        int index;
        const char* text;
        strings expected;
        const char* statusAfter;
    };
    statusText = "before";
    const row rows[] = {
        {15, 1, "X", {"TP 'text=X' '1' '215'"}, "X"},
        {15, 2, "ABC", {"TP 'text=ABC' '1' '216'"}, "ABC"},
        {15, 3, "three", {}, "three"},
        {6, 1, "other device", {}, "three"},
        {15, 0, "zero", {}, "zero"},
        {15, 2, "", {"TP 'text=' '1' '216'"}, ""},
        {15, 1, "a'b=%1", {"TP 'text=a'b=%1' '1' '215'"}, "a'b=%1"},
        {-15, 1, "negative device", {}, "a'b=%1"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("device " + std::to_string(r.device) + ", index " + std::to_string(r.index));
        host.clear();
        status_payload event(r.device, r.index, r.text);
        status_notify view(event.record());
        EXPECT_EQ(script.onStatusEvent(view), 0);
        EXPECT_EQ(host.commands(), r.expected);
        EXPECT_STREQ(static_cast<const char*>(statusText), r.statusAfter);
    }
}

TEST_F(PanelScriptEvents, ParentCommandsGetNoReply) {
    for (const char* path : {"a.b=c", "", "anything"}) {
        std::string text = path;
        EXPECT_EQ(script.notify(text.data(), NOTIFY_PARENT), nullptr);
    }
    EXPECT_EQ(script.notify(nullptr, NOTIFY_PARENT), nullptr);
    EXPECT_TRUE(host.commands().empty());
}

TEST_F(PanelScriptEvents, OtherKindsSendNothingAndChangeNothing) {
    statusText = "kept";
    entryText = "kept too";
    int anything = 5;
    script.notify(&anything, NOTIFY_POINTER);
    script.notify(&anything, NOTIFY_RECORD);
    script.notify(reinterpret_cast<void*>(std::intptr_t{42}), NOTIFY_INTEGER);
    script.notify(nullptr, NOTIFY_CONTROL);
    script.notify(nullptr, NOTIFY_STATUS);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_STREQ(static_cast<const char*>(statusText), "kept");
    EXPECT_STREQ(static_cast<const char*>(entryText), "kept too");
}

TEST(PanelScriptLifetime, DestructionSendsAsOnce) {
    recording_host host;
    zorv_destroy(new PanelScript(&host, ""));
    strings expected = kStartUp;
    expected.push_back("AS");
    EXPECT_EQ(host.commands(), expected);
}

TEST(PanelScriptLifetime, ModuleStringsOutliveEachScript) {
    recording_host host;
    host.answer("TG", "text=from the first");
    zorv_client_callback* first = new PanelScript(&host, "");
    control_payload button("1", "112", "pressed");
    first->notify(button.record(), NOTIFY_CONTROL);
    status_payload label(15, 3, "status of the first");
    first->notify(label.record(), NOTIFY_STATUS);
    zorv_destroy(first);

    zorv_client_callback* second = new PanelScript(&host, "");
    EXPECT_STREQ(static_cast<const char*>(entryText), "from the first");
    EXPECT_STREQ(static_cast<const char*>(statusText), "status of the first");
    zorv_destroy(second);
}

TEST(PanelScriptLifetime, WithoutHostAButtonLeavesTheEntryEmpty) {
    entryText = "stale";
    PanelScript script(nullptr, "");
    control_payload button("1", "111", "pressed");
    script.notify(button.record(), NOTIFY_CONTROL);
    EXPECT_STREQ(static_cast<const char*>(entryText), "");
}

}  // namespace
