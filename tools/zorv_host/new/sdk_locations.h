// Where the SDKs are, for the presets that zorv-host new writes. Each of the three
// kinds (native, mingw-i686, msvc-abi) is looked for, in this order, as
//   - the SDK that holds the zorv-host that runs (its prefix: the folder above bin/),
//   - $ZORV_SDK/KIND, the folder of the environment variable ZORV_SDK,
//   - README's folders: ~/zorv (native), ~/zorv-gcc (mingw-i686), ~/zorv-msvc (msvc-abi).
// A folder is an SDK of a kind when it holds lib/cmake/ZorvScript/ZorvScriptConfig.cmake
// and, for Windows, that kind's toolchain file beside it (the native SDK has neither
// toolchain).
#pragma once

#include <string>
#include <vector>

struct sdk_location {
    std::string kind;    // native, mingw-i686 or msvc-abi: the preset's name
    std::string prefix;  // with forward slashes; empty when none was found
    std::string foundBy; // "this zorv-host's SDK", "ZORV_SDK", "README's folder"; empty when none
};

// The kind of SDK installed at `prefix`, or empty when it holds none.
std::string sdkKindAt(const std::string& prefix);

// Each kind, in the order native, mingw-i686, msvc-abi. `program` is this zorv-host's
// file; `zorvSdk` and `home` the environment's ZORV_SDK and home folder (empty: unset).
std::vector<sdk_location> findSdks(const std::string& program, const std::string& zorvSdk, const std::string& home);
