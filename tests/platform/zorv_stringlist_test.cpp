/*
 * Checks how a separated text is cut into pieces, by two routes over the same table of rows:
 * zorv_stringlist builds a list that is read back through its iterators, while zorv_pieces::walker
 * steps through the text in place. Both routes must give the expected pieces. The remaining tests
 * cover a copy that outlives its source, the comparison and increment of iterators, and a list of
 * 1000 elements.
 */
#include <zorv/zorv_stringlist.h>

#include <gtest/gtest.h>

#include "comma_pieces.h"
#include "test_rows.h"

#include <string>
#include <vector>

namespace {

using test_rows::operator<<;

// Copies the elements out as std::string, so that a whole list can be compared with a row's pieces
// in one step.
std::vector<std::string> items(const zorv_stringlist& list) {
    std::vector<std::string> out;
    for (zorv_stringlistIterator it = list.begin(); it != list.end(); ++it) out.emplace_back(static_cast<const char*>(*it));
    return out;
}

using pieces = std::vector<std::string>;

struct split_row {
    const char* name;
    std::string text;
    char separator;
    pieces expected;
};

class StringlistSplit : public testing::TestWithParam<split_row> {};

TEST_P(StringlistSplit, YieldsThePiecesBetweenSeparators) {
    const split_row& r = GetParam();
    EXPECT_EQ(items(zorv_stringlist(zorv_string(r.text.c_str()), r.separator)), r.expected) << r.text;
}

// The walk that the split and the bulk alarm actions share: the pieces where they
// stand in the text, counted before any is taken.
class CommaPieces : public testing::TestWithParam<split_row> {};

TEST_P(CommaPieces, WalksThePiecesTheSplitYields) {
    const split_row& r = GetParam();
    const unsigned int length = static_cast<unsigned int>(r.text.size());
    zorv_pieces::walker walker(r.text.c_str(), length, r.separator);
    EXPECT_EQ(walker.count(), r.expected.size());
    pieces walked;
    zorv_pieces::piece piece{nullptr, 0};
    while (walker.next(piece)) {
        // A piece must lie inside the row's own text. Its end may touch the text's end: in "a,"
        // the second piece is empty and starts at offset 2, which is also the length.
        EXPECT_GE(piece.data, r.text.c_str());
        EXPECT_LE(piece.data + piece.length, r.text.c_str() + length);
        walked.emplace_back(piece.data, piece.length);
    }
    EXPECT_EQ(walked, r.expected);
    // The count is of pieces still to come: for "a,,b" it is 3 before the walk and 0 after it.
    EXPECT_EQ(walker.count(), 0u);
    EXPECT_FALSE(walker.next(piece));
}

// A text with n separators gives n + 1 pieces, empty ones included, so "," gives two. The empty
// text is the exception and gives none.
const std::vector<split_row> kSplits = {
    {"empty", "", ',', {}},
    {"one piece", "A1", ',', {"A1"}},
    {"two pieces", "A1,A2", ',', {"A1", "A2"}},
    {"empty piece between", "a,,b", ',', {"a", "", "b"}},
    {"empty piece at the end", "a,", ',', {"a", ""}},
    {"separator alone", ",", ',', {"", ""}},
    {"three controls", "alm_1,alm_2,alm_3", ',', {"alm_1", "alm_2", "alm_3"}},
    {"another separator", "a;b,c", ';', {"a", "b,c"}},
};
INSTANTIATE_TEST_SUITE_P(ZorvStringlist, StringlistSplit, testing::ValuesIn(kSplits), test_rows::rowName<split_row>);

// The walk also takes a text with a NUL inside, which no zorv_string holds.
std::vector<split_row> walks() {
    std::vector<split_row> rows = kSplits;
    // The lengths are passed because a std::string made from the bare literal would end at the NUL
    // and hold just "a".
    rows.push_back({"embedded nul", std::string("a\0b,c", 5), ',', {std::string("a\0b", 3), "c"}});
    return rows;
}
INSTANTIATE_TEST_SUITE_P(ZorvStringlist, CommaPieces, testing::ValuesIn(walks()), test_rows::rowName<split_row>);

class StringlistCopy : public testing::TestWithParam<split_row> {};

TEST_P(StringlistCopy, IsDeep) {
    const split_row& r = GetParam();
    // On the heap so that it can be destroyed before the copy is read.
    auto* original = new zorv_stringlist(zorv_string(r.text.c_str()), r.separator);
    const zorv_stringlist copy(*original);
    delete original;  // the copy keeps its own elements
    EXPECT_EQ(items(copy), r.expected) << r.text;
}

const split_row kCopies[] = {
    {"three pieces", "a,b,c", ',', {"a", "b", "c"}},
    {"one piece", "only", ',', {"only"}},
    {"empty", "", ',', {}},
};
INSTANTIATE_TEST_SUITE_P(ZorvStringlist, StringlistCopy, testing::ValuesIn(kCopies), test_rows::rowName<split_row>);

TEST(ZorvStringlist, IteratorsCompareByPosition) {
    const zorv_stringlist list(zorv_string("x,y"), ',');
    EXPECT_FALSE(list.begin() != list.begin());
    EXPECT_TRUE(list.begin() != list.end());
    const zorv_stringlist empty;
    // Begin equals end here, which is what keeps a loop such as the one in items() from reading an
    // element of an empty list.
    EXPECT_FALSE(empty.begin() != empty.end());
}

TEST(ZorvStringlist, IteratorIncrementMovesItself) {
    const zorv_stringlist list(zorv_string("x,y"), ',');
    zorv_stringlistIterator it = list.begin();
    const zorv_stringlistIterator returned = ++it;
    EXPECT_STREQ(static_cast<const char*>(*it), "y");
    EXPECT_FALSE(returned != it);
    ++it;
    EXPECT_FALSE(it != list.end());
}

TEST(ZorvStringlist, ManyLongElements) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += (i ? "," : "") + std::string("control_identifier_") + std::to_string(i);
    const zorv_stringlist list(zorv_string(text.c_str()), ',');
    const pieces listed = items(list);
    // Fatal, because listed[999] below would read past the end of a shorter vector.
    ASSERT_EQ(listed.size(), 1000u);
    EXPECT_EQ(listed[999], "control_identifier_999");
}

}  // namespace
