/*
 * Feeds control events to a script with alarm handling switched on and compares the exact list of
 * commands that reaches a recording host. A test first gives the host its answers, then sends the
 * event through notify; the whole exchange of listing the controls, writing to them and reading
 * them back happens inside that call, so the answers must be set beforehand. The identifiers in
 * the XI reply decide which controls are written. The tables vary the action, the value read back
 * and the shape of the list, and the last tests show which events go to the script's own handler
 * instead.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host_payloads.h"
#include "recording_host.h"
#include "test_rows.h"
#include "test_script.h"
#include "zorv_debug_capture.h"

namespace {

using test_rows::operator<<;

using strings = std::vector<std::string>;

class AlarmActions : public ::testing::Test {
protected:
    // Alarm handling is off in a new script; without this call the events would go to the script's
    // handler and no command would be sent.
    AlarmActions() { script.setAlarmHandling(true); }

    // The path is the event's "property=value" text. A control event has no reply, so notify must
    // return null, whether the event is acted on or passed to the handler.
    void press(const std::string& panel, const std::string& id, const std::string& path) {
        control_payload event(panel, id, path);
        EXPECT_EQ(script.notify(event.record(), NOTIFY_CONTROL), nullptr);
    }

    // The host is declared before the script so that it is destroyed after it: a script sends "AS"
    // to its host while it is being destroyed.
    recording_host host;
    test_script script{&host, ""};
};

// A1 answers 1, which is outside the kept values 0 and 2 to 5, so 4 is written to it; A2 answers 0
// and keeps its value. The path "whatever=7" leaves no trace in the commands: AckAll takes its
// action from its name alone.
TEST_F(AlarmActions, AckAllAcknowledgesEveryAlarmControl) {
    host.answer("XI", "A1,A2");
    host.answer("TG '1' 'A1' 'value'", "value=1");
    host.answer("TG '1' 'A2' 'value'", "value=0");
    press("1", "AckAll", "whatever=7");
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=4' '1' 'A1'", "TG '1' 'A1' 'value'",
                                        "TP 'value=4' '1' 'A1'", "TP 'alarm=4' '1' 'A2'", "TG '1' 'A2' 'value'"}));
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(host.outstanding(), 0u);
    EXPECT_EQ(host.foreignReleases(), 0);
}

// Level 2 needs no read, so no TG is expected. Both writes for one control come before the first
// write for the next.
TEST_F(AlarmActions, ActionAllWithADigitWritesItEverywhere) {
    host.answer("XI", "A1,A2");
    press("1", "ActionAll", "alarm=2");
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=2' '1' 'A1'", "TP 'value=2' '1' 'A1'",
                                        "TP 'alarm=2' '1' 'A2'", "TP 'value=2' '1' 'A2'"}));
    EXPECT_TRUE(script.calls.empty());
}

struct action_row {
    const char* name;
    std::string action;
    // True when the action makes the script ask for the current value before deciding on a write;
    // levelWrite is then not looked at.
    bool reads;
    std::string levelWrite;  // empty: no plain write of the value
};

// The action's text is written to the alarm property in each row, even when it is empty. What
// follows depends on its form: "ack" and "4" read first, another single character is written as a
// level, and an empty or two-character action writes nothing more.
const action_row kActions[] = {
    {"ack", "ack", true, ""},
    {"level 4", "4", true, ""},
    {"level 7", "7", false, "7"},
    {"empty", "", false, ""},
    {"two digits", "12", false, ""},
    {"level 0", "0", false, "0"},
    {"level 9", "9", false, "9"},
    // One character that is not a digit: its level is what toInt gives, 0.
    {"a letter", "x", false, "0"},
};

// The first three answers are replaced by 4 and the other five are kept. Combined with the eight
// actions this makes 64 cases; for actions that do not read, the answer must make no difference.
const int kAnswers[] = {1, -3, 6, 0, 2, 3, 4, 5};

// Each action over each value the host answers.
class LevelsOverActionsAndAnsweredValues : public testing::TestWithParam<std::tuple<action_row, int>> {};

TEST_P(LevelsOverActionsAndAnsweredValues, WriteTheLevelOrKeepTheValue) {
    const action_row& a = std::get<0>(GetParam());
    const int answer = std::get<1>(GetParam());
    recording_host host;
    test_script script(&host, "");
    script.setAlarmHandling(true);
    host.answer("XI", "alm_1");
    host.answer("TG", "value=" + std::to_string(answer));
    control_payload event("3", "ActionAll", "alarm=" + a.action);
    script.notify(event.record(), NOTIFY_CONTROL);

    strings expected{"XI '1' 'alm_'", "TP 'alarm=" + a.action + "' '1' 'alm_1'"};
    if (a.reads) {
        expected.push_back("TG '1' 'alm_1' 'value'");
        // With an answer of 3 the commands end at the TG; with 6 or -3 a write of 4 follows.
        const bool kept = answer == 0 || (answer >= 2 && answer <= 5);
        if (!kept) expected.push_back("TP 'value=4' '1' 'alm_1'");
    } else if (!a.levelWrite.empty()) {
        expected.push_back("TP 'value=" + a.levelWrite + "' '1' 'alm_1'");
    }
    EXPECT_EQ(host.commands(), expected);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(host.outstanding(), 0u);
}

// Test names may not contain a minus sign, so the answer -3 to "ack" ends in "AnsweredMinus3". The
// names must also differ within the suite, which is why both the action and the answer go into
// them.
std::string actionAndAnswerName(const testing::TestParamInfo<std::tuple<action_row, int>>& info) {
    const int answer = std::get<1>(info.param);
    return test_rows::testName(std::get<0>(info.param).name) + "Answered" +
           (answer < 0 ? "Minus" + std::to_string(-answer) : std::to_string(answer));
}

INSTANTIATE_TEST_SUITE_P(AlarmActions, LevelsOverActionsAndAnsweredValues,
                         testing::Combine(testing::ValuesIn(kActions), testing::ValuesIn(kAnswers)),
                         actionAndAnswerName);

struct read_row {
    const char* name;
    // No value stands for a null reply, which is different from an empty reply: the empty one
    // gives a mismatch line, the null one none.
    std::optional<std::string> reply;  // every control's answer to TG
    bool mismatch;                     // textGet's mismatch line for each control
};

// An acknowledgement reads each control's value as textGet does: a reply that is no
// value of "value" counts as 0, which keeps the alarm, and one that names another
// property writes textGet's mismatch line naming that control.
class AcknowledgementRead : public testing::TestWithParam<read_row> {};

TEST_P(AcknowledgementRead, ThatFailsCountsAsZero) {
    const read_row& r = GetParam();
    recording_host host;
    test_script script(&host, "");
    script.setAlarmHandling(true);
    host.answer("XI", "A1,A2,A3");
    host.answer("TG", r.reply);
    // The capture has to exist before notify runs, because the mismatch lines are written during
    // that call.
    zorv_debug_capture capture;
    control_payload event("1", "AckAll", "");
    script.notify(event.record(), NOTIFY_CONTROL);
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=4' '1' 'A1'", "TG '1' 'A1' 'value'",
                                        "TP 'alarm=4' '1' 'A2'", "TG '1' 'A2' 'value'", "TP 'alarm=4' '1' 'A3'",
                                        "TG '1' 'A3' 'value'"}));
    strings messages;
    if (r.mismatch) {
        // Rows that set mismatch must have a reply, since it is dereferenced here. The returned
        // name is the part before '=': "colour=1" gives "colour", and the empty reply gives an
        // empty name.
        const std::string reply = *r.reply;
        const std::string returned = reply.substr(0, reply.find('='));
        for (const char* control : {"A1", "A2", "A3"}) {
            messages.push_back("textGet: value returned \"" + returned + "\" was not the value requested \"value\" " +
                               "(value returned was \"" + reply + "\" from control \"" + control +
                               "\", on panel \"1\")");
        }
    }
    EXPECT_EQ(capture.messages(), messages);
    EXPECT_EQ(host.outstanding(), 0u);
    // The XI list is one buffer and each of the three TG replies is another, so four come back;
    // with null TG replies there is just the list.
    EXPECT_EQ(host.buffersBack(), r.reply ? 4 : 1);
    EXPECT_EQ(host.foreignReleases(), 0);
}

// The property name must match exactly, including case and length. A bare "value" still counts as
// the right property, with no value behind it.
const read_row kReads[] = {
    {"null", std::nullopt, false},
    {"another property", "colour=1", true},
    {"the name in another case", "Value=1", true},
    {"a property that begins with value", "values=1", true},
    {"empty", "", true},
    {"empty value", "value=", false},
    {"the name alone", "value", false},
};
INSTANTIATE_TEST_SUITE_P(AlarmActions, AcknowledgementRead, testing::ValuesIn(kReads), test_rows::rowName<read_row>);

struct no_controls_row {
    const char* name;
    std::optional<std::string> reply;
};

class NoAlarmControls : public testing::TestWithParam<no_controls_row> {};

// An empty list means no controls at all, unlike a lone comma, which gives two controls with empty
// names.
TEST_P(NoAlarmControls, MeanOnlyTheListRequest) {
    recording_host host;
    test_script script(&host, "");
    script.setAlarmHandling(true);
    host.answer("XI", GetParam().reply);
    control_payload event("1", "AckAll", "");
    script.notify(event.record(), NOTIFY_CONTROL);
    EXPECT_EQ(host.commands(), strings{"XI '1' 'alm_'"});
}

const no_controls_row kNoControls[] = {{"null", std::nullopt}, {"empty", ""}};
INSTANTIATE_TEST_SUITE_P(AlarmActions, NoAlarmControls, testing::ValuesIn(kNoControls),
                         test_rows::rowName<no_controls_row>);

struct list_row {
    const char* name;
    std::string list;
    strings controls;
};

// The identifiers are the pieces between commas, as listControls splits them: empty
// pieces included, every one of them in order.
class EveryPieceOfTheList : public testing::TestWithParam<list_row> {};

TEST_P(EveryPieceOfTheList, IsAControl) {
    const list_row& r = GetParam();
    recording_host host;
    test_script script(&host, "");
    script.setAlarmHandling(true);
    host.answer("XI", r.list);
    // Level 7 is written without a read, so each control adds exactly two commands and no TG
    // answers are needed.
    control_payload event("1", "ActionAll", "alarm=7");
    script.notify(event.record(), NOTIFY_CONTROL);
    strings expected{"XI '1' 'alm_'"};
    for (const std::string& control : r.controls) {
        expected.push_back("TP 'alarm=7' '1' '" + control + "'");
        expected.push_back("TP 'value=7' '1' '" + control + "'");
    }
    EXPECT_EQ(host.commands(), expected) << r.list;
}

// The two long names differ only after the fortieth character, so a name cut short would show up
// in the commands. This constant must stay above kLists, which uses it during initialization.
const std::string kLongName(40, 'L');
const list_row kLists[] = {
    {"one", "A1", {"A1"}},
    {"two", "A1,A2", {"A1", "A2"}},
    {"empty pieces", "A1,,A3,", {"A1", "", "A3", ""}},
    {"comma alone", ",", {"", ""}},
    {"long names", kLongName + "," + kLongName + "2", {kLongName, kLongName + "2"}},
};
INSTANTIATE_TEST_SUITE_P(AlarmActions, EveryPieceOfTheList, testing::ValuesIn(kLists), test_rows::rowName<list_row>);

// Three near misses: a property other than "alarm", a control that is not reserved, and a reserved
// name in the wrong case. The recorded detail reads panel, control, property and value.
TEST_F(AlarmActions, OtherEventsFallThroughToTheScript) {
    press("1", "ActionAll", "other=2");
    press("1", "alm_1", "alarm=2");
    press("1", "actionall", "alarm=2");
    EXPECT_TRUE(host.commands().empty());
    ASSERT_EQ(script.calls.size(), 3u);
    EXPECT_EQ(script.calls[0].detail, "1|ActionAll|other|2");
}

// The event comes from panel 9, yet the list request, the write and the read all name panel 1.
TEST_F(AlarmActions, ReservedControlsActFromAnyPanelOnPanelOne) {
    host.answer("XI", "A1");
    press("9", "ActionAll", "alarm=ack");
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=ack' '1' 'A1'", "TG '1' 'A1' 'value'"}));
}

TEST_F(AlarmActions, SwitchedOffTheyReachTheScript) {
    script.setAlarmHandling(false);
    // The list answer is there so that handling the event would have a control to write to; the
    // empty command list then shows that the switch itself stopped it.
    host.answer("XI", "A1");
    press("1", "AckAll", "");
    press("1", "ActionAll", "alarm=2");
    EXPECT_TRUE(host.commands().empty());
    EXPECT_EQ(script.calls.size(), 2u);
}

}  // namespace
