// The wire between serve and its module's process: what one side writes the other
// reads back as it was, texts with line ends, quotes and bytes outside ASCII among
// them, each message on one line of ASCII; a line that is none of them is unknown.
#include "module_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes are picked to break a careless encoding: a line end, quotes, a tab, a control byte,
// 0xFF, which is never valid UTF-8, and the valid two-byte sequence C3 A9. The space before "end"
// is needed: a hex escape takes every hex digit after it, so without the space \xa9 would swallow
// the "e".
const std::string kAwkward = "line one\nline \"two\"\t\x01\xff\xc3\xa9 end";

// True when the line end is the last character and the only one. The loop stops one short of it:
// for "ab\n" it checks indices 0 and 1. Tabs and other control bytes below 0x80 pass.
bool oneAsciiLine(const std::string& line) {
    if (line.empty() || line.back() != '\n') return false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        // Where char is signed, a byte such as 0xFF is negative and would never compare as 0x80 or
        // more; the cast makes the check hold on every platform.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '\n' || c >= 0x80) return false;
    }
    return true;
}

// The read functions are given a line without its line end. This drops the last character whatever
// it is, so callers that care check oneAsciiLine first.
std::string withoutEnd(const std::string& line) { return line.substr(0, line.size() - 1); }

TEST(ModuleWire, ARequestComesBackAsItWasSent) {
    const std::string take = module_wire::takeRequest(kAwkward);
    ASSERT_TRUE(oneAsciiLine(take)) << take;
    const module_wire::request read = module_wire::readRequest(withoutEnd(take));
    EXPECT_EQ(read.what, module_wire::request::op::take);
    EXPECT_EQ(read.line, kAwkward);
    EXPECT_EQ(module_wire::readRequest(withoutEnd(module_wire::finishRequest())).what,
              module_wire::request::op::finish);
    EXPECT_EQ(module_wire::readRequest("{\"op\":\"state\"}").what, module_wire::request::op::unknown);
    EXPECT_EQ(module_wire::readRequest("not json").what, module_wire::request::op::unknown);
    // The right first word is not enough: a take with 2 in its second field, or with nothing after
    // that field, is unknown.
    EXPECT_EQ(module_wire::readRequest("take\t2\tinteger 1").what, module_wire::request::op::unknown);
    EXPECT_EQ(module_wire::readRequest("take\t1").what, module_wire::request::op::unknown);
    const module_wire::request whileAlive = module_wire::readRequest(withoutEnd(module_wire::takeRequest(kAwkward, true)));
    EXPECT_EQ(whileAlive.what, module_wire::request::op::take);
    EXPECT_TRUE(whileAlive.whileAlive);
    EXPECT_FALSE(read.whileAlive);
}

TEST(ModuleWire, EachMessageComesBackAsItWasWritten) {
    // The two flags at the end, ok and replyOut, get opposite values, so a reader that swapped
    // them would fail below.
    const trace_entry entry{trace_kind::command, kAwkward, "detail " + kAwkward, false, true};
    const std::string entryLine = module_wire::entryMessage(entry);
    ASSERT_TRUE(oneAsciiLine(entryLine)) << entryLine;
    const module_wire::message readEntry = module_wire::readMessage(withoutEnd(entryLine));
    ASSERT_EQ(readEntry.what, module_wire::message::kind::entry);
    EXPECT_EQ(readEntry.entry.kind, trace_kind::command);
    EXPECT_EQ(readEntry.entry.text, kAwkward);
    EXPECT_EQ(readEntry.entry.detail, "detail " + kAwkward);
    EXPECT_FALSE(readEntry.entry.ok);
    EXPECT_TRUE(readEntry.entry.replyOut);

    const module_wire::message call = module_wire::readMessage(withoutEnd(module_wire::callMessage(kAwkward)));
    EXPECT_EQ(call.what, module_wire::message::kind::call);
    EXPECT_EQ(call.text, kAwkward);
    EXPECT_EQ(module_wire::readMessage(withoutEnd(module_wire::idleMessage())).what, module_wire::message::kind::idle);

    module_wire::done_answer done;
    done.loaded = false;
    done.loadError = kAwkward;
    done.alive = true;
    // The second command holds a line end and a tab of its own, so comparing the whole list also
    // shows that no text is split in two or joined to its neighbour.
    done.commands = {"TG '1' '121' 'text'", kAwkward};
    done.error = "error " + kAwkward;
    done.skipped = true;
    done.crashed = "the module crashed in " + kAwkward;
    // json::array keeps the outer level an array; the inner pairs become one object, giving
    // [{"op":"add","path":"/x","value":1}].
    done.state = nlohmann::json::array({{{"op", "add"}, {"path", "/x"}, {"value", 1}}});
    const std::string doneLine = module_wire::doneMessage(done);
    ASSERT_TRUE(oneAsciiLine(doneLine)) << doneLine;
    const module_wire::message readDone = module_wire::readMessage(withoutEnd(doneLine));
    ASSERT_EQ(readDone.what, module_wire::message::kind::done);
    EXPECT_FALSE(readDone.done.loaded);
    EXPECT_EQ(readDone.done.loadError, kAwkward);
    EXPECT_TRUE(readDone.done.alive);
    EXPECT_EQ(readDone.done.crashed, done.crashed);
    EXPECT_TRUE(readDone.done.skipped);
    EXPECT_EQ(readDone.done.commands, done.commands);
    EXPECT_EQ(readDone.done.error, done.error);
    EXPECT_EQ(readDone.done.state, done.state);
    EXPECT_FALSE(readDone.done.parent);
}

TEST(ModuleWire, AParentCommandsReplyComesBackAsItWasOrAsNone) {
    // Comparing optionals checks presence as well as text, so a missing reply that came back as an
    // empty text would fail.
    for (const std::optional<std::string>& reply : {std::optional<std::string>(kAwkward), std::optional<std::string>()}) {
        module_wire::done_answer done;
        done.parent = true;
        done.reply = reply;
        const module_wire::message read = module_wire::readMessage(withoutEnd(module_wire::doneMessage(done)));
        ASSERT_EQ(read.what, module_wire::message::kind::done);
        EXPECT_TRUE(read.done.parent);
        EXPECT_EQ(read.done.reply, reply);
        EXPECT_EQ(read.done.crashed, "");  // no crash is told when there was none
    }
}

TEST(ModuleWire, ACrashReportAndOtherLinesAreToldApart) {
    // This line is put together from the prefix and has no line end to cut off; what follows the
    // prefix must come back as the text.
    const module_wire::message crash =
        module_wire::readMessage(std::string(module_wire::kCrashPrefix) + "the module crashed (SIGSEGV)");
    EXPECT_EQ(crash.what, module_wire::message::kind::crash);
    EXPECT_EQ(crash.text, "the module crashed (SIGSEGV)");
    // Some of these are near misses: an entry with x for its kind, one with four fields after the
    // word instead of five, an escape \q, an idle with something after it, and a done whose last
    // field is not valid JSON.
    for (const char* other : {"", "printed by the module", "{\"entry\":[1,2]}", "{\"done\":5}", "[1]", "entry\tx\t1\t0\ta\tb",
                              "entry\t2\t1\t0\ta", "call\tbad \\q escape", "done\t1\t1", "idle\tmore",
                              "done\t1\t1\t0\t0\t0\t0\t\t\t\t[not json"}) {
        EXPECT_EQ(module_wire::readMessage(other).what, module_wire::message::kind::unknown) << other;
    }
}

}  // namespace
