// zorv::test_host as a script author meets it in GoogleTest: scripts constructed
// against it and a built module loaded through its export, the actions, the commands
// and replies it records, and the faults of a script it names without dying of them.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <zorv/zorv_test_host.h>

#include <zorv/zorv_script_helper.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using commands = std::vector<std::string>;

// Panel 1 shows p.zorv_ui; button 111 copies entry 121's text to device 6 index 1;
// device texts are echoed to entry 200; the parent command "echo" answers "echoed".
class copy_panel : public zorv_script_helper {
public:
    // Both calls happen during construction, so the host records PS and then IR as the commands of
    // the load, in this order. The path given to load() ends up in front of the file name:
    // "panels" gives 'panels/p.zorv_ui'.
    copy_panel(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "p.zorv_ui", zorv_string());
        sendIR(6, 1, 3, false);
    }
    void onControlEvent(control_notify& event) override {
        // The panel is compared as well as the control, so a press of 111 on panel 2 is handled
        // without sending a command.
        if (event.panel() == "1" && event.id() == "111") {
            zorv_string text;
            // Sends TG and takes the text from the reply; the helper hands the reply buffer back
            // itself, so the host holds none after the press.
            textGet("text", "1", "121", text);
            // The index and the flag end the command, so "Hello panel" becomes IW 6 'Hello panel'
            // 1 0.
            sendIW(6, text, 1, false);
        }
        // %1 stands for the first argument. A press with "pressed=hi" is traced as "said hi", so
        // value() is the part behind the equals sign.
        if (event.id() == "say") debugTrace("said %1", event.value(), "", "", "", "", "", "", "", "");
    }
    int onStatusEvent(status_notify& event) override {
        // A status text ALARM leaves as TP 'text=ALARM' '1' '200', whichever device and index it
        // came from.
        textPut("text", event.text(), "1", "200");
        return 0;
    }
    zorv_string onParentCommand(parent_notify& event) override {
        // An empty string means no answer: the host's parent() then gives nullopt.
        return std::string(event.path().name) == "echo" ? zorv_string("echoed") : zorv_string();
    }
    void onPointerEvent(void*) override {}
};

// Faults on request, by the pressed control's identifier: a reply handed back twice,
// a pointer never given handed back, a reply kept, a TG for a panel never shown, and
// an exception out of the handler.
class faulty_panel : public zorv_script_helper {
public:
    faulty_panel(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "p.zorv_ui", zorv_string());
    }
    void onControlEvent(control_notify& event) override {
        const std::string id(event.id());
        if (id == "twice") {
            // Sent straight to the host and not through textGet(), so the script itself has the
            // reply buffer and has to hand it back.
            char* reply = command("TG '1' 'twice' 'text'");
            host->notify(reply, NOTIFY_RELEASE);
            // The first release is the proper one; this second one is what the host has to notice.
            host->notify(reply, NOTIFY_RELEASE);
        } else if (id == "foreign") {
            host->notify(foreign_, NOTIFY_RELEASE);
        } else if (id == "keep") {
            kept_ = command("TG '1' 'keep' 'text'");
        } else if (id == "hidden") {
            zorv_string text;
            // The constructor shows panel 1 only, so a TG for panel 9 names a panel the host does
            // not know.
            textGet("text", "9", "121", text);
        } else if (id == "throw") {
            throw std::runtime_error("boom from a press");
        }
    }
    int onStatusEvent(status_notify&) override { return 0; }
    // The parent command "long" gets a reply over the host's limit, "wide" one of 300 bytes.
    zorv_string onParentCommand(parent_notify& event) override {
        const std::string name = event.path().name;
        if (name == "wide") return zorv_string(std::string(300, 'x').c_str());
        if (name != "long") return {};
        // (2 << 20) + 1 is 2,097,153 bytes, the number the expected problem spells out, and well
        // over the limit of 1 MiB, which is 1,048,576.
        return zorv_string(std::string((2u << 20) + 1, 'x').c_str());
    }
    void onPointerEvent(void*) override {}

