// The authors' conveniences, written on the string library's promised operations alone:
// this suite also runs against the strict string library, which has nothing else.
#include <zorv/zorv_string_extras.h>

#include <gtest/gtest.h>

#include "test_rows.h"

#include <string>

namespace {

using test_rows::operator<<;

TEST(ZorvStringExtras, IsEmptyIsALengthOfZero) {
    EXPECT_TRUE(isEmpty(zorv_string()));
    EXPECT_TRUE(isEmpty(zorv_string("")));
    EXPECT_FALSE(isEmpty(zorv_string(" ")));
    EXPECT_FALSE(isEmpty(zorv_string(0, 0, 0, 10)));
}

struct text_row {
    const char* name;
    std::string text;
};

class StdStringsBothWays : public testing::TestWithParam<text_row> {};

TEST_P(StdStringsBothWays, KeepTheText) {
    const std::string& text = GetParam().text;
    EXPECT_EQ(toStdString(toZorvString(text)), text);
    EXPECT_EQ(toZorvString(text).length(), text.size());
}

const text_row kTexts[] = {{"empty", ""}, {"with an apostrophe", "it's"}, {"long", std::string(300, 'L')}};
INSTANTIATE_TEST_SUITE_P(ZorvStringExtras, StdStringsBothWays, testing::ValuesIn(kTexts), test_rows::rowName<text_row>);

// A zorv_string is made from a NUL-terminated text: it ends at the first NUL.
TEST(ZorvStringExtras, AStdStringEndsAtItsFirstNul) {
    EXPECT_EQ(toStdString(toZorvString(std::string("a\0b", 3))), "a");
}

struct bytes_row {
    const char* name;
    std::string bytes;
    unsigned int length;
    std::string expected;
};

class LengthTakingConstruction : public testing::TestWithParam<bytes_row> {};

TEST_P(LengthTakingConstruction, CopiesThatManyBytes) {
    const bytes_row& r = GetParam();
    EXPECT_EQ(toStdString(zorvStringOf(r.bytes.c_str(), r.length)), r.expected) << r.bytes;
}

const bytes_row kBytes[] = {
    {"the name", "text=abc", 4, "text"},
    {"all of it", "text=abc", 8, "text=abc"},
    {"none", "abc", 0, ""},
    {"up to a nul", std::string("a\0bc", 4), 4, "a"},
    {"long, but the last", std::string(1000, 'x'), 999, std::string(999, 'x')},
};
INSTANTIATE_TEST_SUITE_P(ZorvStringExtras, LengthTakingConstruction, testing::ValuesIn(kBytes),
                         test_rows::rowName<bytes_row>);

}  // namespace
