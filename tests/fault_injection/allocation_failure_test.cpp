// Every operation that allocates, run with its 1st, 2nd, 3rd ... allocation failing
// until it completes: each time std::bad_alloc reaches the caller, everything the
// call allocated is freed again, no host reply is left outstanding, and the script
// still works and is destroyed cleanly, sending "AS". Debugger messages go to the
// default output here: a capture would allocate inside the calls it watches.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "allocation_faults.h"
#include "each_allocation.h"
#include "test_rows.h"
#include "command_text.h"
#include "host_payloads.h"
#include "panel_script.h"
#include "quiet_host.h"
#include <zorv/zorv_stringlist.h>

extern "C" zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char* path);

namespace {

using test_rows::operator<<;
using test_rows::rowName;

// Longer than a zorv_string's inline text, than the longest command composed without a
// block (511 characters, see CommandAtTheLimit) and than the parent command's local
// copy, so that every copy allocates.
const std::string kLong(600, 'L');
const std::string kTgReply = "text=" + kLong;
const std::string kXiReply = "alm_" + kLong + ",alm_" + kLong + "2";

class alarm_script : public PanelScript {
public:
    alarm_script(zorv_client_callback* hostCallback, const char* path) : PanelScript(hostCallback, path) {
        alarmHandling = true;
    }
};

using operation = std::function<void(zorv_script_helper& script, quiet_host& host)>;

// Runs `op` on a fresh script with failure at allocation 1, 2, ... until it completes
// without one: no host reply is left outstanding, and the script still works and goes
// cleanly. Returns the number of allocations the complete run made.
long injectEachAllocation(const std::string& name, const operation& op, bool alarms = false) {
    std::optional<quiet_host> host;
    zorv_script_helper* script = nullptr;
    allocation_rounds rounds;
    rounds.prepare = [&] {
        host.emplace(kTgReply.c_str(), kXiReply.c_str());
        script = alarms ? new alarm_script(&*host, kLong.c_str()) : new PanelScript(&*host, kLong.c_str());
        // The module's strings keep what a handler stores in them: give them heap
        // texts already, so that storing a new one neither adds nor frees a block.
        entryText = kLong.c_str();
        statusText = kLong.c_str();
    };
    rounds.attempt = [&] { op(*script, *host); };
    rounds.settle = [&](long n, bool) {
        EXPECT_FALSE(host->replyOutstanding()) << name << ", allocation " << n;
        EXPECT_EQ(host->badReleases(), 0) << name << ", allocation " << n;
    };
    rounds.finish = [&](long n, bool) {
        status_payload status(15, 1, kLong);
        script->notify(status.record(), NOTIFY_STATUS);
        EXPECT_EQ(std::string(host->lastCommand()), "TP 'text=" + kLong + "' '1' '215'") << name << ", " << n;
        zorv_destroy(script);
        EXPECT_STREQ(host->lastCommand(), "AS") << name << ", allocation " << n;
    };
    return failEachAllocationInTurn(name, rounds);
}

// The parse makes one block: failing it reaches the caller, and the second run completes.
TEST(AllocationFailure, ParsingACommandPath) {
    allocation_rounds rounds;
    rounds.attempt = [] { const parsed_command command("a.b.c=d"); };
    EXPECT_EQ(failEachAllocationInTurn("parsing a.b.c=d", rounds), 1);
}

// The texts a builder is called with, made before the runs.
struct builder_texts {
    zorv_string longText{kLong.c_str()};
    zorv_string panel{"1"};
};

struct builder_row {
    const char* name;
    void (*call)(zorv_script_helper& script, const builder_texts& texts);
};

class EveryBuilder : public testing::TestWithParam<builder_row> {};

TEST_P(EveryBuilder, FreesAllOnEachFailedAllocation) {
    const builder_texts texts;
    const builder_row& row = GetParam();
    EXPECT_GT(injectEachAllocation(row.name, [&](zorv_script_helper& s, quiet_host&) { row.call(s, texts); }), 0)
        << row.name << " allocates";
}

const builder_row kBuilders[] = {
    {"panelShow", [](zorv_script_helper& s, const builder_texts& t) { s.panelShow(t.panel, t.longText, t.longText); }},
    {"textPut",
     [](zorv_script_helper& s, const builder_texts& t) { s.textPut("text", t.longText, t.panel, t.longText); }},
    {"textGet", [](zorv_script_helper& s, const builder_texts& t) {
         zorv_string out;
         s.textGet("text", t.panel, t.longText, out);
     }},
    {"textGet all", [](zorv_script_helper& s, const builder_texts& t) {
         zorv_string out;
         s.textGet("all", t.panel, t.longText, out);
     }},
    {"textGet mismatch", [](zorv_script_helper& s, const builder_texts& t) {
         zorv_string out;
         s.textGet("other", t.panel, t.longText, out);
     }},
    {"listControls", [](zorv_script_helper& s, const builder_texts& t) { s.listControls(t.panel, t.longText); }},
    {"debugTrace", [](zorv_script_helper& s, const builder_texts& t) {
         s.debugTrace(t.longText + " %1 %2", t.longText, t.longText, "", "", "", "", "", "", "");
     }},
    {"sendIW", [](zorv_script_helper& s, const builder_texts& t) { s.sendIW(6, t.longText, 1, false); }},
    {"alarmActionAll", [](zorv_script_helper& s, const builder_texts&) { s.alarmActionAll("ack"); }},
};
INSTANTIATE_TEST_SUITE_P(AllocationFailure, EveryBuilder, testing::ValuesIn(kBuilders), rowName<builder_row>);

TEST(AllocationFailure, RangeCommandsAllocateNothing) {
    const long made = injectEachAllocation("range commands", [](zorv_script_helper& s, quiet_host&) {
        s.sendRR(-99999, -99999, -99999, true);
        s.sendIP(6, 1, 3);
    });
    EXPECT_EQ(made, 0);
}

// The payloads of the events, made before the runs: a std::string made inside the
// window would be counted on one side only, as its storage comes from the C++ runtime.
struct event_payloads {
    std::string longPath = kLong + "." + kLong + "=" + kLong;
    status_payload status{15, 2, kLong};
    control_payload button{"1", "112", "pressed"};
    control_payload other{"1", "999", "pressed"};
    control_payload ackAll{"1", "AckAll", "x"};
    control_payload action7{"1", "ActionAll", "alarm=7"};
    control_payload actionAck{"1", "ActionAll", "alarm=ack"};
};

struct notify_row {
    const char* name;
    void (*run)(zorv_script_helper& script, event_payloads& payloads);
    bool alarms;
    bool allocates;
};

class EveryNotifyKind : public testing::TestWithParam<notify_row> {};

TEST_P(EveryNotifyKind, FreesAllOnEachFailedAllocation) {
    event_payloads payloads;
    const notify_row& row = GetParam();
    const long made = injectEachAllocation(
        row.name, [&](zorv_script_helper& s, quiet_host&) { row.run(s, payloads); }, row.alarms);
    if (row.allocates) {
        EXPECT_GT(made, 0) << row.name;
    } else {
        EXPECT_EQ(made, 0) << row.name;
    }
}

const notify_row kNotifyKinds[] = {
    {"status", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.status.record(), NOTIFY_STATUS); }, false,
     true},
    {"button", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.button.record(), NOTIFY_CONTROL); }, false,
     true},
    {"other control", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.other.record(), NOTIFY_CONTROL); },
     false, false},
    {"parent", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.longPath.data(), NOTIFY_PARENT); }, false,
     true},
    {"pointer record integer release out of range", [](zorv_script_helper& s, event_payloads&) {
         int blob = 0;
         s.notify(&blob, NOTIFY_POINTER);
         s.notify(&blob, NOTIFY_RECORD);
         s.notify(integerPayload(7), NOTIFY_INTEGER);
         s.notify(nullptr, NOTIFY_RELEASE);
         s.notify(&blob, 9);
     }, false, false},
    {"AckAll", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.ackAll.record(), NOTIFY_CONTROL); }, true,
     true},
    {"ActionAll 7", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.action7.record(), NOTIFY_CONTROL); },
     true, true},
    {"ActionAll ack", [](zorv_script_helper& s, event_payloads& p) { s.notify(p.actionAck.record(), NOTIFY_CONTROL); },
     true, true},
};
INSTANTIATE_TEST_SUITE_P(AllocationFailure, EveryNotifyKind, testing::ValuesIn(kNotifyKinds), rowName<notify_row>);

