#include <zorv/parsed_command.h>

#include <cstring>

#include "separator_scan.h"

namespace {

// Copies `text` into `area` when the text and its NUL fit its `areaSize` bytes, else
// into a heap block, as the buffer and name of `command`; returns the text's length, 0
// for a null or empty text, which leaves `command` as it is. Always inlined: in the
// constructor without an area the choice of the area then folds away, as the parse of
// a short text is only a few times the cost of that choice.
[[gnu::always_inline]] inline std::size_t copyText(parsed_command& command, const char* text, char* area, std::size_t areaSize) {
    if (!text) return 0;
    const std::size_t length = std::strlen(text);
    if (length == 0) return 0;

    command.buffer = length < areaSize ? area : new char[length + 1];
    std::memcpy(command.buffer, text, length + 1);
    command.name = command.buffer;
    return length;
}

}  // namespace

const char parsed_command::emptyText[1] = {'\0'};

parsed_command::parsed_command(const char* text) : parsed_command(text, nullptr, 0) {}

parsed_command::parsed_command(const char* text, char* area, std::size_t areaSize)
    : name(emptyText), value(emptyText), partCount(0), hasValue(false), buffer(nullptr) {
    for (const char*& part : parts) part = emptyText;
    const std::size_t length = copyText(*this, text, area, areaSize);
    if (length != 0) separator_scan::split(*this, text, buffer, length);
}

parsed_command::~parsed_command() { delete[] buffer; }

void separator_scan::parse(parsed_command& command, const char* text, width chosen) {
    const std::size_t length = copyText(command, text, nullptr, 0);
    if (length != 0) split(command, text, command.buffer, length, chosen);
}
