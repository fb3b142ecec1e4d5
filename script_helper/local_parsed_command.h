// local_parsed_command: a parsed_command whose copy lives inside the object when the
// text is shorter than kArea bytes, so a parse on the stack needs no heap block.
// Longer texts take one heap block as parsed_command does. Neither copied nor moved.
#pragma once

#include <cstddef>

#include <zorv/parsed_command.h>

class local_parsed_command : public parsed_command {
public:
    static constexpr std::size_t kArea = 256;

    explicit local_parsed_command(const char* text) : parsed_command(text, area_, kArea) {}
    ~local_parsed_command() {
        if (buffer == area_) buffer = nullptr;
    }

private:
    char area_[kArea];
};
