#include "scenario.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Scenario, ParsesEveryAction) {
    const scenario plan = parseScenario(
        "# comment\n"
        "\n"
        "set 1 121 text=two words\n"
        "press 1 111\n"
        "press 1 112 alarm=ack\n"
        "status 15 2 A \\x01\\\\ b\n"
        "status 15 3\n"
        "parent a.b=c\n"
        "pointer\n"
        "record\n"
        "integer -5\n"
        "notify 9 null\n"
        "notify 3 text x.y\n"
        "expect TG '1' '121' 'text'\n"
        "expect-none\r\n"
        "unload\n"
        "expect AS\n",
        "plan");
    ASSERT_EQ(plan.actions.size(), 15u);
    EXPECT_EQ(plan.actions[0].kind, action_kind::set);
    EXPECT_EQ(plan.actions[0].text, "text=two words");
    EXPECT_EQ(plan.actions[0].line, 3);
    EXPECT_EQ(plan.actions[1].text, "pressed");
    EXPECT_EQ(plan.actions[2].text, "alarm=ack");
    EXPECT_EQ(plan.actions[3].number, 15);
    EXPECT_EQ(plan.actions[3].index, 2);
    EXPECT_EQ(plan.actions[3].text, "A \x01\\ b");
    EXPECT_EQ(plan.actions[4].text, "");
    EXPECT_EQ(plan.actions[5].text, "a.b=c");
    EXPECT_EQ(plan.actions[8].number, -5);
    EXPECT_TRUE(plan.actions[9].nullPayload);
    EXPECT_EQ(plan.actions[9].number, 9);
    EXPECT_EQ(plan.actions[10].text, "x.y");
    EXPECT_EQ(plan.actions[11].text, "TG '1' '121' 'text'");
    EXPECT_EQ(plan.actions[12].kind, action_kind::expectNone);
    EXPECT_EQ(plan.actions[13].kind, action_kind::unload);
}

TEST(Scenario, MalformedLinesNameFileLineAndWhatWasExpected) {
    struct row {
        const char* text;
        const char* message;
    };
    const row rows[] = {
        {"jump 1", "f:1: expected set, press, status, parent, pointer, record, integer, notify, expect, expect-none or unload, not 'jump'"},
        {"# ok\nset 1", "f:2: expected a control identifier"},
        {"set 1 121 novalue", "f:1: expected PROPERTY=VALUE"},
        {"set 1 121 =v", "f:1: expected PROPERTY=VALUE"},
        {"press 1", "f:1: expected a control identifier"},
        {"status x 1 t", "f:1: expected a device number, not 'x'"},
        {"status 15", "f:1: expected an index"},
        {"status 15 99999999999 t", "f:1: expected an index, not '99999999999'"},
        {"integer", "f:1: expected an integer"},
        {"integer 4 5", "f:1: expected the end of the line"},
        {"pointer extra", "f:1: expected the end of the line"},
        {"notify 1", "f:1: expected null or text"},
        {"notify 1 maybe", "f:1: expected null or text, not 'maybe'"},
        {"notify 1 null x", "f:1: expected the end of the line"},
        {"expect", "f:1: expected a command text"},
        {"status 1 1 bad \\q", "f:1: expected \\xNN or \\\\ after a backslash"},
        {"status 1 1 nul \\x00", "f:1: expected a byte other than \\x00 (texts end at NUL)"},
        {"unload\npress 1 111", "f:2: expected only expect or expect-none after unload"},
    };
    for (const row& r : rows) {
        try {
            parseScenario(r.text, "f");
            ADD_FAILURE() << "accepted: " << r.text;
        } catch (const scenario_error& error) {
            EXPECT_EQ(std::string(error.what()), r.message) << r.text;
        }
    }
}

TEST(Scenario, TheDefaultScenarioParses) {
    const scenario plan = parseScenario(defaultScenarioText(), "default");
    EXPECT_GT(plan.actions.size(), 10u);
    EXPECT_EQ(plan.actions.back().kind, action_kind::expect);
}

}  // namespace