// Allocations of one call made after a first call of the same kind, whose texts the
// module's strings keep.
long allocationsOfASecondCall(const std::function<void()>& call) {
    call();
    allocation_faults::disarm();
    call();
    return allocation_faults::madeSinceArming();
}

struct bounded_command_row {
    const char* name;
    const char* scriptPath;
    const char* file;  // PS's file when the variable part is its extra
    // Sends the command with `text` as its variable part.
    void (*send)(PanelScript& script, const zorv_string& file, const zorv_string& text);
    // The command sent with `text` as its variable part.
    std::string (*expected)(const std::string& file, const std::string& text);
};

// A command of up to 511 characters is composed without an allocation; one of 512 takes
// one block.
class CommandAtTheLimit : public testing::TestWithParam<std::tuple<bounded_command_row, unsigned int>> {};

TEST_P(CommandAtTheLimit, AllocatesOnlyPastIt) {
    const bounded_command_row& r = std::get<0>(GetParam());
    const unsigned int length = std::get<1>(GetParam());
    quiet_host host(nullptr, nullptr);
    PanelScript script(&host, r.scriptPath);
    const std::size_t frame = r.expected(r.file, "").size();
    const std::string variable(length - frame, 'v');
    const zorv_string file(r.file), text(variable.c_str());
    allocation_faults::disarm();
    r.send(script, file, text);
    EXPECT_EQ(allocation_faults::madeSinceArming(), length < 512 ? 0 : 1);
    EXPECT_EQ(std::string(host.lastCommand()), r.expected(r.file, variable));
    EXPECT_EQ(std::strlen(host.lastCommand()), length);
}

