// named_rows: a table row's name as the name of its parameterised test, so that each row
// runs, fails and filters alone (--gtest_filter='*/AQuotedPath').
//
// A row type has a member `const char* name`, a short phrase ("a quoted path"); its test
// name keeps the letters and digits and starts each word in capitals ("AQuotedPath").
// Use: INSTANTIATE_TEST_SUITE_P(Prefix, Suite, testing::ValuesIn(kRows), rowName<row_type>);
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

inline std::string testNameOf(const char* phrase) {
    std::string out;
    bool wordStart = true;
    for (const char* c = phrase; *c; ++c) {
        const unsigned char letter = static_cast<unsigned char>(*c);
        if (std::isalnum(letter)) {
            out += wordStart ? static_cast<char>(std::toupper(letter)) : *c;
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
    return testNameOf(info.param.name);
}

// A row type that prints as its name, so that a failing row's parameter reads as a phrase.
#define ZORV_ROW_PRINTS_ITS_NAME(row_type) \
    inline void PrintTo(const row_type& row, std::ostream* out) { *out << row.name; }
