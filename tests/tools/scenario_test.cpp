/*
 * Checks the text form of scenarios in both directions: parseScenario turns a whole text into
 * steps, parseScenarioLine reads a single line and formatScenarioLine writes an action back as
 * one. A long plan is checked step by step, malformed texts are matched against exact messages,
 * and a list of actions is formatted, read and compared. The last tests call escapeText and
 * unescapeText directly, with bytes at many places in texts of many lengths.
 */
#include "scenario.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_rows.h"
#include "text_escape.h"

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
        "expect AS\n"
        "expect-reply null\n"
        "expect-state device 6 index 2 = two words\n"
        "expect-debug line\n"
        "expect-problem the start\n",
        "plan");
    // Of the 21 lines the comment and the blank one give no step. The assertion must stop the test
    // on a wrong count, because the lambda below indexes without a check.
    ASSERT_EQ(plan.steps.size(), 19u);
    auto at = [&plan](std::size_t i) -> const scenario_action& { return plan.steps[i].action; };
    // std::get throws if the step holds another kind of action, so these lines check the kind as
    // well as the fields.
    const set_action& set = std::get<set_action>(at(0));
    EXPECT_EQ(set.property, "text");
    EXPECT_EQ(set.value, "two words");
    EXPECT_EQ(plan.steps[0].line, 3);
    // A press without a path gets this one by default.
    EXPECT_EQ(std::get<press_action>(at(1)).path, "pressed");
    EXPECT_EQ(std::get<press_action>(at(2)).path, "alarm=ack");
    EXPECT_EQ(std::get<status_action>(at(3)).device, 15);
    EXPECT_EQ(std::get<status_action>(at(3)).index, 2);
    EXPECT_EQ(std::get<status_action>(at(3)).text, "A \x01\\ b");
    // A status line that ends after the index is accepted and means an empty text.
    EXPECT_EQ(std::get<status_action>(at(4)).text, "");
    EXPECT_EQ(std::get<parent_action>(at(5)).path, "a.b=c");
    EXPECT_TRUE(std::holds_alternative<pointer_action>(at(6)));
    EXPECT_TRUE(std::holds_alternative<record_action>(at(7)));
    EXPECT_EQ(std::get<integer_action>(at(8)).value, -5);
    // The word null gives no text at all, which is different from an empty one.
    EXPECT_FALSE(std::get<notify_action>(at(9)).text.has_value());
    EXPECT_EQ(std::get<notify_action>(at(9)).kind, 9);
    EXPECT_EQ(std::get<notify_action>(at(10)).text, "x.y");
    EXPECT_EQ(std::get<expect_action>(at(11)).command, "TG '1' '121' 'text'");
    // This line of the plan ends in \r\n, so the carriage return must not become part of the word.
    EXPECT_TRUE(std::holds_alternative<expect_none_action>(at(12)));
    EXPECT_TRUE(std::holds_alternative<unload_action>(at(13)));
    // This step and those after it follow the unload, where nothing but expectations is accepted.
    EXPECT_FALSE(std::get<expect_reply_action>(at(15)).reply.has_value());
    EXPECT_EQ(std::get<expect_state_action>(at(16)).device, 6);
    EXPECT_EQ(std::get<expect_state_action>(at(16)).index, 2);
    EXPECT_EQ(std::get<expect_state_action>(at(16)).text, "two words");
    EXPECT_EQ(std::get<expect_debug_action>(at(17)).line, "line");
    EXPECT_EQ(std::get<expect_problem_action>(at(18)).start, "the start");
}

