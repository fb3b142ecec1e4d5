/*
 * Compares the C++ ABI that a script module's imports point to with the one this recorder is built
 * for, working on the bytes of the file without loading it. Only the Windows build has a check.
 */
#include "script_abi.h"

#if defined(_WIN32)

#  include "module_abi.h"
#  include "system_calls.h"

namespace {

#  if defined(_MSC_VER)
constexpr module_abi kRecorderAbi = module_abi::msvc;
#  else
constexpr module_abi kRecorderAbi = module_abi::gcc;
#  endif

}  // namespace

std::string refusalOfScript(const std::string& path) {
    std::string image;
    if (!readWholeFile(path, image)) return "";
    const pe_import_listing listing = readPeImports(image);
    if (!listing.ok) return path + " is not a module: " + listing.error;
    const abi_reading reading = classifyModuleAbi(listing.libraries);
    // A reading of either passes along with a match; a reading of both is refused, although one
    // half fits this recorder.
    if (reading.abi == module_abi::either || reading.abi == kRecorderAbi) return "";
    const std::string recorder = std::string("this recorder is built for hosts of ") + abiName(kRecorderAbi);
    if (reading.abi == module_abi::both) return path + " mixes both ABIs: it imports " + reading.evidence + "; " + recorder;
    return path + " is built for hosts of " + abiName(reading.abi) + ": it imports " + reading.evidence + "; " + recorder +
           "; use the zorv_record.dll of the SDK the script was built with";
}

#else

std::string refusalOfScript(const std::string&) { return ""; }

#endif
