/*
 * Checks what a script helper's panel calls send to a host, and what they make of its replies. In
 * the table tests a recording_host is given a reply where one matters, a test_script is built on
 * it, and one call is made; the test then compares the recorded commands, the result and the
 * counts of replies handed back or still outstanding. Where debug lines matter, a
 * zorv_debug_capture must be alive before the call that writes them. The last two tests build the
 * script without a host, to show what the calls return then and how debugTrace fills its markers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "zorv_debug_capture.h"
#include "zorv_string_allocator.h"
#include "recording_host.h"
#include "test_rows.h"
#include "test_script.h"

namespace {

using test_rows::operator<<;

using strings = std::vector<std::string>;

// Copies the texts into std::string, so a result stays valid after the list is gone. The tests
// rely on that when they pass the temporary that listControls returns, and it lets EXPECT_EQ
// compare whole lists.
std::vector<std::string> items(const zorv_stringlist& list) {
    std::vector<std::string> out;
    for (zorv_stringlistIterator it = list.begin(); it != list.end(); ++it) out.emplace_back(static_cast<const char*>(*it));
    return out;
}

// `path` goes to the script's constructor, not to the call, and `expected` is the whole command
// text, quotes included.
struct builder_row {
    const char* name;
    const char* path;
    std::function<void(test_script&)> call;
    const char* expected;
};

class BuilderText : public testing::TestWithParam<builder_row> {};

// The comparison is with a list of one, so it also fails if building the script sends something or
// if the call sends twice.
TEST_P(BuilderText, IsSentExactly) {
    const builder_row& r = GetParam();
    recording_host host;
    test_script script(&host, r.path);
    r.call(script);
    EXPECT_EQ(host.commands(), strings{r.expected});
}

// The path is joined with a "/" whatever it ends in, so "dir/" gives 'dir//p1.zorv_ui', while an
// empty path adds no slash. An empty extra drops the third argument of PS, but an empty value in
// textPut stays as 'text='. textGet takes the property first and sends it last. Texts go out as
// they are: an apostrophe is not escaped, and a "%1" in an argument is not filled by the arguments
// after it, unlike in debugTrace.
const builder_row kBuilders[] = {
    {"PS", "", [](test_script& s) { s.panelShow("1", "p1.zorv_ui", ""); }, "PS '1' 'p1.zorv_ui'"},
    {"PS with a path", "PATH", [](test_script& s) { s.panelShow("1", "p1.zorv_ui", ""); }, "PS '1' 'PATH/p1.zorv_ui'"},
    {"PS with a path ending in a slash", "dir/", [](test_script& s) { s.panelShow("1", "p1.zorv_ui", ""); },
     "PS '1' 'dir//p1.zorv_ui'"},
    {"PS with an extra", "", [](test_script& s) { s.panelShow("2", "f", "extra"); }, "PS '2' 'f' 'extra'"},
    {"PS with a path and an extra", "P", [](test_script& s) { s.panelShow("2", "f", "x"); }, "PS '2' 'P/f' 'x'"},
    {"TP", "", [](test_script& s) { s.textPut("text", "VALUE", "1", "215"); }, "TP 'text=VALUE' '1' '215'"},
    {"TP of an empty value", "", [](test_script& s) { s.textPut("text", "", "1", "216"); }, "TP 'text=' '1' '216'"},
    {"TP of a value with an apostrophe and an equals sign", "",
     [](test_script& s) { s.textPut("text", "it's a=b", "1", "2"); }, "TP 'text=it's a=b' '1' '2'"},
    {"TP of markers", "", [](test_script& s) { s.textPut("%1", "%2", "%3", "%4"); }, "TP '%1=%2' '%3' '%4'"},
    {"TG", "", [](test_script& s) { zorv_string out; s.textGet("text", "1", "121", out); }, "TG '1' '121' 'text'"},
    {"TG of odd characters", "", [](test_script& s) { zorv_string out; s.textGet("a'b", "%2", "c=d", out); },
     "TG '%2' 'c=d' 'a'b'"},
    {"XI", "", [](test_script& s) { s.listControls("1", "alm_"); }, "XI '1' 'alm_'"},
    {"XI with a marker panel", "", [](test_script& s) { s.listControls("%2", "x"); }, "XI '%2' 'x'"},
    {"XI with markers", "", [](test_script& s) { s.listControls("%1", "%1"); }, "XI '%1' '%1'"},
    {"XI of empty texts", "", [](test_script& s) { s.listControls("", ""); }, "XI '' ''"},
    {"XI of control bytes", "", [](test_script& s) { s.listControls("\x01\xfe'", "\x7f"); }, "XI '\x01\xfe'' '\x7f'"},
};
INSTANTIATE_TEST_SUITE_P(PanelCommands, BuilderText, testing::ValuesIn(kBuilders), test_rows::rowName<builder_row>);

// std::nullopt stands for a null reply, which must stay distinct from an empty text: the first
// makes panelShow false, the second true.
struct ps_reply_row {
    const char* name;
    std::optional<std::string> reply;
    bool expected;
};

class PanelShowReply : public testing::TestWithParam<ps_reply_row> {};

// The result tells whether the host replied at all, whatever the text. Both counters must stay at
// zero because panelShow does not release its reply, whereas textGet and listControls release
// theirs.
TEST_P(PanelShowReply, IsOnlyTested) {
    const ps_reply_row& r = GetParam();
    recording_host host;
    host.answer("PS", r.reply, false);
    test_script script(&host, "");
    EXPECT_EQ(script.panelShow("1", "p1.zorv_ui", ""), r.expected);
    EXPECT_EQ(host.foreignReleases(), 0) << "the PS reply is never handed back";
    EXPECT_EQ(host.buffersBack(), 0);
}

const ps_reply_row kPanelShowReplies[] = {
    {"null", std::nullopt, false},
    {"empty", "", true},
    {"text", "ok", true},
};
INSTANTIATE_TEST_SUITE_P(PanelCommands, PanelShowReply, testing::ValuesIn(kPanelShowReplies),
                         test_rows::rowName<ps_reply_row>);

// `out` is the text expected after the call and `messages` the debug lines; an empty list means
// that the call must stay silent.
struct text_get_row {
    const char* name;
    const char* property;
    std::optional<std::string> reply;
    const char* out;
    strings messages;
};

// textGet, composed at the call and prepared once, takes the reply's value when the
// reply names the property, and otherwise writes the mismatch line and gives nothing.
class TextGetReply : public testing::TestWithParam<std::tuple<text_get_row, bool>> {};

// Both forms of textGet run against the same row and must agree in value, messages and releases.
TEST_P(TextGetReply, IsCheckedForTheReturnedName) {
    const text_get_row& r = std::get<0>(GetParam());
    const bool prepared = std::get<1>(GetParam());
    recording_host host;
    host.answer("TG", r.reply);
    test_script script(&host, "");
    zorv_debug_capture capture;
    // Starting from a text that no row expects shows that textGet overwrites `out` even when it
    // has nothing to give.
    zorv_string out("stale");
    // The prepared command already carries property, panel and control, so the call that uses it
    // takes just the output.
    if (prepared) {
        const text_get_command command(r.property, "1", "121");
        script.textGet(command, out);
    } else {
        script.textGet(r.property, "1", "121", out);
    }
    EXPECT_STREQ(static_cast<const char*>(out), r.out);
    EXPECT_EQ(capture.messages(), r.messages);
    EXPECT_EQ(host.outstanding(), 0u);
    // A reply goes back once whether or not its name matched; a null reply leaves nothing to
    // release.
    EXPECT_EQ(host.buffersBack(), r.reply ? 1 : 0);
    EXPECT_EQ(host.foreignReleases(), 0);
}

// Each row runs twice, so the suffix keeps the two test names apart; GoogleTest refuses duplicate
// names within a suite.
std::string replyAndCommandName(const testing::TestParamInfo<std::tuple<text_get_row, bool>>& info) {
    const bool prepared = std::get<1>(info.param);
    return test_rows::testName(std::get<0>(info.param).name) + (prepared ? "_Prepared" : "_ComposedAtTheCall");
}

// The name is what stands before the first "=", compared exactly and with case: "text=a=b" gives
// the value "a=b", and "Text=abc" is a mismatch. A reply of just "text" matches with an empty
// value. An empty reply has the name "" and so is reported, while a null one is silent. The
// property "all" skips the check. In the marker row the control 121 lands inside the quoted reply,
// so the panel 1 moves into the control's place and the panel's own place is left empty.
const text_get_row kTextGetReplies[] = {
    {"value", "text", "text=abc", "abc", {}},
    {"name in another case", "text", "Text=abc", "",
     {"textGet: value returned \"Text\" was not the value requested \"text\" "
      "(value returned was \"Text=abc\" from control \"121\", on panel \"1\")"}},
    {"another property", "text", "colour=red", "",
     {"textGet: value returned \"colour\" was not the value requested \"text\" "
      "(value returned was \"colour=red\" from control \"121\", on panel \"1\")"}},
    {"longer name", "text", "texts=abc", "",
     {"textGet: value returned \"texts\" was not the value requested \"text\" "
      "(value returned was \"texts=abc\" from control \"121\", on panel \"1\")"}},
    {"shorter name", "text", "tex=abc", "",
     {"textGet: value returned \"tex\" was not the value requested \"text\" "
      "(value returned was \"tex=abc\" from control \"121\", on panel \"1\")"}},
    {"empty value", "text", "text=", "", {}},
    {"value holding an equals sign", "text", "text=a=b", "a=b", {}},
    {"name alone", "text", "text", "", {}},
    {"empty reply", "text", "", "",
     {"textGet: value returned \"\" was not the value requested \"text\" "
      "(value returned was \"\" from control \"121\", on panel \"1\")"}},
    {"null reply", "text", std::nullopt, "", {}},
    // The reply's name ends at its first "=": a property holding one names nothing a
    // reply can hold, not even a reply that begins with the whole property.
    {"property a=b against a=b=c", "a=b", "a=b=c", "",
     {"textGet: value returned \"a\" was not the value requested \"a=b\" "
      "(value returned was \"a=b=c\" from control \"121\", on panel \"1\")"}},
    {"property a= against a==c", "a=", "a==c", "",
     {"textGet: value returned \"a\" was not the value requested \"a=\" "
      "(value returned was \"a==c\" from control \"121\", on panel \"1\")"}},
    {"property a=b against the same text", "a=b", "a=b", "",
     {"textGet: value returned \"a\" was not the value requested \"a=b\" "
      "(value returned was \"a=b\" from control \"121\", on panel \"1\")"}},
    {"all takes the whole reply", "all", "text=abc", "text=abc", {}},
    {"all takes any reply", "all", "anything at all", "anything at all", {}},
    // The message is filled by nine calls of arg, so the reply's own "%3" is filled
    // by the later arguments: R fills it, then the control, then the panel.
    {"reply holding a marker", "text", "%3=x", "",
     {"textGet: value returned \"121=x\" was not the value requested \"text\" "
      "(value returned was \"121=x\" from control \"1\", on panel \"\")"}},
};
INSTANTIATE_TEST_SUITE_P(PanelCommands, TextGetReply,
                         testing::Combine(testing::ValuesIn(kTextGetReplies), testing::Bool()), replyAndCommandName);

// The callback notes how many replies are outstanding at the moment of the message. The expected
// list {0} therefore proves two things: one message was written, and the buffer was already back
// by then. Whatever the message quotes must be taken from the reply before the release.
TEST(PanelCommands, TheMismatchMessageComesAfterTheReplyIsBack) {
    recording_host host;
    host.answer("TG", "colour=red");
    test_script script(&host, "");
    std::vector<std::size_t> outstandingAtMessage;
    // The callback refers to the host and the vector, so the capture is declared after both and is
    // destroyed before them.
    zorv_debug_capture capture([&](const std::string&) { outstandingAtMessage.push_back(host.outstanding()); });
    zorv_string out;
    script.textGet("text", "1", "121", out);
    EXPECT_EQ(outstandingAtMessage, std::vector<std::size_t>{0u});
    EXPECT_EQ(host.buffersBack(), 1);
}

// Two calls in a row must alternate command and release. Holding the first reply until after the
// second command would leave the totals right but break this order.
TEST(PanelCommands, RepliesComeBackRightAfterTheCommand) {
    recording_host host;
    host.answer("TG", "text=abc");
    host.answer("XI", "A1,A2");
    test_script script(&host, "");
    zorv_string out;
    script.textGet("text", "1", "121", out);
    // The parentheses around the braced list are needed: without them the preprocessor would take
    // its comma as separating macro arguments.
    EXPECT_EQ(items(script.listControls("1", "alm_")), (strings{"A1", "A2"}));
    // An assertion, since the lines below index the first four calls.
    ASSERT_EQ(host.calls().size(), 4u);
    EXPECT_EQ(host.calls()[0].kind, NOTIFY_COMMAND);
    EXPECT_EQ(host.calls()[1].kind, NOTIFY_RELEASE);
    EXPECT_EQ(host.calls()[2].kind, NOTIFY_COMMAND);
    EXPECT_EQ(host.calls()[3].kind, NOTIFY_RELEASE);
    EXPECT_EQ(host.buffersBack(), 2);
    EXPECT_EQ(host.foreignReleases(), 0);
}

struct xi_reply_row {
    const char* name;
    std::optional<std::string> reply;
    strings expected;
};

class ListControlsReply : public testing::TestWithParam<xi_reply_row> {};

// As with textGet, a reply that is not null is released once, even when it is empty and yields no
// items.
TEST_P(ListControlsReply, IsSplitAtCommas) {
    const xi_reply_row& r = GetParam();
    recording_host host;
    host.answer("XI", r.reply);
    test_script script(&host, "");
    EXPECT_EQ(items(script.listControls("1", "alm_")), r.expected);
    EXPECT_EQ(host.outstanding(), 0u);
    EXPECT_EQ(host.buffersBack(), r.reply ? 1 : 0);
}

// An empty reply gives an empty list, not a list of one empty text, yet an empty piece between
// commas is kept: "a,,b" gives three items.
const xi_reply_row kListReplies[] = {
    {"two controls", "A1,A2", {"A1", "A2"}},
    {"one control", "alm_1", {"alm_1"}},
    {"empty", "", {}},
    {"null", std::nullopt, {}},
    {"empty piece", "a,,b", {"a", "", "b"}},
};
INSTANTIATE_TEST_SUITE_P(PanelCommands, ListControlsReply, testing::ValuesIn(kListReplies),
                         test_rows::rowName<xi_reply_row>);

// A missing host is not treated as a failed call: panelShow returns true here, though a null reply
// from a real host makes it false. textGet still clears its output, and no debug line is written.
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
    // The second argument puts a "%5" after "b=". The arguments "3" and "4" then fill their own
    // markers, and "5" fills both places that now hold "%5", giving b=5 and e=5.
    script.debugTrace("a=%1 b=%2 c=%3 d=%4 e=%5", "1", "%5", "3", "4", "5", none, none, none, none);
    script.debugTrace("%9%8%7%6%5%4%3%2%1", "1", "2", "3", "4", "5", "6", "7", "8", "9");
    // Arguments that find no marker are dropped; they are not appended to the line.
    script.debugTrace("no markers, no line end", "x", none, none, none, none, none, none, none, none);
    // Arguments left out count as empty texts and still fill markers, so "%2" and "%9" vanish from
    // between their brackets.
    script.debugTrace("left out: [%1] [%2] [%9]", "one");
    EXPECT_EQ(capture.messages(),
              (strings{"a=1 b=5 c=3 d=4 e=5", "987654321", "no markers, no line end", "left out: [one] [] []"}));
}

}  // namespace
