#include <zorv/zorv_stringlist.h>

#include <gtest/gtest.h>

#include "comma_pieces.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> items(const zorv_stringlist& list) {
    std::vector<std::string> out;
    for (zorv_stringlistIterator it = list.begin(); it != list.end(); ++it) out.emplace_back(static_cast<const char*>(*it));
    return out;
}

using pieces = std::vector<std::string>;

TEST(ZorvStringlist, SplitsAtTheSeparator) {
    struct row {
        const char* text;
        pieces expected;
    };
    const row rows[] = {
        {"", {}},
        {"A1", {"A1"}},
        {"A1,A2", {"A1", "A2"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"alm_1,alm_2,alm_3", {"alm_1", "alm_2", "alm_3"}},
    };
    for (const row& r : rows) EXPECT_EQ(items(zorv_stringlist(zorv_string(r.text), ',')), r.expected) << r.text;
}

// The walk that the split and the bulk alarm actions share: the pieces where they
// stand in the text, counted before any is taken.
TEST(CommaPieces, WalksThePiecesTheSplitYields) {
    struct row {
        std::string text;
        char separator;
        pieces expected;
    };
    const row rows[] = {
        {"", ',', {}},
        {"A1", ',', {"A1"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a", ""}},
        {",", ',', {"", ""}},
        {"a;b,c", ';', {"a", "b,c"}},
        {std::string("a\0b,c", 5), ',', {std::string("a\0b", 3), "c"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const unsigned int length = static_cast<unsigned int>(r.text.size());
        zorv_pieces::walker walker(r.text.c_str(), length, r.separator);
        EXPECT_EQ(walker.count(), r.expected.size());
        pieces walked;
        zorv_pieces::piece piece{nullptr, 0};
        while (walker.next(piece)) {
            EXPECT_GE(piece.data, r.text.c_str());
            EXPECT_LE(piece.data + piece.length, r.text.c_str() + length);
            walked.emplace_back(piece.data, piece.length);
        }
        EXPECT_EQ(walked, r.expected);
        EXPECT_EQ(walker.count(), 0u);
        EXPECT_FALSE(walker.next(piece));
        if (r.text.find('\0') != std::string::npos) continue;  // a zorv_string is made from a NUL-terminated text
        const zorv_stringlist list(zorv_string(r.text.c_str()), r.separator);
        pieces listed;
        for (zorv_stringlistIterator it = list.begin(); it != list.end(); ++it) {
            listed.emplace_back(static_cast<const char*>(*it), (*it).length());
        }
        EXPECT_EQ(listed, r.expected) << "as the split yields them";
    }
}

TEST(ZorvStringlist, CopiesAreDeep) {
    for (const char* text : {"a,b,c", "only", ""}) {
        auto* original = new zorv_stringlist(zorv_string(text), ',');
        const zorv_stringlist copy(*original);
        const pieces before = items(*original);
        delete original;  // the copy keeps its own elements
        EXPECT_EQ(items(copy), before) << text;
    }
}

TEST(ZorvStringlist, IteratorsCompareByPosition) {
    const zorv_stringlist list(zorv_string("x,y"), ',');
    EXPECT_FALSE(list.begin() != list.begin());
    EXPECT_TRUE(list.begin() != list.end());
    const zorv_stringlist empty;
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
    ASSERT_EQ(listed.size(), 1000u);
    EXPECT_EQ(listed[999], "control_identifier_999");
}

}  // namespace
