/*
 * Finds an installed SDK for each kind by looking at files on disk. findSdks builds an ordered
 * list of candidate folders per kind and takes the first that sdkKindAt recognises as that very
 * kind; programPrefix uses the same test to climb from the running program to its SDK. File errors
 * count as "not there", so a failed lookup ends in an empty prefix.
 */
#include "sdk_locations.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

const char* const kKinds[] = {"native", "mingw-i686", "msvc-abi"};

// README's folder of each kind, under the home folder.
const char* readmeFolder(const std::string& kind) {
    if (kind == "native") return "zorv";
    if (kind == "mingw-i686") return "zorv-gcc";
    return "zorv-msvc";
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The SDK's prefix that holds `program`: the first folder above it with the package.
std::string programPrefix(const std::string& program) {
    if (program.empty()) return "";
    fs::path folder = fs::path(program).parent_path();
    // Looks at three folders at most: for /opt/zorv/bin/zorv-host, first /opt/zorv/bin, then
    // /opt/zorv.
    for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
        if (!sdkKindAt(folder.string()).empty()) return folder.string();
        // The root is its own parent, so going on would test it again.
        if (folder == folder.parent_path()) break;
    }
    return "";
}

// The prefix is written into a preset in another folder, where a relative path would name another
// place. Run in /work, "sdk/./native" becomes "/work/sdk/native".
std::string portable(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().generic_string();
}

}  // namespace

std::string sdkKindAt(const std::string& prefix) {
    if (prefix.empty()) return "";
    const fs::path package = fs::path(prefix) / "lib" / "cmake" / "ZorvScript";
    if (!isFile(package / "ZorvScriptConfig.cmake")) return "";
    // A folder with both toolchain files counts as msvc-abi, because this test comes first.
    if (isFile(package / "toolchain-msvc-abi.cmake")) return "msvc-abi";
    if (isFile(package / "toolchain-mingw-i686.cmake")) return "mingw-i686";
    return "native";
}

std::vector<sdk_location> findSdks(const std::string& program, const std::string& zorvSdk, const std::string& home) {
    const std::string own = programPrefix(program);
    const std::string ownKind = sdkKindAt(own);
    std::vector<sdk_location> found;
    for (const std::string kind : kKinds) {
        sdk_location location{kind, "", ""};
        const std::pair<std::string, const char*> candidates[] = {
            {ownKind == kind ? own : "", "this zorv-host's SDK"},
            {zorvSdk.empty() ? "" : (fs::path(zorvSdk) / kind).string(), "ZORV_SDK"},
            {home.empty() ? "" : (fs::path(home) / readmeFolder(kind)).string(), "README's folder"},
        };
        for (const auto& [prefix, by] : candidates) {
            // An empty candidate has the empty kind and is passed over here. So is a folder
            // holding an SDK of another kind, whatever the folder's name.
            if (sdkKindAt(prefix) != kind) continue;
            location.prefix = portable(prefix);
            location.foundBy = by;
            break;
        }
        // Added even when nothing was found, so callers get an entry for each kind.
        found.push_back(location);
    }
    return found;
}
