// Every allocation of the string library goes through its allocator hook; these tests
// count them, and fail them one by one, to show that nothing leaks and that a failed
// operation leaves its target as it was.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>

#include <zorv/zorv_string.h>
#include "zorv_string_allocator.h"
#include <zorv/zorv_stringlist.h>

namespace {

struct counting_allocator {
    static inline long live = 0;
    static inline long total = 0;
    static inline long failAt = 0;  // fail the failAt-th allocation from now; 0: never

    static void* allocate(std::size_t size) {
        ++total;
        if (failAt != 0 && total == failAt) throw std::bad_alloc();
        ++live;
        return ::operator new(size);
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
    return std::to_string(c.length()) + "/" + std::to_string(after.length()) + "/" +
           std::to_string(formatted.length()) + "/" + std::to_string(copy.count());
}

TEST_F(StringAllocation, InlineTextsAllocateNothing) {
    zorv_string small("TG '1' '121' 'text'");
    zorv_string copy(small);
    copy = small + "";
    EXPECT_EQ(counting_allocator::total, 0);
}

TEST_F(StringAllocation, InlineCapacityIsTheBoundary) {
    const std::string fits(zorv_string::kInlineCapacity, 'f');
    const std::string over(zorv_string::kInlineCapacity + 1, 'o');
    { const zorv_string text(fits.c_str()); }
    { zorv_string joined(fits.substr(1).c_str()); joined += "x"; }
    EXPECT_EQ(counting_allocator::total, 0);
    { const zorv_string text(over.c_str()); }
    EXPECT_EQ(counting_allocator::total, 1);
    { zorv_string joined(fits.c_str()); joined += "x"; }
    EXPECT_EQ(counting_allocator::total, 2);
    EXPECT_EQ(counting_allocator::live, 0);
}

TEST_F(StringAllocation, LengthsThatCannotHoldTheirNulAreRefusedBeforeAllocating) {
    const char text[] = "abc";
    zorv_string target("kept");
    EXPECT_THROW(target.append(text, UINT_MAX), std::bad_alloc);
    EXPECT_THROW(zorv_string(text, UINT_MAX), std::bad_alloc);
    EXPECT_THROW(target.reserve(UINT_MAX), std::bad_alloc);
    zorv_string empty;
    EXPECT_THROW(empty.append(text, UINT_MAX), std::bad_alloc);
    EXPECT_EQ(counting_allocator::total, 0);
    EXPECT_STREQ(target.c_str(), "kept");
    EXPECT_STREQ(empty.c_str(), "");
}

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
    EXPECT_STREQ(target.c_str(), "kept");
    zorv_string grown(kLong.c_str());
    counting_allocator::failAt = counting_allocator::total + 1;
    EXPECT_THROW(grown += grown, std::bad_alloc);
    EXPECT_EQ(std::string(grown.c_str()), kLong);
}

}  // namespace
