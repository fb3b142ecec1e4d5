#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "zorv_debug_capture.h"
#include "recording_host.h"
#include "test_script.h"

namespace {

using strings = std::vector<std::string>;
const char* const kWarning = "The IW string is too long (max 256 chars)\n";

TEST(DeviceCommands, RangeCommandsAreSentWholeOrNotAtAll) {
    struct row {
        std::function<void(test_script&)> call;
        strings expected;
    };
    const row rows[] = {
        {[](test_script& s) { s.sendRR(15, 1, 12, false); }, {"RR 15 1 12"}},
        {[](test_script& s) { s.sendRR(15, 1, 12, true); }, {"RR 15 1 12 'ADD'"}},
        {[](test_script& s) { s.sendRP(15, 1, 12); }, {"RP 15 1 12"}},
        {[](test_script& s) { s.sendIR(6, 1, 3, false); }, {"IR 6 1 3"}},
        {[](test_script& s) { s.sendIR(6, 1, 3, true); }, {"IR 6 1 3 'ADD'"}},
        {[](test_script& s) { s.sendIP(6, 1, 3); }, {"IP 6 1 3"}},
        {[](test_script& s) { s.sendRP(15, -1, 12); }, {"RP 15 -1 12"}},
        {[](test_script& s) { s.sendIP(-6, -1, -3); }, {"IP -6 -1 -3"}},
        {[](test_script& s) { s.sendRR(0, 12, 1, false); }, {"RR 0 12 1"}},
        // Three six-character numbers with 'ADD': 29 characters.
        {[](test_script& s) { s.sendRR(-99999, -99999, -99999, true); }, {"RR -99999 -99999 -99999 'ADD'"}},
        // 26 characters of numbers without 'ADD': all 31.
        {[](test_script& s) { s.sendIP(-99999999, -99999999, 99999999); }, {"IP -99999999 -99999999 99999999"}},
        // One character more does not fit; nothing is sent.
        {[](test_script& s) { s.sendIP(-999999999, -999999999, 99999999); }, {}},
        {[](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, false); }, {}},
        {[](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, true); }, {}},
        // 20 characters of numbers with 'ADD' fit exactly; 21 do not.
        {[](test_script& s) { s.sendIR(1234567, 123456, 1234567, true); }, {"IR 1234567 123456 1234567 'ADD'"}},
        {[](test_script& s) { s.sendIR(1234567, 1234567, 1234567, true); }, {}},
        {[](test_script& s) { s.sendRP(INT_MAX, 0, 0); }, {"RP 2147483647 0 0"}},
        // A device number longer than the first index counts with its own length.
        {[](test_script& s) { s.sendIR(-999999999, 1, 123456789, true); }, {"IR -999999999 1 123456789 'ADD'"}},
        {[](test_script& s) { s.sendIR(-999999999, 1, 1234567890, true); }, {}},
    };
    for (const row& r : rows) {
        recording_host host;
        host.answer("RR", "ignored", false);
        test_script script(&host, "");
        r.call(script);
        EXPECT_EQ(host.commands(), r.expected);
        for (const std::string& command : host.commands()) EXPECT_LE(command.size(), 31u);
        EXPECT_EQ(host.foreignReleases(), 0);
    }
}

TEST(DeviceCommands, RangeCommandsThatDoNotFitSayWhyInOneLine) {
    struct row {
        std::function<void(test_script&)> call;
        std::string line;
    };
    const row rows[] = {
        {[](test_script& s) { s.sendRR(INT_MIN, INT_MIN, INT_MIN, false); },
         "The RR command is too long (max 31 chars): not sent\n"},
        {[](test_script& s) { s.sendRP(-999999999, -999999999, 99999999); },
         "The RP command is too long (max 31 chars): not sent\n"},
        {[](test_script& s) { s.sendIR(1234567, 1234567, 1234567, true); },
         "The IR command is too long (max 31 chars): not sent\n"},
        {[](test_script& s) { s.sendIP(-999999999, -999999999, 99999999); },
         "The IP command is too long (max 31 chars): not sent\n"},
    };
    for (const row& r : rows) {
        for (bool withHost : {true, false}) {
            SCOPED_TRACE(r.line + (withHost ? " with a host" : " without a host"));
            recording_host host;
            test_script script(withHost ? &host : nullptr, "");
            zorv_debug_capture capture;
            r.call(script);
            EXPECT_EQ(capture.messages(), strings{r.line});
            EXPECT_TRUE(host.commands().empty());
        }
    }
    // Commands that fit, up to the longest, say nothing.
    recording_host host;
    test_script script(&host, "");
    zorv_debug_capture capture;
    script.sendIP(-99999999, -99999999, 99999999);
    script.sendIR(1234567, 123456, 1234567, true);
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_EQ(host.commands().size(), 2u);
}

TEST(DeviceCommands, WriteCommandPlacesTheTextUnchanged) {
    struct row {
        int device;
        std::string text;
        int index;
        bool flag;
        std::string expected;
    };
    const row rows[] = {
        {6, "TEXT", 2, false, "IW 6 'TEXT' 2 0"},
        {6, "", 1, false, "IW 6 '' 1 0"},
        {6, "x", 3, true, "IW 6 'x' 3 1"},
        {-6, "%1 %2", -1, false, "IW -6 '%1 %2' -1 0"},
        {6, "it's", 1, false, "IW 6 'it's' 1 0"},
        {INT_MIN, "a=b", INT_MAX, true, "IW -2147483648 'a=b' 2147483647 1"},
    };
    for (const row& r : rows) {
        recording_host host;
        test_script script(&host, "");
        script.sendIW(r.device, r.text.c_str(), r.index, r.flag);
        EXPECT_EQ(host.commands(), strings{r.expected});
    }
}

TEST(DeviceCommands, LongWriteTextsWarnFirstAndAreSentWhole) {
    for (std::size_t length : {std::size_t{256}, std::size_t{257}, std::size_t{1} << 20}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'w');
        for (bool withHost : {true, false}) {
            recording_host host;
            test_script script(withHost ? &host : nullptr, "");
            zorv_debug_capture capture;
            script.sendIW(6, text.c_str(), 1, false);
            EXPECT_EQ(capture.messages(), length > 256 ? strings{kWarning} : strings{});
            EXPECT_EQ(host.commands(), withHost ? strings{"IW 6 '" + text + "' 1 0"} : strings{});
        }
    }
}

TEST(DeviceCommands, WithoutHostShortTextsWriteNoWarning) {
    test_script script(nullptr, "");
    zorv_debug_capture capture;
    script.sendRR(15, 1, 12, true);
    script.sendRP(15, 1, 12);
    script.sendIR(6, 1, 3, false);
    script.sendIP(6, 1, 3);
    script.sendIW(6, "short", 1, false);
    EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
