/*
 * Creates the folder of a new script from the template built into the program. newCommand works in
 * a fixed order: scriptNameProblem judges the name, the target folder must be missing or empty,
 * findSdks looks for the SDKs, and then the path of a template file goes through withName and its
 * text through filled before writeFile stores it. Both refusals come before the first write, so a
 * bad name or an occupied folder leaves the disk as it was. A failed write travels as
 * filesystem_error, which newCommand turns into a message and kExitBadInput.
 */
#include "new_command.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include "child_process.h"
#include "exit_codes.h"
#include "sdk_locations.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPlaceholder = "@NAME@";

// The C++ keywords and alternative tokens, main and std: a script class cannot take these names.
constexpr std::string_view kKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq", "final", "override",
    "import", "module", "main", "std"};

// Target names that CMake's generators keep for themselves (in any letter case on
// Windows file systems; compared as written here).
constexpr std::string_view kCMakeTargets[] = {
    "all", "ALL_BUILD", "clean", "edit_cache", "help", "install", "INSTALL", "package", "PACKAGE",
    "package_source", "rebuild_cache", "test", "RUN_TESTS", "ZERO_CHECK"};

// Names at the global scope of the SDK's headers, which a script's class would clash with.
constexpr std::string_view kSdkNames[] = {
    "control_notify", "status_notify", "parent_notify", "record_notify", "control_record", "status_record",
    "parsed_command", "text_get_command", "text_put_command", "MAX_COMMAND_PARTS"};

// Plain ranges instead of isalpha keep the answer independent of the locale and valid for negative
// char values. '_' counts as a letter here; scriptNameProblem refuses a leading one later, with a
// message of its own.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// N is deduced from the array, so a table can grow without a count to keep in step. The comparison
// is exact, letter case included.
template <std::size_t N>
bool among(const std::string_view (&names)[N], const std::string& name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Changes ASCII letters alone, whatever the locale; other bytes pass through as they are.
std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// What the name's characters show of a text a terminal should not be sent raw.
std::string shown(const std::string& name) {
    // Quotes and backslashes are escaped too, so the closing quote and each \x sequence stay
    // unambiguous. A tab (byte 0x09) between a and b gives 'a\x09b': 9 >> 4 is 0 and 9 & 15 is 9.
    std::string out = "'";
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would index
        // before the start of digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '\'' || c == '\\') {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "'";
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps the template's line ends as they are on Windows as well.
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a full disk may show up here first; the stream is tested
    // after it for that reason. A failed open is caught by the same test.
    out.close();
    if (!out) throw fs::filesystem_error("cannot write the file", file, std::make_error_code(std::errc::io_error));
}

// A text inside a JSON string.
std::string jsonText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// An unset variable and an empty one both come back as empty, which findSdks takes as not given.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Where each kind's preset looks for its SDK: $ZORV_SDK/KIND first, as it is when the
// project is configured, then the SDK found now, when there is one.
std::string presetPrefixes(const sdk_location& sdk) {
    // $env{...} is left for CMake to expand, and ';' separates the entries of a CMake list. For
    // the kind native with an SDK in /opt/zorv the result is "$env{ZORV_SDK}/native;/opt/zorv".
    // The found prefix is escaped because it lands inside a JSON string of the preset.
    const std::string fromEnvironment = "$env{ZORV_SDK}/" + sdk.kind;
    return sdk.prefix.empty() ? fromEnvironment : fromEnvironment + ";" + jsonText(sdk.prefix);
}

// A template file's text for the new script.
std::string filled(const template_file& file, const std::string& name, const std::vector<sdk_location>& sdks) {
    std::string text = withName(file.text, name);
    for (const sdk_location& sdk : sdks) {
        const std::string placeholder = "@SDK_" + sdk.kind + "@";
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
            const std::string prefixes = presetPrefixes(sdk);
            text.replace(at, placeholder.size(), prefixes);
            // Go on behind the inserted text: a prefix that itself held the placeholder would
            // otherwise be replaced again without end.
            at += prefixes.size();
        }
    }
    return text;
}

}  // namespace

