// Every allocation of the string library goes through its allocator hook; these tests
// count them, and fail them one by one, to show that nothing leaks and that a failed
// operation leaves its target as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include <zorv/zorv_string.h>
#include "test_rows.h"
#include "text_length.h"
#include "zorv_string_allocator.h"
#include <zorv/zorv_stringlist.h>

namespace {

using test_rows::operator<<;

const char* chars(const zorv_string& text) { return text; }

// Counts the library's requests and the blocks it holds. A new block comes filled
// with '#', never with NULs, so a text whose NUL was not written reads on past its end.
struct counting_allocator {
    static inline long live = 0;
    static inline long total = 0;
    static inline long failAt = 0;  // fail the failAt-th allocation from now; 0: never
    static inline std::size_t lastSize = 0;  // bytes of the latest request, refused or not

    static void* allocate(std::size_t size) {
        ++total;
        lastSize = size;
        if (failAt != 0 && total == failAt) throw std::bad_alloc();
        ++live;
        return std::memset(::operator new(size), '#', size);
    }
    static void release(void* block) {
        --live;
        ::operator delete(block);
    }
};

class StringAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        counting_allocator::live = 0;
        counting_allocator::total = 0;
        counting_allocator::failAt = 0;
        counting_allocator::lastSize = 0;
        zorv_string_set_allocator(counting_allocator::allocate, counting_allocator::release);
    }
    void TearDown() override { zorv_string_set_allocator(nullptr, nullptr); }
};

const std::string kLong(200, 'q');

// One round of every allocating operation; returns a digest of the results.
std::string exercise() {
    zorv_string a(kLong.c_str());
    zorv_string b = a + "'" + a;
    b += a;
    zorv_string c;
    c = b;
    zorv_string before, after;
    (zorv_string(kLong.c_str()) + "=" + kLong.c_str()).split('=', before, after);
    const zorv_string formatted = zorv_string((kLong + " %1 %2").c_str()).arg(a).arg(-17, 0, 0, 10);
    const zorv_stringlist list((kLong + "," + kLong + ",x").c_str(), ',');
    const zorv_stringlist copy(list);
    unsigned int copied = 0;
    for (zorv_stringlistIterator it = copy.begin(); it != copy.end(); ++it) ++copied;
    return std::to_string(c.length()) + "/" + std::to_string(after.length()) + "/" +
           std::to_string(formatted.length()) + "/" + std::to_string(copied);
}

TEST_F(StringAllocation, InlineTextsAllocateNothing) {
    zorv_string small("TG '1' '121' 'text'");
    zorv_string copy(small);
    copy = small + "";
    EXPECT_EQ(counting_allocator::total, 0);
}

// The longest text made without a block: the length at which a made text first needs one,
// less one.
unsigned int longestTextInside() {
    const std::string letters(1024, 'f');
    unsigned int longestInside = 0;
    for (unsigned int n = 1; n < letters.size(); ++n) {
        counting_allocator::total = 0;
        const zorv_string text(letters.substr(0, n).c_str());
        if (counting_allocator::total != 0) break;
        longestInside = n;
    }
    return longestInside;
}

struct short_text_row {
    const char* name;
    std::function<unsigned int(const std::string& letters, unsigned int length)> make;  // returns the length made
};

class ShortTexts : public StringAllocation, public testing::WithParamInterface<short_text_row> {};

// Short texts live inside the object, and one character more takes a heap block; every
// operation that makes a text draws that line at the same length, the one at which a
// made text first needs a block.
TEST_P(ShortTexts, StayInTheObjectUpToTheSameLength) {
    const std::string letters(1024, 'f');
    const unsigned int longestInside = longestTextInside();
    ASSERT_GT(longestInside, 1u) << "no text lives inside the object";
    ASSERT_LT(longestInside + 1, letters.size()) << "no text needs a block";
    for (unsigned int length : {longestInside, longestInside + 1}) {
        counting_allocator::total = 0;
        EXPECT_EQ(GetParam().make(letters, length), length);
        EXPECT_EQ(counting_allocator::total, length == longestInside ? 0 : 1) << length << " characters";
        EXPECT_EQ(counting_allocator::live, 0) << length << " characters";
    }
}

const short_text_row kShortTexts[] = {
    {"construction", [](const std::string& letters, unsigned int n) {
         return zorv_string(letters.substr(0, n).c_str()).length();
     }},
    {"assignment", [](const std::string& letters, unsigned int n) {
         zorv_string text;
         text = letters.substr(0, n).c_str();
         return text.length();
     }},
    {"append", [](const std::string& letters, unsigned int n) {
         zorv_string text(letters.substr(0, n - 1).c_str());
         text += zorv_string("x");
         return text.length();
     }},
    {"join", [](const std::string& letters, unsigned int n) {
         return (zorv_string(letters.substr(0, n - 1).c_str()) + "x").length();
     }},
    {"number width", [](const std::string&, unsigned int n) { return zorv_string(7, '0', n, 10).length(); }},
};
INSTANTIATE_TEST_SUITE_P(StringAllocation, ShortTexts, testing::ValuesIn(kShortTexts),
                         test_rows::rowName<short_text_row>);

