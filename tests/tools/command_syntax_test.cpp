#include "command_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fields = std::vector<std::string>;

TEST(CommandSyntax, ReadsEveryFormFromTheEndWhereItsFreeTextIsNot) {
    struct row {
        const char* text;
        fields expected;
    };
    const row rows[] = {
        {"AS", {}},
        {"PS '1' 'p1.zorv_ui'", {"1", "p1.zorv_ui"}},
        {"PS '1' 'PATH/p1.zorv_ui' 'extra'", {"1", "PATH/p1.zorv_ui", "extra"}},
        {"TP 'text=it's' '1' '215'", {"text=it's", "1", "215"}},
        {"TP 'text=a' 'b' '1' '216'", {"text=a' 'b", "1", "216"}},
        {"TG '1' '121' 'text'", {"1", "121", "text"}},
        {"TG '1' '121' 'a' 'b'", {"1", "121", "a' 'b"}},
        {"XI '1' 'alm_'", {"1", "alm_"}},
        {"XI '' ''", {"", ""}},
        {"RR 15 1 12", {"15", "1", "12"}},
        {"RR 15 1 12 'ADD'", {"15", "1", "12", "ADD"}},
        {"IP -6 -1 -3", {"-6", "-1", "-3"}},
        {"IW 6 'TEXT' 2 0", {"6", "TEXT", "2", "0"}},
        {"IW 6 '' 1 1", {"6", "", "1", "1"}},
        {"IW 6 'a' 'b' 3 0", {"6", "a' 'b", "3", "0"}},
    };
    for (const row& r : rows) {
        const host_command command = parseCommand(r.text);
        EXPECT_TRUE(command.wellFormed) << r.text << ": " << command.problem;
        EXPECT_EQ(command.fields, r.expected) << r.text;
    }
}

TEST(CommandSyntax, RefusesMalformedCommands) {
    for (const char* text : {"", "A", "AS ", "ZZ 1", "RR 15 1", "RR 15 1 x", "RP 15 1 12 'ADD'", "RR 1 2 3 ADD",
                             "TP 'novalue' '1' '2'", "TG '1' '121'", "XI '1'", "PS '1'", "IW 6 TEXT 1 0",
                             "IW x 'T' 1 0", "IW 6 'T' 1 2", "IW 6 'T' 1", "TG 1 121 text", "rr 1 1 1"}) {
        const host_command command = parseCommand(text);
        EXPECT_FALSE(command.wellFormed) << '"' << text << '"';
        EXPECT_FALSE(command.problem.empty()) << text;
    }
}

}  // namespace
