// The one escape rule of zorv-host's texts: in traces and scenario lines a text is
// written on one line, with bytes below 0x20 and above 0x7E as \xNN (two upper-case
// hex digits) and the backslash as \\. NUL never appears: texts end at it.
#pragma once

#include <cstddef>
#include <string>

// The text as it is written: every byte 1 to 255 has exactly one spelling.
std::string escapeText(const std::string& text);
// The same, appended to `out`.
void appendEscaped(std::string& out, const char* text, std::size_t length);

// Reads what escapeText writes (lower-case hex digits too). False for a backslash not
// followed by \\ or \xNN, or for \x00; then `expected` says what should have stood
// there ("\\xNN or \\\\ after a backslash", ...) and `out` is unspecified.
bool unescapeText(const std::string& written, std::string& out, std::string& expected);
