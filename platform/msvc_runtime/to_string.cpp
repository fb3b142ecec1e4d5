// std::to_string: the text that snprintf gives for the value, as the standard defines
// it ("%d", "%u", "%ld", "%lu", "%lld", "%llu"; "%f" for the floating types, with six
// decimals).
#include <cstdio>
#include <string>

namespace {

template <typename Value>
std::string formatted(const char* format, Value value) {
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(&text[0], text.size() + 1, format, value);
    return text;
}

}  // namespace

std::string std::to_string(int value) { return formatted("%d", value); }
std::string std::to_string(unsigned value) { return formatted("%u", value); }
std::string std::to_string(long value) { return formatted("%ld", value); }
std::string std::to_string(unsigned long value) { return formatted("%lu", value); }
std::string std::to_string(long long value) { return formatted("%lld", value); }
std::string std::to_string(unsigned long long value) { return formatted("%llu", value); }
std::string std::to_string(float value) { return formatted("%f", static_cast<double>(value)); }
std::string std::to_string(double value) { return formatted("%f", value); }
std::string std::to_string(long double value) { return formatted("%Lf", value); }
