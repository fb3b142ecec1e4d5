/*
 * Follows a host notification through notify to the handler its kind selects, and checks what a
 * script sends when it is destroyed. The test script records each handler call as a name and a
 * detail text, while the recording host keeps what was sent, so a test can show both that the
 * right handler ran and that nothing else happened. The kind decides how the payload is read: as a
 * record, as text to parse, as a number held in the pointer itself, or not at all. A parent
 * command may return a text buffer, which the caller gives back with a release notification.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "host_payloads.h"
#include "recording_host.h"
#include "test_rows.h"
#include "test_script.h"

namespace {

using test_rows::operator<<;

class Dispatcher : public ::testing::Test {
protected:
    // The host must outlive the script, whose destruction sends a last command to it, so it is
    // declared first.
    recording_host host;
    test_script script{&host, "scripts"};
};

// A new script keeps the host's pointer and sends nothing until it is used. Alarm handling starts
// switched off, which is why the control events in this fixture reach the handler.
TEST_F(Dispatcher, ConstructionKeepsHostAndPathAndSendsNothing) {
    EXPECT_EQ(script.hostField(), &host);
    EXPECT_STREQ(static_cast<const char*>(script.path()), "scripts");
    EXPECT_FALSE(script.alarmHandlingOn());
    EXPECT_TRUE(host.calls().empty());
}

// Shared by two tables: the value is a notification kind in one and an integer payload in the
// other.
struct number_row {
    const char* name;
    int value;
};

class KindOutsideTheRange : public testing::TestWithParam<number_row> {};

TEST_P(KindOutsideTheRange, CallsNothing) {
    recording_host host;
    test_script script(&host, "");
    char payload[] = "x";
    EXPECT_EQ(script.notify(payload, GetParam().value), nullptr);
    // The same kind is tried with a null payload too: an unknown kind must be ignored whatever
    // comes with it.
    EXPECT_EQ(script.notify(nullptr, GetParam().value), nullptr);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(host.calls().empty());
}

// NOTIFY_COMMAND stands among the unknown kinds because a script has no handler for it.
const number_row kKindsOutside[] = {
    {"a command", NOTIFY_COMMAND}, {"8", 8},     {"9", 9}, {"minus 1", -1}, {"100", 100},
    {"int min", INT_MIN},          {"int max", INT_MAX},
};
INSTANTIATE_TEST_SUITE_P(Dispatcher, KindOutsideTheRange, testing::ValuesIn(kKindsOutside),
                         test_rows::rowName<number_row>);

TEST_F(Dispatcher, StatusEventReachesItsHandlerAndReturnsNull) {
    status_payload event(15, 2, "ABC");
    EXPECT_EQ(script.notify(event.record(), NOTIFY_STATUS), nullptr);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].handler, "status");
    EXPECT_EQ(script.calls[0].detail, "15|2|ABC");

    // A negative index passes through unchanged, and an empty text leaves the last field of the
    // detail empty.
    status_payload empty(1, -4, "");
    script.notify(empty.record(), NOTIFY_STATUS);
    EXPECT_EQ(script.calls[1].detail, "1|-4|");
}

// The path is split at '=': "press=down" gives property "press" and value "down", while "alarm"
// without '=' is all property and has an empty value. With alarm handling off, even ActionAll goes
// to the handler.
TEST_F(Dispatcher, ControlEventReachesItsHandler) {
    control_payload withValue("1", "112", "press=down");
    control_payload withoutValue("2", "ActionAll", "alarm");
    EXPECT_EQ(script.notify(withValue.record(), NOTIFY_CONTROL), nullptr);
    EXPECT_EQ(script.notify(withoutValue.record(), NOTIFY_CONTROL), nullptr);
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[0].detail, "1|112|press|down");
    EXPECT_EQ(script.calls[1].detail, "2|ActionAll|alarm|");
    EXPECT_TRUE(host.calls().empty()) << "alarm handling is off";
}

// The handler is still called for a null record, with four empty texts for a control event and
// with two zeros and an empty text for a status event.
TEST_F(Dispatcher, NullRecordsReadAsEmpty) {
    script.notify(nullptr, NOTIFY_CONTROL);
    script.notify(nullptr, NOTIFY_STATUS);
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[0].detail, "|||");
    EXPECT_EQ(script.calls[1].detail, "0|0|");
}

// The views that copy nothing read a null record, and a record without texts, as the
// empty text, never as null.
TEST(RecordViews, ANullRecordOrTextReadsAsEmpty) {
    const control_notify noControl(nullptr);
    // EXPECT_STREQ tells a null pointer from an empty string, so this fails if the view returns
    // null.
    EXPECT_STREQ(noControl.panelView(), "");
    EXPECT_STREQ(noControl.idView(), "");
    const status_notify noStatus(nullptr);
    EXPECT_STREQ(noStatus.textView(), "");
    EXPECT_EQ(noStatus.device(), 0);
    EXPECT_EQ(noStatus.index(), 0);

    const control_record withoutTexts{{0, 0}, nullptr, nullptr, nullptr};
    const control_notify control(&withoutTexts);
    EXPECT_STREQ(control.panelView(), "");
    EXPECT_STREQ(control.idView(), "");
}

struct parent_row {
    const char* name;
    // No value means a null payload; an empty string is passed as a real pointer to an empty text.
    std::optional<std::string> payload;
    std::string reply;
    std::string seen;  // name|parts|=value, as the handler saw the parse
};

class ParentCommand : public testing::TestWithParam<parent_row> {};

// The handler sees the command parsed, the host's text stays as it was, and the
// handler's text comes back as a reply buffer that the host hands back (none for the
// empty text).
TEST_P(ParentCommand, IsParsedAndItsReplyReturned) {
    const parent_row& r = GetParam();
    recording_host host;
    test_script script(&host, "");
    script.parentReply = r.reply;
    // The command is passed in this writable copy, so a parse that changed it in place would show
    // up when it is compared with the row afterwards.
    std::string original = r.payload.value_or("");
    char* const payload = r.payload ? original.data() : nullptr;
    char* const result = script.notify(payload, NOTIFY_PARENT);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].detail, r.seen);
    if (r.payload) {
        EXPECT_EQ(original, *r.payload) << "the host's text must stay unchanged";
    }
    if (r.reply.empty()) {
        EXPECT_EQ(result, nullptr);
    } else {
        ASSERT_NE(result, nullptr);
        // The reply is compared before it is released, because the buffer must not be read once it
        // has been given back.
        EXPECT_EQ(std::string(result), r.reply);
        EXPECT_EQ(script.notify(result, NOTIFY_RELEASE), nullptr);
    }
}

// In "a.b.c=d.e" the name is "a", the parts are "b" and "c", and the value starts at '=', so the
// dot in "d.e" does not add a third part. The last row shows that a null command still gets its
// reply.
const parent_row kParentCommands[] = {
    {"parts and a value", "a.b.c=d.e", "abc", "a|2|=d.e"},
    {"one part, no reply", "a.b", "", "a|1|"},
    {"empty", "", "", "|0|"},
    {"null", std::nullopt, "x", "|0|"},
};
INSTANTIATE_TEST_SUITE_P(Dispatcher, ParentCommand, testing::ValuesIn(kParentCommands),
                         test_rows::rowName<parent_row>);

// Parent commands of every length from one character to well beyond any area a parse
// might use on the stack: each is read whole, its long name or its long value, and the
// reply as long comes back whole.
TEST(ParentCommandLength, EveryLengthIsReadWhole) {
    for (std::size_t length = 1; length <= 700; ++length) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        recording_host host;
        test_script script(&host, "");
        const std::string name(length, 'n');
        std::string withName = name + ".x=v";
        // The reply is as long as the name, so reading the command and copying the reply are
        // tested at the same length.
        script.parentReply = name;
        char* const reply = script.notify(withName.data(), NOTIFY_PARENT);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(std::string(reply), name);
        script.notify(reply, NOTIFY_RELEASE);

        const std::string value(length, 'v');
        std::string withValue = "a.b=" + value;
        // Without this reset the second command would return the earlier reply in a buffer that
        // nobody gives back.
        script.parentReply = "";
        EXPECT_EQ(script.notify(withValue.data(), NOTIFY_PARENT), nullptr);
        // Two calls, although notify ran three times: the release in between reaches no handler.
        ASSERT_EQ(script.calls.size(), 2u);
        EXPECT_EQ(script.calls[0].detail, name + "|1|=v");
        EXPECT_EQ(script.calls[1].detail, "a|1|=" + value);
        EXPECT_EQ(withName, name + ".x=v") << "the host's text must stay unchanged";
    }
}

struct kind_row {
    const char* name;
    int kind;
    const char* handler;
};

class EachKind : public testing::TestWithParam<kind_row> {};

// The payload must suit the kind, because records and texts are really read. The address of the
// marker serves for the pointer and record kinds, and the integer kind carries 5 in place of an
// address. A single recorded call shows that no second handler ran.
TEST_P(EachKind, ReachesOnlyItsOwnHandler) {
    const kind_row& r = GetParam();
    recording_host host;
    test_script script(&host, "");
    status_payload status(15, 1, "s");
    control_payload control("1", "111", "pressed");
    char path[] = "a.b";
    int marker = 0;
    void* payload = &marker;
    if (r.kind == NOTIFY_STATUS) payload = status.record();
    if (r.kind == NOTIFY_CONTROL) payload = control.record();
    if (r.kind == NOTIFY_PARENT) payload = path;
    if (r.kind == NOTIFY_INTEGER) payload = reinterpret_cast<void*>(std::intptr_t{5});
    EXPECT_EQ(script.notify(payload, r.kind), nullptr);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].handler, r.handler);
    EXPECT_TRUE(host.calls().empty());
}

const kind_row kKinds[] = {
    {"status", NOTIFY_STATUS, "status"},    {"control", NOTIFY_CONTROL, "control"},
    {"parent", NOTIFY_PARENT, "parent"},    {"pointer", NOTIFY_POINTER, "pointer"},
    {"record", NOTIFY_RECORD, "record"},    {"integer", NOTIFY_INTEGER, "integer"},
};
INSTANTIATE_TEST_SUITE_P(Dispatcher, EachKind, testing::ValuesIn(kKinds), test_rows::rowName<kind_row>);

// Matters for callers that release whatever a parent command returned, since an empty reply comes
// back as null.
TEST_F(Dispatcher, ReleaseOfNullIsIgnored) {
    EXPECT_EQ(script.notify(nullptr, NOTIFY_RELEASE), nullptr);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(Dispatcher, PointerAndRecordPayloadsPassUnread) {
    int marker = 0;
    EXPECT_EQ(script.notify(&marker, NOTIFY_POINTER), nullptr);
    EXPECT_EQ(script.lastPointer, &marker);
    // An address that is not meant to be readable: a dispatcher that looked into the record would
    // most likely crash here instead of passing the pointer on.
    void* unreadable = reinterpret_cast<void*>(std::uintptr_t{0x10});
    EXPECT_EQ(script.notify(unreadable, NOTIFY_RECORD), nullptr);
    EXPECT_EQ(script.lastRecord, unreadable);
    EXPECT_TRUE(host.calls().empty());
}

class IntegerPayload : public testing::TestWithParam<number_row> {};

TEST_P(IntegerPayload, IsTheHandlersValue) {
    recording_host host;
    test_script script(&host, "");
    const int value = GetParam().value;
    // The int is widened to pointer size before the cast, which keeps its sign: -1 has to arrive
    // as -1 where pointers are wider than int too.
    EXPECT_EQ(script.notify(reinterpret_cast<void*>(static_cast<std::intptr_t>(value)), NOTIFY_INTEGER), nullptr);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].handler, "integer");
    EXPECT_EQ(script.calls[0].detail, std::to_string(value));
    EXPECT_TRUE(host.calls().empty());
}

// Zero looks just like a null payload and must still reach the handler as a number; the two ends
// of the int range check that no bits are lost.
const number_row kIntegers[] = {
    {"42", 42}, {"0", 0}, {"minus 1", -1}, {"int min", INT_MIN}, {"int max", INT_MAX},
};
INSTANTIATE_TEST_SUITE_P(Dispatcher, IntegerPayload, testing::ValuesIn(kIntegers), test_rows::rowName<number_row>);

TEST_F(Dispatcher, CommandsReceivedByTheScriptAreIgnored) {
    // A well-formed command, so it is ignored because of its kind and not because of its text.
    char command[] = "RR 15 1 12";
    EXPECT_EQ(script.notify(command, NOTIFY_COMMAND), nullptr);
    EXPECT_TRUE(script.calls.empty());
}

// A script whose own destructor sends a command, to show where "AS" comes.
class farewell_script : public test_script {
public:
    using test_script::test_script;
    // A derived destructor runs before that of its base, so the script can still send here and
    // this command comes ahead of "AS".
    ~farewell_script() override { textPut("text", "bye", "1", "215"); }
};

TEST(Destruction, SendsAsOnceAfterTheDerivedDestructor) {
    recording_host host;
    zorv_destroy(new farewell_script(&host, ""));
    ASSERT_EQ(host.commands().size(), 2u);
    EXPECT_EQ(host.commands()[0], "TP 'text=bye' '1' '215'");
    EXPECT_EQ(host.commands()[1], "AS");
    // Destroying the script must not destroy the host, which the script uses but does not own.
    EXPECT_EQ(host.destroyAttempts(), 0);
}

// The object lives in an array on the stack, so freeing its memory would be an error; with flags 0
// the entry runs the destructor and returns the object's address. The object is gone after this
// call and must not be destroyed a second time.
TEST(Destruction, EntryZeroWithoutTheFreeBitOnlyDestroys) {
    recording_host host;
    alignas(test_script) unsigned char storage[sizeof(test_script)];
    auto* script = new (storage) test_script(&host, "");
    EXPECT_EQ(script->scalarDeletingDestructor(0), static_cast<void*>(storage));
    EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
}

class failing_script : public test_script {
public:
    // The base part is complete when the exception is thrown, so C++ runs the base destructors
    // though not that of this class. That is how "AS" is sent for an object that never finished
    // construction.
    failing_script(zorv_client_callback* hostCallback) : test_script(hostCallback, "") {
        throw std::runtime_error("construction failed");
    }
};

TEST(Destruction, AFailedDerivedConstructionStillSendsAs) {
    recording_host host;
    EXPECT_THROW(failing_script{&host}, std::runtime_error);
    EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
}

}  // namespace
