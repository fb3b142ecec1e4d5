#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host_payloads.h"
#include "recording_host.h"
#include "test_script.h"

namespace {

using strings = std::vector<std::string>;

class AlarmActions : public ::testing::Test {
protected:
    AlarmActions() { script.setAlarmHandling(true); }

    void press(const std::string& panel, const std::string& id, const std::string& path) {
        control_payload event(panel, id, path);
        EXPECT_EQ(script.notify(event.record(), NOTIFY_CONTROL), nullptr);
    }

    recording_host host;
    test_script script{&host, ""};
};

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

TEST_F(AlarmActions, ActionAllWithADigitWritesItEverywhere) {
    host.answer("XI", "A1,A2");
    press("1", "ActionAll", "alarm=2");
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=2' '1' 'A1'", "TP 'value=2' '1' 'A1'",
                                        "TP 'alarm=2' '1' 'A2'", "TP 'value=2' '1' 'A2'"}));
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(AlarmActions, LevelsOverActionsAndAnsweredValues) {
    struct row {
        std::string action;
        bool reads;
        std::string levelWrite;  // empty: no plain write of the value
    };
    const row actions[] = {
        {"ack", true, ""}, {"4", true, ""}, {"7", false, "7"}, {"", false, ""}, {"12", false, ""},
        {"0", false, "0"}, {"9", false, "9"},
        // One character that is not a digit: its level is what toInt gives, 0.
        {"x", false, "0"},
    };
    const int answers[] = {1, -3, 6, 0, 2, 3, 4, 5};
    for (const row& a : actions) {
        for (int answer : answers) {
            SCOPED_TRACE("action '" + a.action + "', answer " + std::to_string(answer));
            recording_host fresh;
            test_script alarmScript(&fresh, "");
            alarmScript.setAlarmHandling(true);
            fresh.answer("XI", "alm_1");
            fresh.answer("TG", "value=" + std::to_string(answer));
            control_payload event("3", "ActionAll", "alarm=" + a.action);
            alarmScript.notify(event.record(), NOTIFY_CONTROL);

            strings expected{"XI '1' 'alm_'", "TP 'alarm=" + a.action + "' '1' 'alm_1'"};
            if (a.reads) {
                expected.push_back("TG '1' 'alm_1' 'value'");
                const bool kept = answer == 0 || (answer >= 2 && answer <= 5);
                if (!kept) expected.push_back("TP 'value=4' '1' 'alm_1'");
            } else if (!a.levelWrite.empty()) {
                expected.push_back("TP 'value=" + a.levelWrite + "' '1' 'alm_1'");
            }
            EXPECT_EQ(fresh.commands(), expected);
            EXPECT_TRUE(alarmScript.calls.empty());
            EXPECT_EQ(fresh.outstanding(), 0u);
        }
    }
}

TEST_F(AlarmActions, FailedReadsCountAsZero) {
    host.answer("XI", "A1,A2,A3");
    host.answerInTurn("TG", {std::nullopt, std::string("colour=1"), std::string("value=")});
    press("1", "AckAll", "");
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=4' '1' 'A1'", "TG '1' 'A1' 'value'",
                                        "TP 'alarm=4' '1' 'A2'", "TG '1' 'A2' 'value'", "TP 'alarm=4' '1' 'A3'",
                                        "TG '1' 'A3' 'value'"}));
}

TEST_F(AlarmActions, NoAlarmControlsMeansOnlyTheListRequest) {
    for (std::optional<std::string> reply : {std::optional<std::string>(), std::optional<std::string>("")}) {
        host.clear();
        host.answer("XI", reply);
        press("1", "AckAll", "");
        EXPECT_EQ(host.commands(), strings{"XI '1' 'alm_'"});
    }
}

// The identifiers are the pieces between commas, as listControls splits them: empty
// pieces included, every one of them in order.
TEST_F(AlarmActions, EveryPieceOfTheListIsAControl) {
    struct row {
        std::string list;
        strings controls;
    };
    const std::string longName(40, 'L');
    const row rows[] = {
        {"A1", {"A1"}}, {"A1,A2", {"A1", "A2"}}, {"A1,,A3,", {"A1", "", "A3", ""}}, {",", {"", ""}},
        {longName + "," + longName + "2", {longName, longName + "2"}},
    };
    for (const row& r : rows) {
        host.clear();
        host.answer("XI", r.list);
        press("1", "ActionAll", "alarm=7");
        strings expected{"XI '1' 'alm_'"};
        for (const std::string& control : r.controls) {
            expected.push_back("TP 'alarm=7' '1' '" + control + "'");
            expected.push_back("TP 'value=7' '1' '" + control + "'");
        }
        EXPECT_EQ(host.commands(), expected) << r.list;
    }
}

TEST_F(AlarmActions, OtherEventsFallThroughToTheScript) {
    press("1", "ActionAll", "other=2");
    press("1", "alm_1", "alarm=2");
    press("1", "actionall", "alarm=2");
    EXPECT_TRUE(host.commands().empty());
    ASSERT_EQ(script.calls.size(), 3u);
    EXPECT_EQ(script.calls[0].detail, "1|ActionAll|other|2");
}

TEST_F(AlarmActions, ReservedControlsActFromAnyPanelOnPanelOne) {
    host.answer("XI", "A1");
    press("9", "ActionAll", "alarm=ack");
    EXPECT_EQ(host.commands(), (strings{"XI '1' 'alm_'", "TP 'alarm=ack' '1' 'A1'", "TG '1' 'A1' 'value'"}));
}

TEST_F(AlarmActions, SwitchedOffTheyReachTheScript) {
    script.setAlarmHandling(false);
    host.answer("XI", "A1");
    press("1", "AckAll", "");
    press("1", "ActionAll", "alarm=2");
    EXPECT_TRUE(host.commands().empty());
    EXPECT_EQ(script.calls.size(), 2u);
}

}  // namespace
