/*
 * Decides from a PE image's import table whether a module fits this host's C++ ABI. refusalOfImage
 * has the imports read, lets classifyModuleAbi gather evidence for GCC and for MSVC from library
 * and function names, and compares the reading with hostAbi. The evidence is kept as phrases, so
 * the same two lists decide the ABI and explain the refusal.
 */
#include "module_abi.h"

#include <algorithm>
#include <cctype>

namespace {

// The entries of the platform compiler's C++ runtime that its modules import.
const char* const kMsvcRuntimeEntries[] = {
    "_CxxThrowException",   "__CxxFrameHandler3",     "__CxxFrameHandler4", "__CxxFrameHandler",
    "__std_exception_copy", "__std_exception_destroy", "__RTDynamicCast",    "__std_terminate",
};

// The lambda takes unsigned char because tolower is undefined for a negative char other than EOF.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The prefix libgcc_s_ and the ending .dll take 9 + 4 = 13 characters, so a size above 13 demands
// something between them: libgcc_s_dw2-1.dll, with 18, matches.
bool isGccRuntime(const std::string& library) {
    const std::string name = lowered(library);
    return name == "libstdc++-6.dll" || (name.rfind("libgcc_s_", 0) == 0 && name.size() > 13 &&
                                         name.compare(name.size() - 4, 4, ".dll") == 0);
}

bool isMsvcRuntimeEntry(const std::string& function) {
    return std::find(std::begin(kMsvcRuntimeEntries), std::end(kMsvcRuntimeEntries), function) !=
           std::end(kMsvcRuntimeEntries);
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace

abi_reading classifyModuleAbi(const std::vector<pe_import_library>& imports) {
    std::vector<std::string> gcc;
    std::vector<std::string> msvc;
    for (const pe_import_library& library : imports) {
        const bool gccRuntime = isGccRuntime(library.name);
        if (gccRuntime) gcc.push_back(library.name);
        bool mangled = false;
        bool decorated = false;
        std::string runtimeEntries;
        for (const std::string& function : library.functions) {
            mangled = mangled || function.rfind("_Z", 0) == 0;
            decorated = decorated || function.rfind("?", 0) == 0;
            if (isMsvcRuntimeEntry(function)) runtimeEntries += (runtimeEntries.empty() ? "" : ", ") + function;
        }
        // The GCC runtime is already listed by its own name, so its mangled functions add no
        // second phrase.
        if (mangled && !gccRuntime) gcc.push_back("GCC-mangled names from " + library.name);
        // For VCRUNTIME140.dll with _CxxThrowException and __CxxFrameHandler3 the phrase is "the
        // C++ runtime of VCRUNTIME140.dll (_CxxThrowException, __CxxFrameHandler3)".
        if (!runtimeEntries.empty()) msvc.push_back("the C++ runtime of " + library.name + " (" + runtimeEntries + ")");
        if (decorated) msvc.push_back("?-decorated names from " + library.name);
    }
    // With both lists empty, as for a module that imports plain C functions alone, reading keeps
    // its initial value and gets no evidence.
    abi_reading reading;
    if (!gcc.empty() && !msvc.empty()) {
        reading.abi = module_abi::both;
        reading.evidence = listed(gcc) + ", and also " + listed(msvc);
    } else if (!gcc.empty()) {
        reading.abi = module_abi::gcc;
        reading.evidence = listed(gcc);
    } else if (!msvc.empty()) {
        reading.abi = module_abi::msvc;
        reading.evidence = listed(msvc);
    }
    return reading;
}

const char* abiName(module_abi abi) {
    switch (abi) {
        case module_abi::gcc: return "GCC (MinGW-w64)";
        case module_abi::msvc: return "the platform compiler's ABI (MSVC)";
        case module_abi::both: return "both ABIs";
        default: return "either ABI";
    }
}

// An empty result accepts the module; otherwise the text is the whole message, beginning with
// modulePath.
std::string refusalOfImage(const std::string& modulePath, std::string_view image, module_abi hostAbi) {
    const pe_import_listing listing = readPeImports(image);
    if (!listing.ok) return modulePath + " is not a module zorv-host can read: " + listing.error;
    const abi_reading reading = classifyModuleAbi(listing.libraries);
    const std::string host = std::string("this zorv-host is the host of ") + abiName(hostAbi);
    // Tested before the comparison with hostAbi, so that a mixed module gets a message of its own;
    // rebuilding for one host is not the advice there.
    if (reading.abi == module_abi::both) {
        return modulePath + " mixes both ABIs: it imports " + reading.evidence + "; " + host +
               ", and no host can take both";
    }
    // A module that shows neither ABI is accepted whatever hostAbi is.
    if (reading.abi == module_abi::either || reading.abi == hostAbi) return "";
    return modulePath + " is built for hosts of " + abiName(reading.abi) + ": it imports " + reading.evidence + "; " +
           host + "; build the module with this SDK's toolchain, or use the zorv-host for " + abiName(reading.abi);
}
