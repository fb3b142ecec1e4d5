/*
 * Feeds PE images built in memory to readPeImports and checks the listing that comes back:
 * libraries in table order, functions by name, ordinals as a count, or an error text. The tests
 * start from buildPeImage, and those for damaged input then overwrite fields at the offsets the
 * builder recorded, or cut bytes off the end. The builder ends an image at the last byte the
 * reader needs, which is why any shorter prefix has to fail.
 */
#include "pe_imports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_rows.h"
#include "pe_image_builder.h"

namespace {

using test_rows::operator<<;
using test_rows::rowName;

// The ordinal stands between two names, so a reader that stopped at it or gave it a name would be
// noticed. KERNEL32.dll has to stay first: the error texts in kHostileFields name it as the
// library whose entries were changed.
const std::vector<pe_test_library> kLibraries = {
    {"KERNEL32.dll", {"GetLastError", "#17", "LoadLibraryA"}},
    {"zorv_string.dll", {"_ZN11zorv_stringC1EPKc"}},
};

std::vector<std::string> names(const pe_import_listing& listing) {
    std::vector<std::string> out;
    for (const pe_import_library& library : listing.libraries) out.push_back(library.name);
    return out;
}

// The three shapes of an import table: each library with its functions by name, ordinals counted.
struct shape_row {
    const char* name;
    // Thunks are 8 bytes instead of 4, and the ordinal flag moves from bit 31 to bit 63.
    bool wide;
    // When false, the first field of each descriptor is 0 and the reader has to take the functions
    // from the address table at +16.
    bool namesTable;
};

class ImportTableShape : public testing::TestWithParam<shape_row> {};

TEST_P(ImportTableShape, ListsEachLibraryWithItsFunctionsByNameAndCountsOrdinals) {
    const shape_row& r = GetParam();
    const pe_import_listing listing = readPeImports(buildPeImage(kLibraries, r.wide, r.namesTable).bytes);
    // Stops here on a failed read, before the libraries are indexed below.
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_EQ(names(listing), (std::vector<std::string>{"KERNEL32.dll", "zorv_string.dll"}));
    EXPECT_EQ(listing.libraries[0].functions, (std::vector<std::string>{"GetLastError", "LoadLibraryA"}));
    EXPECT_EQ(listing.libraries[0].ordinals, 1);
    EXPECT_EQ(listing.libraries[1].functions, std::vector<std::string>{"_ZN11zorv_stringC1EPKc"});
}

const shape_row kShapes[] = {{"PE32", false, true}, {"PE32 plus", true, true}, {"address table only", false, false}};
INSTANTIATE_TEST_SUITE_P(PeImports, ImportTableShape, testing::ValuesIn(kShapes), rowName<shape_row>);

TEST(PeImports, AnImageWithoutAnImportTableImportsNothing) {
    pe_test_image image = buildPeImage(kLibraries);
    // Clears the table's RVA and leaves its size as it was, so the zero address alone has to mean
    // that there is no table.
    image.put32(image.importDirectory, 0);
    const pe_import_listing listing = readPeImports(image.bytes);
    EXPECT_TRUE(listing.ok) << listing.error;
    EXPECT_TRUE(listing.libraries.empty());
}

TEST(PeImports, EveryTruncationOfAnImageIsAnErrorNeverARead) {
    for (bool wide : {false, true}) {
        const std::string whole = buildPeImage(kLibraries, wide).bytes;
        // The whole image must be readable first, or the failures of its prefixes would prove
        // nothing.
        ASSERT_TRUE(readPeImports(whole).ok);
        // The longest prefix lacks just the final byte, the NUL that ends the last library's name.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // A copy of its own, so that a read past the prefix is a read past the block.
            const std::string prefix = whole.substr(0, length);
            const pe_import_listing listing = readPeImports(prefix);
            EXPECT_FALSE(listing.ok) << "length " << length << " of " << whole.size();
            EXPECT_FALSE(listing.error.empty()) << "length " << length;
        }
    }
}

// A field of the image made hostile: an error that says what, never a read outside the file.
struct hostile_row {
    const char* name;
    std::function<void(pe_test_image&)> change;
    const char* error;  // empty: still readable
};

class HostileField : public testing::TestWithParam<hostile_row> {};

TEST_P(HostileField, GivesAnErrorThatSaysWhat) {
    pe_test_image image = buildPeImage(kLibraries);
    GetParam().change(image);
    const pe_import_listing listing = readPeImports(image.bytes);
    // A row with an empty error expects success, so one comparison serves both kinds of row.
    EXPECT_EQ(listing.ok, std::string(GetParam().error).empty()) << listing.error;
    EXPECT_EQ(listing.error, GetParam().error);
}

