#include <zorv/parsed_command.h>

#include <cstring>

#include "separator_scan.h"

const char parsed_command::emptyText[1] = {'\0'};

parsed_command::parsed_command(const char* text) : parsed_command(text, nullptr, 0) {}

parsed_command::parsed_command(const char* text, char* area, std::size_t areaSize)
    : name(emptyText), value(emptyText), partCount(0), hasValue(false), buffer(nullptr) {
    for (const char*& part : parts) part = emptyText;
    if (!text) return;
    const std::size_t length = std::strlen(text);
    if (length == 0) return;

    buffer = length < areaSize ? area : new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    name = buffer;
    separator_scan::split(*this, text, buffer, length);
}

parsed_command::~parsed_command() { delete[] buffer; }
