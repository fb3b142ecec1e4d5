// The scan that finds the separators of a command path inside the parse's own copy.
//
// split() reads the `length` bytes of `text` and makes each of its "." and "=" a NUL
// in order in `copy`, the parse's copy of it made before the call, recording each part
// and the value in `command` (pointing into the copy), until the first "=" or the 32nd
// part, as parsed_command describes. It runs the widest code this build and CPU offer: AVX2 where the CPU has
// it (GCC and clang builds outside the MSVC ABI), else SSE2 where the build may assume
// it, else a byte loop; all give the same result. Tests narrow the width with use() to
// run every path on one machine; it is not meant to change while other threads parse.
#pragma once

#include <cstddef>

#include <zorv/parsed_command.h>

namespace separator_scan {

enum class width { bytes, sse2, avx2 };

// The widest scan this build and CPU can run.
width widest() noexcept;
// Runs `chosen` from now on, or widest() when `chosen` is wider.
void use(width chosen) noexcept;

void split(parsed_command& command, const char* text, char* copy, std::size_t length) noexcept;

}  // namespace separator_scan
