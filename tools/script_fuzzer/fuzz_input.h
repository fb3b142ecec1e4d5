// fuzz_input: the fuzzer's bytes read as choices, front to back. Past the end every
// read gives zero, so that any input, however short, decodes to a whole sequence.
// The bytes are borrowed: they outlive the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class fuzz_input {
public:
    fuzz_input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
    // A choice from 0 to count - 1 (count > 0), from one byte or, above 256, two.
    std::size_t below(std::size_t count) {
        const std::size_t value = count > 256 ? (std::size_t{byte()} << 8 | byte()) : byte();
        return value % count;
    }
    std::int32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return static_cast<std::int32_t>(value);
    }
    // The bytes up to the next NUL (which is taken) or the end, at most `longest`: any
    // text a host could pass, since its texts end at the NUL.
    std::string text(std::size_t longest) {
        std::string out;
        while (!done() && out.size() < longest) {
            const char c = static_cast<char>(data_[at_++]);
            if (c == '\0') break;
            out += c;
        }
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
