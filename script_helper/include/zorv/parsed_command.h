// parsed_command: a dotted command path a.b.c with an optional "=value", split in place.
//
// The constructor takes one copy of the text (one allocation of length + 1 bytes, none
// for a null or empty text), replaces the separators it meets by NUL and points into
// the copy. name, every entry of parts and value are always readable NUL-terminated
// texts: an element that is absent is the shared empty text, never null. At most 32
// dots are separators; behind the 32nd, dots and "=" belong to the last part. The
// first "=" ends the scan; everything behind it, dots included, is the value.
//
// The layout is shared with the host (it also sits inside every control_record): on
// a 32-bit target it is 148 bytes with the fields at 0, 4, 132, 136, 140 and 144. The
// structure owns `buffer` and frees it on destruction; it is neither copied nor
// assigned, because its pointers lead into its own buffer. One the host built is the
// host's, and the module never releases it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_COMMAND_PARTS = 32;

struct parsed_command {
    const char* name;
    const char* parts[MAX_COMMAND_PARTS];
    const char* value;
    int partCount;
    bool hasValue;
    char* buffer;

    // The shared, read-only empty text that absent elements point at.
    static const char emptyText[1];

    explicit parsed_command(const char* text);
    ~parsed_command();
    parsed_command(const parsed_command&) = delete;
    parsed_command& operator=(const parsed_command&) = delete;

protected:
    // For a derived type with an area of its own: the copy goes into `area` when the
    // text and its NUL fit its `areaSize` bytes, else on the heap. Such a type clears
    // `buffer` in its destructor when it points into the area.
    parsed_command(const char* text, char* area, std::size_t areaSize);
};

// The shared layout, proven wherever pointers are 32 bits wide.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(parsed_command) == 148, "parsed_command is 148 bytes on 32-bit targets");
static_assert(offsetof(parsed_command, name) == 0, "name at 0");
static_assert(offsetof(parsed_command, parts) == 4, "parts at 4");
static_assert(offsetof(parsed_command, value) == 132, "value at 132");
static_assert(offsetof(parsed_command, partCount) == 136, "partCount at 136");
static_assert(offsetof(parsed_command, hasValue) == 140, "hasValue at 140");
static_assert(offsetof(parsed_command, buffer) == 144, "buffer at 144");
#endif