// Values near the top of 32 bits are chosen so that a sum in 32-bit arithmetic would wrap back
// into the file: 0xFFFFFFFC + 4 is 0. A section size beyond the file is no error in itself,
// because the data the reader needs is still there.
const hostile_row kHostileFields[] = {
    {"no MZ", [](pe_test_image& i) { i.bytes[0] = 'X'; }, "no MZ signature at its start"},
    {"PE header past the end", [](pe_test_image& i) { i.put32(i.peOffsetField, 0xFFFFFFFC); },
     "no PE signature where the MS-DOS header points"},
    {"unknown optional header", [](pe_test_image& i) { i.put16(i.optionalMagic, 0x107); },
     "an optional header of unknown kind"},
    {"optional header too short", [](pe_test_image& i) { i.put16(i.optionalHeaderSize, 8); },
     "the optional header is too short for its data directories"},
    {"too many data directories", [](pe_test_image& i) { i.put32(i.directoryCount, 0xFFFFFFFF); },
     "more data directories than the optional header holds"},
    {"optional header past the end", [](pe_test_image& i) { i.put16(i.optionalHeaderSize, 0xFFFF); },
     "the section table runs past the end of the file"},
    {"65535 sections", [](pe_test_image& i) { i.put16(i.sectionCount, 0xFFFF); },
     "the section table runs past the end of the file"},
    {"import table outside every section", [](pe_test_image& i) { i.put32(i.importDirectory, 0xFFFFFFF0); },
     "the import table runs past the end of the file"},
    {"section data past the end", [](pe_test_image& i) { i.put32(i.sectionRawOffset, 0xFFFFFF00); },
     "the import table runs past the end of the file"},
    {"a section longer than the file", [](pe_test_image& i) { i.put32(i.sectionRawSize, 0xFFFFFFFF); }, ""},
    {"library name outside the file", [](pe_test_image& i) { i.put32(i.firstDescriptor + 12, 0x7FFFFFFF); },
     "the name of imported library 1 is not in the file"},
    {"functions outside the file", [](pe_test_image& i) { i.put32(i.firstDescriptor, 0x7FFFFFFF); },
     "the functions imported from KERNEL32.dll are not in the file"},
    {"function name outside the file", [](pe_test_image& i) { i.put32(i.firstThunk, 0x7FFFFFF0); },
     "a function imported from KERNEL32.dll has no name in the file"},
    {"function name at the last byte", [](pe_test_image& i) {
         // Undoes the builder's mapping of offsets to RVAs, so the entry lies at file offset size
         // - 3. After its two hint bytes the name starts at the very last byte, which becomes 'x',
         // leaving no room for a NUL.
         i.put32(i.firstThunk, static_cast<std::uint32_t>(0x1000 + i.bytes.size() - 1 - 0x200 - 2));
         i.bytes.back() = 'x';
     },
     "a function imported from KERNEL32.dll has no name in the file"},
};
INSTANTIATE_TEST_SUITE_P(PeImports, HostileField, testing::ValuesIn(kHostileFields), rowName<hostile_row>);

TEST(PeImports, TablesThatAllPointAtOneTableStopAtALimit) {
    // Every descriptor names the same functions: a file of a few kilobytes that would
    // list far more imports than any module has.
    pe_test_library wide{"A.dll", std::vector<std::string>(300, "f")};
    std::vector<pe_test_library> libraries(400, pe_test_library{"A.dll", {}});
    // The library with the 300 functions goes first because firstThunk is the place of the first
    // library's thunks.
    libraries.insert(libraries.begin(), wide);
    pe_test_image image = buildPeImage(libraries);
    // Descriptor 0 already points at the shared table. With the other 400 redirected, the listing
    // would hold 401 * 300 = 120300 functions, and the limit is passed in the 219th library.
    for (std::size_t d = 1; d < libraries.size(); ++d) {
        for (std::size_t field : {std::size_t{0}, std::size_t{16}}) {
            // Both the names table and the address table are redirected, so it does not matter
            // which of them the reader follows. With 402 descriptors of 20 bytes the thunks start
            // 8040 bytes into the section, at RVA 0x2F68.
            image.put32(image.firstDescriptor + d * 20 + field, 0x1000 + static_cast<std::uint32_t>(image.firstThunk - 0x200));
        }
    }
    const pe_import_listing listing = readPeImports(image.bytes);
    EXPECT_FALSE(listing.ok);
    EXPECT_EQ(listing.error, "more than 65536 imports");
}

}  // namespace
