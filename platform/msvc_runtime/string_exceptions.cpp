// logic_error and runtime_error made from a std::string: the message is copied into
// the exception (the platform's layout, vcruntime_exception.h), so it outlives the
// string. The classes derived from them take the same constructors.
#include <stdexcept>
#include <string>

std::logic_error::logic_error(const std::string& message) : exception(message.c_str()) {}
std::runtime_error::runtime_error(const std::string& message) : exception(message.c_str()) {}
