/*
 * Checks how a command text is split at "." and "=" into a name, parts and a value. Expectations
 * are written by hand for the edge cases and come from readByByte, a plain reading, for long or
 * generated texts. checkCommand compares them with the fields of a parse, whether it came from the
 * constructor, from separator_scan::parse at a chosen width or from local_parsed_command.
 * each_scan_width repeats a test body for the widths up to separator_scan::widest(), so that the
 * vector scans are held to the same results as the byte scan. The remaining tests fix the handling
 * of null and empty input, the nuls in the copied text and the order of the fields.
 */
#include <zorv/parsed_command.h>

#include "local_parsed_command.h"
#include "separator_scan.h"
#include "test_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using test_rows::operator<<;

// `hasValue` is needed beside `value` because both "a" and "a=" have an empty value and differ in
// nothing else. `input` also gives the length that bounds the pointer checks.
struct expectation {
    std::string input;
    std::string name;
    std::vector<std::string> parts;
    bool hasValue;
    std::string value;
};

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Gives `count` parts "x" with the last one replaced, for texts in which the last part takes up
// the rest. The test for zero keeps back() off an empty vector.
std::vector<std::string> xs(int count, const std::string& last = "x") {
    std::vector<std::string> out(static_cast<std::size_t>(count), "x");
    if (count > 0) out.back() = last;
    return out;
}

// A field points either at the shared empty text or into the command's own buffer. The upper bound
// is inclusive because an empty tail points at the closing nul: the part of "a." lies at buffer +
// 2, and the length is 2.
bool pointsInto(const parsed_command& command, const char* pointer, std::size_t length) {
    return pointer == parsed_command::emptyText ||
           (pointer >= command.buffer && pointer <= command.buffer + length);
}

void checkCommand(const parsed_command& command, const expectation& e) {
    EXPECT_STREQ(command.name, e.name.c_str());
    // An assertion, so that a wrong count ends the check before the loop indexes `e.parts` by it.
    ASSERT_EQ(command.partCount, static_cast<int>(e.parts.size()));
    for (int k = 0; k < MAX_COMMAND_PARTS; ++k) {
        ASSERT_NE(command.parts[k], nullptr);
        if (k < command.partCount) {
            EXPECT_STREQ(command.parts[k], e.parts[static_cast<std::size_t>(k)].c_str()) << "part " << k;
        } else {
            // Compares addresses, not texts: a slot beyond partCount must be the shared emptyText
            // itself, so reading such a slot gives an empty string and never null.
            EXPECT_EQ(command.parts[k], parsed_command::emptyText) << "part " << k;
        }
        EXPECT_TRUE(pointsInto(command, command.parts[k], e.input.size()));
    }
    EXPECT_EQ(command.hasValue, e.hasValue);
    EXPECT_STREQ(command.value, e.value.c_str());
    EXPECT_TRUE(pointsInto(command, command.name, e.input.size()));
    EXPECT_TRUE(pointsInto(command, command.value, e.input.size()));
    EXPECT_NE(command.buffer, e.input.c_str());
}

// The parse of the constructor, which scans with the widest width.
void checkParse(const expectation& e) {
    SCOPED_TRACE("input: " + e.input);
    const std::string before = e.input;
    const parsed_command command(e.input.c_str());
    EXPECT_EQ(e.input, before) << "the input must stay unchanged";
    checkCommand(command, e);
}

// The same parse with the scan `w`; at the widest width the constructor's parse too.
void checkParse(const expectation& e, separator_scan::width w) {
    SCOPED_TRACE("input: " + e.input);
    const std::string before = e.input;
    // A null text gives an empty object without a buffer, as the NoText tests show, so everything
    // checked below comes from the scan at width `w`.
    parsed_command command(nullptr);
    separator_scan::parse(command, e.input.c_str(), w);
    EXPECT_EQ(e.input, before) << "the input must stay unchanged";
    checkCommand(command, e);
    if (w == separator_scan::widest()) checkParse(e);
}

struct path_row {
    const char* name;
    expectation parse;
};