private:
    // notify() takes a pointer to non-const data, so the literal's const is cast away to pass it
    // on.
    char* command(const char* text) { return host->notify(const_cast<char*>(text), NOTIFY_COMMAND); }
    // Lives inside the script object, so its address cannot be one that the host gave out as a
    // reply.
    char foreign_[8] = "mine";
    char* kept_ = nullptr;
};

// The failure handler of one test: it keeps the messages instead of failing the test.
std::vector<std::string> handed;
std::vector<int> handedLines;
// The handler is installed as a plain function pointer and can hold no state, which is why the
// messages go to variables outside it.
void keepMessage(const std::string& message, const zorv::call_site& site) {
    handed.push_back(message);
    handedLines.push_back(site.line);
}
// Swaps the failure handler for the length of a scope and puts the earlier one back at the end. A
// test declares it before its host: the host is then destroyed first, and a report from its
// destructor still arrives here.
class failure_messages {
public:
    failure_messages() : previous_(zorv::test_host::setFailureHandler(&keepMessage)) {
        // The lists are shared by the tests of this program, so each use starts by emptying them.
        handed.clear();
        handedLines.clear();
    }
    ~failure_messages() { zorv::test_host::setFailureHandler(previous_); }

private:
    zorv::test_host::failure_handler previous_;
};

