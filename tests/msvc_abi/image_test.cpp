// What the panel script's DLL of the MSVC ABI holds in its image: the signature marker
// twice, each inside an initialised-data section, and the version block that the
// Windows version API reads.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi_check.h"
#include "windows_api.h"

namespace {

constexpr const char kMarker[] = "ZORV_SIG,name=zorv_script_helper,type=LIB,version=4.8.6.0,date=16/06/2017,author=";

struct image {
    unsigned char* bytes = nullptr;
    long size = 0;
};

// A file that cannot be opened, or is read short, comes back with size 0, which checkMarkers turns
// into a failed check.
image readFile(const char* name) {
    image file;
    std::FILE* stream = std::fopen(name, "rb");
    if (!stream) return file;
    std::fseek(stream, 0, SEEK_END);
    file.size = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    file.bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(file.size)));
    if (std::fread(file.bytes, 1, static_cast<size_t>(file.size), stream) != static_cast<size_t>(file.size)) {
        file.size = 0;
    }
    std::fclose(stream);
    return file;
}

// Both readers take little-endian values at any offset, aligned or not: the bytes 4c 01 give
// 0x014c. They do no bounds check, so the offset must lie inside the file.
unsigned int word(const image& file, long at) { return file.bytes[at] | file.bytes[at + 1] << 8; }
unsigned long dword(const image& file, long at) { return word(file, at) | static_cast<unsigned long>(word(file, at + 2)) << 16; }

// True when the file offset lies in a section of initialised data (not code).
bool inInitialisedData(const image& file, long offset) {
    // The DOS header keeps the offset of the PE header at 0x3c. Past the 4-byte signature and the
    // 20-byte file header comes the optional header, whose size stands at header + 20; the section
    // table follows it. An optional header of 224 bytes puts the table at header + 248.
    const long header = static_cast<long>(dword(file, 0x3c));
    const unsigned int sections = word(file, header + 6);
    const long table = header + 24 + static_cast<long>(word(file, header + 20));
    for (unsigned int i = 0; i < sections; ++i) {
        // Each section header takes 40 bytes, with the raw data's size at 16, its file offset at
        // 20 and the flags at 36. File offsets are compared, not memory addresses, because the
        // image is read from disk and not loaded.
        const long section = table + 40 * static_cast<long>(i);
        const long start = static_cast<long>(dword(file, section + 20));
        const long length = static_cast<long>(dword(file, section + 16));
        const unsigned long flags = dword(file, section + 36);
        constexpr unsigned long kCode = 0x20, kInitialisedData = 0x40;
        if (offset >= start && offset < start + length) return (flags & kInitialisedData) && !(flags & kCode);
    }
    return false;
}

void checkMarkers(const char* name) {
    const image file = readFile(name);
    if (!ABI_CHECK(file.size > 0)) return;
    const long markerLength = static_cast<long>(sizeof kMarker - 1);
    int found = 0;
    // The bound keeps memcmp inside the buffer while still trying a marker that ends on the file's
    // last byte.
    for (long at = 0; at + markerLength <= file.size; ++at) {
        if (std::memcmp(file.bytes + at, kMarker, static_cast<size_t>(markerLength)) != 0) continue;
        ++found;
        ABI_CHECK(inInitialisedData(file, at));
        // The text after the marker's fixed part is not compared, but it must end in a null byte
        // before the file does.
        const void* end = std::memchr(file.bytes + at, 0, static_cast<size_t>(file.size - at));
        ABI_CHECK(end != nullptr);
    }
    ABI_CHECK(found == 2);
    std::free(file.bytes);
}

void checkVersionBlock(const char* name, const char* version) {
    unsigned long ignored = 0;
    const unsigned long size = GetFileVersionInfoSizeA(name, &ignored);
    if (!ABI_CHECK(size > 0)) return;
    void* block = std::malloc(size);
    ABI_CHECK(GetFileVersionInfoA(name, 0, size, block) != 0);
    void* value = nullptr;
    unsigned int length = 0;
    // The values returned point into block, so it is freed only after the last check. The root
    // query gives the fixed part, 13 values of 4 bytes, hence 52.
    ABI_CHECK(VerQueryValueA(block, "\\", &value, &length) != 0);
    if (ABI_CHECK(length == 52)) {  // VS_FIXEDFILEINFO
        const unsigned long* fixed = static_cast<const unsigned long*>(value);
        ABI_CHECK(fixed[0] == 0xFEEF04BDul);  // the signature
        ABI_CHECK(fixed[7] == 0);             // no file flags
        ABI_CHECK(fixed[8] == 0x40004ul);     // VOS_NT_WINDOWS32
        ABI_CHECK(fixed[9] == 2);             // VFT_DLL
        ABI_CHECK(fixed[10] == 0);            // no subtype
        ABI_CHECK(fixed[11] == 0 && fixed[12] == 0);  // no date
    }
    ABI_CHECK(VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length) != 0);
    if (ABI_CHECK(length == 4)) {
        const unsigned short* translation = static_cast<const unsigned short*>(value);
        // Code page 1200 is 0x04b0, so this pair spells the key 080904b0 used in the next query.
        ABI_CHECK(translation[0] == 0x0809 && translation[1] == 1200);
    }
    ABI_CHECK(VerQueryValueA(block, "\\StringFileInfo\\080904b0\\FileVersion", &value, &length) != 0);
    ABI_CHECK_TEXT(static_cast<const char*>(value), version);
    std::free(block);
}

}  // namespace

int main() {
    checkMarkers(ZORV_PANEL_MODULE);
    checkVersionBlock(ZORV_PANEL_MODULE, ZORV_PANEL_VERSION_TEXT);
    return ABI_RESULT();
}
