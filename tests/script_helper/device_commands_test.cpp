/*
 * Checks the command texts that a script builds from numbers and strings and hands to its host.
 * RR, RP, IR and IP may be at most 31 characters long; a longer one is dropped whole and reported
 * in one debug line. IW has no such limit: its text is sent as given, and one of more than 256
 * characters also produces a warning. Table rows carry either a lambda that makes the call or the
 * arguments for it, and each case runs on a fresh script, in some tables without a host to show
 * that the messages do not depend on one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "recording_host.h"
#include "test_rows.h"
#include "test_script.h"

namespace {

using test_rows::operator<<;

using strings = std::vector<std::string>;
// The text speaks of a maximum, but the tests expect the longer string to be sent all the same. It
// is compared exactly, line break included.
const char* const kWarning = "The IW string is too long (max 256 chars)\n";

struct range_row {
    const char* name;
    // A lambda lets one table cover methods with different parameter lists.
    std::function<void(test_script&)> call;
    // Empty when the command must not be sent.
    strings expected;
};

class RangeCommand : public testing::TestWithParam<range_row> {};

TEST_P(RangeCommand, IsSentWholeOrNotAtAll) {
    const range_row& r = GetParam();
    recording_host host;
    host.answer("RR", "ignored", false);
    test_script script(&host, "");
    r.call(script);
    // The commands are read while the script is still alive; its destruction would add "AS" to
    // them.
    EXPECT_EQ(host.commands(), r.expected);
    for (const std::string& command : host.commands()) EXPECT_LE(command.size(), 31u);
    EXPECT_EQ(host.foreignReleases(), 0);
}

// The two letters, the space after them and the two spaces between numbers take 5 characters,
// which leaves 26 for the numbers. The ending " 'ADD'" takes 6 more and leaves 20. So 1234567,
// 123456 and 1234567 (7 + 6 + 7 = 20) fit with 'ADD' at exactly 31, while three numbers of seven
// digits make 32 and are dropped. A minus sign counts as a character: three times INT_MIN takes 33
// for the numbers alone.
const range_row kRanges[] = {
    {"RR", [](test_script& s) { s.sendRR(15, 1, 12, false); }, {"RR 15 1 12"}},
    {"RR with ADD", [](test_script& s) { s.sendRR(15, 1, 12, true); }, {"RR 15 1 12 'ADD'"}},
    {"RP", [](test_script& s) { s.sendRP(15, 1, 12); }, {"RP 15 1 12"}},
    {"IR", [](test_script& s) { s.sendIR(6, 1, 3, false); }, {"IR 6 1 3"}},
    {"IR with ADD", [](test_script& s) { s.sendIR(6, 1, 3, true); }, {"IR 6 1 3 'ADD'"}},
    {"IP", [](test_script& s) { s.sendIP(6, 1, 3); }, {"IP 6 1 3"}},
    {"RP of a negative index", [](test_script& s) { s.sendRP(15, -1, 12); }, {"RP 15 -1 12"}},
    {"IP of negatives", [](test_script& s) { s.sendIP(-6, -1, -3); }, {"IP -6 -1 -3"}},
    {"RR of device 0", [](test_script& s) { s.sendRR(0, 12, 1, false); }, {"RR 0 12 1"}},
    // Three six-character numbers with 'ADD': 29 characters.
    {"RR of six-character numbers with ADD", [](test_script& s) { s.sendRR(-99999, -99999, -99999, true); },
     {"RR -99999 -99999 -99999 'ADD'"}},
    // 26 characters of numbers without 'ADD': all 31.
    {"IP of 31 characters", [](test_script& s) { s.sendIP(-99999999, -99999999, 99999999); },
     {"IP -99999999 -99999999 99999999"}},
    // One character more does not fit; nothing is sent.
    {"IP of 32 characters", [](test_script& s) { s.sendIP(-999999999, -999999999, 99999999); }, {}},
    {"RR of int min", [](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, false); }, {}},
    {"RR of int min with ADD", [](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, true); }, {}},
    // 20 characters of numbers with 'ADD' fit exactly; 21 do not.
    {"IR with ADD of 31 characters", [](test_script& s) { s.sendIR(1234567, 123456, 1234567, true); },
     {"IR 1234567 123456 1234567 'ADD'"}},
    {"IR with ADD of 32 characters", [](test_script& s) { s.sendIR(1234567, 1234567, 1234567, true); }, {}},
    {"RP of int max", [](test_script& s) { s.sendRP(INT_MAX, 0, 0); }, {"RP 2147483647 0 0"}},
    // A device number longer than the first index counts with its own length.
    {"IR of a long device that fits", [](test_script& s) { s.sendIR(-999999999, 1, 123456789, true); },
     {"IR -999999999 1 123456789 'ADD'"}},
    {"IR of a long device that does not fit", [](test_script& s) { s.sendIR(-999999999, 1, 1234567890, true); }, {}},
};
INSTANTIATE_TEST_SUITE_P(DeviceCommands, RangeCommand, testing::ValuesIn(kRanges), test_rows::rowName<range_row>);

struct too_long_row {
    const char* name;
    std::function<void(test_script&)> call;
    std::string line;
    // False gives the script a null host; the line must be written just the same.
    bool withHost;
};

class RangeCommandTooLong : public testing::TestWithParam<too_long_row> {};

TEST_P(RangeCommandTooLong, SaysWhyInOneLine) {
    const too_long_row& r = GetParam();
    recording_host host;
    // With a null host the recording host stays unconnected, so in those rows the captured line is
    // the real check.
    test_script script(r.withHost ? &host : nullptr, "");
    zorv_debug_capture capture;
    r.call(script);
    // Comparing the whole list also rules out a second line for the same command.
    EXPECT_EQ(capture.messages(), strings{r.line});
    EXPECT_TRUE(host.commands().empty());
}

// Each of the four commands appears with and without a host, so the length has to be judged even
// when there is nobody to send to. The line names the command that was dropped.
const too_long_row kTooLong[] = {
    {"RR", [](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, false); },
     "The RR command is too long (max 31 chars): not sent\n", true},
    {"RP", [](test_script& s) { s.sendRP(-999999999, -999999999, 99999999); },
     "The RP command is too long (max 31 chars): not sent\n", true},
    {"IR", [](test_script& s) { s.sendIR(1234567, 1234567, 1234567, true); },
     "The IR command is too long (max 31 chars): not sent\n", true},
    {"IP", [](test_script& s) { s.sendIP(-999999999, -999999999, 99999999); },
     "The IP command is too long (max 31 chars): not sent\n", true},
    {"RR without a host", [](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, false); },
     "The RR command is too long (max 31 chars): not sent\n", false},
    {"RP without a host", [](test_script& s) { s.sendRP(-999999999, -999999999, 99999999); },
     "The RP command is too long (max 31 chars): not sent\n", false},
    {"IR without a host", [](test_script& s) { s.sendIR(1234567, 1234567, 1234567, true); },
     "The IR command is too long (max 31 chars): not sent\n", false},
    {"IP without a host", [](test_script& s) { s.sendIP(-999999999, -999999999, 99999999); },
     "The IP command is too long (max 31 chars): not sent\n", false},
};
INSTANTIATE_TEST_SUITE_P(DeviceCommands, RangeCommandTooLong, testing::ValuesIn(kTooLong),
                         test_rows::rowName<too_long_row>);

// Commands that fit, up to the longest, say nothing.
TEST(DeviceCommands, RangeCommandsThatFitSayNothing) {
    // Both commands are exactly 31 characters long. The count of two at the end shows that they
    // were really sent, so the silence does not come from a call that did nothing.
    recording_host host;
    test_script script(&host, "");
    zorv_debug_capture capture;
    script.sendIP(-99999999, -99999999, 99999999);
    script.sendIR(1234567, 123456, 1234567, true);
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_EQ(host.commands().size(), 2u);
}

struct write_row {
    const char* name;
    int device;
    std::string text;
    int index;
    // Becomes the last field of the command, 1 when set and 0 when not.
    bool flag;
    std::string expected;
};

class WriteCommand : public testing::TestWithParam<write_row> {};

// The text goes between the apostrophes without escaping: "it's" becomes 'it's', and "%1 %2" stays
// as it is instead of being filled with other fields.
TEST_P(WriteCommand, PlacesTheTextUnchanged) {
    const write_row& r = GetParam();
    recording_host host;
    test_script script(&host, "");
    script.sendIW(r.device, r.text.c_str(), r.index, r.flag);
    EXPECT_EQ(host.commands(), strings{r.expected});
}

// The last row gives a command of 33 characters, so the limit of 31 for the range commands does
// not hold for IW.
const write_row kWrites[] = {
    {"text", 6, "TEXT", 2, false, "IW 6 'TEXT' 2 0"},
    {"empty text", 6, "", 1, false, "IW 6 '' 1 0"},
    {"flag set", 6, "x", 3, true, "IW 6 'x' 3 1"},
    {"negatives and markers", -6, "%1 %2", -1, false, "IW -6 '%1 %2' -1 0"},
    {"apostrophe", 6, "it's", 1, false, "IW 6 'it's' 1 0"},
    {"ends of the int range", INT_MIN, "a=b", INT_MAX, true, "IW -2147483648 'a=b' 2147483647 1"},
};
INSTANTIATE_TEST_SUITE_P(DeviceCommands, WriteCommand, testing::ValuesIn(kWrites), test_rows::rowName<write_row>);

struct long_write_row {
    const char* name;
    // Length of the text alone, not of the command around it; the warning depends on this number.
    std::size_t length;
    bool warns;
    bool withHost;
};

class LongWriteText : public testing::TestWithParam<long_write_row> {};

// The warning and the sending are independent: a text of 257 characters warns with or without a
// host, and with a host it is also sent uncut.
TEST_P(LongWriteText, WarnsFirstAndIsSentWhole) {
    const long_write_row& r = GetParam();
    const std::string text(r.length, 'w');
    recording_host host;
    test_script script(r.withHost ? &host : nullptr, "");
    zorv_debug_capture capture;
    script.sendIW(6, text.c_str(), 1, false);
    EXPECT_EQ(capture.messages(), r.warns ? strings{kWarning} : strings{});
    EXPECT_EQ(host.commands(), r.withHost ? strings{"IW 6 '" + text + "' 1 0"} : strings{});
}

// 256 is the last length without a warning and 257 the first with one. The text of 1,048,576
// characters would expose any fixed-size area that cuts or overflows.
const long_write_row kLongWrites[] = {
    {"256 characters", 256, false, true},
    {"257 characters", 257, true, true},
    {"a mebibyte", std::size_t{1} << 20, true, true},
    {"256 characters without a host", 256, false, false},
    {"257 characters without a host", 257, true, false},
    {"a mebibyte without a host", std::size_t{1} << 20, true, false},
};
INSTANTIATE_TEST_SUITE_P(DeviceCommands, LongWriteText, testing::ValuesIn(kLongWrites),
                         test_rows::rowName<long_write_row>);

// Calls each of the five commands on a script with a null host: they must return normally, and the
// missing host itself must not be reported.
TEST(DeviceCommands, WithoutHostShortTextsWriteNoWarning) {
    test_script script(nullptr, "");
    zorv_debug_capture capture;
    script.sendRR(15, 1, 12, true);
    script.sendRP(15, 1, 12);
    script.sendIR(6, 1, 3, false);
    script.sendIP(6, 1, 3);
    script.sendIW(6, "short", 1, false);
    EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