class PathAndValue : public testing::TestWithParam<path_row> {};

TEST_P(PathAndValue, AreSplitAtTheSeparators) { checkParse(GetParam().parse); }

// At most 32 parts are split off, and the last takes the rest of the text unread, separators
// included. With 33 times ".x" it becomes "x.x". After 32 parts a "=v" stays inside the last one
// and hasValue is false, whereas after 31 parts the "=" is still seen and gives the value "v". The
// first "=" also ends the splitting, so "a.b=c.d" has the value "c.d".
const path_row kPaths[] = {
    {"name alone", {"a", "a", {}, false, ""}},
    {"two parts", {"a.b.c", "a", {"b", "c"}, false, ""}},
    {"empty name", {".a", "", {"a"}, false, ""}},
    {"empty last part", {"a.", "a", {""}, false, ""}},
    {"empty part between", {"a..b", "a", {"", "b"}, false, ""}},
    {"value alone", {"=5", "", {}, true, "5"}},
    {"empty value", {"a=", "a", {}, true, ""}},
    {"value holding a dot", {"a.b=c.d", "a", {"b"}, true, "c.d"}},
    {"value holding an equals sign", {"a=b=c", "a", {}, true, "b=c"}},
    {"alarm action", {"alarm=ack", "alarm", {}, true, "ack"}},
    {"control bytes", {"x\x01\xff.y", "x\x01\xff", {"y"}, false, ""}},
    {"33 parts: the last holds the rest", {"n" + repeat(".x", 33), "n", xs(32, "x.x"), false, ""}},
    {"32 parts", {"n" + repeat(".x", 32), "n", xs(32), false, ""}},
    {"32 parts and a value: the last part holds it", {"n" + repeat(".x", 32) + "=v", "n", xs(32, "x=v"), false, ""}},
    {"31 parts and a value", {"n" + repeat(".x", 31) + "=v", "n", xs(31), true, "v"}},
    {"31 parts, an empty one and a value", {"n" + repeat(".x", 31) + ".=v", "n", xs(32, "=v"), false, ""}},
    {"40 dots", {repeat(".", 40), "", [] {
         // The 32nd dot opens the last part, which keeps the 40 - 32 = 8 dots after it; the name
         // and the 31 parts before it are empty.
         std::vector<std::string> dots(32, "");
         dots.back() = repeat(".", 8);
         return dots;
     }(), false, ""}},
};
INSTANTIATE_TEST_SUITE_P(ParsedCommand, PathAndValue, testing::ValuesIn(kPaths), test_rows::rowName<path_row>);

const char* nameOf(separator_scan::width w) {
    switch (w) {
        case separator_scan::width::bytes: return "bytes";
        case separator_scan::width::sse2: return "SSE2";
        case separator_scan::width::avx2: return "AVX2";
    }
    return "?";
}

// Each test of the scan runs with every width this machine offers (AVX2, SSE2, bytes),
// each passed to its body, and says which it ran.
class each_scan_width {
public:
    each_scan_width() {
        for (separator_scan::width w : {separator_scan::width::bytes, separator_scan::width::sse2,
                                        separator_scan::width::avx2}) {
            // Relies on the enumerators being ordered from narrow to wide. A width above the
            // widest is left out, as the machine may lack its instructions.
            if (w <= separator_scan::widest()) widths_.push_back(w);
        }
    }
    template <typename Body>
    void run(Body body) const {
        std::string ran;
        for (separator_scan::width w : widths_) {
            SCOPED_TRACE(std::string("scan width ") + nameOf(w));
            body(w);
            ran += ran.empty() ? nameOf(w) : std::string(" ") + nameOf(w);
        }
        ::testing::Test::RecordProperty("scan_widths", ran);
        std::printf("[          ] scan widths run: %s\n", ran.c_str());
    }

private:
    std::vector<separator_scan::width> widths_;
};

