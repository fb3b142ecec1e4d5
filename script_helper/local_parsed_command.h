// local_parsed_command: a parsed_command whose copy lives inside the object when the
// text is shorter than kArea bytes, so a parse on the stack needs no heap block.
// Longer texts take one heap block as parsed_command does. Neither copied nor moved.
#pragma once

#include <cstddef>

#include <zorv/parsed_command.h>

namespace local_parsed_command_detail {

constexpr std::size_t kArea = 256;

// The area the copy goes into. It is a base of its own, listed before parsed_command,
// so that it exists before parsed_command's constructor copies the text into it. Left
// uninitialised: the parse writes what it reads.
struct local_area {
    char area[kArea];
};

}  // namespace local_parsed_command_detail

class local_parsed_command : private local_parsed_command_detail::local_area, public parsed_command {
public:
    static constexpr std::size_t kArea = local_parsed_command_detail::kArea;

    explicit local_parsed_command(const char* text) : parsed_command(text, area, kArea) {}
    ~local_parsed_command() {
        if (buffer == area) buffer = nullptr;
    }
};
