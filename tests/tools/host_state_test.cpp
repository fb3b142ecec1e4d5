/*
 * Sends command texts through parseCommand into a fresh host_state and checks the replies, the
 * changes reported and the final description. State builds up from one command to the next within
 * a test, so the order of the calls is part of each case.
 */
#include "host_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A malformed text fails the test but is still applied, as EXPECT does not stop the run.
command_effect run(host_state& state, const std::string& text) {
    const host_command command = parseCommand(text);
    EXPECT_TRUE(command.wellFormed) << text;
    return state.apply(command);
}

TEST(HostState, PropertiesAreReadBackAsNameEqualsValue) {
    host_state state;
    run(state, "TP 'text=ABC' '1' '215'");
    state.setProperty("1", "215", "colour", "red");
    EXPECT_EQ(run(state, "TG '1' '215' 'text'").reply, std::optional<std::string>("text=ABC"));
    // 'all' gives the properties in the order they were set; sorted by name, colour would come
    // first.
    EXPECT_EQ(run(state, "TG '1' '215' 'all'").reply, std::optional<std::string>("text=ABC,colour=red"));
    EXPECT_EQ(run(state, "TG '1' '215' 'size'").reply, std::nullopt);
    EXPECT_EQ(run(state, "TG '1' '999' 'text'").reply, std::nullopt);
    EXPECT_EQ(run(state, "TG '2' '215' 'text'").reply, std::nullopt);
}

TEST(HostState, ListsControlsByPrefixInCreationOrder) {
    host_state state;
    for (const char* id : {"alm_2", "121", "alm_1", "alm_10"}) state.setProperty("1", id, "value", "0");
    // Sorting would give alm_1, alm_10, alm_2. The empty prefix below matches every control of the
    // panel.
    EXPECT_EQ(run(state, "XI '1' 'alm_'").reply, std::optional<std::string>("alm_2,alm_1,alm_10"));
    EXPECT_EQ(run(state, "XI '1' ''").reply, std::optional<std::string>("alm_2,121,alm_1,alm_10"));
    EXPECT_EQ(run(state, "XI '1' 'zzz'").reply, std::nullopt);
    EXPECT_EQ(run(state, "XI '7' 'alm_'").reply, std::nullopt);
}

TEST(HostState, DevicesKeepRangesAndTexts) {
    host_state state;
    run(state, "RR 15 1 12");
    run(state, "RR 15 20 30 'ADD'");
    run(state, "IR 6 1 3");
    run(state, "IR 6 4 5");
    const command_effect write = run(state, "IW 6 'hello' 2 0");
    EXPECT_EQ(write.reply, std::nullopt);
    ASSERT_EQ(write.changes.size(), 1u);
    EXPECT_EQ(write.changes[0], "device 6 index 2 = \"hello\"");
    // A second IR replaces the first, so 1..3 is gone, while RR ranges add up. Devices come in
    // numeric order: 6 before 15, though 15 was used first.
    const std::vector<std::string> expected{
        "device 6", "  IR 4..5", "  index 2 = \"hello\"", "device 15", "  RR 1..12 20..30",
    };
    EXPECT_EQ(state.describe(), expected);
}

TEST(HostState, PanelShowAnswersAndRecordsTheFile) {
    host_state state;
    const command_effect shown = run(state, "PS '1' 'PATH/p1.zorv_ui'");
    // Only the presence of a reply is checked, not its text.
    EXPECT_TRUE(shown.reply.has_value());
    EXPECT_EQ(state.describe(), std::vector<std::string>{"panel 1 shows \"PATH/p1.zorv_ui\""});
}

}  // namespace
