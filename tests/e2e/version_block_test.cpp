// The module's version block, read back through the Windows version API.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The four numbers of the module's VERSION argument, as the build passes it.
struct version_numbers {
    unsigned a = 0, b = 0, c = 0, d = 0;
    DWORD mostSignificant() const { return a << 16 | b; }
    DWORD leastSignificant() const { return c << 16 | d; }
    std::string text() const {  // "a, b, c, d"
        return std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d);
    }
};

// A part that sscanf cannot read stays 0, and the EXPECT records the failure without leaving the
// function, so a caller still gets a value.
version_numbers moduleVersion() {
    version_numbers v;
    EXPECT_EQ(std::sscanf(ZORV_PANEL_VERSION, "%u.%u.%u.%u", &v.a, &v.b, &v.c, &v.d), 4) << ZORV_PANEL_VERSION;
    return v;
}

class VersionBlock : public ::testing::Test {
protected:
    // The size has to be asked first, as it sets how large the buffer for the second call is. A
    // failed ASSERT here keeps the test body from running on an empty block.
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(ZORV_PANEL_MODULE, &ignored);
        ASSERT_GT(size, 0u) << "no version block in " << ZORV_PANEL_MODULE;
        block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(ZORV_PANEL_MODULE, 0, size, block.data()));
    }

    // The string entry `name` of the table 080904b0; null when absent.
    const char* entry(const std::string& name) {
        void* value = nullptr;
        UINT length = 0;
        const std::string query = "\\StringFileInfo\\080904b0\\" + name;
        if (!VerQueryValueA(block.data(), query.c_str(), &value, &length)) return nullptr;
        // The text is not copied: the pointer leads into block and holds only while block is
        // neither resized nor destroyed. A zero length is answered with "", which keeps an empty
        // entry apart from an absent one.
        return length == 0 ? "" : static_cast<const char*>(value);
    }

    std::vector<char> block;
};

TEST_F(VersionBlock, FixedPartDeclaresA32BitDll) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const version_numbers version = moduleVersion();
    EXPECT_EQ(fixed->dwFileVersionMS, version.mostSignificant());
    EXPECT_EQ(fixed->dwFileVersionLS, version.leastSignificant());
    EXPECT_EQ(fixed->dwProductVersionMS, version.mostSignificant());
    EXPECT_EQ(fixed->dwProductVersionLS, version.leastSignificant());
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(VersionBlock, OneBritishEnglishUnicodeTable) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    // One translation is two WORDs, language then code page, hence 4 bytes; a second one would
    // make 8.
    ASSERT_EQ(length, 4u) << "exactly one translation";
    const auto* words = static_cast<const WORD*>(value);
    EXPECT_EQ(words[0], 0x0809);
    // 1200 is 0x04b0, so the pair 0809 and 04b0 spells the table name that entry() queries.
    EXPECT_EQ(words[1], 1200);
}

TEST_F(VersionBlock, StringEntries) {
    const std::string version = moduleVersion().text();
    // The comparison below reads the characters because one side is a std::string, so null must be
    // ruled out first.
    ASSERT_NE(entry("FileVersion"), nullptr);
    EXPECT_EQ(entry("FileVersion"), version);
    ASSERT_NE(entry("ProductVersion"), nullptr);
    EXPECT_EQ(entry("ProductVersion"), version);
    for (const char* empty : {"LegalTrademarks", "PrivateBuild", "SpecialBuild"}) {
        ASSERT_NE(entry(empty), nullptr) << empty;
        EXPECT_STREQ(entry(empty), "") << empty;
    }
    for (const char* named : {"CompanyName", "FileDescription", "InternalName", "OriginalFilename", "ProductName"}) {
        // EXPECT_STRNE counts null as different from "", so without this check an absent entry
        // would pass.
        ASSERT_NE(entry(named), nullptr) << named;
        EXPECT_STRNE(entry(named), "") << named;
    }
}

}  // namespace
