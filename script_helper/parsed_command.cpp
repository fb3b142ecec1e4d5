#include "parsed_command.h"

#include <cstring>

const char parsed_command::emptyText[1] = {'\0'};

parsed_command::parsed_command(const char* text)
    : name(emptyText), value(emptyText), partCount(0), hasValue(false), buffer(nullptr) {
    for (const char*& part : parts) part = emptyText;
    if (!text) return;
    const std::size_t length = std::strlen(text);
    if (length == 0) return;

    buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    name = buffer;

    char* const end = buffer + length;
    // The first "=" ends the scan, unless 32 dots come before it.
    char* const equals = static_cast<char*>(std::memchr(buffer, '=', length));
    char* const dotsEnd = equals ? equals : end;
    char* position = buffer;
    while (partCount < MAX_COMMAND_PARTS) {
        char* const dot = static_cast<char*>(std::memchr(position, '.', static_cast<std::size_t>(dotsEnd - position)));
        if (!dot) break;
        *dot = '\0';
        parts[partCount++] = dot + 1;
        position = dot + 1;
    }
    if (equals && partCount < MAX_COMMAND_PARTS) {
        *equals = '\0';
        value = equals + 1;
        hasValue = true;
    }
}

parsed_command::~parsed_command() { delete[] buffer; }
