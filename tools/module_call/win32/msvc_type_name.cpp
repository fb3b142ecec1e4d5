#include "msvc_type_name.h"

#include <vector>

namespace {

const char* fundamentalType(char code) {
    switch (code) {
        case 'C': return "signed char";
        case 'D': return "char";
        case 'E': return "unsigned char";
        case 'F': return "short";
        case 'G': return "unsigned short";
        case 'H': return "int";
        case 'I': return "unsigned int";
        case 'J': return "long";
        case 'K': return "unsigned long";
        case 'M': return "float";
        case 'N': return "double";
        case 'O': return "long double";
        case 'X': return "void";
        default: return nullptr;
    }
}

// The types written with a leading underscore.
const char* extendedType(char code) {
    switch (code) {
        case 'J': return "long long";
        case 'K': return "unsigned long long";
        case 'N': return "bool";
        case 'Q': return "char8_t";
        case 'S': return "char16_t";
        case 'U': return "char32_t";
        case 'W': return "wchar_t";
        default: return nullptr;
    }
}

// Reads the text from `at` on; each reader advances `at` past what it read and
// returns false when the text is not of the form it undecorates.
class decorated_reader {
public:
    explicit decorated_reader(const std::string& text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    // A scoped name: "name@scope@...@@", innermost first.
    bool qualifiedName(std::string& out) {
        std::vector<std::string> scopes;
        for (;;) {
            const std::size_t end = text_.find('@', at_);
            if (end == std::string::npos) return false;
            const std::string fragment = text_.substr(at_, end - at_);
            at_ = end + 1;
            if (fragment.empty()) break;
            if (fragment.rfind("?A", 0) == 0) {
                scopes.push_back("`anonymous namespace'");
            } else if (fragment[0] == '?' || (fragment[0] >= '0' && fragment[0] <= '9')) {
                return false;  // a template, an operator or a back-reference
            } else {
                scopes.push_back(fragment);
            }
        }
        if (scopes.empty()) return false;
        for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
            if (!out.empty()) out += "::";
            out += *scope;
        }
        return true;
    }

    // A class, struct or union (V, U, T) or an enum (W and its size digit) by name.
    bool namedType(std::string& out) {
        if (take('V') || take('U') || take('T')) return qualifiedName(out);
        if (take('W')) {
            if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '7') return false;
            ++at_;
            return qualifiedName(out);
        }
        return false;
    }

    bool type(std::string& out) {
        if (at_ >= text_.size()) return false;
        if (const char* name = fundamentalType(text_[at_])) {
            ++at_;
            out = name;
            return true;
        }
        if (take('_')) {
            const char* name = at_ < text_.size() ? extendedType(text_[at_]) : nullptr;
            if (!name) return false;
            ++at_;
            out = name;
            return true;
        }
        if (take('P')) return pointer(out);
        return namedType(out);
    }

private:
    // After P: [E (64-bit)] then the pointee's qualifiers A, B (const), C (volatile),
    // D (const volatile), then the pointee.
    bool pointer(std::string& out) {
        take('E');
        if (at_ >= text_.size()) return false;
        const char qualifiers = text_[at_++];
        if (qualifiers < 'A' || qualifiers > 'D') return false;
        std::string pointee;
        if (!type(pointee)) return false;
        const bool isConst = qualifiers == 'B' || qualifiers == 'D';
        const bool isVolatile = qualifiers == 'C' || qualifiers == 'D';
        out = std::string(isConst ? "const " : "") + (isVolatile ? "volatile " : "") + pointee + "*";
        return true;
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

std::string undecoratedTypeName(const std::string& decorated) {
    decorated_reader reader(decorated);
    if (!reader.take('.')) return decorated;
    std::string name;
    const bool read = reader.take('?') ? reader.take('A') && reader.namedType(name) : reader.type(name);
    return read && reader.atEnd() ? name : decorated;
}