const std::string kLongFile(200, 'f');
const bounded_command_row kBoundedCommands[] = {
    {"PS", "", "",
     [](PanelScript& s, const zorv_string&, const zorv_string& file) { s.panelShow("1", file, zorv_string()); },
     [](const std::string&, const std::string& file) { return "PS '1' '" + file + "'"; }},
    {"PS with an extra", "", "f",
     [](PanelScript& s, const zorv_string& file, const zorv_string& extra) { s.panelShow("1", file, extra); },
     [](const std::string& file, const std::string& extra) { return "PS '1' '" + file + "' '" + extra + "'"; }},
    {"PS with a path and an extra", "P", "f",
     [](PanelScript& s, const zorv_string& file, const zorv_string& extra) { s.panelShow("1", file, extra); },
     [](const std::string& file, const std::string& extra) { return "PS '1' 'P/" + file + "' '" + extra + "'"; }},
    {"PS with a long file and an extra", "", kLongFile.c_str(),
     [](PanelScript& s, const zorv_string& file, const zorv_string& extra) { s.panelShow("1", file, extra); },
     [](const std::string& file, const std::string& extra) { return "PS '1' '" + file + "' '" + extra + "'"; }},
    {"TP", "", "",
     [](PanelScript& s, const zorv_string&, const zorv_string& value) { s.textPut("text", value, "1", "121"); },
     [](const std::string&, const std::string& value) { return "TP 'text=" + value + "' '1' '121'"; }},
};

std::string commandAndLengthName(const testing::TestParamInfo<std::tuple<bounded_command_row, unsigned int>>& info) {
    return test_rows::testName(std::get<0>(info.param).name) + "Of" + std::to_string(std::get<1>(info.param)) +
           "Characters";
}

