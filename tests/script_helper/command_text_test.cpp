// The command shapes and a command composed once with a slot, filled later.
#include <gtest/gtest.h>

#include <string>

#include "command_text.h"
#include "test_rows.h"

namespace {

using test_rows::operator<<;

std::string textOf(const composed_command& command) { return std::string(command.c_str(), command.length()); }

TEST(CommandText, TheShapesPlaceEachFieldInApostrophes) {
    const zorv_string panel("1"), control("121"), property("text"), value("it's");
    EXPECT_EQ(textOf(textGetCommand(panel, control, property)), "TG '1' '121' 'text'");
    EXPECT_EQ(textOf(textPutCommand(property, value, panel, control)), "TP 'text=it's' '1' '121'");
    EXPECT_EQ(textOf(textPutCommand("alarm", text_piece("", 0), panel, control)), "TP 'alarm=' '1' '121'");
}

struct part_row {
    const char* name;
    std::string part;
};

// A shape with a slot, filled with a part, is the command made with that part in place,
// wherever the slot stands and whatever the part's length.
class FilledSlot : public testing::TestWithParam<part_row> {};

TEST_P(FilledSlot, GivesTheCommandWithThePartInPlace) {
    const zorv_string panel("1"), control("A1"), property("value");
    const std::string& part = GetParam().part;
    const text_piece piece(part.data(), static_cast<unsigned int>(part.size()));
    const composed_command atValue = textPutCommand(property, command_slot(), panel, control);
    EXPECT_EQ(textOf(filled(atValue, piece)), textOf(textPutCommand(property, piece, panel, control)));
    const composed_command atControl = textGetCommand(panel, command_slot(), property);
    EXPECT_EQ(textOf(filled(atControl, piece)), textOf(textGetCommand(panel, piece, property)));
    const composed_command atEnd = composed_command("XI '", panel, "' '", command_slot());
    EXPECT_EQ(textOf(filled(atEnd, piece)), "XI '1' '" + part);
}

const part_row kParts[] = {
    {"empty", ""},
    {"one character", "4"},
    {"an identifier", "alm_12"},
    {"700 characters", std::string(700, 'p')},
};
INSTANTIATE_TEST_SUITE_P(CommandText, FilledSlot, testing::ValuesIn(kParts), test_rows::rowName<part_row>);

TEST(CommandText, WithoutASlotTheSlotIsTheEnd) {
    const composed_command command("AS");
    EXPECT_EQ(command.slotAt(), command.length());
    EXPECT_EQ(textOf(filled(command, text_piece("!", 1))), "AS!");
}

}  // namespace
