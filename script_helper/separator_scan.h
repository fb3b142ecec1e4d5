// The scan that finds the separators of a command path inside the parse's own copy.
//
// split() reads the `length` bytes of `text` and makes each of its "." and "=" a NUL
// in order in `copy`, the parse's copy of it made before the call, recording each part
// and the value in `command` (pointing into the copy), until the first "=" or the 32nd
// part, as parsed_command describes. It runs the scan of one width: AVX2 where the CPU
// has it (GCC and clang builds outside the MSVC ABI), SSE2 where the build may assume
// it, or a byte loop; all give the same result.
//
// The width every parse runs is widest(), found once when the module loads and constant
// from then on. The other widths are reached only by passing them, which is how the
// tests run every one of them on one machine.
#pragma once

#include <cstddef>

#include <zorv/parsed_command.h>

namespace separator_scan {

enum class width { bytes, sse2, avx2 };

// The widest scan this build and CPU can run.
width widest() noexcept;

// Splits with the scan widest(): parsed_command's constructor.
void split(parsed_command& command, const char* text, char* copy, std::size_t length) noexcept;
// Splits with the scan `chosen`, or with widest() when `chosen` is wider.
void split(parsed_command& command, const char* text, char* copy, std::size_t length, width chosen) noexcept;

// What parsed_command's constructor does with `text` (its copy on the heap, owned by
// `command`), but split with the scan `chosen`. `command` is one made from no text: its
// elements the empty text, no buffer. Defined beside that constructor.
void parse(parsed_command& command, const char* text, width chosen);

}  // namespace separator_scan
