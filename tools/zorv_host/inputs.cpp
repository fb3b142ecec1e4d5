/*
 * Reads and writes whole files as bytes and turns input files into panel descriptions and
 * scenarios. The file's name goes to the parser along with its text, and a failure to read or
 * parse leaves as input_error, so callers catch one type. refusalOfModule() uses readFile()
 * directly, since an unreadable module is no error there.
 */
#include "inputs.h"

#include <fstream>
#include <sstream>

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of `text`, which is not consulted: the
    // result is true with `out` empty.
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

namespace {

std::string contents(const std::string& file) {
    std::string text;
    if (!readFile(file, text)) throw input_error("cannot read " + file);
    return text;
}

}  // namespace

std::vector<panel_description> readPanelDescriptions(const std::vector<std::string>& files) {
    std::vector<panel_description> descriptions;
    for (const std::string& file : files) {
        try {
            // The first bad file ends the reading, and the descriptions parsed before it are
            // dropped with the exception.
            descriptions.push_back(parsePanelDescription(contents(file), file));
        } catch (const description_error& error) {
            throw input_error(error.what());
        }
    }
    return descriptions;
}

scenario readScenarioFile(const std::string& file) {
    try {
        return parseScenario(contents(file), file);
    } catch (const scenario_error& error) {
        throw input_error(error.what());
    }
}

std::string refusalOfModule(const std::string& modulePath, module_abi hostAbi) {
    std::string image;
    // The whole image is read into memory and judged from its bytes, so none of the module's code
    // runs here.
    if (!readFile(modulePath, image)) return "";
    return refusalOfImage(modulePath, image, hostAbi);
}
