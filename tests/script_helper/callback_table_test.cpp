// The host reaches a script object only through its table: entry 0 destroys (bit 0 of
// the flags frees as well), entry 1 is notify. These tests call the entries by
// position, as a host built with another compiler does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "recording_host.h"
#include "test_script.h"

namespace {

#if defined(__i386__)
#  define ZORV_THISCALL __attribute__((thiscall))
#else
#  define ZORV_THISCALL
#endif

// GCC applies thiscall to plain function types too, but calls that pedantic.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using destroy_entry = void*(ZORV_THISCALL*)(void* self, unsigned flags);
using notify_entry = char*(ZORV_THISCALL*)(void* self, void* payload, int kind);
#pragma GCC diagnostic pop

void* const* tableOf(void* object) { return *static_cast<void* const* const*>(object); }

template <typename Entry>
Entry entry(void* object, int position) {
    Entry function;
    static_assert(sizeof function == sizeof(void*), "table entries are plain code pointers");
    const void* slot = tableOf(object)[position];
    std::memcpy(&function, &slot, sizeof function);
    return function;
}

TEST(CallbackTable, NotifyIsEntryOneAndTheDestructorEntryZero) {
    recording_host host;
    zorv_client_callback* object = new test_script(&host, "");
    auto* script = static_cast<test_script*>(object);
    script->parentReply = "abc";

    char path[] = "a.b";
    char* reply = entry<notify_entry>(object, 1)(object, path, NOTIFY_PARENT);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(reply, "abc");
    EXPECT_EQ(entry<notify_entry>(object, 1)(object, reply, NOTIFY_RELEASE), nullptr);
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].detail, "a|1|");

    EXPECT_EQ(entry<destroy_entry>(object, 0)(object, 1), static_cast<void*>(object));
    EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
}

TEST(CallbackTable, TheHostInterfaceHasTwoEntriesAndNoData) {
    struct bare : zorv_client_callback {
        void* scalarDeletingDestructor(unsigned) override { return this; }
        char* notify(void*, int) override { return nullptr; }
    };
    EXPECT_EQ(sizeof(bare), sizeof(void*)) << "only the table pointer";
}

}  // namespace