// A malformed scenario: refused with the file, the line and what was expected there.
struct malformed_row {
    const char* text;
    const char* message;
};
// GoogleTest finds this by argument-dependent lookup and shows the scenario text instead of the
// bytes of the struct.
void PrintTo(const malformed_row& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class MalformedScenario : public testing::TestWithParam<malformed_row> {};

TEST_P(MalformedScenario, NamesFileLineAndWhatWasExpected) {
    try {
        parseScenario(GetParam().text, "f");
        // Reached when nothing was thrown; without it an accepted text would pass unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const scenario_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

const malformed_row kMalformed[] = {
    {"jump 1", "f:1: expected set, press, status, parent, pointer, record, integer, notify, answer, load-answer, expect, "
               "expect-none, "
               "expect-reply, expect-state, expect-debug, expect-problem or unload, not 'jump'"},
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
    {"answer", "f:1: expected null or =REPLY"},
    {"answer maybe TG '1' '2' 'p'", "f:1: expected null or =REPLY, not 'maybe'"},
    {"answer null", "f:1: expected a command text after the reply"},
    {"answer =a\\q TG '1' '2' 'p'", "f:1: expected \\xNN or \\\\ after a backslash"},
    {"status 1 1 bad \\q", "f:1: expected \\xNN or \\\\ after a backslash"},
    {"status 1 1 nul \\x00", "f:1: expected a byte other than \\x00 (texts end at NUL)"},
    {"unload\npress 1 111", "f:2: expected only expectations after unload"},
    {"load-answer null", "f:1: expected a command text after the reply"},
    {"press 1 111\nload-answer =x TG '1' '2' 'p'",
     "f:2: expected load-answer lines before every other line (they answer the load)"},
    {"load-answer =x TG '1' '2' 'p'\nexpect-none\nload-answer null XI '1' 'a'",
     "f:3: expected load-answer lines before every other line (they answer the load)"},
    {"expect-state 6 1 = x", "f:1: expected 'device D index I = TEXT'"},
    {"expect-state device x index 1 = y", "f:1: expected a device number, not 'x'"},
    {"expect-state device 6 1 = x", "f:1: expected 'index I = TEXT' after the device"},
    {"expect-state device 6 index 1 x", "f:1: expected '= TEXT' after the index"},
    {"expect-debug", "f:1: expected a debugger line"},
    {"expect-problem ", "f:1: expected the start of a problem"},
    {"expect-reply \\q", "f:1: expected \\xNN or \\\\ after a backslash"},
};
// Each row is named by its text, in letters and digits.
INSTANTIATE_TEST_SUITE_P(Scenario, MalformedScenario, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<malformed_row>& row) { return test_rows::testName(row.param.text); });

TEST(Scenario, TheDefaultScenarioParses) {
    const scenario plan = parseScenario(defaultScenarioText(), "default");
    // A loose lower bound, so the default text can change without this number following it.
    EXPECT_GT(plan.steps.size(), 10u);
    EXPECT_TRUE(std::holds_alternative<expect_action>(plan.steps.back().action));
}

// Every byte a text can hold (1 to 255), with spaces and backslashes at both ends.
std::string everyByte() {
    // The outer spaces would be lost to any trimming. The tail holds two backslashes before x41,
    // which must come back as those characters and not as the letter A.
    std::string bytes = " \\ ";
    for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
    return bytes + " \\\\x41 ";
}

// Compares through the formatter, so the action types need no equality of their own. The variant
// index tells apart two kinds that might be written alike.
bool sameAction(const scenario_action& a, const scenario_action& b) {
    return formatScenarioLine(a) == formatScenarioLine(b) && a.index() == b.index();
}

TEST(Scenario, EveryActionRoundTripsThroughItsLine) {
    const std::string bytes = everyByte();
    // The # and = have a meaning elsewhere in a line, so inside a word they must be taken as
    // ordinary characters.
    const std::string word = "w\x80\xff#=.'";  // a word may hold any byte above the space but DEL
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
    // The values sit at the edges of the format. No reply, an empty reply and the reply "null" are
    // three different things and must stay so. A value that starts with = shows that the property
    // ends at the first one. The lowest int is written as a subtraction because 2147483648 does
    // not fit an int literal. The trailing true on an answer makes it a load-answer.
    const std::vector<scenario_action> actions = {
        set_action{"1", "121", "text", bytes},
        set_action{word, high, " p", ""},
        set_action{"1", "121", "p", "=" + bytes},
        press_action{"1", "111", "pressed"},
        press_action{word, high, bytes},
        status_action{15, 2, bytes},
        status_action{-2147483647 - 1, 2147483647, ""},
        status_action{0, 0, " leading space"},
        parent_action{""},
        parent_action{bytes},
        pointer_action{},
        record_action{},
        integer_action{-2147483647 - 1},
        integer_action{2147483647},
        notify_action{9, std::nullopt},
        notify_action{-1, std::string()},
        notify_action{2, bytes},
        answer_action{"TG '1' '121' 'text'", std::string("text=two words")},
        answer_action{"XI '1' 'alm_'", std::nullopt},
        answer_action{"TG '1' '121' 'text'", std::string()},
        answer_action{"TG '1' '121' 'text'", std::string("null")},
        answer_action{bytes, bytes},
        answer_action{"XI '1' 'alm_'", std::string("a,b"), true},
        answer_action{"TG '1' '121' 'text'", std::nullopt, true},
        expect_action{bytes},
        expect_none_action{},
        expect_reply_action{std::nullopt},
        expect_reply_action{std::string("null")},
        expect_reply_action{std::string()},
        expect_reply_action{bytes},
        expect_state_action{6, 1, bytes},
        expect_state_action{-1, 0, ""},
        expect_debug_action{bytes},
        expect_problem_action{bytes},
        unload_action{},
    };
    for (const scenario_action& action : actions) {
        const std::string line = formatScenarioLine(action);
        // A raw line break would split the action in two when a whole scenario is parsed.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        const std::optional<scenario_action> read = parseScenarioLine(line, "f", 1);
        ASSERT_TRUE(read.has_value()) << line;
        EXPECT_TRUE(sameAction(*read, action)) << line << " read back as " << formatScenarioLine(*read);
        // The fields are compared directly as well: sameAction formats both sides, so a field the
        // formatter left out would look equal there.
        if (const auto* set = std::get_if<set_action>(&*read)) {
            EXPECT_EQ(set->value, std::get<set_action>(action).value);
        } else if (const auto* status = std::get_if<status_action>(&*read)) {
            EXPECT_EQ(status->text, std::get<status_action>(action).text);
        } else if (const auto* notify = std::get_if<notify_action>(&*read)) {
            EXPECT_EQ(notify->text, std::get<notify_action>(action).text);
        } else if (const auto* answer = std::get_if<answer_action>(&*read)) {
            EXPECT_EQ(answer->command, std::get<answer_action>(action).command) << line;
            EXPECT_EQ(answer->reply, std::get<answer_action>(action).reply) << line;
            // Both answer and load-answer are read into this type, and this flag is what separates
            // them.
            EXPECT_EQ(answer->duringLoad, std::get<answer_action>(action).duringLoad) << line;
        } else if (const auto* reply = std::get_if<expect_reply_action>(&*read)) {
            EXPECT_EQ(reply->reply, std::get<expect_reply_action>(action).reply) << line;
        } else if (const auto* state = std::get_if<expect_state_action>(&*read)) {
            EXPECT_EQ(state->text, std::get<expect_state_action>(action).text);
        }
    }
}

// Texts are scanned sixteen or eight bytes at a time, the last piece overlapping the
// one before: every byte that needs escaping is found wherever it stands, in texts
// shorter than a piece, of one, and longer, and so is a second one behind it.
TEST(Scenario, EscapeFindsEveryByteAtEveryPlaceOfALongText) {
    // Lengths just below, at and above 8, 16 and 32. In pieces of sixteen, a text of 17 is read as
    // bytes 0 to 15 and then 1 to 16, so a byte at place 5 is seen twice but must be escaped once.
    const std::size_t lengths[] = {1, 7, 8, 9, 15, 16, 17, 19, 31, 32, 33, 40};
    for (int b = 1; b <= 255; ++b) {
        const std::string byte(1, static_cast<char>(b));
        // The form of the byte on its own serves as the reference; the next test checks that form
        // itself. For a plain byte it is the byte, so needless escaping is caught too.
        const std::string alone = escapeText(byte);
        for (const std::size_t length : lengths) {
            for (std::size_t place = 0; place < length; ++place) {
                std::string text(length, 'a');
                text[place] = static_cast<char>(b);
                EXPECT_EQ(escapeText(text), std::string(place, 'a') + alone + std::string(length - 1 - place, 'a'))
                    << "byte " << b << " at " << place << " of " << length;
            }
        }
    }
    // Two different escapes in one text, of two and four characters, show that the scan goes on
    // correctly after the first. With length 8 and places 2 and 5 the expected text has two
    // letters before, between and after them.
    for (const std::size_t length : lengths) {
        for (std::size_t first = 0; first < length; ++first) {
            for (std::size_t second = first + 1; second < length; ++second) {
                std::string text(length, 'a');
                text[first] = '\\';
                text[second] = static_cast<char>(0x80);
                const std::string expected = std::string(first, 'a') + "\\\\" + std::string(second - first - 1, 'a') +
                                             "\\x80" + std::string(length - 1 - second, 'a');
                EXPECT_EQ(escapeText(text), expected) << "at " << first << " and " << second << " of " << length;
            }
        }
    }
}

TEST(Scenario, EscapeWritesEveryByteOnceAndReadsItBack) {
    for (int b = 1; b <= 255; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string written = escapeText(byte);
        // DEL and the bytes from 0x80 up fall outside this range and take the four characters of
        // \xNN, while a backslash is doubled.
        const bool plain = b >= 0x20 && b <= 0x7E && b != '\\';
        EXPECT_EQ(written.size(), plain ? 1u : b == '\\' ? 2u : 4u) << b;
        std::string read;
        std::string expected;
        // The last argument receives what was expected when reading fails.
        ASSERT_TRUE(unescapeText(written, read, expected)) << written;
        EXPECT_EQ(read, byte) << written;
    }
    std::string read;
    std::string expected;
    // Hex digits are read in either case, and both spellings give the byte 0x7E.
    EXPECT_TRUE(unescapeText("\\x7e\\x7E", read, expected));
    EXPECT_EQ(read, "~~");
    // Escapes cut short, a digit that is not hexadecimal, an unknown letter and a backslash at the
    // very end share one message.
    for (const char* bad : {"\\", "\\x", "\\x4", "\\xg0", "\\q", "a\\"}) {
        EXPECT_FALSE(unescapeText(bad, read, expected)) << bad;
        EXPECT_EQ(expected, "\\xNN or \\\\ after a backslash") << bad;
    }
    EXPECT_FALSE(unescapeText("\\x00", read, expected));
    // The escape is well formed, so it gets a message of its own. Neither text begins with
    // "expected", since the parser puts that word in front, as the rows of kMalformed show.
    EXPECT_EQ(expected, "a byte other than \\x00 (texts end at NUL)");
}

}  // namespace
