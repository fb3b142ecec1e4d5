// Loading modules the way zorv-host does: by a bare file name from the working folder,
// with the reason in error() when a load or the export lookup fails, and unloaded when
// the zorv_module goes.
#include <gtest/gtest.h>

#include <string>

#include "zorv_module_loader.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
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

TEST(ModuleLoader, ALibraryWithoutTheExportSaysSo) {
    zorv_module library(ZORV_STRING_LIBRARY);
    ASSERT_TRUE(library.isLoaded()) << library.error();
    EXPECT_EQ(library.loadFunction(), nullptr);
    EXPECT_TRUE(startsWith(library.error(), "export load_zorv_client_script not found")) << library.error();
}

}  // namespace
