// The listener of the debugger output that hosts and tests use to see the module's
// messages.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "zorv_debug_output.h"

namespace {

using strings = std::vector<std::string>;

TEST(DebugCapture, CollectsMessagesInOrderUntilCleared) {
    zorv_debug_capture capture;
    zorv_debug_output("first");
    zorv_debug_output("second\n");
    zorv_debug_output(nullptr);
    EXPECT_EQ(capture.messages(), (strings{"first", "second\n"}));
    capture.clear();
    EXPECT_TRUE(capture.messages().empty());
    zorv_debug_output("third");
    EXPECT_EQ(capture.messages(), strings{"third"});
    EXPECT_EQ(capture.lost(), 0);
}

TEST(DebugCapture, NothingIsRecordedWithoutAnActiveCapture) {
    zorv_debug_capture::record("nobody listens");
    { zorv_debug_capture earlier; }
    zorv_debug_output("after the capture ended");
    zorv_debug_capture capture;
    EXPECT_TRUE(capture.messages().empty());
}

// A capture that has ended keeps nothing: a line recorded after it is dropped, and the
// storage the capture lived in is not touched. That storage is cleared once the capture
// is gone, so a line that still reached it would leave its mark there.
TEST(DebugCapture, ALineRecordedAfterItsCaptureEndedIsDropped) {
    alignas(zorv_debug_capture) unsigned char storage[sizeof(zorv_debug_capture)];
    auto* capture = new (storage) zorv_debug_capture;
    zorv_debug_output("while it lives");
    EXPECT_EQ(capture->messages(), strings{"while it lives"});
    capture->~zorv_debug_capture();
    std::memset(storage, 0, sizeof storage);
    zorv_debug_capture::record("after it ended");
    zorv_debug_output("after it ended");
    const unsigned char cleared[sizeof storage] = {};
    EXPECT_EQ(std::memcmp(storage, cleared, sizeof storage), 0) << "a line reached the ended capture";
}

TEST(DebugCapture, AMessageThatCannotBeKeptIsCountedNotThrown) {
    int heard = 0;
    zorv_debug_capture capture([&](const std::string&) {
        ++heard;
        throw std::bad_alloc();
    });
    zorv_debug_output("one");
    zorv_debug_output("two");
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(capture.lost(), 2);
}

#if !defined(_WIN32)
std::vector<std::string> earlierSink;

TEST(DebugCapture, TheSinkBeforeItComesBackAfterIt) {
    const zorv_debug_sink original = zorv_set_debug_sink([](const char* text) { earlierSink.emplace_back(text); });
    {
        zorv_debug_capture capture;
        zorv_debug_output("captured");
        EXPECT_EQ(capture.messages(), strings{"captured"});
    }
    zorv_debug_output("back to the earlier sink");
    zorv_set_debug_sink(original);
    EXPECT_EQ(earlierSink, strings{"back to the earlier sink"});
}
#endif

}  // namespace
