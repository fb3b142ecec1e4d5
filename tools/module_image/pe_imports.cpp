/*
 * Works in two steps: the headers give the pointer width, the import table's address and the
 * section list, and only with these can the import descriptors and their function tables be found.
 * Addresses in the tables are those of the loaded image, so they are turned into file offsets
 * through the sections. The first value that is missing or impossible ends the work with an error
 * text. Libraries finished before that stay in the listing, so ok has to be looked at first.
 */
#include "pe_imports.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kLongestName = 4096;
// More than any module has; a hostile file whose tables all point at one long table
// would otherwise be read for minutes.
constexpr int kMostImports = 65536;

// The parts of a section header that turn an address into a file offset. The size is the one in
// the file, not in memory, as bytes the loader would fill in cannot be read here.
struct section {
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Little-endian reads that fail instead of reading past the end.
class file_bytes {
public:
    explicit file_bytes(std::string_view bytes) : bytes_(bytes) {}

    // Subtracts instead of adding, since offset + length could wrap round. In a file of 100 bytes,
    // offset 98 with length 4 compares 4 with 2 and fails; the first test keeps the subtraction
    // from going below zero.
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::optional<std::uint64_t> read(std::uint64_t offset, unsigned width) const {
        if (!has(offset, width)) return std::nullopt;
        std::uint64_t value = 0;
        for (unsigned i = width; i-- > 0;) {
            value = value << 8 | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset) + i]);
        }
        return value;
    }
    std::optional<std::uint32_t> u16(std::uint64_t offset) const { return narrow(read(offset, 2)); }
    std::optional<std::uint32_t> u32(std::uint64_t offset) const { return narrow(read(offset, 4)); }
    // A NUL-terminated text that ends inside the file and within kLongestName bytes.
    std::optional<std::string> text(std::uint64_t offset) const {
        if (!has(offset, 1)) return std::nullopt;
        // One byte more than the longest name, so that a name of exactly 4096 characters still
        // shows its NUL, while one of 4097 is refused.
        const std::string_view rest = bytes_.substr(static_cast<std::size_t>(offset), kLongestName + 1);
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(rest.substr(0, end));
    }

private:
    static std::optional<std::uint32_t> narrow(std::optional<std::uint64_t> value) {
        if (!value) return std::nullopt;
        return static_cast<std::uint32_t>(*value);
    }
    std::string_view bytes_;
};

// Good for one read(): the sections and the import count only grow, and a second run would start
// from what the first one left. The image is viewed, not copied, and must outlive the reader.
class import_reader {
public:
    explicit import_reader(std::string_view image) : file_(image) {}

    pe_import_listing read() {
        pe_import_listing listing;
        if (!readHeaders(listing.error) || !readImports(listing.libraries, listing.error)) return listing;
        listing.ok = true;
        return listing;
    }

private:
    bool fail(std::string& error, const std::string& what) {
        error = what;
        return false;
    }

    bool readHeaders(std::string& error) {
        if (file_.u16(0) != 0x5A4Du) return fail(error, "no MZ signature at its start");
        const std::optional<std::uint32_t> peOffset = file_.u32(0x3C);
        if (!peOffset) return fail(error, "the file ends inside the MS-DOS header");
        if (file_.u32(*peOffset) != 0x00004550u) return fail(error, "no PE signature where the MS-DOS header points");
        const std::uint64_t coff = std::uint64_t{*peOffset} + 4;
        const std::optional<std::uint32_t> sectionCount = file_.u16(coff + 2);
        const std::optional<std::uint32_t> optionalSize = file_.u16(coff + 16);
        if (!sectionCount || !optionalSize) return fail(error, "the file ends inside the COFF header");
        const std::uint64_t optional = coff + 20;
        const std::optional<std::uint32_t> magic = file_.u16(optional);
        if (!magic) return fail(error, "the file ends before the optional header");
        if (*magic != kPe32Magic && *magic != kPe32PlusMagic) return fail(error, "an optional header of unknown kind");
        wide_ = *magic == kPe32PlusMagic;
        const std::uint64_t directoryCountAt = optional + (wide_ ? 108 : 92);
        const std::uint64_t directories = directoryCountAt + 4;
        const std::optional<std::uint32_t> directoryCount = file_.u32(directoryCountAt);
        // The directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one.
        // This test must precede the next, whose subtraction would otherwise wrap: a PE32 header
        // of 224 bytes leaves 128, room for 16 directories of 8 bytes.
        if (!directoryCount || directories - optional > *optionalSize) {
            return fail(error, "the optional header is too short for its data directories");
        }
        if (std::uint64_t{*directoryCount} * 8 > *optionalSize - (directories - optional)) {
            return fail(error, "more data directories than the optional header holds");
        }
        // The import directory is the second one. Without it the address stays 0, which
        // readImports takes as an image that imports nothing, not as an error.
        if (*directoryCount >= 2) {
            const std::optional<std::uint32_t> address = file_.u32(directories + 8);
            if (!address) return fail(error, "the file ends inside the data directories");
            importTable_ = *address;
        }
        const std::optional<std::uint32_t> headersSize = file_.u32(optional + 60);
        if (!headersSize) return fail(error, "the file ends inside the optional header");
        headersSize_ = *headersSize;
        const std::uint64_t sectionTable = optional + *optionalSize;
        if (!file_.has(sectionTable, std::uint64_t{*sectionCount} * 40)) {
            return fail(error, "the section table runs past the end of the file");
        }
        for (std::uint32_t i = 0; i < *sectionCount; ++i) {
            const std::uint64_t at = sectionTable + std::uint64_t{i} * 40;
            // The check of the whole table above is what allows these reads to be dereferenced
            // untested.
            sections_.push_back({*file_.u32(at + 12), *file_.u32(at + 16), *file_.u32(at + 20)});
        }
        return true;
    }

