/*
 * Runs PanelScript against a recording host and compares the exact command lists it sends at
 * start-up, for button presses, status texts and parent commands, and at destruction. The event
 * tests share a fixture that builds the script and then clears the host's record, so their lists
 * hold only what the event itself caused. The strings entryText and statusText belong to the
 * module and survive from one script to the next; tests that check them therefore put known values
 * there first or write them through an event.
 */
#include "panel_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "host_payloads.h"
#include "recording_host.h"
#include "test_rows.h"

namespace {

using test_rows::operator<<;

using strings = std::vector<std::string>;
// What the constructor sends for an empty path. Only the first command depends on the path, so
// other tests reuse the list and replace or append single entries.
const strings kStartUp{"PS '1' 'p1.zorv_ui'", "RR 15 1 12", "RP 15 1 12", "IR 6 1 3", "IP 6 1 3"};

struct start_up_row {
    const char* name;
    const char* path;
    // No value means that the host gives no reply to PS; the commands that follow are expected to
    // be the same either way.
    std::optional<std::string> psReply;
    const char* ps;
};

class PanelScriptStartUp : public testing::TestWithParam<start_up_row> {};

TEST_P(PanelScriptStartUp, SendsFiveCommandsInOrder) {
    const start_up_row& r = GetParam();
    recording_host host;
    // The answer has to be in place before the script is built, since the constructor already
    // sends PS.
    host.answer("PS", r.psReply, false);
    PanelScript script(&host, r.path);
    strings expected = kStartUp;
    expected[0] = r.ps;
    EXPECT_EQ(host.commands(), expected);
    EXPECT_EQ(host.foreignReleases(), 0);
}

const start_up_row kStartUps[] = {
    {"no path, no PS reply", "", std::nullopt, "PS '1' 'p1.zorv_ui'"},
    {"no path", "", std::string("ok"), "PS '1' 'p1.zorv_ui'"},
    {"a path", "PATH", std::string("ok"), "PS '1' 'PATH/p1.zorv_ui'"},
    {"a Windows folder", "C:\\panels\\", std::nullopt, "PS '1' 'C:\\panels\\/p1.zorv_ui'"},
};
INSTANTIATE_TEST_SUITE_P(PanelScript, PanelScriptStartUp, testing::ValuesIn(kStartUps),
                         test_rows::rowName<start_up_row>);

class PanelScriptEvents : public ::testing::Test {
protected:
    // The members are built before this body runs, so the start-up commands are already recorded
    // and get dropped here.
    PanelScriptEvents() { host.clear(); }

    void press(const std::string& panel, const std::string& control) {
        control_payload event(panel, control, "pressed");
        EXPECT_EQ(script.notify(event.record(), NOTIFY_CONTROL), nullptr);
    }
    void status(int device, int index, const std::string& text) {
        status_payload event(device, index, text);
        EXPECT_EQ(script.notify(event.record(), NOTIFY_STATUS), nullptr);
    }