INSTANTIATE_TEST_SUITE_P(AllocationFailure, CommandAtTheLimit,
                         testing::Combine(testing::ValuesIn(kBoundedCommands), testing::Values(511u, 512u)),
                         commandAndLengthName);

// Composes a command and hands its text on, as a builder does, so that composing it
// cannot be left out as unused.
const char* volatile composedText = nullptr;
template <typename... Pieces>
void compose(const Pieces&... pieces) {
    const composed_command command(pieces...);
    composedText = command.c_str();
}

// The longest command is UINT_MAX - 1 characters, so that it and its NUL fit an
// unsigned int: one up to that is attempted with one request of length + 1 bytes
// (refused here), a longer one is refused before any request.
TEST(AllocationFailure, TheLongestCommandIsAttemptedAndLongerOnesAreNot) {
    static const char piece[] = "p";
    const unsigned int longest = UINT_MAX - 1;
    const unsigned int half = longest / 2;
    struct row {
        const char* how;
        std::function<void()> compose;
        bool attempted;
    };
    const row rows[] = {
        {"one piece", [&] { compose(text_piece(piece, longest)); }, true},
        {"one piece", [&] { compose(text_piece(piece, longest + 1)); }, false},
        {"literals around a piece", [&] { compose("TP '", text_piece(piece, longest - 7), "' '"); }, true},
        {"literals around a piece", [&] { compose("TP '", text_piece(piece, longest - 6), "' '"); }, false},
        {"two halves", [&] { compose(text_piece(piece, half), text_piece(piece, half)); }, true},
        {"two halves and one more", [&] { compose(text_piece(piece, half), "x", text_piece(piece, half)); }, false},
        {"two of the longest", [&] { compose(text_piece(piece, longest), text_piece(piece, longest)); }, false},
    };
    for (const row& r : rows) {
        allocation_faults::failAfter(1);
        EXPECT_THROW(r.compose(), std::bad_alloc) << r.how;
        const long made = allocation_faults::madeSinceArming();
        const std::size_t size = allocation_faults::lastRequestSize();
        allocation_faults::disarm();
        EXPECT_EQ(made, r.attempted ? 1 : 0) << r.how;
        if (r.attempted) {
            EXPECT_EQ(size, std::size_t{UINT_MAX}) << r.how;
        }
    }
}

// The parse takes one block of the text's length and its NUL.
TEST(AllocationFailure, TheParseCopiesTheTextAndItsNul) {
    const std::string longPath = std::string(150, 'a') + "." + std::string(149, 'b');
    for (const std::string& text : {std::string("a.b"), std::string("x"), std::string("a.b=c"), longPath}) {
        allocation_faults::disarm();
        const parsed_command command(text.c_str());
        EXPECT_EQ(allocation_faults::madeSinceArming(), 1) << text;
        EXPECT_EQ(allocation_faults::lastRequestSize(), text.size() + 1) << text;
        EXPECT_EQ(std::string(command.buffer), text.substr(0, text.find_first_of(".="))) << text;
    }
}

// A parent handler that answers with a text chosen by the test.
class answering_script : public PanelScript {
public:
    using PanelScript::PanelScript;
    zorv_string onParentCommand(parent_notify&) override { return answer; }
    zorv_string answer;
};

// The reply buffer of a parent command holds the answer and its NUL, and nothing more.
TEST(AllocationFailure, AParentReplyIsItsTextAndNul) {
    quiet_host host(nullptr, nullptr);
    answering_script script(&host, "");
    for (const char* answer : {"abc", "x", "a reply that fits in the object"}) {
        script.answer = answer;
        char path[] = "a.b";
        allocation_faults::disarm();
        char* const reply = script.notify(path, NOTIFY_PARENT);
        const std::size_t size = allocation_faults::lastRequestSize();
        const long made = allocation_faults::madeSinceArming();
        ASSERT_NE(reply, nullptr) << answer;
        EXPECT_STREQ(reply, answer);
        EXPECT_EQ(made, 1) << answer;
        EXPECT_EQ(size, std::strlen(answer) + 1) << answer;
        script.notify(reply, NOTIFY_RELEASE);
    }
}