// The widest scan is the widest that this build can hold and the CPU says it runs:
// the per-width tests run no wider than this, so it must not fall short of the CPU.
TEST(ParsedCommand, TheWidestScanIsWhatTheCpuRuns) {
    // Climbs from the narrowest width: the compiler's macro decides on SSE2, and the CPU is asked
    // at run time about AVX2. Where _MSC_VER is defined the expectation stops below AVX2.
    separator_scan::width expected = separator_scan::width::bytes;
#if defined(__SSE2__)
    expected = separator_scan::width::sse2;
#endif
#if defined(__SSE2__) && defined(__GNUC__) && !defined(_MSC_VER)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) expected = separator_scan::width::avx2;
#endif
    // One side is a std::string so that the texts are compared and not two pointers, and a failure
    // prints readable names.
    EXPECT_EQ(nameOf(separator_scan::widest()), std::string(nameOf(expected)));
    RecordProperty("widest_scan", nameOf(separator_scan::widest()));
}

// One separator at each position of paths of 16 to 200 bytes, so that every block
// and every tail length of the scan meets it.
TEST(ParsedCommand, FindsOneSeparatorAtAnyPosition) {
    each_scan_width().run([](separator_scan::width w) {
        for (std::size_t length = 16; length <= 200; ++length) {
            // Both ends are included: at 0 the name is empty, and at length - 1 the part or value
            // is empty and sits on the closing nul.
            for (std::size_t at = 0; at < length; ++at) {
                std::string path(length, 'p');
                path[at] = '.';
                checkParse({path, path.substr(0, at), {path.substr(at + 1)}, false, ""}, w);
                path[at] = '=';
                checkParse({path, path.substr(0, at), {}, true, path.substr(at + 1)}, w);
            }
            checkParse({std::string(length, 'p'), std::string(length, 'p'), {}, false, ""}, w);
        }
    });
}

// What a reading byte by byte finds: the expectation for any text.
expectation readByByte(const std::string& input) {
    // `current` is where ordinary characters go: first the name, then the newest part. For
    // "a.b=c.d" it collects "a", then "b", and the "=" takes "c.d" whole and ends the loop.
    expectation e{input, "", {}, false, ""};
    std::string* current = &e.name;
    for (std::size_t at = 0; at < input.size(); ++at) {
        const char c = input[at];
        if (c == '=') {
            e.hasValue = true;
            e.value = input.substr(at + 1);
            break;
        }
        if (c == '.') {
            e.parts.emplace_back();
            // Must be set again after each emplace_back, which may move the parts and leave the
            // old pointer dangling.
            current = &e.parts.back();
            // The part just opened is the last one allowed, so it takes the remaining text as it
            // stands and no later "=" can set a value.
            if (e.parts.size() == MAX_COMMAND_PARTS) {
                *current = input.substr(at + 1);
                break;
            }
            continue;
        }
        *current += c;
    }
    return e;
}

// Several separators in one block and across blocks, at densities from one in two to
// one in a hundred, in paths of up to 300 bytes: the vector scan finds what a reading
// byte by byte finds.
TEST(ParsedCommand, ManySeparatorsAsAReadingByteByByteFindsThem) {
    each_scan_width().run([](separator_scan::width w) {
        // Seeded inside the body, so each width meets the same texts and a failure repeats on the
        // next run. The arithmetic is unsigned, where overflow wraps by definition, and the shift
        // drops the low bits, which repeat after short periods.
        unsigned int seed = 7;
        const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (unsigned int density : {2u, 5u, 13u, 40u, 100u}) {
            for (std::size_t length = 1; length <= 300; ++length) {
                std::string path(length, 'p');
                for (char& c : path) {
                    // About one separator in eight is "=". It ends the splitting, so a larger
                    // share would leave most of the dots behind it untested.
                    if (next() % density == 0) c = next() % 8 == 0 ? '=' : '.';
                }
                checkParse(readByByte(path), w);
            }
        }
    });
}

// A text shorter than the area is copied into the object itself, a longer one into a
// heap block; both parse as parsed_command parses them.
class LocalParsedCommand : public testing::TestWithParam<path_row> {};

