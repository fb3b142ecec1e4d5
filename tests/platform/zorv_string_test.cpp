#include <zorv/zorv_string.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string str(const zorv_string& text) { return std::string(static_cast<const char*>(text), text.length()); }
const char* chars(const zorv_string& text) { return text; }

TEST(ZorvString, ConstructionAndConversion) {
    EXPECT_EQ(str(zorv_string()), "");
    EXPECT_EQ(str(zorv_string("abc")), "abc");
    EXPECT_EQ(str(zorv_string(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(zorv_string("abc").length(), 3u);
    const zorv_string text("it's 'quoted'");
    EXPECT_STREQ(static_cast<const char*>(text), "it's 'quoted'");
}

TEST(ZorvString, NumberConstructor) {
    struct row {
        int value;
        char fill;
        unsigned width;
        int base;
        const char* expected;
    };
    const row rows[] = {
        {0, 0, 0, 10, "0"},          {1, 0, 0, 10, "1"},       {121, 0, 0, 10, "121"},
        {-3, 0, 0, 10, "-3"},        {INT_MAX, 0, 0, 10, "2147483647"},
        {INT_MIN, 0, 0, 10, "-2147483648"},                    {255, 0, 0, 16, "ff"},
        {5, 0, 0, 2, "101"},         {7, '0', 3, 10, "007"},   {7, 0, 3, 10, "  7"},
        {-7, '*', 4, 10, "**-7"},    {12, 0, 1, 10, "12"},     {10, 0, 0, 99, "10"},
        {35, 0, 0, 1, "35"},         {35, 0, 0, 37, "35"},     {-35, 0, 0, 36, "-z"},
        {1295, 0, 0, 36, "zz"},      {36, 0, 0, 36, "10"},     {2, 0, 0, 2, "10"},
        {INT_MIN, 0, 0, 2, "-10000000000000000000000000000000"},
        {INT_MAX, 0, 0, 2, "1111111111111111111111111111111"},
        {7, '0', 40, 10, "0000000000000000000000000000000000000007"},
    };
    for (const row& r : rows) {
        const zorv_string text(r.value, r.fill, r.width, r.base);
        EXPECT_EQ(str(text), r.expected) << r.value << " base " << r.base;
        EXPECT_EQ(std::strlen(chars(text)), text.length()) << "NUL-terminated: " << r.expected;
    }
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int digit = 0; digit < 36; ++digit) {
        EXPECT_EQ(str(zorv_string(digit, 0, 0, 36)), digits.substr(static_cast<std::size_t>(digit), 1)) << digit;
    }
}

TEST(ZorvString, ValueSemantics) {
    zorv_string original("first");
    zorv_string copy(original);
    copy += zorv_string("-changed");
    EXPECT_EQ(str(original), "first");
    EXPECT_EQ(str(copy), "first-changed");

    zorv_string assigned;
    assigned = original;
    original = "second";
    EXPECT_EQ(str(assigned), "first");

    assigned = assigned;  // NOLINT: self-assignment must keep the text
    EXPECT_EQ(str(assigned), "first");

    const std::string longText(100, 'x');
    zorv_string heap(longText.c_str());
    heap = heap;  // NOLINT
    EXPECT_EQ(str(heap), longText);
    heap = chars(heap) + 10;  // assignment from its own characters
    EXPECT_EQ(str(heap), std::string(90, 'x'));

    zorv_string fromTemporary("old");
    fromTemporary = zorv_string(chars(heap));  // a temporary is copied like any other
    EXPECT_EQ(str(fromTemporary), std::string(90, 'x'));
    EXPECT_EQ(str(heap), std::string(90, 'x'));

    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(str(assigned), "");
}

TEST(ZorvString, GrowingKeepsTheText) {
    // An append of more than the doubled capacity grows to what it needs at once.
    const std::string big(100, 'b');
    zorv_string grown("x");
    grown += zorv_string(big.c_str());
    EXPECT_EQ(str(grown), "x" + big);
    zorv_string heap(std::string(40, 'h').c_str());
    heap += zorv_string(std::string(300, 'i').c_str());
    EXPECT_EQ(str(heap), std::string(40, 'h') + std::string(300, 'i'));
}

TEST(ZorvString, LongTextsSurviveCopiesAndJoins) {
    std::string reference(1 << 20, '\0');
    for (std::size_t i = 0; i < reference.size(); ++i) reference[i] = static_cast<char>('a' + i % 26);
    const zorv_string big(reference.c_str());
    ASSERT_EQ(big.length(), reference.size());
    const zorv_string copy(big);
    EXPECT_EQ(str(copy), reference);
    const zorv_string joined = big + "'" + big;
    EXPECT_EQ(str(joined), reference + "'" + reference);

    zorv_string grown;
    for (int i = 0; i < 1000; ++i) grown += zorv_string("0123456789");
    EXPECT_EQ(grown.length(), 10000u);
    grown += grown;  // appending itself
    EXPECT_EQ(grown.length(), 20000u);
    EXPECT_EQ(str(grown).substr(9995, 10), "5678901234");
}

TEST(ZorvString, JoinOperators) {
    const zorv_string a("ab");
    EXPECT_EQ(str(a + zorv_string("cd")), "abcd");
    EXPECT_EQ(str(a + "cd"), "abcd");
    EXPECT_EQ(str("cd" + a), "cdab");
    EXPECT_EQ(str(a + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(str(zorv_string() + ""), "");
}

TEST(ZorvString, Equality) {
    EXPECT_TRUE(zorv_string("abc") == "abc");
    EXPECT_FALSE(zorv_string("abc") == "Abc");
    EXPECT_FALSE(zorv_string("abc") == "abcd");
    EXPECT_TRUE(zorv_string() == "");
    EXPECT_TRUE(zorv_string() == static_cast<const char*>(nullptr));

    struct row {
        const char* text;
        int number;
        bool equal;
    };
    const row rows[] = {
        {"1", 1, true},   {"121", 121, true}, {"-3", -3, true}, {"01", 1, false}, {"+1", 1, false},
        {"1 ", 1, false}, {"", 0, false},     {"0", 0, true},   {"-2147483648", INT_MIN, true},
    };
    for (const row& r : rows) {
        EXPECT_EQ(zorv_string(r.text) == r.number, r.equal) << r.text << " vs " << r.number;
        EXPECT_EQ(zorv_string(r.text) != r.number, !r.equal) << r.text << " vs " << r.number;
        EXPECT_EQ(zorv_string(r.text) != std::to_string(r.number).c_str(), !r.equal) << r.text;
    }
}

TEST(ZorvString, ToIntAcceptsOnlyWholeDecimalNumbers) {
    struct row {
        const char* text;
        int value;
    };
    const row rows[] = {
        {"0", 0},       {"7", 7},          {"4", 4},           {"-3", -3},     {"+5", 5},
        {"121", 121},   {"2147483647", INT_MAX},               {"-2147483648", INT_MIN},
        {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 0},
        {"18446744073709551621", 0}, {"-18446744073709551621", 0},
        {"", 0},        {"-", 0},          {"+", 0},           {"abc", 0},     {"12abc", 0},
        {"a12", 0},     {" 12", 0},        {"12 ", 0},         {"1.5", 0},     {"--1", 0},
        {"10", 10},     {"19", 19},        {"90", 90},         {"1:", 0},      {"1/", 0},
        {":", 0},       {"/", 0},          {"-0", 0},          {"0009", 9},
    };
    for (const row& r : rows) {
        const zorv_string text(r.text);
        EXPECT_EQ(text.toInt(), r.value) << '"' << r.text << '"';
        EXPECT_EQ(static_cast<int>(text), r.value) << '"' << r.text << '"';
    }
}

TEST(ZorvString, ArgFillsTheLowestMarkerLeft) {
    struct row {
        const char* format;
        const char* value;
        const char* expected;
    };
    const row rows[] = {
        {"XI '%1' '%2'", "1", "XI '1' '%2'"},
        {"%2 then %1", "a", "%2 then a"},
        {"%3 and %2", "a", "%3 and a"},
        {"%1%1", "x", "xx"},
        {"no marker", "", "no marker"},
        {"no marker", "value", "no marker"},
        {"%0 %a %", "v", "%0 %a %"},
        {"100%", "v", "100%"},
        {"%1", "", ""},
        {"%1", "%2", "%2"},
        {"%9", "nine", "nine"},
        {"%1 is 100%", "5", "5 is 100%"},
        {"%:", "v", "%:"},
        {"%0", "v", "%0"},
        {"%1%", "v", "v%"},
        {"%1 %5", "x", "x %5"},
        {"%1 %8", "x", "x %8"},
        {"%8 %1 %5", "x", "%8 x %5"},
        {"%1 %2 %3 %4 %5 %6 %7 %8 %9", "x", "x %2 %3 %4 %5 %6 %7 %8 %9"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(str(zorv_string(r.format).arg(zorv_string(r.value))), r.expected) << r.format;
    }
    EXPECT_EQ(str(zorv_string("' %1 %2").arg(3, 0, 0, 10).arg(0, 0, 0, 10)), "' 3 0");
    EXPECT_EQ(str(zorv_string("IW %1 '").arg(-6, 0, 0, 10)), "IW -6 '");
}

// Successive calls fill %1, %2 and so on, each on the previous result, as debugTrace's
// nine calls do; a marker that an earlier call inserted is the next call's to fill.
TEST(ZorvString, SuccessiveArgsFillTheMarkersInTurn) {
    struct row {
        const char* format;
        std::vector<const char*> values;
        const char* expected;
    };
    const row rows[] = {
        {"XI '%1' '%2'", {"1", "alm_"}, "XI '1' 'alm_'"},
        {"%3-%1-%2-%1", {"A", "B", "C"}, "C-A-B-A"},
        {"%5 %7", {"A", "B", "C"}, "A B"},
        {"%1 %2 %3 %4", {"A", "B"}, "A B %3 %4"},
        {"plain", {"A", "B", "C"}, "plain"},
        {"%1 %2 %3 %4 %5", {"a", "b", "c", "d", "e", "", "", "", ""}, "a b c d e"},
        {"XI '%1' '%2'", {"%2", "x"}, "XI 'x' 'x'"},
    };
    for (const row& r : rows) {
        zorv_string text(r.format);
        for (const char* value : r.values) text = text.arg(zorv_string(value));
        EXPECT_EQ(str(text), r.expected) << r.format;
    }
}

// Texts of every short length taken from their own characters, ahead of and behind
// where they land, by assignment and by appending: as std::string does it.
TEST(ZorvString, OwnCharactersMoveAsStdStringMovesThem) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123";
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t from = 0; from + length <= letters.size(); from += 3) {
            zorv_string shifted(letters.c_str());
            shifted = chars(shifted) + from;
            EXPECT_EQ(str(shifted), letters.substr(from)) << from;

            zorv_string doubled(letters.substr(0, length).c_str());
            doubled += doubled;
            EXPECT_EQ(str(doubled), letters.substr(0, length) + letters.substr(0, length)) << length;
        }
    }
}

TEST(ZorvString, SplitAtTheFirstSeparator) {
    struct row {
        const char* text;
        const char* before;
        const char* after;
        int position;
    };
    const row rows[] = {
        {"text=abc", "text", "abc", 4}, {"a=b=c", "a", "b=c", 1}, {"=v", "", "v", 0},
        {"text=", "text", "", 4},       {"novalue", "novalue", "", -1}, {"", "", "", -1},
    };
    for (const row& r : rows) {
        zorv_string before("stale"), after("stale");
        EXPECT_EQ(zorv_string(r.text).split('=', before, after), r.position) << r.text;
        EXPECT_EQ(str(before), r.before) << r.text;
        EXPECT_EQ(str(after), r.after) << r.text;
    }
    // Parts that fit where they go, and parts longer than their target's buffer.
    const std::string longName(100, 'n'), longValue(100, 'v');
    for (const std::string& text : {std::string("name=value"), longName + "=" + longValue}) {
        const std::string name = text.substr(0, text.find('=')), value = text.substr(text.find('=') + 1);
        zorv_string self(text.c_str()), rest;
        self.split('=', self, rest);
        EXPECT_EQ(str(self), name);
        EXPECT_EQ(str(rest), value);

        zorv_string head, other(text.c_str());
        other.split('=', head, other);
        EXPECT_EQ(str(head), name);
        EXPECT_EQ(str(other), value);

        zorv_string both(text.c_str());
        both.split('=', both, both);
        EXPECT_EQ(str(both), value) << "the part after the separator is written last";
    }
}

}  // namespace