// The texts the string library's operations work on, made before the runs.
struct library_texts {
    const char* longC = kLong.c_str();
    zorv_string longText{kLong.c_str()};
    zorv_string format{(kLong + " %1 %2 %1").c_str()};
    zorv_string pair{(kLong + "=" + kLong).c_str()};
    zorv_string listText{(kLong + "," + kLong + ",x," + kLong).c_str()};
    zorv_stringlist list{listText, ','};
};

struct library_row {
    const char* name;
    void (*op)(const library_texts& texts);
};

// The string library's own operations, each with its 1st, 2nd, 3rd ... allocation
// failing until it completes: each failure frees everything that the call took.
class StringLibraryOperation : public testing::TestWithParam<library_row> {};

TEST_P(StringLibraryOperation, FreesAllOnEachFailedAllocation) {
    const library_texts texts;
    const library_row& row = GetParam();
    allocation_rounds rounds;
    rounds.attempt = [&] { row.op(texts); };
    EXPECT_GT(failEachAllocationInTurn(row.name, rounds), 0) << row.name << " allocates";
}

const library_row kLibraryOperations[] = {
    {"construction", [](const library_texts& t) { const zorv_string text(t.longC); }},
    {"copy", [](const library_texts& t) { const zorv_string text(t.longText); }},
    {"assignment",
     [](const library_texts& t) {
         zorv_string text("short");
         text = t.longText;
         text = t.longC;
     }},
    {"append",
     [](const library_texts& t) {
         zorv_string text(t.longText);
         text += t.longText;
         text += zorv_string(t.longC);
         text += text;
     }},
    {"joins",
     [](const library_texts& t) {
         const zorv_string a = t.longText + t.longText;
         const zorv_string b = t.longText + t.longC;
         const zorv_string c = t.longC + t.longText;
     }},
    {"number", [](const library_texts&) { const zorv_string text(-7, '0', 600, 10); }},
    {"arg",
     [](const library_texts& t) {
         const zorv_string a = t.format.arg(t.longText).arg(-7, 0, 600, 10);
         const zorv_string b = t.format.arg(t.longText).arg(t.longText);
     }},
    {"split",
     [](const library_texts& t) {
         zorv_string before, after;
         t.pair.split('=', before, after);
         zorv_string self(t.pair), rest;
         self.split('=', self, rest);
         zorv_string both(t.pair);
         both.split('=', both, both);
     }},
    {"list", [](const library_texts& t) { const zorv_stringlist pieces(t.listText, ','); }},
    {"list copy", [](const library_texts& t) { const zorv_stringlist copy(t.list); }},
};
INSTANTIATE_TEST_SUITE_P(AllocationFailure, StringLibraryOperation, testing::ValuesIn(kLibraryOperations),
                         rowName<library_row>);

struct event_row {
    const char* name;
    int kind;
    std::size_t length;
};

// The press reads and writes entry texts up to the longest that IW takes without a
// warning in stack areas, and a status its text, without an allocation once the
// module's strings keep their texts; a short parent command neither.
class EventOnceTheModuleKeepsItsTexts : public testing::TestWithParam<event_row> {};

