// Small PE images for the tests of the import reader: the headers, one section and an
// import table of the given libraries, ending exactly at the last byte the reader
// needs, with the places of the fields that the hostile cases change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pe_test_library {
    std::string name;
    std::vector<std::string> functions;  // "#N" imports ordinal N
};

struct pe_test_image {
    std::string bytes;
    // File offsets of fields.
    std::size_t peOffsetField = 0x3C;
    std::size_t sectionCount = 0;
    std::size_t optionalHeaderSize = 0;
    std::size_t optionalMagic = 0;
    std::size_t directoryCount = 0;
    std::size_t importDirectory = 0;
    std::size_t sectionRawSize = 0;
    std::size_t sectionRawOffset = 0;
    std::size_t firstDescriptor = 0;  // its names table RVA; +12 the name, +16 the address table
    std::size_t firstThunk = 0;

    void put32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
    void put16(std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<char>(value);
        bytes[at + 1] = static_cast<char>(value >> 8);
    }
};

// `wide`: PE32+ (64-bit thunks) instead of PE32. `namesTable`: descriptors name their
// functions in both tables, else only in the address table (as old linkers did).
inline pe_test_image buildPeImage(const std::vector<pe_test_library>& libraries, bool wide = false,
                                  bool namesTable = true) {
    pe_test_image image;
    const std::size_t optional = 0x58;
    const std::size_t optionalSize = wide ? 0xF0 : 0xE0;
    const std::size_t sectionHeader = optional + optionalSize;
    const std::size_t data = 0x200;
    const std::uint32_t base = 0x1000;  // the section's RVA
    const std::size_t thunkSize = wide ? 8 : 4;
    auto rva = [&](std::size_t offset) { return static_cast<std::uint32_t>(base + offset - data); };

    // The section's data: descriptors, then each library's thunks, hint/name entries
    // and, last, the library names.
    std::size_t thunks = data + (libraries.size() + 1) * 20;
    std::size_t end = thunks;
    for (const pe_test_library& library : libraries) end += (library.functions.size() + 1) * thunkSize;
    std::size_t names = end;
    for (const pe_test_library& library : libraries) {
        for (const std::string& function : library.functions) {
            if (function[0] != '#') end += 2 + function.size() + 1;
        }
    }
    for (const pe_test_library& library : libraries) end += library.name.size() + 1;
    image.bytes.assign(end, '\0');

    image.bytes[0] = 'M';
    image.bytes[1] = 'Z';
    image.put32(0x3C, 0x40);
    image.bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    image.put16(0x44, wide ? 0x8664 : 0x14C);
    image.sectionCount = 0x46;
    image.put16(0x46, 1);
    image.optionalHeaderSize = 0x54;
    image.put16(0x54, static_cast<std::uint16_t>(optionalSize));
    image.optionalMagic = optional;
    image.put16(optional, wide ? 0x20B : 0x10B);
    image.put32(optional + 60, data);  // SizeOfHeaders
    image.directoryCount = optional + (wide ? 108 : 92);
    image.put32(image.directoryCount, 16);
    image.importDirectory = image.directoryCount + 4 + 8;
    image.put32(image.importDirectory, rva(data));
    image.put32(image.importDirectory + 4, static_cast<std::uint32_t>((libraries.size() + 1) * 20));
    image.bytes.replace(sectionHeader, 6, ".idata");
    image.put32(sectionHeader + 8, static_cast<std::uint32_t>(end - data));
    image.put32(sectionHeader + 12, base);
    image.sectionRawSize = sectionHeader + 16;
    image.put32(image.sectionRawSize, static_cast<std::uint32_t>(end - data));
    image.sectionRawOffset = sectionHeader + 20;
    image.put32(image.sectionRawOffset, data);

    image.firstDescriptor = data;
    image.firstThunk = thunks;
    std::size_t libraryNames = end;
    for (const pe_test_library& library : libraries) libraryNames -= library.name.size() + 1;
    std::size_t descriptor = data;
    for (const pe_test_library& library : libraries) {
        image.put32(descriptor, namesTable ? rva(thunks) : 0);
        image.put32(descriptor + 12, rva(libraryNames));
        image.put32(descriptor + 16, rva(thunks));
        image.bytes.replace(libraryNames, library.name.size(), library.name);
        libraryNames += library.name.size() + 1;
        for (const std::string& function : library.functions) {
            if (function[0] == '#') {
                const std::uint32_t ordinal = static_cast<std::uint32_t>(std::stoul(function.substr(1)));
                if (wide) {
                    image.put32(thunks, ordinal);
                    image.put32(thunks + 4, 0x80000000u);  // bit 63
                } else {
                    image.put32(thunks, ordinal | 0x80000000u);
                }
            } else {
                image.put32(thunks, rva(names));
                image.bytes.replace(names + 2, function.size(), function);
                names += 2 + function.size() + 1;
            }
            thunks += thunkSize;
        }
        thunks += thunkSize;
        descriptor += 20;
    }
    return image;
}
