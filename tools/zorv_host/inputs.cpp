#include "inputs.h"

#include <fstream>
#include <sstream>

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string refusalOfModule(const std::string& modulePath, module_abi hostAbi) {
    std::string image;
    if (!readFile(modulePath, image)) return "";
    return refusalOfImage(modulePath, image, hostAbi);
}
