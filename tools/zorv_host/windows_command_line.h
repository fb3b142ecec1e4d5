// One argument of a Windows command line, quoted so that the C runtime of the program
// started splits it back as it was (backslashes doubled only before a quote).
#pragma once

#include <string>

inline std::string quoteWindowsArgument(const std::string& argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}
