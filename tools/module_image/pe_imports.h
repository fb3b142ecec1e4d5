// The import table of a Windows PE image (PE32 or PE32+), read from the file's bytes
// without loading it: which DLLs the image imports and, from each, the functions by
// name. Every offset and length in the file is checked against the file's size, so a
// truncated or hostile file gives an error, never a read outside `image`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct pe_import_library {
    std::string name;                    // as the image spells it, e.g. "KERNEL32.dll"
    std::vector<std::string> functions;  // imported by name, in table order
    int ordinals = 0;                    // imported by number only
};

struct pe_import_listing {
    bool ok = false;
    std::string error;  // when not ok: what is wrong with the file, e.g. "no PE signature"
    std::vector<pe_import_library> libraries;
};

// `image` holds the whole file.
pe_import_listing readPeImports(std::string_view image);
