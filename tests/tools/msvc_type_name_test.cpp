#include "win32/msvc_type_name.h"

#include <gtest/gtest.h>

namespace {

TEST(MsvcTypeName, UndecoratesClassesFundamentalsAndPointersAndKeepsTheRestAsItIs) {
    struct row {
        const char* decorated;
        const char* readable;
    };
    const row rows[] = {
        {".?AVruntime_error@std@@", "std::runtime_error"},
        {".?AVexception@std@@", "std::exception"},
        {".?AUpoint@@", "point"},
        {".?ATvalue@outer@@", "outer::value"},
        {".?AW4colour@panel@@", "panel::colour"},
        {".?AVboom_error@?A0x1b2c3d4e@@", "`anonymous namespace'::boom_error"},
        {".?AVinner@middle@outer@@", "outer::middle::inner"},
        {".H", "int"},
        {".I", "unsigned int"},
        {".D", "char"},
        {".N", "double"},
        {"._N", "bool"},
        {"._J", "long long"},
        {"._W", "wchar_t"},
        {".PAD", "char*"},
        {".PBD", "const char*"},
        {".PAX", "void*"},
        {".PBX", "const void*"},
        {".PDH", "const volatile int*"},
        {".PEAD", "char*"},
        {".PAPAD", "char**"},
        {".PAVexception@std@@", "std::exception*"},
        {".PBVruntime_error@std@@", "const std::runtime_error*"},
        // Kept as they are: templates, back-references, malformed and foreign names.
        {".?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@",
         ".?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@"},
        {".?AVa@0@", ".?AVa@0@"},
        {".?AVruntime_error@std@", ".?AVruntime_error@std@"},
        {".?AV@@", ".?AV@@"},
        {".?AVx@@trailing", ".?AVx@@trailing"},
        {".?AW9x@@", ".?AW9x@@"},
        {".HH", ".HH"},
        {".PZD", ".PZD"},
        {".P", ".P"},
        {"._", "._"},
        {".", "."},
        {"", ""},
        {"N3std13runtime_errorE", "N3std13runtime_errorE"},
    };
    for (const row& r : rows) EXPECT_EQ(undecoratedTypeName(r.decorated), r.readable) << r.decorated;
}

}  // namespace
