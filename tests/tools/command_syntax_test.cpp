/*
 * Runs parseCommand over two tables, one of texts it must accept and one of texts it must refuse.
 * An accepted text is compared field by field, while a refused one needs only some problem text,
 * whatever its wording. A new case is a new row; the test bodies stay as they are.
 */
#include "command_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_rows.h"

namespace {

using test_rows::operator<<;
using test_rows::rowName;

using fields = std::vector<std::string>;

// A well-formed command: its fields, read from the end where its free text is not.
struct form_row {
    // Names must still differ once cut down to letters and digits: "a b" and "a-b" would both
    // become AB, and GoogleTest refuses duplicate test names.
    const char* name;
    const char* text;
    fields expected;
};

class CommandForm : public testing::TestWithParam<form_row> {};

TEST_P(CommandForm, IsReadFromTheEndWhereItsFreeTextIsNot) {
    const host_command command = parseCommand(GetParam().text);
    EXPECT_TRUE(command.wellFormed) << GetParam().text << ": " << command.problem;
    // Fields are compared as text without their outer quotes, numbers included: -6 is expected as
    // "-6".
    EXPECT_EQ(command.fields, GetParam().expected) << GetParam().text;
}

// Quotes inside free text are not escaped, so position decides. In TP 'text=a' 'b' '1' '216' the
// last two fields are taken off the end, and the rest, text=a' 'b, is one field. TG has its free
// text last, so its first two fields come off the front instead. IW has its text in the middle,
// between the device and two closing numbers. Empty quotes count as a field: XI '' '' has two.
const form_row kForms[] = {
    {"AS alone", "AS", {}},
    {"PS with a name", "PS '1' 'p1.zorv_ui'", {"1", "p1.zorv_ui"}},
    {"PS with an extra", "PS '1' 'PATH/p1.zorv_ui' 'extra'", {"1", "PATH/p1.zorv_ui", "extra"}},
    {"TP with a quote in its text", "TP 'text=it's' '1' '215'", {"text=it's", "1", "215"}},
    {"TP with quote space quote in its text", "TP 'text=a' 'b' '1' '216'", {"text=a' 'b", "1", "216"}},
    {"TG", "TG '1' '121' 'text'", {"1", "121", "text"}},
    {"TG with quote space quote in its property", "TG '1' '121' 'a' 'b'", {"1", "121", "a' 'b"}},
    {"XI", "XI '1' 'alm_'", {"1", "alm_"}},
    {"XI with empty fields", "XI '' ''", {"", ""}},
    {"RR", "RR 15 1 12", {"15", "1", "12"}},
    {"RR with a command", "RR 15 1 12 'ADD'", {"15", "1", "12", "ADD"}},
    {"IP with negative numbers", "IP -6 -1 -3", {"-6", "-1", "-3"}},
    {"IW", "IW 6 'TEXT' 2 0", {"6", "TEXT", "2", "0"}},
    {"IW with an empty text", "IW 6 '' 1 1", {"6", "", "1", "1"}},
    {"IW with quote space quote in its text", "IW 6 'a' 'b' 3 0", {"6", "a' 'b", "3", "0"}},
};
INSTANTIATE_TEST_SUITE_P(CommandSyntax, CommandForm, testing::ValuesIn(kForms), rowName<form_row>);

// A malformed command: refused, with the problem named.
struct malformed_row {
    const char* name;
    const char* text;
};

class MalformedCommand : public testing::TestWithParam<malformed_row> {};

TEST_P(MalformedCommand, IsRefusedWithItsProblemNamed) {
    const host_command command = parseCommand(GetParam().text);
    EXPECT_FALSE(command.wellFormed) << '"' << GetParam().text << '"';
    EXPECT_FALSE(command.problem.empty()) << GetParam().text;
}

// Most rows are one step away from a good form, so each pins down one rule: IW 6 'T' 1 2 differs
// from a valid command only in its flag, where 0 and 1 are accepted. Even a single space after AS
// is too much.
const malformed_row kMalformed[] = {
    {"nothing", ""},
    {"one letter", "A"},
    {"AS with a space", "AS "},
    {"an unknown command", "ZZ 1"},
    {"RR without its index", "RR 15 1"},
    {"RR with an unquoted word", "RR 15 1 x"},
    {"RP, which is not a command", "RP 15 1 12 'ADD'"},
    {"RR with an unquoted command", "RR 1 2 3 ADD"},
    {"TP without a value", "TP 'novalue' '1' '2'"},
    {"TG without its property", "TG '1' '121'"},
    {"XI without its prefix", "XI '1'"},
    {"PS without its name", "PS '1'"},
    {"IW with an unquoted text", "IW 6 TEXT 1 0"},
    {"IW with a word for its device", "IW x 'T' 1 0"},
    {"IW with a flag of 2", "IW 6 'T' 1 2"},
    {"IW without its flag", "IW 6 'T' 1"},
    {"TG unquoted", "TG 1 121 text"},
    {"a command in small letters", "rr 1 1 1"},
};
INSTANTIATE_TEST_SUITE_P(CommandSyntax, MalformedCommand, testing::ValuesIn(kMalformed), rowName<malformed_row>);

}  // namespace