// Tests run from the general to the particular and the first that fails gives the message. An
// empty result means the name is usable, so each refusal has to return some text.
std::string scriptNameProblem(const std::string& name) {
    const std::string what = "it names the script's class, its module and its CMake target";
    // This test must stay first, since name.front() below needs at least one character.
    if (name.empty()) return "the name is empty (give a C identifier: letters, digits and '_', not first a digit): " + what;
    // "9lives" fails on its first character and "my-panel" on the '-'. Names that get past this
    // line hold ASCII letters, digits and '_' alone, so they can go into paths and C++ source
    // unescaped.
    if (!isLetter(name.front()) || !std::all_of(name.begin(), name.end(), [](char c) { return isLetter(c) || isDigit(c); })) {
        return shown(name) + " is not a C identifier (letters, digits and '_', not first a digit): " + what;
    }
    if (among(kKeywords, name)) return shown(name) + " is a C++ keyword or a name the language keeps (main, std): " + what;
    if (name.front() == '_' || name.find("__") != std::string::npos) {
        return shown(name) + " is reserved to the C++ implementation (a leading '_' or a '__'): " + what;
    }
    if (among(kCMakeTargets, name)) return shown(name) + " is a target name that CMake keeps for itself: " + what;
    // The prefix is compared in lower case, so "ZorvPanel" is refused like "zorvpanel", while
    // "MyZorv" passes because the match must begin at position 0.
    if (among(kSdkNames, name) || lowered(name).rfind("zorv", 0) == 0) {
        return shown(name) + " is a name of the SDK (its classes, its libraries and DLLs, zorv...): " + what;
    }
    return {};
}

std::string withName(const std::string& text, const std::string& name) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // The search runs over the original text and the result grows apart from it, so an inserted
    // name is not searched again. "@NAME@.cpp" with "foo" matches at 0, appends "foo", sets from
    // to 6, and the tail ".cpp" follows after the loop.
    for (std::size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, from)) {
        out.append(text, from, at - from);
        out += name;
        from = at + kPlaceholder.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

int newCommand(const new_options& options) {
    const std::string problem = scriptNameProblem(options.name);
    if (!problem.empty()) {
        std::cerr << "zorv-host new: " << problem << "\n";
        return kExitBadInput;
    }
    const fs::path folder = options.folder.empty() ? fs::path(options.name) : fs::path(options.folder);
    std::error_code error;
    // The error_code form does not throw. For a missing folder, exists() is false and the checks
    // below are skipped; writeFile creates the folder later.
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) {
            std::cerr << "zorv-host new: " << folder.string() << " exists and is not a folder; name a new or empty folder with --dir\n";
            return kExitBadInput;
        }
        // A folder whose contents cannot be listed is refused like a filled one, so existing files
        // are not overwritten on a guess.
        if (!fs::is_empty(folder, error) || error) {
            std::cerr << "zorv-host new: the folder " << folder.string()
                      << " exists and is not empty; name a new or empty folder with --dir\n";
            return kExitBadInput;
        }
    }
#if defined(_WIN32)
    const std::string home = environment("USERPROFILE");
#else
    const std::string home = environment("HOME");
#endif
    const std::vector<sdk_location> sdks = findSdks(thisProgram(), environment("ZORV_SDK"), home);
    try {
        for (const template_file& file : newScriptTemplate()) {
            writeFile(folder / fs::path(withName(file.path, options.name)), filled(file, options.name, sdks));
        }
    } catch (const fs::filesystem_error& failure) {
        std::cerr << "zorv-host new: " << failure.what() << "\n";
        return kExitBadInput;
    }
    std::cout << "zorv-host new: wrote the script " << options.name << " into " << folder.string() << ":\n";
    for (const template_file& file : newScriptTemplate()) std::cout << "  " << withName(file.path, options.name) << "\n";
    std::cout << "The presets look for the SDKs in $ZORV_SDK/PRESET first, then:\n";
    for (const sdk_location& sdk : sdks) {
        std::cout << "  " << sdk.kind << ": "
                  << (sdk.prefix.empty() ? "none found (install it, or set ZORV_SDK)" : sdk.prefix + " (" + sdk.foundBy + ")")
                  << "\n";
    }
    std::cout << "Next (see its README.md): cd " << folder.string()
              << " && cmake --preset native && cmake --build --preset native && ctest --preset native\n";
    return kExitOk;
}
