// std::stoi and the other conversions of a std::string to a number, as the standard
// defines them: the C runtime's strtol, strtoul, strtoll, strtoull, strtof, strtod or
// strtold on the text; std::invalid_argument when it converts nothing,
// std::out_of_range when the value does not fit the result (the C runtime says so with
// ERANGE; stoi also checks the range of int). With `position`, the number of
// characters converted. errno is as it was.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The conversion `convert` of `text`, with or without a base.
template <typename Result, typename Convert>
Result converted(const char* name, const std::string& text, std::size_t* position, Convert convert) {
    const char* const begin = text.c_str();
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const Result value = convert(begin, &end);
    const bool outOfRange = errno == ERANGE;
    errno = savedErrno;
    if (end == begin) throw std::invalid_argument(std::string(name) + ": no conversion");
    if (outOfRange) throw std::out_of_range(std::string(name) + ": out of range");
    if (position) *position = static_cast<std::size_t>(end - begin);
    return value;
}

}  // namespace

int std::stoi(const std::string& text, std::size_t* position, int base) {
    const long value = converted<long>("stoi", text, position,
                                       [base](const char* from, char** end) { return std::strtol(from, end, base); });
    if (value < INT_MIN || value > INT_MAX) throw std::out_of_range("stoi: out of range");
    return static_cast<int>(value);
}

long std::stol(const std::string& text, std::size_t* position, int base) {
    return converted<long>("stol", text, position,
                           [base](const char* from, char** end) { return std::strtol(from, end, base); });
}

unsigned long std::stoul(const std::string& text, std::size_t* position, int base) {
    return converted<unsigned long>("stoul", text, position,
                                    [base](const char* from, char** end) { return std::strtoul(from, end, base); });
}

long long std::stoll(const std::string& text, std::size_t* position, int base) {
    return converted<long long>("stoll", text, position,
                                [base](const char* from, char** end) { return std::strtoll(from, end, base); });
}

unsigned long long std::stoull(const std::string& text, std::size_t* position, int base) {
    return converted<unsigned long long>("stoull", text, position,
                                         [base](const char* from, char** end) { return std::strtoull(from, end, base); });
}

float std::stof(const std::string& text, std::size_t* position) {
    return converted<float>("stof", text, position, [](const char* from, char** end) { return std::strtof(from, end); });
}

double std::stod(const std::string& text, std::size_t* position) {
    return converted<double>("stod", text, position, [](const char* from, char** end) { return std::strtod(from, end); });
}

long double std::stold(const std::string& text, std::size_t* position) {
    return converted<long double>("stold", text, position,
                                  [](const char* from, char** end) { return std::strtold(from, end); });
}