    // The file offset of a relative virtual address, if the file holds its bytes.
    std::optional<std::uint64_t> offsetOf(std::uint32_t rva) const {
        for (const section& s : sections_) {
            // With a section at address 0x2000 that has 0x400 bytes in the file from offset 0x600,
            // address 0x2010 gives 0x610 and 0x2400 is outside. The section's offset is not held
            // against the file's size here, so callers check the result.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
                return std::uint64_t{s.rawOffset} + (rva - s.virtualAddress);
            }
        }
        if (rva < headersSize_) return rva;
        return std::nullopt;
    }

    std::optional<std::string> textAt(std::uint32_t rva) const {
        const std::optional<std::uint64_t> offset = offsetOf(rva);
        return offset ? file_.text(*offset) : std::nullopt;
    }

    bool readImports(std::vector<pe_import_library>& libraries, std::string& error) {
        if (importTable_ == 0) return true;
        for (std::uint64_t entry = 0;; ++entry) {
            // Each descriptor: names table, time stamp, forwarder chain, DLL name, address table.
            const std::uint64_t rva = std::uint64_t{importTable_} + entry * 20;
            // Tested before the cast, which would otherwise turn an address past 4 GiB into a low
            // one.
            const std::optional<std::uint64_t> at = rva <= UINT32_MAX ? offsetOf(static_cast<std::uint32_t>(rva))
                                                                      : std::nullopt;
            if (!at || !file_.has(*at, 20)) return fail(error, "the import table runs past the end of the file");
            const std::uint32_t names = *file_.u32(*at);
            const std::uint32_t nameRva = *file_.u32(*at + 12);
            const std::uint32_t addresses = *file_.u32(*at + 16);
            if (names == 0 && nameRva == 0 && addresses == 0) return true;
            if (++imports_ > kMostImports) return fail(error, "more than " + std::to_string(kMostImports) + " imports");
            pe_import_library library;
            const std::optional<std::string> name = textAt(nameRva);
            if (!name) return fail(error, "the name of imported library " + std::to_string(entry + 1) + " is not in the file");
            library.name = *name;
            // An image may leave the names table out; the address table then holds the entries
            // until a loader overwrites it.
            if (!readFunctions(names != 0 ? names : addresses, library, error)) return false;
            libraries.push_back(std::move(library));
        }
    }

    bool readFunctions(std::uint32_t table, pe_import_library& library, std::string& error) {
        const unsigned width = wide_ ? 8 : 4;
        const std::uint64_t byOrdinal = wide_ ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31;
        const std::optional<std::uint64_t> start = offsetOf(table);
        if (!start) return fail(error, "the functions imported from " + library.name + " are not in the file");
        // Only the table's start goes through the sections; the entries follow one another in the
        // file until a zero one, the file's end or the import limit.
        for (std::uint64_t at = *start;; at += width) {
            const std::optional<std::uint64_t> thunk = file_.read(at, width);
            if (!thunk) return fail(error, "the functions imported from " + library.name + " run past the end of the file");
            if (*thunk == 0) return true;
            if (++imports_ > kMostImports) return fail(error, "more than " + std::to_string(kMostImports) + " imports");
            if (*thunk & byOrdinal) {
                ++library.ordinals;
                continue;
            }
            // A hint (two bytes), then the name.
            const std::uint64_t hint = *thunk & 0x7FFFFFFFu;
            const std::optional<std::string> name =
                hint <= UINT32_MAX - 2 ? textAt(static_cast<std::uint32_t>(hint + 2)) : std::nullopt;
            if (!name) return fail(error, "a function imported from " + library.name + " has no name in the file");
            library.functions.push_back(*name);
        }
    }

    file_bytes file_;
    bool wide_ = false;
    std::uint32_t importTable_ = 0;
    std::uint32_t headersSize_ = 0;
    // Libraries and functions of the whole image together, so that many tables cannot each use up
    // the limit anew.
    int imports_ = 0;
    std::vector<section> sections_;
};

}  // namespace

pe_import_listing readPeImports(std::string_view image) { return import_reader(image).read(); }
