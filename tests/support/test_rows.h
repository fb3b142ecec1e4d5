// A table of cases as GoogleTest's parameterised tests: each row carries a `name` (any
// text, unique in its table), which becomes the row's test name in letters and digits,
// each word capitalised ("a=b against a=b=c" runs as .../ABAgainstABC), so that every
// row runs, fails and can be chosen with --gtest_filter alone. Header-only; rows are
// plain structs whose first member is `const char* name`; a file that says
// `using test_rows::operator<<;` in the rows' namespace has them shown by that name
// wherever GoogleTest prints a row (the test listing, a failure).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace test_rows {

// `name` as a test's name: its letters and digits, each word starting upper case.
inline std::string testName(const std::string& name) {
    std::string out;
    bool upper = true;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over rows with a `name`.
template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
    return testName(info.param.name);
}

// A row printed as its name.
template <typename Row>
auto operator<<(std::ostream& out, const Row& row) -> decltype(out << row.name) {
    return out << row.name;
}

}  // namespace test_rows
