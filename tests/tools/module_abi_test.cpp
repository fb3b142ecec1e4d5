/*
 * Checks the ABI verdict at two levels. The table hands import lists straight to classifyModuleAbi
 * and compares the verdict and its evidence; the file tests write images to disk and ask
 * refusalOfModule, which has to read the imports itself and set them against the host's ABI. The
 * evidence wording checked in the first part turns up again inside the refusals of the second.
 */
#include "module_abi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "inputs.h"
#include "test_rows.h"
#include "pe_image_builder.h"

namespace {

using test_rows::operator<<;
using test_rows::rowName;

using libraries = std::vector<pe_import_library>;

// A module's imports and the ABI they tell: its runtime's DLLs and the names it imports.
struct imports_row {
    const char* name;
    libraries imports;
    module_abi abi;
    // The exact phrase that names what decided the verdict; empty when nothing did, which goes
    // with module_abi::either.
    const char* evidence;
};

class ModuleAbi : public testing::TestWithParam<imports_row> {};

TEST_P(ModuleAbi, IsToldByTheRuntimeAndTheNamesItImports) {
    const abi_reading reading = classifyModuleAbi(GetParam().imports);
    EXPECT_EQ(reading.abi, GetParam().abi);
    EXPECT_EQ(reading.evidence, GetParam().evidence);
}

// The rows fix the edges of the matching. DLL names match in any case, yet the evidence keeps the
// module's own spelling, as with LIBSTDC++-6.DLL. A C runtime import such as malloc decides
// nothing and is left out of the evidence, even beside _CxxThrowException from the same DLL.
// Several findings for one ABI are joined as "A, B and C"; signs of the other ABI follow after ",
// and also".
const imports_row kImports[] = {
    {"C functions only", {{"KERNEL32.dll", {"GetLastError"}, 0}, {"ucrtbase.dll", {"malloc", "free"}, 0}},
     module_abi::either, ""},
    {"plain names from zorv_string", {{"zorv_string.dll", {"zorv_string_length"}, 0}}, module_abi::either, ""},
    {"GCC's runtime DLLs",
     {{"libgcc_s_dw2-1.dll", {"__udivdi3"}, 0}, {"LIBSTDC++-6.DLL", {"_ZdlPv"}, 0}},
     module_abi::gcc, "libgcc_s_dw2-1.dll and LIBSTDC++-6.DLL"},
    {"GCC-mangled zorv_string names", {{"zorv_string.dll", {"_ZN11zorv_stringD1Ev"}, 0}}, module_abi::gcc,
     "GCC-mangled names from zorv_string.dll"},
    {"all of GCC's",
     {{"libstdc++-6.dll", {"_Znwj"}, 0}, {"libgcc_s_sjlj-1.dll", {}, 1}, {"zorv_string.dll", {"_ZN1aC1Ev"}, 0}},
     module_abi::gcc, "libstdc++-6.dll, libgcc_s_sjlj-1.dll and GCC-mangled names from zorv_string.dll"},
    {"a DLL named like GCC's but not one", {{"libgcc_s_.dll", {}, 0}}, module_abi::either, ""},
    {"the platform's C++ runtime",
     {{"ucrtbase.dll", {"malloc", "_CxxThrowException", "__std_terminate"}, 0},
      {"VCRUNTIME140.dll", {"__CxxFrameHandler3"}, 0}},
     module_abi::msvc,
     "the C++ runtime of ucrtbase.dll (_CxxThrowException, __std_terminate) and the C++ runtime of "
     "VCRUNTIME140.dll (__CxxFrameHandler3)"},
    {"?-decorated zorv_string names", {{"zorv_string.dll", {"??0zorv_string@@QAE@PBD@Z"}, 0}}, module_abi::msvc,
     "?-decorated names from zorv_string.dll"},
    {"both at once",
     {{"libstdc++-6.dll", {}, 0}, {"ucrtbase.dll", {"__std_exception_copy"}, 0}},
     module_abi::both, "libstdc++-6.dll, and also the C++ runtime of ucrtbase.dll (__std_exception_copy)"},
};
INSTANTIATE_TEST_SUITE_P(Imports, ModuleAbi, testing::ValuesIn(kImports), rowName<imports_row>);

class ModuleFile : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so no image is left behind in the temporary directory.
    void TearDown() override { std::remove(path.c_str()); }
    // A failed ASSERT in here leaves only this helper; the calling test is marked as failed but
    // goes on.
    void write(const std::string& bytes) { ASSERT_TRUE(writeFile(path, bytes)); }

    // One file per test: CTest runs the tests of this fixture side by side.
    std::string path = ::testing::TempDir() + "zorv_module_abi_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dll";
};

TEST_F(ModuleFile, EachHostRefusesAModuleOfTheOtherAbiNamingBothAndWhatItSaw) {
    // Two GCC signs in one image, so the refusal has to list both, joined by "and".
    const std::string gccModule = buildPeImage({{"libstdc++-6.dll", {"_Znwj"}}, {"zorv_string.dll", {"_ZN1aC1Ev"}}}).bytes;
    const std::string msvcModule = buildPeImage({{"ucrtbase.dll", {"_CxxThrowException"}}}).bytes;
    // KERNEL32.dll tells nothing about the ABI, so both hosts must accept this image.
    const std::string plainModule = buildPeImage({{"KERNEL32.dll", {"Sleep"}}}).bytes;
    // image points at one of the strings above, which must outlive the rows. An empty refusal
    // means the host accepts the module.
    struct row {
        const std::string* image;
        module_abi host;
        std::string refusal;
    };
    const row rows[] = {
        {&gccModule, module_abi::gcc, ""},
        {&gccModule, module_abi::msvc,
         path + " is built for hosts of GCC (MinGW-w64): it imports libstdc++-6.dll and GCC-mangled names from "
                "zorv_string.dll; this zorv-host is the host of the platform compiler's ABI (MSVC); build the module "
                "with this SDK's toolchain, or use the zorv-host for GCC (MinGW-w64)"},
        {&msvcModule, module_abi::msvc, ""},
        {&msvcModule, module_abi::gcc,
         path + " is built for hosts of the platform compiler's ABI (MSVC): it imports the C++ runtime of "
                "ucrtbase.dll (_CxxThrowException); this zorv-host is the host of GCC (MinGW-w64); build the module with this SDK's "
                "toolchain, or use the zorv-host for the platform compiler's ABI (MSVC)"},
        {&plainModule, module_abi::gcc, ""},
        {&plainModule, module_abi::msvc, ""},
    };
    for (const row& r : rows) {
        // Each round overwrites the same file, so the answer must come from reading it anew and
        // not from the path.
        write(*r.image);
        EXPECT_EQ(refusalOfModule(path, r.host), r.refusal);
    }
}

TEST_F(ModuleFile, AFileThatIsNoPeImageIsRefusedAndOneThatIsNotThereIsLeftToTheLoader) {
    // These 19 bytes start with the right signature but stop short of the 64-byte MS-DOS header,
    // so the length check is what refuses them.
    write("MZ but nothing more");
    EXPECT_EQ(refusalOfModule(path, module_abi::gcc),
              path + " is not a module zorv-host can read: the file ends inside the MS-DOS header");
    // A missing file gives the same empty answer as an accepted module, so an empty answer does
    // not prove that the file exists.
    EXPECT_EQ(refusalOfModule(path + ".missing", module_abi::msvc), "");
}

}  // namespace