TEST(TestHost, LoadConstructsTheScriptAgainstTheHost) {
    zorv::test_host host;
    copy_panel& script = host.load<copy_panel>("panels");
    EXPECT_TRUE(host.loaded());
    EXPECT_EQ(host.commands(), (commands{"PS '1' 'panels/p.zorv_ui'", "IR 6 1 3"}));
    EXPECT_EQ(host.panelFile("1"), "panels/p.zorv_ui");
    // A notify of a kind the script does not know is answered with a null pointer.
    EXPECT_EQ(script.notify(nullptr, 99), nullptr);
    // IR 6 1 3 is kept for device 6 as the pair of its last two numbers, (1, 3).
    EXPECT_EQ(host.device(6).ranges.at("IR"), (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_TRUE(host.unload());
    // commands() covers the latest action only, so after the unload just AS is left, without the
    // PS and IR of the load. The reference script is not to be used from here on.
    EXPECT_EQ(host.commands(), commands{"AS"});
    EXPECT_TRUE(host.problems().empty()) << host.report();
}

TEST(TestHost, PressAnswersTgFromThePanelAndRecordsTheCommandsOfThatPressOnly) {
    zorv::test_host host;
    host.load<copy_panel>();
    host.set("1", "121", "text", "Hello panel");
    // Setting a property may either clear the list or leave the load's commands in it; the test
    // accepts both, but no new command.
    EXPECT_TRUE(host.commands().empty() || host.commands() == (commands{"PS '1' 'p.zorv_ui'", "IR 6 1 3"}));
    EXPECT_TRUE(host.press("1", "111"));
    EXPECT_EQ(host.commands(), (commands{"TG '1' '121' 'text'", "IW 6 'Hello panel' 1 0"}));
    EXPECT_EQ(host.device(6).text(1), "Hello panel");
    EXPECT_TRUE(host.device(6).written(1));
    EXPECT_FALSE(host.device(6).written(2));
    EXPECT_TRUE(host.heldReplies().empty());
    // The script ignores button 111 on panel 2, yet the press counts as carried out: true means
    // that the handler returned, not that it sent anything.
    EXPECT_TRUE(host.press("2", "111"));
    EXPECT_TRUE(host.commands().empty());
    // The four are PS and IR from the load and TG and IW from the first press; this list is not
    // emptied between actions.
    EXPECT_EQ(host.allCommands().size(), 4u);
    // The reply and its release stand on adjoining lines with the same buffer number, which shows
    // that the helper gave the buffer back before it sent IW.
    EXPECT_NE(host.exchange().find("-> TG '1' '121' 'text'   => \"text=Hello panel\" (buffer #2)\n<- buffer #2 handed back\n"),
              std::string::npos)
        << host.exchange();
}

TEST(TestHost, SetBeforeTheLoadPreparesThePanel) {
    zorv::test_host host;
    // No script exists yet; the host keeps the value and answers the later TG with it.
    host.set("1", "121", "text", "early");
    host.load<copy_panel>();
    host.press("1", "111");
    EXPECT_EQ(host.device(6).text(1), "early");
    EXPECT_EQ(host.property("1", "121", "text"), "early");
}

TEST(TestHost, StatusParentDebugAndRawKinds) {
    zorv::test_host host;
    host.load<copy_panel>();
    EXPECT_TRUE(host.status(15, 2, "ALARM"));
    EXPECT_EQ(host.commands(), commands{"TP 'text=ALARM' '1' '200'"});
    // The TP that the script sent has changed the host's own picture of the panel, where it can be
    // read back like a value set by the test.
    EXPECT_EQ(host.property("1", "200", "text"), "ALARM");
    EXPECT_EQ(host.parent("echo"), "echoed");
    EXPECT_EQ(host.parent("other.thing"), std::nullopt);
    host.press("1", "say", "pressed=hi");
    EXPECT_EQ(host.debugLines(), commands{"said hi"});
    host.press("1", "111");
    // Debug lines belong to one action, as commands do: the press of 111 traces nothing, so "said
    // hi" is gone.
    EXPECT_TRUE(host.debugLines().empty());
    // The remaining kinds of notify only have to get through the script without a problem; none of
    // them is expected to do anything visible.
    EXPECT_TRUE(host.notify(8));
    EXPECT_TRUE(host.notify(-1, "text"));
    EXPECT_TRUE(host.pointer());
    EXPECT_TRUE(host.record());
    EXPECT_TRUE(host.integer(42));
    EXPECT_TRUE(host.unload());
    EXPECT_TRUE(host.problems().empty()) << host.report();
}

TEST(TestHost, ABufferHandedBackTwiceIsAProblem) {
    zorv::test_host host;
    host.load<faulty_panel>();
    host.set("1", "twice", "text", "x");
    host.press("1", "twice");
    // One problem, not two, since the first release was in order. Taking the problems also removes
    // them, so the host's destructor has nothing left to report and the test does not fail.
    EXPECT_EQ(host.takeProblems(), commands{"the script handed back a pointer it was not given, or one already back"});
    // A control without a branch in the script; the press shows that the script still works after
    // the fault.
    EXPECT_TRUE(host.press("1", "none"));
}

TEST(TestHost, AForeignBufferHandedBackIsAProblem) {
    zorv::test_host host;
    host.load<faulty_panel>();
    host.press("1", "foreign");
    // The host gives the same message as for a double release, because in both cases the pointer
    // is not among the replies it has out.
    EXPECT_EQ(host.takeProblems(), commands{"the script handed back a pointer it was not given, or one already back"});
}

TEST(TestHost, ACommandForAPanelNeverShownIsAProblem) {
    zorv::test_host host;
    host.load<faulty_panel>();
    host.press("1", "hidden");
    // The command is recorded although its panel is unknown; the problem comes in addition to it.
    EXPECT_EQ(host.commands(), commands{"TG '9' '121' 'text'"});
    EXPECT_EQ(host.takeProblems(),
              commands{"TG '9' '121' 'text' is for panel '9', which no PS has shown (TG's fields: panel, control, "
                       "property)"});
}

TEST(TestHost, AnExceptionOutOfTheScriptIsAProblemAndTheTestGoesOn) {
    zorv::test_host host;
    host.load<faulty_panel>();
    // An exception makes the press return false, unlike a press that merely finds nothing to do.
    EXPECT_FALSE(host.press("1", "throw"));
    const commands problems = host.takeProblems();
    // An ASSERT, because problems[0] below would be out of range on an empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("notify (NOTIFY_CONTROL) ended with an exception: std::runtime_error: \"boom from a press\""),
              std::string::npos)
        << problems[0];
    EXPECT_TRUE(host.press("1", "none"));
}

// Alarm handling on, and only panel 2 shown.
class second_panel_alarms : public zorv_script_helper {
public:
    second_panel_alarms(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        alarmHandling = true;
        panelShow("2", "p2.zorv_ui", zorv_string());
    }
    // Both this handler and the status handler are empty, so the XI command expected in the test
    // below can only come from the helper's own alarm handling.
    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return {}; }
    void onPointerEvent(void*) override {}
};

