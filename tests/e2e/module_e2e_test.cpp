// The built modules, loaded the way a host loads them: by file, through the export's
// plain name, used only through the table.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "host_payloads.h"
#include "recording_host.h"
#include "zorv_module_loader.h"

namespace {

using strings = std::vector<std::string>;

// The commands expected when the module loads with an empty path. The tests compare whole vectors,
// so a missing, extra or reordered command fails.
const strings kStartUp{"PS '1' 'p1.zorv_ui'", "RR 15 1 12", "RP 15 1 12", "IR 6 1 3", "IP 6 1 3"};

// Runs one script through its whole life. The host's list is cleared before each step, so each
// comparison covers the commands of that step alone.
TEST(PanelModule, PlaysStartUpButtonsStatusAndDestruction) {
    zorv_module module(ZORV_PANEL_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    zorv_load_function load = module.loadFunction();
    ASSERT_NE(load, nullptr) << module.error();

    recording_host host;
    host.answer("PS", std::string("ok"), false);
    host.answer("TG", std::string("text=ABC"));
    zorv_client_callback* script = load(&host, "");
    ASSERT_NE(script, nullptr);
    // Nothing has been notified yet: the module sends these commands inside the load call itself.
    EXPECT_EQ(host.commands(), kStartUp);

    host.clear();
    control_payload button("1", "112", "pressed");
    EXPECT_EQ(script->notify(button.record(), NOTIFY_CONTROL), nullptr);
    // The press reads control 121 and writes on only what follows the "=": the answer "text=ABC"
    // becomes 'ABC'.
    EXPECT_EQ(host.commands(), (strings{"TG '1' '121' 'text'", "IW 6 'ABC' 2 0"}));

    host.clear();
    status_payload status(15, 2, "ABC");
    EXPECT_EQ(script->notify(status.record(), NOTIFY_STATUS), nullptr);
    // The status text goes back out behind "text=". The second number selects the control: 2 gives
    // 216 here, and 1 gives 215 in the hostile records test.
    EXPECT_EQ(host.commands(), strings{"TP 'text=ABC' '1' '216'"});

    host.clear();
    char path[] = "a.b=c";
    EXPECT_EQ(script->notify(path, NOTIFY_PARENT), nullptr);
    zorv_destroy(script);
    // The last clear came before the parent command, so this also shows that "a.b=c" made the
    // module send nothing.
    EXPECT_EQ(host.commands(), strings{"AS"});
    EXPECT_EQ(host.outstanding(), 0u);
    EXPECT_EQ(host.foreignReleases(), 0);
}

// The script is destroyed before the list is read, so one list holds both ends of its life: the
// panel command first and "AS" last.
TEST(PanelModule, PathGoesInFrontOfThePanelFile) {
    zorv_module module(ZORV_PANEL_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    recording_host host;
    zorv_client_callback* script = module.loadFunction()(&host, "PATH");
    zorv_destroy(script);
    ASSERT_FALSE(host.commands().empty());
    EXPECT_EQ(host.commands().front(), "PS '1' 'PATH/p1.zorv_ui'");
    EXPECT_EQ(host.commands().back(), "AS");
}

// The host answers a request for "text" with "colour=red", so the name in front of the "=" is the
// wrong one. The capture begins after the load and is read after the destruction, and the press
// has to leave exactly one message in it.
TEST(PanelModule, TheMismatchMessageReachesTheDebuggerChannel) {
    zorv_module module(ZORV_PANEL_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    recording_host host;
    host.answer("TG", std::string("colour=red"));
    zorv_client_callback* script = module.loadFunction()(&host, "");
    zorv_debug_capture capture;
    control_payload button("1", "111", "pressed");
    script->notify(button.record(), NOTIFY_CONTROL);
    zorv_destroy(script);
    EXPECT_EQ(capture.messages(),
              strings{"textGet: value returned \"colour\" was not the value requested \"text\" "
                      "(value returned was \"colour=red\" from control \"121\", on panel \"1\")"});
}

// Gives the 255 byte values a NUL-terminated text can hold; 0 is left out because it would end the
// text early. The set includes the quote, "." and "=", which have a meaning in commands and paths.
std::string everyByte() {
    std::string bytes;
    // The counter is an `int`: an 8-bit unsigned one would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 1; b <= 255; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// One script takes all the odd input in turn, so damage done by an early record can still show in
// a later step or at the destruction.
TEST(PanelModule, HostileRecordsGetTheContractsAnswerAndNothingElse) {
    zorv_module module(ZORV_PANEL_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    recording_host host;
    host.answer("TG", std::string("text=ok"));
    zorv_client_callback* script = module.loadFunction()(&host, "");
    host.clear();

    // 1,048,576 characters, which have to come back whole inside the command: a fixed buffer or a
    // cut on the way would fail the comparison.
    const std::string huge(1u << 20, 'M');
    status_payload bigStatus(15, 1, huge);
    EXPECT_EQ(script->notify(bigStatus.record(), NOTIFY_STATUS), nullptr);
    EXPECT_EQ(host.commands(), strings{"TP 'text=" + huge + "' '1' '215'"});

    host.clear();
    const std::string bytes = everyByte();
    // A known panel with an unknown control, then an unknown panel with a known control, then both
    // unknown. A match on one field alone would send a command and fail the empty check.
    control_payload strangeId("1", bytes, "pressed");
    control_payload strangePanel(bytes, "111", "pressed");
    control_payload strangeBoth(bytes, bytes, bytes + "=" + bytes);
    for (control_payload* event : {&strangeId, &strangePanel, &strangeBoth}) {
        EXPECT_EQ(script->notify(event->record(), NOTIFY_CONTROL), nullptr);
    }
    EXPECT_TRUE(host.commands().empty());

    std::string dots(100000, '.');
    // The parse puts its NULs into its own copy, so the host's text has to be unchanged
    // afterwards. With 100,000 dots the path also goes far beyond the 32 parts a command can hold.
    const std::string unchanged = dots;
    EXPECT_EQ(script->notify(dots.data(), NOTIFY_PARENT), nullptr);
    EXPECT_EQ(dots, unchanged);
    control_payload dottedButton("1", "111", dots);
    EXPECT_EQ(script->notify(dottedButton.record(), NOTIFY_CONTROL), nullptr);
    // The dots are in the third field, which does not stop the press: panel 1 and control 111
    // still match, and the "IW" carries 1 where button 112 gives 2.
    EXPECT_EQ(host.commands(), (strings{"TG '1' '121' 'text'", "IW 6 'ok' 1 0"}));

    host.clear();
    char text[] = "RR 1 1 1";
    // Values on both sides of the handled kinds, out to the limits of `int`, each with a real
    // payload and with null. The payload is a stack array, so a kind wrongly treated as
    // `NOTIFY_RELEASE` would pass it to `delete[]`.
    for (int kind : {INT_MIN, INT_MIN + 1, -65536, -2, -1, 0, 8, 9, 255, 65536, INT_MAX - 1, INT_MAX}) {
        EXPECT_EQ(script->notify(text, kind), nullptr) << kind;
        EXPECT_EQ(script->notify(nullptr, kind), nullptr) << kind;
    }
    EXPECT_TRUE(host.commands().empty());
    zorv_destroy(script);
    EXPECT_EQ(host.commands(), strings{"AS"});
    EXPECT_EQ(host.outstanding(), 0u);
    EXPECT_EQ(host.foreignReleases(), 0);
}

// Reads the module as a plain file without loading it, so the markers must survive the build as
// bytes in the image; one dropped by the linker lowers the count.
TEST(PanelModule, CarriesTheSignatureTwice) {
    std::ifstream file(ZORV_PANEL_MODULE, std::ios::binary);
    ASSERT_TRUE(file) << ZORV_PANEL_MODULE;
    // Built from iterators, the string keeps the NULs inside the image; a C-string copy would stop
    // at the first one.
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string marker = "ZORV_SIG,name=zorv_script_helper,type=LIB,version=4.8.6.0,date=16/06/2017,author=";
    int count = 0;
    for (std::size_t at = image.find(marker); at != std::string::npos; at = image.find(marker, at + 1)) {
        ++count;
        const std::size_t end = image.find('\0', at);
        ASSERT_NE(end, std::string::npos) << "the marker is NUL-terminated";
        // The author is what lies between the marker's end and its NUL. It must be a single word,
        // since a comma would read as the start of another field.
        const std::string author = image.substr(at + marker.size(), end - at - marker.size());
        EXPECT_FALSE(author.empty());
        EXPECT_EQ(author.find_first_of(" ,"), std::string::npos) << author;
    }
    EXPECT_EQ(count, 2);
}

// An exception thrown while a parent command is handled has to leave `notify()` and arrive here as
// `std::bad_alloc`, and the script must still work afterwards.
TEST(FaultModule, BadAllocFromTheFrameworkReachesTheHost) {
    zorv_module module(ZORV_FAULT_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();
    recording_host host;
    zorv_client_callback* script = module.loadFunction()(&host, "");
    ASSERT_NE(script, nullptr);

    // Longer than the framework's local copy of a command path (256 bytes), so that the
    // parse takes a heap block.
    std::string path = "first." + std::string(300, 'p');
    for (int failing : {1, 2}) {  // the parse copy, then the reply buffer
        // For this module the integer event selects which allocation fails, and 0 switches the
        // failures off again before the next round.
        script->notify(integerPayload(failing), NOTIFY_INTEGER);
        bool caught = false;
        try {
            script->notify(&path[0], NOTIFY_PARENT);
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << "allocation " << failing;
        script->notify(integerPayload(0), NOTIFY_INTEGER);
    }

    // The same path now succeeds, which shows that the two failures left the script usable. Of its
    // two parts only "first" appears in the reply.
    char* reply = script->notify(&path[0], NOTIFY_PARENT);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(reply, "reply:first");
    // The module allocated the reply, so it goes back to the module to be freed there.
    script->notify(reply, NOTIFY_RELEASE);
    zorv_destroy(script);
    // The list was not cleared in this test, so "AS" is the only command sent from load to
    // destruction.
    EXPECT_EQ(host.commands(), strings{"AS"});
}

}  // namespace
