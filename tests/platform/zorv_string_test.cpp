/*
 * Exercises zorv_string through its public operations: construction, number formatting, equality,
 * reading as an int, marker filling with arg, joining, growing and splitting. Much of it is table
 * driven: a row holds the input and the expected text, a parameterized test runs the operation on
 * that row, and a new case usually needs just a new row. Results are read in two ways, by length()
 * through str and up to the NUL through chars, so that a text whose length and terminator disagree
 * is noticed. The string header is included first, so it has to compile without help from the
 * includes behind it.
 */
#include <zorv/zorv_string.h>

#include <gtest/gtest.h>

#include "decimal_format.h"
#include "test_rows.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <string>
#include <vector>

namespace {

using test_rows::operator<<;

// Takes length() characters, whatever they are, so a NUL inside the text or a length that is too
// large shows up as a difference instead of being cut off as strlen would do.
std::string str(const zorv_string& text) { return std::string(static_cast<const char*>(text), text.length()); }
// Goes through the string's implicit conversion to const char*. The pointer belongs to the string,
// so it must not be kept beyond the string's life or a change to it.
const char* chars(const zorv_string& text) { return text; }

TEST(ZorvString, ConstructionAndConversion) {
    EXPECT_EQ(str(zorv_string()), "");
    EXPECT_EQ(str(zorv_string("abc")), "abc");
    // A null pointer is accepted and gives the empty text; the cast picks the const char*
    // constructor, as a bare nullptr would not name its type.
    EXPECT_EQ(str(zorv_string(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(zorv_string("abc").length(), 3u);
    const zorv_string text("it's 'quoted'");
    EXPECT_STREQ(static_cast<const char*>(text), "it's 'quoted'");
}

// One call of the number constructor. A fill of 0 pads with spaces, a width of 0 asks for no
// padding, and a base outside 2 to 36 counts as 10.
struct number_row {
    const char* name;
    int value;
    char fill;
    unsigned width;
    int base;
    const char* expected;
};

class NumberText : public testing::TestWithParam<number_row> {};

TEST_P(NumberText, ReadsAsTheNumber) {
    const number_row& r = GetParam();
    const zorv_string text(r.value, r.fill, r.width, r.base);
    EXPECT_EQ(str(text), r.expected) << r.value << " base " << r.base;
    // A fill of 0 copied literally would put NULs ahead of the digits: for 7 in width 3, strlen
    // would give 0 while the length is 3.
    EXPECT_EQ(std::strlen(chars(text)), text.length()) << "NUL-terminated: " << r.expected;
}

// Expected texts follow from place values: 99 in base 11 is 9*11 + 0, so "90"; in base 9 it is
// 1*81 + 2*9 + 0, so "120"; 1295 in base 36 is 35*36 + 35, so "zz". The width is a minimum that
// includes the sign: -7 in width 4 takes two characters and gets two fills ahead of the minus,
// "**-7", while 12 in width 1 is not cut.
const number_row kNumbers[] = {
    {"zero", 0, 0, 0, 10, "0"},
    {"one", 1, 0, 0, 10, "1"},
    {"three digits", 121, 0, 0, 10, "121"},
    {"one hundred", 100, 0, 0, 10, "100"},
    {"negative one digit", -3, 0, 0, 10, "-3"},
    {"negative two digits", -99, 0, 0, 10, "-99"},
    {"int max", INT_MAX, 0, 0, 10, "2147483647"},
    {"int min", INT_MIN, 0, 0, 10, "-2147483648"},
    {"hexadecimal", 255, 0, 0, 16, "ff"},
    {"binary", 5, 0, 0, 2, "101"},
    {"base 11 ten", 10, 0, 0, 11, "a"},
    {"base 11 eleven", 11, 0, 0, 11, "10"},
    {"base 11 ninety-nine", 99, 0, 0, 11, "90"},
    {"base 9 ninety-nine", 99, 0, 0, 9, "120"},
    {"zero filled", 7, '0', 3, 10, "007"},
    {"space filled", 7, 0, 3, 10, "  7"},
    {"negative filled", -7, '*', 4, 10, "**-7"},
    {"width below the digits", 12, 0, 1, 10, "12"},
    {"base 99 counts as ten", 10, 0, 0, 99, "10"},
    {"base 1 counts as ten", 35, 0, 0, 1, "35"},
    {"base 37 counts as ten", 35, 0, 0, 37, "35"},
    {"base 36 negative", -35, 0, 0, 36, "-z"},
    {"base 36 two digits", 1295, 0, 0, 36, "zz"},
    {"base 36 ten", 36, 0, 0, 36, "10"},
    {"base 2 ten", 2, 0, 0, 2, "10"},
    {"int min in base 2", INT_MIN, 0, 0, 2, "-10000000000000000000000000000000"},
    {"int max in base 2", INT_MAX, 0, 0, 2, "1111111111111111111111111111111"},
    {"wide", 7, '0', 40, 10, "0000000000000000000000000000000000000007"},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, NumberText, testing::ValuesIn(kNumbers), test_rows::rowName<number_row>);

// Every base against the standard library's own formatting, over the numbers of one,
// two and three digits on both sides of zero and the ends of the int range; a base
// outside 2 to 36 counts as 10.
class NumbersInABase : public testing::TestWithParam<int> {};

TEST_P(NumbersInABase, ReadAsTheStandardLibraryWritesThem) {
    const int base = GetParam();
    // std::to_chars requires a base from 2 to 36, so the replacement by 10 has to happen before
    // the call; the string under test still receives the original base.
    const int reference = base < 2 || base > 36 ? 10 : base;
    // The ends matter because INT_MIN has no positive counterpart in an int: code that negates the
    // value before taking digits would overflow there.
    std::vector<int> values{INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
    for (int value = -1100; value <= 1100; ++value) values.push_back(value);
    for (const int value : values) {
        // The longest text is INT_MIN in base 2, a sign and 32 digits, so 33 characters fit with
        // room to spare.
        char expected[40];
        const std::to_chars_result end = std::to_chars(expected, expected + sizeof expected, value, reference);
        ASSERT_EQ(end.ec, std::errc());
        // std::to_chars writes no NUL, so the expected text is bounded by end.ptr and not by a
        // terminator.
        EXPECT_EQ(str(zorv_string(value, 0, 0, base)), std::string(expected, end.ptr)) << value << " base " << base;
    }
}

// GoogleTest names allow no minus sign, so it is spelled out: -1 becomes "BaseMinus1" and 10
// becomes "Base10". Names must also stay distinct within the suite.
std::string baseName(const testing::TestParamInfo<int>& info) {
    return info.param < 0 ? "BaseMinus" + std::to_string(-info.param) : "Base" + std::to_string(info.param);
}

// The end of testing::Range is exclusive, so this runs bases -1 to 37, which covers both sides of
// the valid limits 2 and 36.
INSTANTIATE_TEST_SUITE_P(ZorvString, NumbersInABase, testing::Range(-1, 38), baseName);

// A number's text, whole, in a block of exactly its own size: a checker (the
// sanitizers, Valgrind) sees any byte written beyond it.
struct formatted_row {
    const char* name;
    int value;
    int base;
    std::string expected;
};

// Calls the formatter directly, without a string around it. The rows use only bases from 2 to 36,
// so the replacement of an invalid base is not covered here.
class DecimalFormat : public testing::TestWithParam<formatted_row> {};

TEST_P(DecimalFormat, WritesTheNumberAndNothingBehindIt) {
    const formatted_row& r = GetParam();
    // The block has no room for a NUL: formatInt reports the length by its return value, and a
    // terminator written behind the digits would already be out of bounds.
    const std::unique_ptr<char[]> exact(new char[r.expected.size()]);
    const unsigned int written = zorv_format::formatInt(r.value, r.base, exact.get());
    EXPECT_EQ(std::string(exact.get(), written), r.expected) << r.value << " base " << r.base;
}

// The row for INT_MIN in base 2 is the longest an int can need: a minus, a 1 and 31 zeros, 33
// characters. A buffer for formatInt in any base must hold that many.
const formatted_row kFormatted[] = {
    {"int min in base 2", INT_MIN, 2, "-1" + std::string(31, '0')},
    {"int max in base 2", INT_MAX, 2, std::string(31, '1')},
    {"minus one in base 2", -1, 2, "-1"},
    {"int min", INT_MIN, 10, "-2147483648"},
    {"int min in base 36", INT_MIN, 36, "-zik0zk"},
    {"two digits", 99, 10, "99"},
    {"one digit", 7, 10, "7"},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, DecimalFormat, testing::ValuesIn(kFormatted),
                         test_rows::rowName<formatted_row>);

// Strings in heap blocks of exactly their own size, holding texts of every length from
// empty to well past the room inside the object, made by each operation that makes a
// text: a checker sees a text's NUL written past the object's inline room, or bytes
// read past the old text when a string grows.
struct made_text_row {
    const char* name;
    // Makes a text of `length` characters from `letters` into a new string of its own.
    std::function<std::unique_ptr<zorv_string>(const std::string& letters, unsigned int length)> make;
    // The text made, when it is not the first `length` letters.
    std::function<std::string(const std::string& letters, unsigned int length)> expected;
};

using made_text = std::unique_ptr<zorv_string>;

// The string object itself is allocated on the heap by make_unique, which is what puts its inline
// room right at the edge of a block.
class TextInAnExactBlock : public testing::TestWithParam<made_text_row> {};

TEST_P(TextInAnExactBlock, HoldsItsTextAndItsNul) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The bound is inclusive, so lengths 0 to 62 are made, the last one using all the letters.
    for (unsigned int length = 0; length <= letters.size(); ++length) {
        const made_text_row& r = GetParam();
        const std::unique_ptr<zorv_string> text = r.make(letters, length);
        // A row with nullptr for expected holds an empty std::function, which tests as false;
        // calling it would throw, so the first letters are used instead.
        const std::string expected = r.expected ? r.expected(letters, length) : letters.substr(0, length);
        EXPECT_EQ(str(*text), expected) << length << " characters";
        EXPECT_EQ(std::strlen(chars(*text)), expected.size()) << length << " characters";
    }
}

// The operations that take two pieces cut the letters at n / 2, so the second piece is the longer
// one for odd lengths: for 5, "ab" and "cde". For length 0 both pieces are empty. The pieces
// together always spell the first n letters, which is why these rows need no expected function.
const made_text_row kMadeTexts[] = {
    {"construction", [](const std::string& letters, unsigned int n) {
         // The temporary from substr lives until the end of the full expression, so c_str() is
         // valid while the constructor copies; the returned string must hold characters of its
         // own.
         return std::make_unique<zorv_string>(letters.substr(0, n).c_str());
     },
     nullptr},
    {"copy", [](const std::string& letters, unsigned int n) {
         const zorv_string original(letters.substr(0, n).c_str());
         // The original is destroyed on return, so a copy that still pointed at its characters
         // would be read after their release.
         return std::make_unique<zorv_string>(original);
     },
     nullptr},
    {"assignment", [](const std::string& letters, unsigned int n) {
         // Starts from an empty string so that the assignment, not the constructor, has to find
         // room for the text.
         made_text text = std::make_unique<zorv_string>();
         *text = letters.substr(0, n).c_str();
         return text;
     },
     nullptr},
    {"append", [](const std::string& letters, unsigned int n) {
         // The first half is already in place when the second arrives, so growth has to carry the
         // old characters over, from the inline room or from an earlier block.
         made_text text = std::make_unique<zorv_string>(letters.substr(0, n / 2).c_str());
         *text += zorv_string(letters.substr(n / 2, n - n / 2).c_str());
         return text;
     },
     nullptr},
    {"join", [](const std::string& letters, unsigned int n) {
         const zorv_string head(letters.substr(0, n / 2).c_str());
         made_text text = std::make_unique<zorv_string>();
         *text = head + letters.substr(n / 2, n - n / 2).c_str();
         return text;
     },
     nullptr},
    {"arg", [](const std::string& letters, unsigned int n) {
         made_text text = std::make_unique<zorv_string>();
         *text = zorv_string((letters.substr(0, n / 2) + "%1").c_str()).arg(letters.substr(n / 2, n - n / 2).c_str());
         return text;
     },
     nullptr},
    {"split", [](const std::string& letters, unsigned int n) {
         // Both targets start with other text, so a part that is not written, or not shortened, is
         // seen. The source is a temporary that ends with the split statement, so both parts must
         // be held by their targets.
         made_text before = std::make_unique<zorv_string>("stale");
         made_text after = std::make_unique<zorv_string>("stale");
         zorv_string((letters.substr(0, n) + "=" + letters.substr(0, n)).c_str()).split('=', *before, *after);
         // The caller sees only the returned string, so the part behind the separator has to be
         // checked here.
         EXPECT_EQ(str(*after), letters.substr(0, n));
         return before;
     },
     nullptr},
    // The width's padding and one digit: the string grows in place before they are written.
    {"number width", [](const std::string&, unsigned int n) { return std::make_unique<zorv_string>(7, 'f', n, 10); },
     [](const std::string&, unsigned int n) { return n <= 1 ? std::string("7") : std::string(n - 1, 'f') + "7"; }},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, TextInAnExactBlock, testing::ValuesIn(kMadeTexts),
                         test_rows::rowName<made_text_row>);

// A string behaves as a value: changing one object must not show in another, whether it came from
// a copy or an assignment, and a source that lies within the target itself must still be read
// correctly.
TEST(ZorvString, ValueSemantics) {
    zorv_string original("first");
    zorv_string copy(original);
    // Appending to the copy would change the original too if both used the same characters.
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
    // The source points into the target's own buffer, so that buffer must not be released or
    // overwritten before the characters are moved. Skipping 10 of 100 leaves 90.
    heap = chars(heap) + 10;  // assignment from its own characters
    EXPECT_EQ(str(heap), std::string(90, 'x'));

    zorv_string fromTemporary("old");
    fromTemporary = zorv_string(chars(heap));  // a temporary is copied like any other
    EXPECT_EQ(str(fromTemporary), std::string(90, 'x'));
    EXPECT_EQ(str(heap), std::string(90, 'x'));

    // Assigning null empties the string, as constructing from null does.
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(str(assigned), "");
}

TEST(ZorvString, GrowingKeepsTheText) {
    // An append of more than the doubled capacity grows to what it needs at once.
    const std::string big(100, 'b');
    zorv_string grown("x");
    // From 1 character to 101 in one step: doubling the capacity once would not be enough here.
    grown += zorv_string(big.c_str());
    EXPECT_EQ(str(grown), "x" + big);
    zorv_string heap(std::string(40, 'h').c_str());
    heap += zorv_string(std::string(300, 'i').c_str());
    EXPECT_EQ(str(heap), std::string(40, 'h') + std::string(300, 'i'));
}

TEST(ZorvString, LongTextsSurviveCopiesAndJoins) {
    std::string reference(1 << 20, '\0');
    // A repeating pattern of 26 letters makes a lost or displaced stretch visible, which one
    // repeated letter would hide. It also leaves no NUL in the text, where construction from
    // c_str() would stop.
    for (std::size_t i = 0; i < reference.size(); ++i) reference[i] = static_cast<char>('a' + i % 26);
    const zorv_string big(reference.c_str());
    // An assertion, not an expectation: the comparisons below mean nothing if the text was cut
    // short.
    ASSERT_EQ(big.length(), reference.size());
    const zorv_string copy(big);
    EXPECT_EQ(str(copy), reference);
    const zorv_string joined = big + "'" + big;
    EXPECT_EQ(str(joined), reference + "'" + reference);

    zorv_string grown;
    for (int i = 0; i < 1000; ++i) grown += zorv_string("0123456789");
    EXPECT_EQ(grown.length(), 10000u);
    // The source is the target, so when the append needs a larger buffer, the old characters must
    // remain readable until both halves are in place.
    grown += grown;  // appending itself
    EXPECT_EQ(grown.length(), 20000u);
    // Looks across the seam at 10000: positions 9995 to 9999 hold "56789" and the second half
    // starts again with "01234".
    EXPECT_EQ(str(grown).substr(9995, 10), "5678901234");
}

TEST(ZorvString, JoinOperators) {
    const zorv_string a("ab");
    EXPECT_EQ(str(a + zorv_string("cd")), "abcd");
    EXPECT_EQ(str(a + "cd"), "abcd");
    // With a plain C string on the left, this needs an operator outside the class; a member of
    // zorv_string could not take it.
    EXPECT_EQ(str("cd" + a), "cdab");
    EXPECT_EQ(str(a + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(str(zorv_string() + ""), "");
}

TEST(ZorvString, Equality) {
    EXPECT_TRUE(zorv_string("abc") == "abc");
    EXPECT_FALSE(zorv_string("abc") == "Abc");
    EXPECT_FALSE(zorv_string("abc") == "abcd");
    EXPECT_TRUE(zorv_string() == "");
    // Null compares as the empty text and is not dereferenced.
    EXPECT_TRUE(zorv_string() == static_cast<const char*>(nullptr));
}

struct equality_row {
    const char* name;
    const char* text;
    int number;
    bool equal;
};

class EqualityWithANumber : public testing::TestWithParam<equality_row> {};

// Checks == and != with the number, and != with the number's text, against the same flag, so the
// operators cannot drift apart.
TEST_P(EqualityWithANumber, HoldsForItsExactDecimalText) {
    const equality_row& r = GetParam();
    EXPECT_EQ(zorv_string(r.text) == r.number, r.equal) << r.text << " vs " << r.number;
    EXPECT_EQ(zorv_string(r.text) != r.number, !r.equal) << r.text << " vs " << r.number;
    EXPECT_EQ(zorv_string(r.text) != std::to_string(r.number).c_str(), !r.equal) << r.text;
}

// Equality compares texts, not values: "01" and "+1" would read as 1 and the empty text reads as 0
// through toInt, yet none of them equals that number.
const equality_row kEqualities[] = {
    {"one", "1", 1, true},
    {"three digits", "121", 121, true},
    {"negative", "-3", -3, true},
    {"leading zero", "01", 1, false},
    {"plus sign", "+1", 1, false},
    {"trailing space", "1 ", 1, false},
    {"empty against zero", "", 0, false},
    {"zero", "0", 0, true},
    {"int min", "-2147483648", INT_MIN, true},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, EqualityWithANumber, testing::ValuesIn(kEqualities),
                         test_rows::rowName<equality_row>);

// Each number equals its own decimal text and not its neighbours'.
TEST(ZorvString, EveryNumberEqualsItsOwnDecimalTextAlone) {
    // The neighbours differ in the last digit or further ahead, and sometimes just in the sign:
    // for 5, value - 10 is -5. The range crosses zero and the steps from one digit to four.
    for (int value = -1100; value <= 1100; ++value) {
        const zorv_string text(std::to_string(value).c_str());
        EXPECT_TRUE(text == value) << value;
        EXPECT_FALSE(text == value + 1) << value;
        EXPECT_FALSE(text == value - 10) << value;
    }
}

// A value of 0 stands both for a text that is zero and for one that is refused; toInt gives the
// caller no way to tell them apart.
struct to_int_row {
    const char* name;
    const char* text;
    int value;
};

class ToInt : public testing::TestWithParam<to_int_row> {};

// Only a whole decimal number in the int range has a value; any other text reads 0.
TEST_P(ToInt, AcceptsOnlyWholeDecimalNumbers) {
    const to_int_row& r = GetParam();
    const zorv_string text(r.text);
    EXPECT_EQ(text.toInt(), r.value) << '"' << r.text << '"';
    // The conversion to int must agree with toInt for refused texts as well.
    EXPECT_EQ(static_cast<int>(text), r.value) << '"' << r.text << '"';
}

// The rows with 18446744073709551621 hold 2^64 + 5, which an unchecked 64-bit sum would wrap to 5.
// In ASCII ':' follows '9' and '/' precedes '0', so a digit test that is off by one would read
// "1:" as 20 and "1/" as 9.
const to_int_row kToInt[] = {
    {"zero", "0", 0},
    {"seven", "7", 7},
    {"four", "4", 4},
    {"negative", "-3", -3},
    {"plus sign", "+5", 5},
    {"three digits", "121", 121},
    {"int max", "2147483647", INT_MAX},
    {"int min", "-2147483648", INT_MIN},
    {"above int max", "2147483648", 0},
    {"below int min", "-2147483649", 0},
    {"twenty digits", "99999999999999999999", 0},
    {"wraps an unsigned 64 bits", "18446744073709551621", 0},
    {"wraps an unsigned 64 bits negative", "-18446744073709551621", 0},
    {"empty", "", 0},
    {"minus alone", "-", 0},
    {"plus alone", "+", 0},
    {"letters", "abc", 0},
    {"digits then letters", "12abc", 0},
    {"letter then digits", "a12", 0},
    {"leading space", " 12", 0},
    {"trailing space", "12 ", 0},
    {"decimal point", "1.5", 0},
    {"two signs", "--1", 0},
    {"ten", "10", 10},
    {"nineteen", "19", 19},
    {"ninety", "90", 90},
    {"colon after a digit", "1:", 0},
    {"slash after a digit", "1/", 0},
    {"colon", ":", 0},
    {"slash", "/", 0},
    {"negative zero", "-0", 0},
    {"leading zeros", "0009", 9},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, ToInt, testing::ValuesIn(kToInt), test_rows::rowName<to_int_row>);

struct arg_row {
    const char* name;
    const char* format;
    const char* value;
    const char* expected;
};

class Arg : public testing::TestWithParam<arg_row> {};

// The lowest marker is chosen by its digit, not its place, and all its occurrences are replaced in
// one call.
TEST_P(Arg, FillsTheLowestMarkerLeft) {
    const arg_row& r = GetParam();
    EXPECT_EQ(str(zorv_string(r.format).arg(zorv_string(r.value))), r.expected) << r.format;
}

// Markers are a percent and a digit from 1 to 9; other percents stay as text. For "%2 then %1" the
// marker %1 is the lowest, so the value lands at the end. An inserted value is not searched again
// in the same call: "%1" filled with "%2" gives "%2". Without a marker the value is dropped.
const arg_row kArgs[] = {
    {"first of two", "XI '%1' '%2'", "1", "XI '1' '%2'"},
    {"lower behind higher", "%2 then %1", "a", "%2 then a"},
    {"lowest is two", "%3 and %2", "a", "%3 and a"},
    {"every occurrence", "%1%1", "x", "xx"},
    {"no marker, empty value", "no marker", "", "no marker"},
    {"no marker", "no marker", "value", "no marker"},
    {"no digit behind the percent", "%0 %a %", "v", "%0 %a %"},
    {"percent at the end", "100%", "v", "100%"},
    {"empty value", "%1", "", ""},
    {"value holding a marker", "%1", "%2", "%2"},
    {"nine", "%9", "nine", "nine"},
    {"percent behind the marker", "%1 is 100%", "5", "5 is 100%"},
    {"colon behind the percent", "%:", "v", "%:"},
    {"percent zero", "%0", "v", "%0"},
    {"marker then percent", "%1%", "v", "v%"},
    {"one and five", "%1 %5", "x", "x %5"},
    {"one and eight", "%1 %8", "x", "x %8"},
    {"one between eight and five", "%8 %1 %5", "x", "%8 x %5"},
    {"one to nine", "%1 %2 %3 %4 %5 %6 %7 %8 %9", "x", "x %2 %3 %4 %5 %6 %7 %8 %9"},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, Arg, testing::ValuesIn(kArgs), test_rows::rowName<arg_row>);

TEST(ZorvString, ArgOfANumberFillsItsDecimalText) {
    // The second number goes into the result of the first call: "' 3 %2" becomes "' 3 0".
    EXPECT_EQ(str(zorv_string("' %1 %2").arg(3, 0, 0, 10).arg(0, 0, 0, 10)), "' 3 0");
    EXPECT_EQ(str(zorv_string("IW %1 '").arg(-6, 0, 0, 10)), "IW -6 '");
}

// Successive calls fill %1, %2 and so on, each on the previous result, as debugTrace's
// nine calls do; a marker that an earlier call inserted is the next call's to fill.
struct successive_row {
    const char* name;
    const char* format;
    std::vector<const char*> values;
    const char* expected;
};

class SuccessiveArgs : public testing::TestWithParam<successive_row> {};

TEST_P(SuccessiveArgs, FillTheMarkersInTurn) {
    const successive_row& r = GetParam();
    zorv_string text(r.format);
    // The result of arg is assigned to the string it was called on, so the next value sees only
    // the markers still left.
    for (const char* value : r.values) text = text.arg(zorv_string(value));
    EXPECT_EQ(str(text), r.expected) << r.format;
}

// In "%3-%1-%2-%1", A gives "%3-A-%2-A", B gives "%3-A-B-A" and C gives "C-A-B-A". Gaps do not use
// up values: A fills %5 and B fills %7, and C finds no marker. In the last row "%2" turns the text
// into "XI '%2' '%2'", so x fills both places.
const successive_row kSuccessiveArgs[] = {
    {"two markers", "XI '%1' '%2'", {"1", "alm_"}, "XI '1' 'alm_'"},
    {"out of order", "%3-%1-%2-%1", {"A", "B", "C"}, "C-A-B-A"},
    {"gaps between markers", "%5 %7", {"A", "B", "C"}, "A B"},
    {"markers left", "%1 %2 %3 %4", {"A", "B"}, "A B %3 %4"},
    {"no marker", "plain", {"A", "B", "C"}, "plain"},
    {"empty values at the end", "%1 %2 %3 %4 %5", {"a", "b", "c", "d", "e", "", "", "", ""}, "a b c d e"},
    {"a value bringing the next marker", "XI '%1' '%2'", {"%2", "x"}, "XI 'x' 'x'"},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, SuccessiveArgs, testing::ValuesIn(kSuccessiveArgs),
                         test_rows::rowName<successive_row>);

// Texts of every short length taken from their own characters, ahead of and behind
// where they land, by assignment and by appending: as std::string does it.
TEST(ZorvString, OwnCharactersMoveAsStdStringMovesThem) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123";
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t from = 0; from + length <= letters.size(); from += 3) {
            zorv_string shifted(letters.c_str());
            // From 0 this assigns the whole text to itself; from 3 the 27 characters behind "abc"
            // move to the front, with source and destination overlapping.
            shifted = chars(shifted) + from;
            EXPECT_EQ(str(shifted), letters.substr(from)) << from;

            zorv_string doubled(letters.substr(0, length).c_str());
            doubled += doubled;
            EXPECT_EQ(str(doubled), letters.substr(0, length) + letters.substr(0, length)) << length;
        }
    }
}

// The position is the index of the separator in the text, or -1 when there is none.
struct split_row {
    const char* name;
    const char* text;
    const char* before;
    const char* after;
    int position;
};

class Split : public testing::TestWithParam<split_row> {};

TEST_P(Split, AtTheFirstSeparator) {
    const split_row& r = GetParam();
    // The stale texts prove that both targets are written even when a part is empty.
    zorv_string before("stale"), after("stale");
    EXPECT_EQ(zorv_string(r.text).split('=', before, after), r.position) << r.text;
    EXPECT_EQ(str(before), r.before) << r.text;
    EXPECT_EQ(str(after), r.after) << r.text;
}

// Only the first separator counts: "a=b=c" splits at 1 into "a" and "b=c". Without one the whole
// text goes to the first target and the second is emptied.
const split_row kSplits[] = {
    {"name and value", "text=abc", "text", "abc", 4},
    {"two separators", "a=b=c", "a", "b=c", 1},
    {"empty name", "=v", "", "v", 0},
    {"empty value", "text=", "text", "", 4},
    {"no separator", "novalue", "novalue", "", -1},
    {"empty", "", "", "", -1},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, Split, testing::ValuesIn(kSplits), test_rows::rowName<split_row>);

// Parts that fit where they go, and parts longer than their target's buffer, split
// into the text itself.
class SplitIntoItself : public testing::TestWithParam<split_row> {};

TEST_P(SplitIntoItself, WritesThePartBehindTheSeparatorLast) {
    const split_row& r = GetParam();
    zorv_string self(r.text), rest;
    // The source is also the first target, so writing "name" over "name=value" must not destroy
    // "value" before it reaches the other string.
    self.split('=', self, rest);
    EXPECT_EQ(str(self), r.before);
    EXPECT_EQ(str(rest), r.after);

    zorv_string head, other(r.text);
    // Here the part behind the separator moves to the front of its own buffer, and the head must
    // have come from the text as it was.
    other.split('=', head, other);
    EXPECT_EQ(str(head), r.before);
    EXPECT_EQ(str(other), r.after);

    zorv_string both(r.text);
    // With one string in all three roles, the order of the writes decides the result, and callers
    // may rely on the second part winning.
    both.split('=', both, both);
    EXPECT_EQ(str(both), r.after) << "the part after the separator is written last";
}

// The rows below keep bare pointers into these strings, so they must be defined ahead of the table
// and stay unchanged as long as the tests run. The pair is 201 characters, with the separator at
// index 100.
const std::string kLongName(100, 'n'), kLongValue(100, 'v'), kLongPair = kLongName + "=" + kLongValue;
const split_row kSplitsIntoItself[] = {
    {"short parts", "name=value", "name", "value", 4},
    {"long parts", kLongPair.c_str(), kLongName.c_str(), kLongValue.c_str(), 100},
};
INSTANTIATE_TEST_SUITE_P(ZorvString, SplitIntoItself, testing::ValuesIn(kSplitsIntoItself),
                         test_rows::rowName<split_row>);

}  // namespace
