// The recorder in front of a probe script (probe_script.cpp), loaded from its file and
// driven by a host of the test's own: the script gets the very pointers the host sent,
// every buffer goes back to the side that made it, and the recording, flushed after
// every call, says what came on another thread and what the script threw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host_payloads.h"
#include "zorv_module_loader.h"

namespace {

namespace fs = std::filesystem;

// Formats with "%p" as the probe script does, so the two texts match exactly when the pointers do.
std::string address(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// Answers TG with a buffer of its own and counts what comes back.
class probe_host final : public zorv_client_callback {
public:
    // Frees nothing, since the host is a member of the fixture and goes away with it.
    void* scalarDeletingDestructor(unsigned) override { return this; }
    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            // The set holds the buffers handed out and not yet returned. Erasing succeeds once for
            // each, so a buffer released twice, or one made elsewhere, is counted and not deleted.
            if (out.erase(static_cast<char*>(payload))) {
                delete[] static_cast<char*>(payload);
            } else {
                ++foreignReleases;
            }
            return nullptr;
        }
        const std::string text = static_cast<const char*>(payload);
        commands.push_back(text);
        // Other commands get null, among them the XI the probe sends at its load, which the
        // recording then shows as "load-answer null".
        if (text.rfind("TG ", 0) != 0) return nullptr;
        char* reply = new char[sizeof "text=x"];
        std::memcpy(reply, "text=x", sizeof "text=x");
        out.insert(reply);
        return reply;
    }
    bool received(const std::string& command) const {
        for (const std::string& c : commands) {
            if (c == command) return true;
        }
        return false;
    }

    std::vector<std::string> commands;
    std::set<char*> out;
    int foreignReleases = 0;
};

class RecorderForwarding : public ::testing::Test {
protected:
    // The copy, its settings text and the recording share the test's name as their base, which
    // keeps tests running side by side off each other's files. The files are prepared first and
    // the module is loaded last.
    void SetUp() override {
        // A copy of the recorder for each test, which ctest may run beside the others.
        const std::string name = std::string("zorv_record_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path recorder = ZORV_RECORDER_MODULE;
        copy_ = name + recorder.extension().string();
        recording_ = name + ".scenario";
        // copy_file fails when the target exists, so a copy left by an earlier run has to go
        // first.
        fs::remove(copy_);
        fs::copy_file(recorder, copy_);
        // The stream is a temporary, closed at the end of this statement, so the settings are
        // complete on disk before the module is loaded.
        std::ofstream(name + ".txt") << "script=" ZORV_RECORDER_PROBE "\nrecord=" << recording_ << "\n";
        // Without this, a test could find the lines it looks for in the recording of an earlier
        // run.
        fs::remove(recording_);
        module_.emplace(copy_);
        zorv_load_function load = module_->loadFunction();
        ASSERT_NE(load, nullptr) << module_->error();
        script_ = load(&host_, "");
        ASSERT_NE(script_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then there may be no script to
        // destroy.
        if (!script_) return;
        zorv_destroy(script_);
        // The probe sends AS while it is being destroyed, so this can be checked only after
        // zorv_destroy, and it shows that the destruction got through the recorder to the script.
        EXPECT_TRUE(host_.received("AS"));
        EXPECT_TRUE(host_.out.empty()) << "a TG reply never came back";
        EXPECT_EQ(host_.foreignReleases, 0);
        EXPECT_FALSE(host_.received("XB")) << "the script was handed back a buffer that is not its own";
        // Comes after zorv_destroy, which still runs code from the module.
        module_.reset();
    }
    // Reads the file afresh while the script is still alive, which works because the recorder
    // flushes after every call. Binary mode keeps the line ends as they were written.
    std::string recording() const {
        std::ifstream in(recording_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string recording_;
    std::string copy_;
    std::optional<zorv_module> module_;
    probe_host host_;
    zorv_client_callback* script_ = nullptr;
};

TEST_F(RecorderForwarding, EveryEventReachesTheScriptWithTheHostsOwnPointer) {
    control_payload press("1", "111", "pressed");
    status_payload status(15, 1, "level");
    char parent[] = "a.b=c";
    unsigned char blob[16] = {};
    struct event {
        void* payload;
        int kind;
    };
    const event events[] = {{press.record(), NOTIFY_CONTROL}, {status.record(), NOTIFY_STATUS},
                            {parent, NOTIFY_PARENT},          {blob, NOTIFY_POINTER},
                            {blob, NOTIFY_RECORD},            {integerPayload(42), NOTIFY_INTEGER}};
    for (const event& e : events) {
        char* result = script_->notify(e.payload, e.kind);
        // The probe reports the address it was given, so a recorder that passed on a copy of the
        // payload would fail here even if the contents were equal. For the integer event the value
        // 42 is itself the pointer.
        EXPECT_TRUE(host_.received("XP " + address(e.payload) + " " + std::to_string(e.kind))) << "kind " << e.kind;
        if (e.kind == NOTIFY_PARENT) {
            // Fatal, as the reply is read and handed back just below.
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result, "reply:a.b=c");
            script_->notify(result, NOTIFY_RELEASE);  // back to the script, which made it
        } else {
            EXPECT_EQ(result, nullptr) << "kind " << e.kind;
        }
    }
    EXPECT_TRUE(host_.received("TG '1' '121' 'text'"));
    // The parent text is a writable array, and neither the recorder nor the script may have
    // changed it on the way.
    EXPECT_STREQ(parent, "a.b=c");
    const std::string written = recording();
    // The probe asks TG while it handles the press, yet the answer is written above the press
    // line.
    EXPECT_NE(written.find("answer =text=x TG '1' '121' 'text'\npress 1 111 pressed\n"), std::string::npos) << written;
    EXPECT_NE(written.find("parent a.b=c\nexpect XP "), std::string::npos) << written;
    EXPECT_NE(written.find("expect-reply reply:a.b=c\n"), std::string::npos) << written;
    // What the host answered during the load stands above every other line.
    EXPECT_NE(written.find("\nload-answer null XI '1' 'alm_'\nexpect PS '1' 'p1.zorv_ui'\n"),
              std::string::npos)
        << written;
}

TEST_F(RecorderForwarding, ACallFromAnotherThreadIsForwardedAndRecordedAsAProblem) {
    // Joined before anything is checked, so the host's list of commands is never used by two
    // threads at once. The 7 expected below is the number of NOTIFY_INTEGER.
    std::thread other([this] { script_->notify(integerPayload(5), NOTIFY_INTEGER); });
    other.join();
    EXPECT_TRUE(host_.received("XP " + address(integerPayload(5)) + " 7"));
    EXPECT_NE(recording().find("# problem: notify came on another thread than the load's; it is forwarded\n"),
              std::string::npos)
        << recording();
}

TEST_F(RecorderForwarding, TheScriptsExceptionGoesOnToTheHostAfterTheEventIsWritten) {
    try {
        // The probe sends its XP line first and throws for 13 afterwards, so the recording holds
        // the event, then the expected command, then the problem line.
        script_->notify(integerPayload(13), NOTIFY_INTEGER);
        // Reached only when notify returns normally, which would mean the exception was swallowed
        // on the way.
        ADD_FAILURE() << "the script's exception did not reach the host";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "probe");
    }
    const std::string written = recording();
    EXPECT_NE(written.find("integer 13\nexpect XP " + address(integerPayload(13)) +
                           " 7\n# problem: the script's notify ended with an exception, which goes on to the host\n"),
              std::string::npos)
        << written;
}

}  // namespace