TEST_P(EventOnceTheModuleKeepsItsTexts, AllocatesNothing) {
    const event_row& r = GetParam();
    const std::string text(r.length, 'e');
    const std::string reply = "text=" + text;
    std::string path = std::string(r.length - 2, 'p') + "=v";
    control_payload button("1", "112", "pressed");
    status_payload status(15, 1, text);
    quiet_host host(reply.c_str(), nullptr);
    PanelScript script(&host, "");
    const long made = allocationsOfASecondCall([&] {
        if (r.kind == NOTIFY_CONTROL) script.notify(button.record(), NOTIFY_CONTROL);
        if (r.kind == NOTIFY_STATUS) script.notify(status.record(), NOTIFY_STATUS);
        if (r.kind == NOTIFY_PARENT) script.notify(&path[0], NOTIFY_PARENT);
    });
    EXPECT_EQ(made, 0);
    if (r.kind == NOTIFY_CONTROL) {
        EXPECT_EQ(std::string(host.lastCommand()), "IW 6 '" + text + "' 2 0");
    } else if (r.kind == NOTIFY_STATUS) {
        EXPECT_EQ(std::string(host.lastCommand()), "TP 'text=" + text + "' '1' '215'");
    }
}

const event_row kEvents[] = {
    {"press of 16 characters", NOTIFY_CONTROL, 16},
    {"press of 256 characters", NOTIFY_CONTROL, 256},
    {"status of 256 characters", NOTIFY_STATUS, 256},
    {"parent command of 16 characters", NOTIFY_PARENT, 16},
};
INSTANTIATE_TEST_SUITE_P(AllocationFailure, EventOnceTheModuleKeepsItsTexts, testing::ValuesIn(kEvents),
                         rowName<event_row>);

// A parent command of any length is parsed with one block at most: the copy it is cut
// up in, wherever that copy stands.
TEST(AllocationFailure, AParentCommandOfAnyLengthTakesOneBlockAtMost) {
    quiet_host host(nullptr, nullptr);
    PanelScript script(&host, "");
    for (std::size_t length = 2; length <= 700; ++length) {
        std::string path = std::string(length - 2, 'p') + "=v";
        const long made = allocationsOfASecondCall([&] { script.notify(&path[0], NOTIFY_PARENT); });
        EXPECT_LE(made, 1) << "a parent command of " << length << " characters";
    }
}

// A parent handler whose reply needs a buffer of its own.
class replying_script : public PanelScript {
public:
    using PanelScript::PanelScript;
    zorv_string onParentCommand(parent_notify& event) override { return zorv_string(event.path().name) + kLong.c_str(); }
};

TEST(AllocationFailure, ParentReplyBuffer) {
    const std::string expected = kLong + kLong;
    quiet_host host(nullptr, nullptr);
    std::optional<replying_script> script;
    std::string path;
    char* reply = nullptr;
    allocation_rounds rounds;
    rounds.prepare = [&] {
        script.emplace(&host, "");
        path = kLong + ".x";
        reply = nullptr;
    };
    rounds.attempt = [&] { reply = script->notify(path.data(), NOTIFY_PARENT); };
    rounds.settle = [&](long, bool failed) {
        if (failed) return;
        ASSERT_NE(reply, nullptr);
        EXPECT_STREQ(reply, expected.c_str());
        script->notify(reply, NOTIFY_RELEASE);
    };
    failEachAllocationInTurn("a parent reply of its own", rounds);
}

TEST(AllocationFailure, CreationThroughTheExport) {
    std::optional<quiet_host> host;
    zorv_client_callback* script = nullptr;
    allocation_rounds rounds;
    rounds.prepare = [&] {
        host.emplace(nullptr, nullptr);
        script = nullptr;
    };
    rounds.attempt = [&] { script = load_zorv_client_script(&*host, kLong.c_str()); };
    rounds.settle = [&](long n, bool failed) {
        if (!failed) {
            ASSERT_NE(script, nullptr);
            EXPECT_EQ(host->commands(), 5);
            zorv_destroy(script);
            EXPECT_STREQ(host->lastCommand(), "AS");
        } else if (n == 1) {
            EXPECT_EQ(host->commands(), 0) << "the object itself failed: nothing is sent";
        } else if (host->commands() > 0) {
            // The framework part was built: its destruction on the way out sends AS.
            EXPECT_STREQ(host->lastCommand(), "AS") << "allocation " << n;
        }
    };
    failEachAllocationInTurn("creation through the export", rounds);
}

}  // namespace
