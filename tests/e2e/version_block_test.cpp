// The module's version block, read back through the Windows version API.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VersionBlock : public ::testing::Test {
protected:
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
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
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
    ASSERT_EQ(length, 4u) << "exactly one translation";
    const auto* words = static_cast<const WORD*>(value);
    EXPECT_EQ(words[0], 0x0809);
    EXPECT_EQ(words[1], 1200);
}

TEST_F(VersionBlock, StringEntries) {
    ASSERT_NE(entry("FileVersion"), nullptr);
    EXPECT_STREQ(entry("FileVersion"), "1, 0, 0, 1");
    ASSERT_NE(entry("ProductVersion"), nullptr);
    EXPECT_STREQ(entry("ProductVersion"), "1, 0, 0, 1");
    for (const char* empty : {"LegalTrademarks", "PrivateBuild", "SpecialBuild"}) {
        ASSERT_NE(entry(empty), nullptr) << empty;
        EXPECT_STREQ(entry(empty), "") << empty;
    }
    for (const char* named : {"CompanyName", "FileDescription", "InternalName", "OriginalFilename", "ProductName"}) {
        ASSERT_NE(entry(named), nullptr) << named;
        EXPECT_STRNE(entry(named), "") << named;
    }
}

}  // namespace