TEST(TestHost, TheAlarmActionsOfAScriptWithoutPanelOneAreNamedByTheirCause) {
    zorv::test_host host;
    host.load<second_panel_alarms>();
    // Pressed on panel 2, the one panel that is shown, while the helper's command goes to panel 1;
    // the expected message explains exactly this gap.
    host.press("2", "ActionAll", "alarm=ack");
    EXPECT_EQ(host.takeProblems(),
              commands{"XI '1' 'alm_' is for panel '1', which no PS has shown: with alarm handling on, ActionAll acts on "
                       "panel 1's alarm controls wherever it is pressed, so it would change another panel's controls"});
}

TEST(TestHost, AReplyOverTheLimitIsAProblemAndIsHandedBack) {
    zorv::test_host host;
    host.load<faulty_panel>();
    // An oversized reply is not passed on to the test even in part.
    EXPECT_EQ(host.parent("long"), std::nullopt);
    EXPECT_EQ(host.takeProblems(),
              commands{"a reply of 2,097,153 bytes, over the 1 MiB that zorv-host accepts, during event 1: parent long"});
    host.unload();
    // The first problem has been taken already, so anything found here would come from the unload,
    // such as a buffer that was never returned.
    EXPECT_EQ(host.takeProblems(), commands{}) << "the reply was handed back, and the script ended well";
}

TEST(TestHost, ALongReplyIsShownCutWithItsOwnLength) {
    zorv::test_host host;
    host.load<faulty_panel>();
    // The caller gets all 300 bytes; only the display in the exchange is shortened.
    EXPECT_EQ(host.parent("wide"), std::string(300, 'x'));
    const std::string shown = host.exchange();
    EXPECT_NE(shown.find("   result: \"xxx"), std::string::npos) << shown;
    // The length shown is that of the reply itself, 300, and not 302 with its quotes.
    EXPECT_NE(shown.find("[... 300 bytes in all ...]xxx"), std::string::npos) << "the quotes are not counted:\n" << shown;
}