    // Declared before the script so that it is built first and destroyed last: the script sends
    // commands to it from both its constructor and its destructor.
    recording_host host;
    PanelScript script{&host, ""};
};

struct button_row {
    const char* name;
    const char* panel;
    const char* control;
    std::optional<std::string> reply;
    // An empty list means that the press must be ignored, without even a TG to read the entry.
    strings expected;
    // How many debug messages the press may produce.
    size_t messages;
};

class Button : public PanelScriptEvents, public testing::WithParamInterface<button_row> {};

// The three buttons of panel 1 copy the entry text to device 6, at their own index; a
// control is one of them when its number is, behind a '+' and leading zeros.
TEST_P(Button, CopiesTheEntryTextToDeviceSix) {
    const button_row& r = GetParam();
    host.answer("TG", r.reply);
    // Opened after the fixture has built the script and just before the press, so that the count
    // covers the press alone.
    zorv_debug_capture capture;
    press(r.panel, r.control);
    EXPECT_EQ(host.commands(), r.expected);
    EXPECT_EQ(capture.messages().size(), r.messages);
    // A reply buffer that the script took for its TG must have gone back to the host by the time
    // the press returns.
    EXPECT_EQ(host.outstanding(), 0u);
}

// The last digit of the control gives the index: 111, 112 and 113 write to 1, 2 and 3, and "+0111"
// counts as 111, so it writes to 1. 110 and 114 check both ends of the range, while "11/" and
// "11!" end in characters that sort below '0'. A reply that names another property yields an empty
// text and one debug message; a missing reply yields the empty text silently.
const button_row kButtons[] = {
    {"111", "1", "111", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 1 0"}, 0},
    {"112", "1", "112", "text=ABC", {"TG '1' '121' 'text'", "IW 6 'ABC' 2 0"}, 0},
    {"113", "1", "113", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 3 0"}, 0},
    {"another property answered", "1", "111", "colour=red", {"TG '1' '121' 'text'", "IW 6 '' 1 0"}, 1},
    {"no reply", "1", "112", std::nullopt, {"TG '1' '121' 'text'", "IW 6 '' 2 0"}, 0},
    {"text with an apostrophe and a marker", "1", "113", "text=it's %1",
     {"TG '1' '121' 'text'", "IW 6 'it's %1' 3 0"}, 0},
    {"panel 2", "2", "111", "text=X", {}, 0},
    {"panel 01", "01", "111", "text=X", {}, 0},
    {"110", "1", "110", "text=X", {}, 0},
    {"114", "1", "114", "text=X", {}, 0},
    {"slash after 11", "1", "11/", "text=X", {}, 0},
    {"exclamation mark after 11", "1", "11!", "text=X", {}, 0},
    {"the entry itself", "1", "121", "text=X", {}, 0},
    {"111 and a letter", "1", "111x", "text=X", {}, 0},
    {"plus 112", "1", "+112", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 2 0"}, 0},
    {"leading zeros 113", "1", "00113", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 3 0"}, 0},
    {"plus and a zero 111", "1", "+0111", "text=X", {"TG '1' '121' 'text'", "IW 6 'X' 1 0"}, 0},
    {"minus 111", "1", "-111", "text=X", {}, 0},
    {"two plus signs", "1", "++111", "text=X", {}, 0},
    {"leading space", "1", " 111", "text=X", {}, 0},
    {"1111", "1", "1111", "text=X", {}, 0},
    {"plus alone", "1", "+", "text=X", {}, 0},
    {"empty", "1", "", "text=X", {}, 0},
};
INSTANTIATE_TEST_SUITE_P(PanelScript, Button, testing::ValuesIn(kButtons), test_rows::rowName<button_row>);

struct label_row {
    const char* name;
    int device;
    int index;
    const char* text;
    strings expected;
    // The value expected in statusText afterwards; "before" stands for a text that the event must
    // leave alone.
    const char* statusAfter;
};

// Device 15's texts at indices 1 and 2 appear in the labels 215 and 216; every text of
// device 15 is kept as the status text, and another device's changes nothing.
class DeviceFifteenText : public PanelScriptEvents, public testing::WithParamInterface<label_row> {};

TEST_P(DeviceFifteenText, AppearsInItsLabel) {
    const label_row& r = GetParam();
    // A known starting value tells an untouched string from one that was overwritten, even with an
    // empty text.
    statusText = "before";
    status_payload event(r.device, r.index, r.text);
    status_notify view(event.record());
    // Calls the handler directly instead of going through notify, because its integer result is
    // checked here as well.
    EXPECT_EQ(script.onStatusEvent(view), 0);
    EXPECT_EQ(host.commands(), r.expected);
    EXPECT_STREQ(static_cast<const char*>(statusText), r.statusAfter);
}

// Index 1 goes to label 215 and index 2 to 216. Indices 0 and 3 of device 15 send nothing but
// still replace the status text, and an empty text is sent and stored like any other. Apostrophes,
// equals signs and "%1" must pass through unchanged, with no escaping or substitution.
const label_row kLabels[] = {
    {"index 1", 15, 1, "X", {"TP 'text=X' '1' '215'"}, "X"},
    {"index 2", 15, 2, "ABC", {"TP 'text=ABC' '1' '216'"}, "ABC"},
    {"index 3", 15, 3, "three", {}, "three"},
    {"another device", 6, 1, "other device", {}, "before"},
    {"index 0", 15, 0, "zero", {}, "zero"},
    {"empty text", 15, 2, "", {"TP 'text=' '1' '216'"}, ""},
    {"text with an apostrophe, an equals sign and a marker", 15, 1, "a'b=%1", {"TP 'text=a'b=%1' '1' '215'"},
     "a'b=%1"},
    {"negative device", -15, 1, "negative device", {}, "before"},
};
INSTANTIATE_TEST_SUITE_P(PanelScript, DeviceFifteenText, testing::ValuesIn(kLabels), test_rows::rowName<label_row>);

struct parent_row {
    const char* name;
    // No value makes the test pass a null payload, which is a different case from an empty path.
    std::optional<std::string> path;
};

class ParentCommand : public PanelScriptEvents, public testing::WithParamInterface<parent_row> {};

TEST_P(ParentCommand, GetsNoReply) {
    // A named local string provides writable characters that stay alive during the call, as the
    // payload is a non-const pointer.
    std::string text = GetParam().path.value_or("");
    EXPECT_EQ(script.notify(GetParam().path ? text.data() : nullptr, NOTIFY_PARENT), nullptr);
    EXPECT_TRUE(host.commands().empty());
}

const parent_row kParentCommands[] = {
    {"a value", "a.b=c"}, {"empty", ""}, {"a name", "anything"}, {"null", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(PanelScript, ParentCommand, testing::ValuesIn(kParentCommands),
                         test_rows::rowName<parent_row>);

TEST_F(PanelScriptEvents, OtherKindsSendNothingAndChangeNothing) {
    statusText = "kept";
    entryText = "kept too";
    int anything = 5;
    script.notify(&anything, NOTIFY_POINTER);
    script.notify(&anything, NOTIFY_RECORD);
    // For this kind the number travels in the pointer value itself; 42 is no address and must not
    // be dereferenced.
    script.notify(reinterpret_cast<void*>(std::intptr_t{42}), NOTIFY_INTEGER);
    // Null payloads for the two kinds that normally carry a record must be ignored before any
    // field is read.
    script.notify(nullptr, NOTIFY_CONTROL);
    script.notify(nullptr, NOTIFY_STATUS);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_STREQ(static_cast<const char*>(statusText), "kept");
    EXPECT_STREQ(static_cast<const char*>(entryText), "kept too");
}

TEST(PanelScriptLifetime, DestructionSendsAsOnce) {
    recording_host host;
    zorv_destroy(new PanelScript(&host, ""));
    // Comparing the whole list shows both that AS comes last and that it is sent a single time.
    strings expected = kStartUp;
    expected.push_back("AS");
    EXPECT_EQ(host.commands(), expected);
}

// The first script fills both strings through events and is destroyed; the second must find them
// unchanged, so neither destruction nor construction may reset them.
TEST(PanelScriptLifetime, ModuleStringsOutliveEachScript) {
    recording_host host;
    host.answer("TG", "text=from the first");
    zorv_client_callback* first = new PanelScript(&host, "");
    control_payload button("1", "112", "pressed");
    first->notify(button.record(), NOTIFY_CONTROL);
    // Index 3 has no label, so this event only stores the text.
    status_payload label(15, 3, "status of the first");
    first->notify(label.record(), NOTIFY_STATUS);
    zorv_destroy(first);

    zorv_client_callback* second = new PanelScript(&host, "");
    EXPECT_STREQ(static_cast<const char*>(entryText), "from the first");
    EXPECT_STREQ(static_cast<const char*>(statusText), "status of the first");
    zorv_destroy(second);
}

TEST(PanelScriptLifetime, WithoutHostAButtonLeavesTheEntryEmpty) {
    // The old value makes the check meaningful: without a host TG gets no reply, and the press
    // must then overwrite the entry with an empty text instead of keeping what was there.
    entryText = "stale";
    PanelScript script(nullptr, "");
    control_payload button("1", "111", "pressed");
    script.notify(button.record(), NOTIFY_CONTROL);
    EXPECT_STREQ(static_cast<const char*>(entryText), "");
}

}  // namespace
