// Which C++ ABI a Windows module is built for, read from its imports before it is
// loaded, and whether this zorv-host may host it. A host built with GCC cannot catch
// what a module of the platform compiler's ABI throws, nor share C++ objects with it,
// and the other way round; a module that imports no C++ runtime and no C++ names of
// the string library works with either.
//
//   GCC (MinGW-w64): libstdc++-6.dll or libgcc_s_*.dll imported, or GCC-mangled
//     names (_Z...) from any DLL, such as zorv_string.dll's.
//   The platform compiler's ABI (MSVC): ?-decorated names from any DLL, or the entries
//     of its C++ runtime (_CxxThrowException, __CxxFrameHandler3, ...) from any DLL,
//     such as ucrtbase.dll or vcruntime140.dll.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pe_imports.h"

enum class module_abi { either, gcc, msvc, both };

struct abi_reading {
    module_abi abi = module_abi::either;
    // What showed it, e.g. "libstdc++-6.dll and GCC-mangled names from zorv_string.dll",
    // "the C++ runtime of ucrtbase.dll (_CxxThrowException)"; for `both`, that of each.
    std::string evidence;
};

abi_reading classifyModuleAbi(const std::vector<pe_import_library>& imports);

// "GCC (MinGW-w64)", "the platform compiler's ABI (MSVC)".
const char* abiName(module_abi abi);

// Why a host of `hostAbi` (gcc or msvc) does not load the module whose file, named
// `modulePath` in the text, holds `image`; the empty text when it may. An image that
// is not a readable PE image is refused.
std::string refusalOfImage(const std::string& modulePath, std::string_view image, module_abi hostAbi);
