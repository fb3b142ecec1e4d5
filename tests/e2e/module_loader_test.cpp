// Loading modules the way zorv-host does: by a bare file name from the working folder,
// by a path with a folder part, relative or absolute, as given; with the reason in
// error() when a load or the export lookup fails, and unloaded when the zorv_module goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "test_rows.h"
#include "zorv_module_loader.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

using test_rows::operator<<;

bool isMapped(const char* name) {
#if defined(_WIN32)
    return GetModuleHandleA(name) != nullptr;
#else
    void* handle = dlopen((std::string("./") + name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
#endif
}

// Whether the system still holds a module loaded from `path` (a full path).
bool isMappedAt(const std::string& path) {
#if defined(_WIN32)
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
#endif
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(ModuleLoader, LoadsABareNameFromTheWorkingFolderAndUnloadsIt) {
    ASSERT_FALSE(isMapped(ZORV_PANEL_MODULE));
    {
        zorv_module module(ZORV_PANEL_MODULE);
        ASSERT_TRUE(module.isLoaded()) << module.error();
        EXPECT_NE(module.loadFunction(), nullptr) << module.error();
        EXPECT_EQ(module.error(), "");
        EXPECT_TRUE(isMapped(ZORV_PANEL_MODULE));
    }
    EXPECT_FALSE(isMapped(ZORV_PANEL_MODULE));
}

TEST(ModuleLoader, AFailedLoadSaysWhyAndHasNoLoadFunction) {
    zorv_module module("no_such_module.bin");
    EXPECT_FALSE(module.isLoaded());
    EXPECT_TRUE(startsWith(module.error(), "cannot load no_such_module.bin: ")) << module.error();
    const std::string reason = module.error();
    EXPECT_EQ(module.loadFunction(), nullptr);
    EXPECT_EQ(module.error(), reason);
}

namespace fs = std::filesystem;

// Where the tests of a module away from its imports make their folders; CTest's cleanup
// of this program's tests removes it (tests/CMakeLists.txt).
const char* const kFoldersOfTheTests = "module-loader-tests";

#if defined(_WIN32)
const char* const kModuleSuffix = ".dll";
#else
const char* const kModuleSuffix = ".so";
#endif

// A folder of its own, off every search path, holding a copy of the panel module under a
// name that no other folder has, and none of the libraries it imports: those are found
// where the test runs. The working folder is given back at the end.
//
// The folder is named by the test, under kFoldersOfTheTests in the working folder, so
// that a run clears what an earlier one left (a crash, say); the end of each test removes
// it, failed or not. Under Wine a load whose imports are missing (the first of the
// loader's two tries for a module away from them) keeps the module's file open until the
// process ends, so the folder stays until the test's CTest cleanup removes them all.
class ModuleLoaderElsewhere : public ::testing::Test {
protected:
    void SetUp() override {
        original = fs::current_path();
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        test = test + "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '_');
        root = original / kFoldersOfTheTests / test;
        fs::remove_all(root);
        fs::create_directories(root / "moved");
        fs::copy_file(original / ZORV_PANEL_MODULE, root / "moved" / name);
    }
    void TearDown() override {
        fs::current_path(original);
        std::error_code ignored;  // under Wine, see above
        fs::remove_all(root, ignored);
    }

    const std::string name = std::string("zorv_loader_copy") + kModuleSuffix;  // its copy's name
    fs::path original, root;
};

struct location_row {
    const char* name;
    bool fromTheRoot;  // the working folder: the root, or the module's own folder
    std::string path;  // relative to that folder, or "" for the module's absolute path
};

class ModuleLocation : public ModuleLoaderElsewhere, public testing::WithParamInterface<location_row> {};

// A bare name loads from the working folder, a path with a folder part as given.
TEST_P(ModuleLocation, Loads) {
    const location_row& r = GetParam();
    fs::current_path(r.fromTheRoot ? root : root / "moved");
    const std::string path = r.path.empty() ? (root / "moved" / name).string() : r.path;
    {
        zorv_module module(path);
        EXPECT_TRUE(module.isLoaded()) << module.error();
        EXPECT_NE(module.loadFunction(), nullptr) << module.error();
        EXPECT_EQ(module.error(), "");
    }
    EXPECT_FALSE(isMappedAt((root / "moved" / name).string())) << "unloaded when the zorv_module goes";
    fs::current_path(original);
}

const std::string kCopyName = std::string("zorv_loader_copy") + kModuleSuffix;
const location_row kLocations[] = {
    {"bare name", false, kCopyName},
    {"relative folder path", true, "moved/" + kCopyName},
    {"absolute path", true, ""},
#if defined(_WIN32)
    {"relative folder path with a backslash", true, "moved\\" + kCopyName},
#endif
};
INSTANTIATE_TEST_SUITE_P(ModuleLoader, ModuleLocation, testing::ValuesIn(kLocations),
                         test_rows::rowName<location_row>);

#if defined(_WIN32)
// The system's message for the error `code`, as the loader gives it: "TEXT (error N)".
std::string windowsReason(DWORD code) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
    return std::string(text, length) + " (error " + std::to_string(code) + ")";
}
#endif

// What the system says when it cannot load `path` the way the loader asks it to.
std::string systemReason(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return windowsReason(ERROR_MOD_NOT_FOUND);
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_EQ(handle, nullptr) << path;
    const char* reason = dlerror();
    return reason ? reason : "";
#endif
}

// What the system says when the library at `path` (loaded) has no export `name`.
std::string systemExportReason(const std::string& path, const char* name) {
#if defined(_WIN32)
    (void)path;
    (void)name;
    return windowsReason(ERROR_PROC_NOT_FOUND);
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << path;
    if (!handle) return "";
    dlerror();
    EXPECT_EQ(dlsym(handle, name), nullptr) << name;
    const char* reason = dlerror();
    const std::string text = reason ? reason : "";
    dlclose(handle);
    return text;
#endif
}

struct absent_row {
    const char* name;
    std::string path;                // "" for an absolute path in the test's folder
    std::string asTheSystemIsAsked;  // the bare name, as a path into the working folder
};

class AbsentModule : public ModuleLoaderElsewhere, public testing::WithParamInterface<absent_row> {};

TEST_P(AbsentModule, GivesTheSystemsMessage) {
    const absent_row& r = GetParam();
    const std::string absent = (root / "no_such_module.bin").string();
    const std::string path = r.path.empty() ? absent : r.path;
    const zorv_module module(path);
    EXPECT_FALSE(module.isLoaded());
    EXPECT_EQ(module.error(), "cannot load " + path + ": " +
                                  systemReason(r.asTheSystemIsAsked.empty() ? absent : r.asTheSystemIsAsked));
}

const absent_row kAbsentModules[] = {
    {"bare name", "no_such_module.bin", "./no_such_module.bin"},
    {"in an absent folder", "no_such_folder/no_such_module.bin", "no_such_folder/no_such_module.bin"},
    {"absolute path", "", ""},
};
INSTANTIATE_TEST_SUITE_P(ModuleLoader, AbsentModule, testing::ValuesIn(kAbsentModules),
                         test_rows::rowName<absent_row>);

// The whole message, the system's reason included; the library stays loaded and keeps
// the message for a second lookup.
TEST(ModuleLoader, ALibraryWithoutTheExportSaysSoWithTheSystemsReason) {
    zorv_module library(ZORV_STRING_LIBRARY);
    ASSERT_TRUE(library.isLoaded()) << library.error();
    EXPECT_EQ(library.loadFunction(), nullptr);
#if defined(_WIN32)
    const std::string asTheSystemIsAsked = ZORV_STRING_LIBRARY;
#else
    const std::string asTheSystemIsAsked = std::string("./") + ZORV_STRING_LIBRARY;
#endif
    const std::string expected = "export load_zorv_client_script not found: " +
                                 systemExportReason(asTheSystemIsAsked, "load_zorv_client_script");
    EXPECT_EQ(library.error(), expected);
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.loadFunction(), nullptr);
    EXPECT_EQ(library.error(), expected);
}

// Unloads what a zorv_module left loaded at `path`, so that the folder can go.
void unloadLeftOver(const std::string& path) {
#if defined(_WIN32)
    if (HMODULE module = GetModuleHandleA(path.c_str())) FreeLibrary(module);
#else
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(handle);  // the reference just taken
        dlclose(handle);  // the one the zorv_module kept
    }
#endif
}

struct release_row {
    const char* name;
    bool keepLoaded;
};

// A module is unloaded when its zorv_module goes, unless it was asked to stay loaded
// (after a crash inside it): then the system still holds it.
class ModuleRelease : public ModuleLoaderElsewhere, public testing::WithParamInterface<release_row> {};

TEST_P(ModuleRelease, UnloadsUnlessKeptLoaded) {
    const std::string path = (root / "moved" / name).string();
    ASSERT_FALSE(isMappedAt(path));
    {
        zorv_module module(path);
        ASSERT_TRUE(module.isLoaded()) << module.error();
        EXPECT_NE(module.loadFunction(), nullptr) << module.error();
        EXPECT_TRUE(isMappedAt(path));
        if (GetParam().keepLoaded) module.keepLoaded();
    }
    EXPECT_EQ(isMappedAt(path), GetParam().keepLoaded);
    unloadLeftOver(path);
    EXPECT_FALSE(isMappedAt(path));
}

const release_row kReleases[] = {{"released", false}, {"kept loaded", true}};
INSTANTIATE_TEST_SUITE_P(ModuleLoader, ModuleRelease, testing::ValuesIn(kReleases),
                         test_rows::rowName<release_row>);

}  // namespace
