#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host_payloads.h"
#include "recording_host.h"
#include "test_script.h"

namespace {

class Dispatcher : public ::testing::Test {
protected:
    recording_host host;
    test_script script{&host, "scripts"};
};

TEST_F(Dispatcher, ConstructionKeepsHostAndPathAndSendsNothing) {
    EXPECT_EQ(script.hostField(), &host);
    EXPECT_STREQ(static_cast<const char*>(script.path()), "scripts");
    EXPECT_FALSE(script.alarmHandlingOn());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Dispatcher, KindsOutsideTheRangeCallNothing) {
    char payload[] = "x";
    for (int kind : {int{NOTIFY_COMMAND}, 8, 9, -1, 100, INT_MIN, INT_MAX}) {
        EXPECT_EQ(script.notify(payload, kind), nullptr) << kind;
        EXPECT_EQ(script.notify(nullptr, kind), nullptr) << kind;
    }
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Dispatcher, StatusEventReachesItsHandlerAndReturnsNull) {
    status_payload event(15, 2, "ABC");
    EXPECT_EQ(script.notify(event.record(), NOTIFY_STATUS), nullptr);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].handler, "status");
    EXPECT_EQ(script.calls[0].detail, "15|2|ABC");

    status_payload empty(1, -4, "");
    script.notify(empty.record(), NOTIFY_STATUS);
    EXPECT_EQ(script.calls[1].detail, "1|-4|");
}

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

TEST_F(Dispatcher, ParentCommandIsParsedAndItsReplyReturned) {
    struct row {
        const char* payload;
        const char* reply;
        const char* seen;
    };
    const row rows[] = {
        {"a.b.c=d.e", "abc", "a|2|=d.e"},
        {"a.b", "", "a|1|"},
        {"", "", "|0|"},
        {nullptr, "x", "|0|"},
    };
    for (const row& r : rows) {
        script.calls.clear();
        script.parentReply = r.reply;
        std::string original = r.payload ? r.payload : "";
        char* payload = r.payload ? original.data() : nullptr;
        char* result = script.notify(payload, NOTIFY_PARENT);
        ASSERT_EQ(script.calls.size(), 1u);
        EXPECT_EQ(script.calls[0].detail, r.seen);
        if (r.payload) {
            EXPECT_EQ(original, r.payload) << "the host's text must stay unchanged";
        }
        if (std::strlen(r.reply) == 0) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result, r.reply);
            EXPECT_EQ(script.notify(result, NOTIFY_RELEASE), nullptr);
        }
    }
}

TEST_F(Dispatcher, EachKindReachesOnlyItsOwnHandler) {
    status_payload status(15, 1, "s");
    control_payload control("1", "111", "pressed");
    char path[] = "a.b";
    int marker = 0;
    struct row {
        int kind;
        void* payload;
        const char* handler;
    };
    const row rows[] = {
        {NOTIFY_STATUS, status.record(), "status"},
        {NOTIFY_CONTROL, control.record(), "control"},
        {NOTIFY_PARENT, path, "parent"},
        {NOTIFY_POINTER, &marker, "pointer"},
        {NOTIFY_RECORD, &marker, "record"},
        {NOTIFY_INTEGER, reinterpret_cast<void*>(std::intptr_t{5}), "integer"},
    };
    for (const row& r : rows) {
        script.calls.clear();
        EXPECT_EQ(script.notify(r.payload, r.kind), nullptr) << r.kind;
        ASSERT_EQ(script.calls.size(), 1u) << "kind " << r.kind;
        EXPECT_EQ(script.calls[0].handler, r.handler) << "kind " << r.kind;
    }
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Dispatcher, ReleaseOfNullIsIgnored) {
    EXPECT_EQ(script.notify(nullptr, NOTIFY_RELEASE), nullptr);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(Dispatcher, PointerRecordAndIntegerPayloadsPassUnread) {
    int marker = 0;
    EXPECT_EQ(script.notify(&marker, NOTIFY_POINTER), nullptr);
    EXPECT_EQ(script.lastPointer, &marker);
    void* unreadable = reinterpret_cast<void*>(std::uintptr_t{0x10});
    EXPECT_EQ(script.notify(unreadable, NOTIFY_RECORD), nullptr);
    EXPECT_EQ(script.lastRecord, unreadable);
    for (int value : {42, 0, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(script.notify(reinterpret_cast<void*>(static_cast<std::intptr_t>(value)), NOTIFY_INTEGER), nullptr);
        EXPECT_EQ(script.calls.back().handler, "integer");
        EXPECT_EQ(script.calls.back().detail, std::to_string(value));
    }
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(Dispatcher, CommandsReceivedByTheScriptAreIgnored) {
    char command[] = "RR 15 1 12";
    EXPECT_EQ(script.notify(command, NOTIFY_COMMAND), nullptr);
    EXPECT_TRUE(script.calls.empty());
}

// A script whose own destructor sends a command, to show where "AS" comes.
class farewell_script : public test_script {
public:
    using test_script::test_script;
    ~farewell_script() override { textPut("text", "bye", "1", "215"); }
};

TEST(Destruction, SendsAsOnceAfterTheDerivedDestructor) {
    recording_host host;
    zorv_destroy(new farewell_script(&host, ""));
    ASSERT_EQ(host.commands().size(), 2u);
    EXPECT_EQ(host.commands()[0], "TP 'text=bye' '1' '215'");
    EXPECT_EQ(host.commands()[1], "AS");
    EXPECT_EQ(host.destroyAttempts(), 0);
}

TEST(Destruction, EntryZeroWithoutTheFreeBitOnlyDestroys) {
    recording_host host;
    alignas(test_script) unsigned char storage[sizeof(test_script)];
    auto* script = new (storage) test_script(&host, "");
    EXPECT_EQ(script->scalarDeletingDestructor(0), static_cast<void*>(storage));
    EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
}

class failing_script : public test_script {
public:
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