// The one length rule that the string library and the command composing share: a
// length passes while it and a NUL fit an unsigned int, whichever side of a sum holds it.
TEST(TextLength, ALengthPassesWhileItAndItsNulFit) {
    const unsigned int longest = UINT_MAX - 1;
    EXPECT_EQ(zorv_length::kLongest, longest);
    EXPECT_EQ(zorv_length::checked(0), 0u);
    EXPECT_EQ(zorv_length::checked(longest), longest);
    EXPECT_THROW(zorv_length::checked(UINT_MAX), std::bad_alloc);
    EXPECT_THROW(zorv_length::checked(2ull * UINT_MAX), std::bad_alloc);
    EXPECT_EQ(zorv_length::sum(longest, 0), longest);
    EXPECT_EQ(zorv_length::sum(0, longest), longest);
    EXPECT_EQ(zorv_length::sum(longest - 5, 5), longest);
    EXPECT_THROW(zorv_length::sum(longest, 1), std::bad_alloc);
    EXPECT_THROW(zorv_length::sum(1, longest), std::bad_alloc);
    EXPECT_THROW(zorv_length::sum(UINT_MAX, 0), std::bad_alloc);
    EXPECT_THROW(zorv_length::sum(0, UINT_MAX), std::bad_alloc);
    EXPECT_THROW(zorv_length::sum(UINT_MAX, UINT_MAX), std::bad_alloc);
}

// The longest text is UINT_MAX - 1 characters, so that it and its NUL fit an unsigned
// int: a length up to that is attempted with one request of length + 1 bytes (refused
// here), and a longer one is refused before any request. The texts of gigabytes are
// made once for the suite, with the counting allocator in place for all of it.
struct longest_texts {
    static constexpr unsigned int longest = UINT_MAX - 1;
    static inline zorv_string* value = nullptr;
    static inline zorv_string* thousandMarkers = nullptr;
    static inline zorv_string* toTheLongest = nullptr;
    static inline zorv_string* pastTheLongest = nullptr;
};

struct longest_row {
    const char* name;
    void (*op)();
    bool attempted;
};

class LongestText : public testing::TestWithParam<longest_row> {
protected:
    static void SetUpTestSuite() {
        zorv_string_set_allocator(counting_allocator::allocate, counting_allocator::release);
        // A format whose markers and plain characters add up to a chosen total.
        const unsigned int valueLength = 5000000, markers = 858;
        longest_texts::value = new zorv_string(std::string(valueLength, 'v').c_str());
        std::string many;
        for (int k = 0; k < 1000; ++k) many += "%1";
        longest_texts::thousandMarkers = new zorv_string(many.c_str());
        std::string format;
        for (unsigned int k = 0; k < markers; ++k) format += "%1";
        format += std::string(longest_texts::longest - markers * valueLength, 'f');
        longest_texts::toTheLongest = new zorv_string(format.c_str());
        longest_texts::pastTheLongest = new zorv_string((format + "f").c_str());
    }
    static void TearDownTestSuite() {
        delete longest_texts::value;
        delete longest_texts::thousandMarkers;
        delete longest_texts::toTheLongest;
        delete longest_texts::pastTheLongest;
        longest_texts::value = longest_texts::thousandMarkers = nullptr;
        longest_texts::toTheLongest = longest_texts::pastTheLongest = nullptr;
        zorv_string_set_allocator(nullptr, nullptr);
    }
};

TEST_P(LongestText, IsAttemptedAndLongerOnesAreNot) {
    const longest_row& r = GetParam();
    counting_allocator::total = 0;
    counting_allocator::lastSize = 0;
    counting_allocator::failAt = 1;
    EXPECT_THROW(r.op(), std::bad_alloc);
    counting_allocator::failAt = 0;
    EXPECT_EQ(counting_allocator::total, r.attempted ? 1 : 0);
    if (r.attempted) {
        EXPECT_EQ(counting_allocator::lastSize, std::size_t{UINT_MAX});
    }
}

const longest_row kLongestRows[] = {
    {"number width to the longest", [] { zorv_string(7, 0, longest_texts::longest, 10); }, true},
    {"number width past the longest", [] { zorv_string(7, 0, UINT_MAX, 10); }, false},
    {"arg to the longest", [] { longest_texts::toTheLongest->arg(*longest_texts::value); }, true},
    {"arg past the longest", [] { longest_texts::pastTheLongest->arg(*longest_texts::value); }, false},
    {"arg with 1000 markers", [] { longest_texts::thousandMarkers->arg(*longest_texts::value); }, false},
};
INSTANTIATE_TEST_SUITE_P(StringAllocation, LongestText, testing::ValuesIn(kLongestRows),
                         test_rows::rowName<longest_row>);

