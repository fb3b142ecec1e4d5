// Loading modules the way zorv-host does: by a bare file name from the working folder,
// by a path with a folder part, relative or absolute, as given; with the reason in
// error() when a load or the export lookup fails, and unloaded when the zorv_module goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "zorv_module_loader.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace {

bool isMapped(const char* name) {
#if defined(_WIN32)
    return GetModuleHandleA(name) != nullptr;
#else
    void* handle = dlopen((std::string("./") + name).c_str(), RTLD_NOW | RTLD_NOLOAD);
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

#if defined(_WIN32)
const char* const kModuleSuffix = ".dll";
#else
const char* const kModuleSuffix = ".so";
#endif

// A folder of its own, off every search path, holding a copy of the panel module under a
// name that no other folder has, and none of the libraries it imports: those are found
// where the test runs. The working folder is given back at the end.
class ModuleLoaderElsewhere : public ::testing::Test {
protected:
    void SetUp() override {
        original = fs::current_path();
        root = fs::temp_directory_path() / ("zorv_loader_test_" + std::to_string(counter()));
        fs::remove_all(root);
        fs::create_directories(root / "moved");
        fs::copy_file(original / ZORV_PANEL_MODULE, root / "moved" / name);
    }
    void TearDown() override {
        fs::current_path(original);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static long counter() {
#if defined(_WIN32)
        return static_cast<long>(GetCurrentProcessId());
#else
        return static_cast<long>(getpid());
#endif
    }

    const std::string name = std::string("zorv_loader_copy") + kModuleSuffix;
    fs::path original, root;
};

TEST_F(ModuleLoaderElsewhere, LoadsABareNameFromTheWorkingFolderAndAFolderPathAsGiven) {
    struct row {
        const char* how;
        fs::path workingFolder;
        std::string path;
    };
    std::vector<row> rows = {
        {"bare name", root / "moved", name},
        {"relative folder path", root, "moved/" + name},
        {"absolute path", root, (root / "moved" / name).string()},
    };
#if defined(_WIN32)
    rows.push_back({"relative folder path with a backslash", root, "moved\\" + name});
#endif
    for (const row& r : rows) {
        fs::current_path(r.workingFolder);
        {
            zorv_module module(r.path);
            EXPECT_TRUE(module.isLoaded()) << r.how << ": " << module.error();
            EXPECT_NE(module.loadFunction(), nullptr) << r.how << ": " << module.error();
            EXPECT_EQ(module.error(), "") << r.how;
        }
        fs::current_path(original);
    }
}

// What the system says when it cannot load `path` the way the loader asks it to.
std::string systemReason(const std::string& path) {
#if defined(_WIN32)
    const DWORD code = ERROR_MOD_NOT_FOUND;
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
    (void)path;
    return std::string(text, length) + " (error " + std::to_string(code) + ")";
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_EQ(handle, nullptr) << path;
    const char* reason = dlerror();
    return reason ? reason : "";
#endif
}

TEST_F(ModuleLoaderElsewhere, AFailedLoadGivesTheSystemsMessage) {
    struct row {
        std::string path;
        std::string asTheSystemIsAsked;  // the bare name, as a path into the working folder
    };
    const std::string absent = (root / "no_such_module.bin").string();
    const row rows[] = {
        {"no_such_module.bin", "./no_such_module.bin"},
        {"no_such_folder/no_such_module.bin", "no_such_folder/no_such_module.bin"},
        {absent, absent},
    };
    for (const row& r : rows) {
        const zorv_module module(r.path);
        EXPECT_FALSE(module.isLoaded()) << r.path;
        EXPECT_EQ(module.error(), "cannot load " + r.path + ": " + systemReason(r.asTheSystemIsAsked));
    }
}

TEST(ModuleLoader, ALibraryWithoutTheExportSaysSo) {
    zorv_module library(ZORV_STRING_LIBRARY);
    ASSERT_TRUE(library.isLoaded()) << library.error();
    EXPECT_EQ(library.loadFunction(), nullptr);
    EXPECT_TRUE(startsWith(library.error(), "export load_zorv_client_script not found")) << library.error();
}

}  // namespace
