// The authors' conveniences, written on the string library's promised operations alone:
// this suite also runs against the strict string library, which has nothing else.
#include <zorv/zorv_string_extras.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZorvStringExtras, IsEmptyIsALengthOfZero) {
    EXPECT_TRUE(isEmpty(zorv_string()));
    EXPECT_TRUE(isEmpty(zorv_string("")));
    EXPECT_FALSE(isEmpty(zorv_string(" ")));
    EXPECT_FALSE(isEmpty(zorv_string(0, 0, 0, 10)));
}

TEST(ZorvStringExtras, StdStringsBothWays) {
    const std::string longText(300, 'L');
    for (const std::string& text : {std::string(), std::string("it's"), longText}) {
        EXPECT_EQ(toStdString(toZorvString(text)), text);
        EXPECT_EQ(toZorvString(text).length(), text.size());
    }
    // A zorv_string is made from a NUL-terminated text: it ends at the first NUL.
    EXPECT_EQ(toStdString(toZorvString(std::string("a\0b", 3))), "a");
}

TEST(ZorvStringExtras, ALengthTakingConstructionCopiesThatManyBytes) {
    struct row {
        const char* bytes;
        unsigned int length;
        const char* expected;
    };
    const row rows[] = {
        {"text=abc", 4, "text"}, {"text=abc", 8, "text=abc"}, {"abc", 0, ""}, {"a\0bc", 4, "a"},
    };
    for (const row& r : rows) EXPECT_EQ(toStdString(zorvStringOf(r.bytes, r.length)), r.expected) << r.bytes;
    const std::string longText(1000, 'x');
    EXPECT_EQ(toStdString(zorvStringOf(longText.c_str(), 999)), std::string(999, 'x'));
}

}  // namespace