struct list_size_row {
    const char* name;
    unsigned int extra;  // pieces beyond as many as fit an unsigned int of bytes
};

class LongestList : public StringAllocation, public testing::WithParamInterface<list_size_row> {};

// A list's elements take one block: as many as fit an unsigned int of bytes are
// attempted, one more is refused before any request.
TEST_P(LongestList, IsAttemptedAndLongerOnesAreNot) {
    const unsigned int most = UINT_MAX / sizeof(zorv_string);
    const unsigned int pieces = most + GetParam().extra;
    const zorv_string text(std::string(pieces - 1, ',').c_str());
    counting_allocator::total = 0;
    counting_allocator::lastSize = 0;
    counting_allocator::failAt = 1;
    EXPECT_THROW(zorv_stringlist(text, ','), std::bad_alloc) << pieces << " pieces";
    counting_allocator::failAt = 0;
    EXPECT_EQ(counting_allocator::total, pieces == most ? 1 : 0) << pieces << " pieces";
    if (pieces == most) {
        EXPECT_EQ(counting_allocator::lastSize, std::size_t{most} * sizeof(zorv_string));
    }
}

const list_size_row kListSizes[] = {{"as many as fit", 0}, {"one more", 1}};
INSTANTIATE_TEST_SUITE_P(StringAllocation, LongestList, testing::ValuesIn(kListSizes),
                         test_rows::rowName<list_size_row>);

struct ending_row {
    const char* name;
    std::function<void(zorv_string& first, zorv_string& second)> make;
    std::string first, second;
};

class TextEnd : public StringAllocation, public testing::WithParamInterface<ending_row> {};

// Every text ends with a NUL at its length, whatever its buffer held before.
TEST_P(TextEnd, IsAtItsLength) {
    const ending_row& r = GetParam();
    zorv_string first, second;
    r.make(first, second);
    EXPECT_EQ(std::strlen(chars(first)), first.length());
    EXPECT_EQ(std::string(chars(first)), r.first);
    EXPECT_EQ(std::strlen(chars(second)), second.length());
    EXPECT_EQ(std::string(chars(second)), r.second);
}

const std::string kStale(100, 's');
const ending_row kEndings[] = {
    {"split into inline targets that held more", [](zorv_string& before, zorv_string& after) {
         before = "a stale name";
         after = "a stale value";
         zorv_string("ab=cd").split('=', before, after);
     }, "ab", "cd"},
    {"split into heap targets that held more", [](zorv_string& before, zorv_string& after) {
         before = kStale.c_str();
         after = kStale.c_str();
         zorv_string("name=value").split('=', before, after);
     }, "name", "value"},
    {"heap text assigned shorter, then appended to", [](zorv_string& assigned, zorv_string& appended) {
         assigned = kStale.c_str();
         assigned = "short";
         appended = kStale.c_str();
         appended = "short";
         appended += zorv_string("er");
     }, "short", "shorter"},
};
INSTANTIATE_TEST_SUITE_P(StringAllocation, TextEnd, testing::ValuesIn(kEndings), test_rows::rowName<ending_row>);

TEST_F(StringAllocation, EveryOperationReleasesWhatItTook) {
    const std::string digest = exercise();
    EXPECT_GT(counting_allocator::total, 10);
    EXPECT_EQ(counting_allocator::live, 0);
    EXPECT_EQ(digest, "601/200/405/3");
}

TEST_F(StringAllocation, EachFailedAllocationThrowsAndLeaksNothing) {
    const std::string expected = exercise();
    const long allocations = counting_allocator::total;
    for (long n = 1; n <= allocations; ++n) {
        counting_allocator::total = 0;
        counting_allocator::failAt = n;
        EXPECT_THROW(exercise(), std::bad_alloc) << "allocation " << n;
        EXPECT_EQ(counting_allocator::live, 0) << "allocation " << n;
    }
    counting_allocator::failAt = 0;
    EXPECT_EQ(exercise(), expected);
}

TEST_F(StringAllocation, FailedAssignmentKeepsTheTarget) {
    zorv_string target("kept");
    counting_allocator::failAt = counting_allocator::total + 1;
    EXPECT_THROW(target = kLong.c_str(), std::bad_alloc);
    EXPECT_STREQ(chars(target), "kept");
    zorv_string grown(kLong.c_str());
    counting_allocator::failAt = counting_allocator::total + 1;
    EXPECT_THROW(grown += grown, std::bad_alloc);
    EXPECT_EQ(std::string(chars(grown)), kLong);
}

}  // namespace
