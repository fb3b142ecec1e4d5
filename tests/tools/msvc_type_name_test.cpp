/*
 * Passes decorated type names through undecoratedTypeName and compares the results with exact
 * texts. MsvcTypeName receives one row of kTypes per test, and the rows share no state, so they
 * can be added or reordered freely. Some rows expect a rewritten name; the others expect their
 * input back unchanged.
 */
#include "win32/msvc_type_name.h"

#include <gtest/gtest.h>

#include "test_rows.h"

namespace {

using test_rows::operator<<;
using test_rows::rowName;

// A type as the platform compiler's run-time type information writes it, and as a
// message names it: classes, fundamentals and pointers undecorated, the rest as it is.
struct type_row {
    const char* name;
    const char* decorated;
    // Equal to the decorated text in the rows for names that are kept.
    const char* readable;
};

class MsvcTypeName : public testing::TestWithParam<type_row> {};

TEST_P(MsvcTypeName, ReadsAsAMessageNamesIt) {
    EXPECT_EQ(undecoratedTypeName(GetParam().decorated), GetParam().readable) << GetParam().decorated;
}

// Scopes stand innermost first and an empty one ends the list, so inner@middle@outer@@ turns round
// into outer::middle::inner. The letter after P qualifies what is pointed to: A nothing, B const,
// D const volatile. An E between them marks a 64 bit pointer and leaves no trace in the result. A
// name understood in part is kept whole: .HH does not become int with a rest dropped.
const type_row kTypes[] = {
    {"a std class", ".?AVruntime_error@std@@", "std::runtime_error"},
    {"std exception", ".?AVexception@std@@", "std::exception"},
    {"a struct", ".?AUpoint@@", "point"},
    {"a union", ".?ATvalue@outer@@", "outer::value"},
    {"an enum", ".?AW4colour@panel@@", "panel::colour"},
    {"a class in an anonymous namespace", ".?AVboom_error@?A0x1b2c3d4e@@", "`anonymous namespace'::boom_error"},
    {"a class two namespaces deep", ".?AVinner@middle@outer@@", "outer::middle::inner"},
    {"int", ".H", "int"},
    {"unsigned int", ".I", "unsigned int"},
    {"char", ".D", "char"},
    {"double", ".N", "double"},
    {"bool", "._N", "bool"},
    {"long long", "._J", "long long"},
    {"wchar_t", "._W", "wchar_t"},
    {"a char pointer", ".PAD", "char*"},
    {"a const char pointer", ".PBD", "const char*"},
    {"a void pointer", ".PAX", "void*"},
    {"a const void pointer", ".PBX", "const void*"},
    {"a const volatile int pointer", ".PDH", "const volatile int*"},
    {"a 64 bit char pointer", ".PEAD", "char*"},
    {"a pointer to a pointer", ".PAPAD", "char**"},
    {"a class pointer", ".PAVexception@std@@", "std::exception*"},
    {"a const class pointer", ".PBVruntime_error@std@@", "const std::runtime_error*"},
    // Kept as they are: templates, back-references, malformed and foreign names.
    {"a template kept", ".?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@",
     ".?AV?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@"},
    {"a back reference kept", ".?AVa@0@", ".?AVa@0@"},
    {"a name without its last at kept", ".?AVruntime_error@std@", ".?AVruntime_error@std@"},
    {"an empty name kept", ".?AV@@", ".?AV@@"},
    {"trailing text kept", ".?AVx@@trailing", ".?AVx@@trailing"},
    {"an enum of unknown size kept", ".?AW9x@@", ".?AW9x@@"},
    {"two fundamentals kept", ".HH", ".HH"},
    {"an unknown pointer kind kept", ".PZD", ".PZD"},
    {"a pointer to nothing kept", ".P", ".P"},
    {"an unknown extended type kept", "._", "._"},
    {"a dot alone kept", ".", "."},
    {"an empty text kept", "", ""},
    {"an Itanium name kept", "N3std13runtime_errorE", "N3std13runtime_errorE"},
};
// The row names become test names, which GoogleTest requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Undecorated, MsvcTypeName, testing::ValuesIn(kTypes), rowName<type_row>);

}  // namespace