TEST(TestHost, RepliesLeftOutAtTheUnloadAreNamed) {
    failure_messages messages;
    zorv::test_host host;
    host.load<faulty_panel>();
    host.set("1", "keep", "text", "x");
    host.press("1", "keep");
    // A held reply is listed by the command that asked for it, since that is what leads an author
    // to the place in the script.
    EXPECT_EQ(host.heldReplies(), commands{"TG '1' 'keep' 'text'"});
    // The unload writes its report to stderr, so capturing has to begin before it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.unload());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.problems(), commands{"1 reply buffers were never handed back: the replies to TG '1' 'keep' 'text'"});
    EXPECT_NE(said.find("the script still holds 1 reply buffers, never handed back: the replies to\n  TG '1' 'keep' 'text'\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("the exchange:\n== load"), std::string::npos) << said;
    ASSERT_EQ(handed.size(), 1u);
    // The handler gets the very text that went to stderr, so the two cannot tell different
    // stories.
    EXPECT_EQ(handed[0], said);
    host.takeProblems();
}

// GoogleTest's own report of the host's failures: at the test's line, the unload's or,
// from the destructor, that of the host's latest call.
TEST(TestHost, AFailureIsReportedAtTheTestsOwnLine) {
    testing::TestPartResultArray results;
    int unloadLine = 0;
    int pressLine = 0;
    {
        // While this object lives, failures raised on this thread go into results and do not fail
        // the test. The host keeps its default failure handler here, as that is the one under
        // test.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        testing::internal::CaptureStderr();
        {
            zorv::test_host host;
            host.load<faulty_panel>();
            host.set("1", "keep", "text", "x");
            host.press("1", "keep");
            // The assignment shares the line with the call on purpose: __LINE__ then gives the
            // line that the report must name. Splitting the two would break the comparison.
            host.unload(); unloadLine = __LINE__;
        }
        {
            zorv::test_host host;
            host.load<faulty_panel>();
            host.set("1", "keep", "text", "x");
            // The same pairing, for a host that is never unloaded: its report comes from the
            // destructor at the closing brace but must name this press.
            host.press("1", "keep"); pressLine = __LINE__;
        }
        // Ends the capture and drops the text; it only keeps the expected reports out of the
        // test's output.
        testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(results.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        EXPECT_TRUE(result.nonfatally_failed());
        EXPECT_STREQ(result.file_name(), __FILE__);
        // The results stand in the order in which the two hosts failed: the explicit unload first,
        // then the destructor.
        EXPECT_EQ(result.line_number(), i == 0 ? unloadLine : pressLine) << result.message();
        EXPECT_NE(std::string(result.message()).find("1 reply buffers were never handed back"), std::string::npos)
            << result.message();
    }
}

TEST(TestHost, TheDestructorSaysWhatTheScriptStillHolds) {
    failure_messages messages;
    // Started outside the inner block, because the report is written when the host is destroyed at
    // that block's end.
    testing::internal::CaptureStderr();
    {
        zorv::test_host host;
        host.load<faulty_panel>();
        host.set("1", "keep", "text", "x");
        host.press("1", "keep");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("zorv::test_host: 1 problems:\n  1 reply buffers were never handed back: the replies to TG '1' "
                        "'keep' 'text'\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("TG '1' 'keep' 'text'"), std::string::npos) << said;
    EXPECT_EQ(handed.size(), 1u);
}

TEST(TestHost, CommandsMismatchNamesTheCommandThatDiffers) {
    zorv::test_host host;
    host.load<copy_panel>();
    host.set("1", "121", "text", "x");
    host.press("1", "111");
    // An empty string means that the commands match, so a test can compare it with "" and gets the
    // explanation printed when they differ.
    EXPECT_EQ(host.commandsMismatch({"TG '1' '121' 'text'", "IW 6 'x' 1 0"}), "");
    const std::string mismatch = host.commandsMismatch({"TG '1' '121' 'text'", "IW 6 'x' 2 0"});
    // Commands are counted from 1 in the message: TG agrees, and IW, the second, differs in its
    // index, 1 against 2. Looking for the text from position 0 only makes this a test of how the
    // message begins.
    EXPECT_EQ(mismatch.rfind("zorv::test_host: the commands of press 1 111 pressed differ: command 2 is IW 6 'x' 1 0, "
                             "expected IW 6 'x' 2 0\n",
                             0),
              0u)
        << mismatch;
    // A list that is too short is a mismatch as well; the first command beyond its end is named.
    EXPECT_NE(host.commandsMismatch({"TG '1' '121' 'text'"}).find("command 2 IW 6 'x' 1 0 was not expected"),
              std::string::npos);
}

TEST(TestHost, EventsWithoutAScriptAreProblems) {
    zorv::test_host host;
    EXPECT_FALSE(host.press("1", "111"));
    // The event is named with the value "pressed", which press() uses when the test gives none.
    EXPECT_EQ(host.takeProblems(), commands{"press 1 111 pressed: no script is loaded"});
    EXPECT_FALSE(host.loaded());
}

TEST(TestHost, LoadModuleDrivesABuiltModuleThroughItsExport) {
    zorv::test_host host;
    // An ASSERT, since nothing below means anything without a script; the host's report goes with
    // the failure.
    ASSERT_TRUE(host.loadModule(ZORV_PANEL_MODULE)) << host.report();
    EXPECT_EQ(host.commands().at(0), "PS '1' 'p1.zorv_ui'");
    host.set("1", "121", "text", "Hello panel");
    host.press("1", "111");
    // The same two commands as from copy_panel: a script behind a module's export is driven and
    // recorded just like one constructed in the test.
    EXPECT_EQ(host.commands(), (commands{"TG '1' '121' 'text'", "IW 6 'Hello panel' 1 0"}));
    EXPECT_TRUE(host.unload()) << host.report();
}

TEST(TestHost, AModuleThatCannotBeLoadedIsAProblem) {
    zorv::test_host host;
    EXPECT_FALSE(host.loadModule("no_such_module.so"));
    const commands problems = host.takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    // Only the beginning is compared; how the reason is worded after it is left open.
    EXPECT_EQ(problems[0].rfind("cannot load ", 0), 0u) << problems[0];
}

}  // namespace