// Looks at where the buffer lies: within the object's own bytes for a short text, outside them for
// a longer one.
TEST_P(LocalParsedCommand, CopiesShortTextsIntoTheObjectItself) {
    const expectation& e = GetParam().parse;
    const local_parsed_command command(e.input.c_str());
    checkCommand(command, e);
    const char* const object = reinterpret_cast<const char*>(&command);
    const bool inside = command.buffer >= object && command.buffer < object + sizeof command;
    // The comparison is strict because the nul needs a byte as well: kArea - 1 characters fit, and
    // kArea characters do not.
    EXPECT_EQ(inside, e.input.size() < local_parsed_command::kArea);
    if (inside) {
        EXPECT_LE(command.buffer + e.input.size() + 1, object + sizeof command);
    }
}

// The two rows around kArea test the boundary from both sides. In the last row the 200 dots use up
// all 32 parts, so "=v" stays in the last part and there is no value.
const path_row kLocalPaths[] = {
    {"short", {"a.b=c", "a", {"b"}, true, "c"}},
    {"the area less its nul", readByByte(std::string(local_parsed_command::kArea - 1, 'p'))},
    {"the area and its nul", readByByte(std::string(local_parsed_command::kArea, 'p'))},
    {"many parts", readByByte("q" + repeat(".y", 100))},
    {"many parts and a value", readByByte("n" + repeat(".x", 200) + "=v")},
};
INSTANTIATE_TEST_SUITE_P(ParsedCommand, LocalParsedCommand, testing::ValuesIn(kLocalPaths),
                         test_rows::rowName<path_row>);

struct no_text_row {
    const char* name;
    const char* input;
};

class NoText : public testing::TestWithParam<no_text_row> {};

// The comparisons are of addresses, so the fields must be the shared emptyText itself. A null
// buffer shows that no copy was made, for "" just as for null.
TEST_P(NoText, ParsesAsEmptyWithoutAnAllocation) {
    const parsed_command command(GetParam().input);
    EXPECT_EQ(command.name, parsed_command::emptyText);
    EXPECT_EQ(command.value, parsed_command::emptyText);
    EXPECT_EQ(command.partCount, 0);
    EXPECT_FALSE(command.hasValue);
    EXPECT_EQ(command.buffer, nullptr);
    for (const char* part : command.parts) EXPECT_EQ(part, parsed_command::emptyText);
}

const no_text_row kNoTexts[] = {{"null", nullptr}, {"empty", ""}};
INSTANTIATE_TEST_SUITE_P(ParsedCommand, NoText, testing::ValuesIn(kNoTexts), test_rows::rowName<no_text_row>);

TEST(ParsedCommand, SeparatorsBecomeNulInItsOwnCopy) {
    const char input[] = "a.b=c";
    const parsed_command command(input);
    ASSERT_NE(command.buffer, nullptr);
    // Both strings are built with a length, since one built from a plain pointer would end at the
    // first nul. `sizeof input` is 6: five characters and the closing nul.
    EXPECT_EQ(std::string(command.buffer, sizeof input), std::string("a\0b\0c\0", 6));
    EXPECT_EQ(command.name, command.buffer);
}

TEST(ParsedCommand, FieldsKeepTheirOrder) {
    EXPECT_LT(offsetof(parsed_command, name), offsetof(parsed_command, parts));
    EXPECT_LT(offsetof(parsed_command, parts), offsetof(parsed_command, value));
    EXPECT_LT(offsetof(parsed_command, value), offsetof(parsed_command, partCount));
    EXPECT_LT(offsetof(parsed_command, partCount), offsetof(parsed_command, hasValue));
    EXPECT_LT(offsetof(parsed_command, hasValue), offsetof(parsed_command, buffer));
    EXPECT_EQ(sizeof(bool), 1u);
    if (sizeof(void*) == 4) {
        // With 4-byte pointers, name takes 4 bytes, the 32 parts 128, value 4 and partCount 4,
        // which puts hasValue at 140. Three bytes of padding bring buffer to 144, and its 4 bytes
        // make 148.
        EXPECT_EQ(sizeof(parsed_command), 148u);
        EXPECT_EQ(offsetof(parsed_command, buffer), 144u);
    }
}

}  // namespace
