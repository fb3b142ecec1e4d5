// Any bytes as a command path: the parse keeps its documented invariants and agrees
// with a plain reference scan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zorv/parsed_command.h>

namespace {

struct reference_parse {
    std::string name;
    std::vector<std::string> parts;
    bool hasValue = false;
    std::string value;
};

// For "alarm.x=1.2" the name is "alarm", the only part "x" and the value "1.2": the first '=' ends
// the splitting, and later dots stay in the value.
reference_parse referenceParse(const std::string& text) {
    reference_parse out;
    std::string current;
    std::size_t i = 0;
    bool inName = true;
    // Stops as soon as the last allowed part is opened. The rest then goes into that part unsplit:
    // were the limit 1, "a.b=c" would give the part "b=c" and no value.
    for (; i < text.size() && out.parts.size() < MAX_COMMAND_PARTS; ++i) {
        const char c = text[i];
        if (c == '.' || c == '=') {
            (inName ? out.name : out.parts.back()) = current;
            current.clear();
            if (c == '=') {
                out.hasValue = true;
                out.value = text.substr(i + 1);
                return out;
            }
            // The part exists from its dot on, so "a." has one part, which is empty.
            out.parts.emplace_back();
            inName = false;
        } else {
            current += c;
        }
    }
    current += text.substr(i);
    (inName ? out.name : out.parts.back()) = current;
    return out;
}

void require(bool condition) {
    if (!condition) std::abort();
}

// The end itself is allowed, because an empty last piece points at the terminating NUL. Without a
// buffer only emptyText passes.
bool insideOrEmpty(const parsed_command& command, const char* pointer, std::size_t length) {
    return pointer == parsed_command::emptyText ||
           (command.buffer && pointer >= command.buffer && pointer <= command.buffer + length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string input = bytes.c_str();  // the text a host passes ends at its first NUL
    // A separate copy, so that a parse that writes into the caller's text shows up in the
    // comparison below.
    std::string passed = input;
    const parsed_command command(passed.c_str());
    require(passed == input);
    require(command.partCount >= 0 && command.partCount <= MAX_COMMAND_PARTS);
    require((command.buffer == nullptr) == input.empty());
    require(insideOrEmpty(command, command.name, input.size()));
    require(insideOrEmpty(command, command.value, input.size()));
    // Goes over the unused slots too: they must hold emptyText, so that a script may read any slot
    // without looking at partCount.
    for (int k = 0; k < MAX_COMMAND_PARTS; ++k) {
        require(insideOrEmpty(command, command.parts[k], input.size()));
        if (k >= command.partCount) require(command.parts[k] == parsed_command::emptyText);
    }
    const reference_parse expected = referenceParse(input);
    require(expected.name == command.name);
    require(expected.parts.size() == static_cast<std::size_t>(command.partCount));
    for (int k = 0; k < command.partCount; ++k) require(expected.parts[static_cast<std::size_t>(k)] == command.parts[k]);
    require(expected.hasValue == command.hasValue);
    require(expected.value == command.value);
    return 0;
}
