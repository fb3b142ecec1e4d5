/*
 * Turns the recorder module's own path into the paths of one recording: changing its extension
 * gives the settings file, whose lines give the script and perhaps the record, and the trace's
 * path follows from the record's. Reading stops at the first fault with the reason in error, so a
 * caller must look there before using the other fields.
 */
#include "recorder_settings.h"

#include <algorithm>

#include "system_calls.h"

namespace {

// The folder part of `path` with its separator; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// Where the last extension of `path` begins; its size when it has none.
std::size_t extensionStart(const std::string& path) {
    // A dot in a folder's name is no extension: in my.dir/panel the last dot is at 2 and the slash
    // at 6, so the whole length, 12, comes back.
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? dot : path.size();
}

// The path with its last extension replaced by `extension`.
std::string withExtension(const std::string& path, const char* extension) {
    return path.substr(0, extensionStart(path)) + extension;
}

}  // namespace

std::string numberedPath(const std::string& path, int number) {
    if (number == 1) return path;
    std::string numbered = path;
    numbered.insert(extensionStart(path), "-" + std::to_string(number));
    return numbered;
}

recorder_settings readRecorderSettings(const std::string& modulePath) {
    recorder_settings settings;
    if (modulePath.empty()) {
        settings.error = "the system does not name the recorder's own file, so its settings cannot be found";
        return settings;
    }
    settings.file = withExtension(modulePath, ".txt");
    std::string text;
    if (!readWholeFile(settings.file, text)) {
        settings.error = "cannot read the settings " + settings.file + " (a line script=MODULE names the script)";
        return settings;
    }
    const std::string folder = folderOf(settings.file);
    const auto resolved = [&folder](const std::string& path) { return isAbsolute(path) ? path : folder + path; };
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        // With no line end left, find() gives npos and the minimum is the text's size, so a last
        // line without one is still read.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted ahead of the skip below, so blank and comment lines keep the number in an error
        // message right.
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        // Only the first equals sign splits, so a value may hold more of them; spaces around it
        // stay, which makes "script = a.dll" an unknown key.
        const std::size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if ((key != "script" && key != "record") || value.empty()) {
            settings.error = settings.file + ":" + std::to_string(number) + ": expected script=MODULE or record=FILE, not '" +
                             line + "'";
            return settings;
        }
        (key == "script" ? settings.script : settings.record) = resolved(value);
    }
    if (settings.script.empty()) {
        settings.error = settings.file + " names no script (a line script=MODULE)";
        return settings;
    }
    if (settings.record.empty()) settings.record = withExtension(modulePath, ".scenario");
    settings.trace = withExtension(settings.record, ".trace");
    // A record already named session.trace would share its path with the trace; the trace then
    // becomes session.trace.trace.
    if (settings.trace == settings.record) settings.trace += ".trace";
    return settings;
}
