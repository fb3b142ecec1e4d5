// The exceptions of the C++ library whose destructor or what() the headers leave to its
// compiled part, with the platform's texts.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

std::bad_optional_access::~bad_optional_access() noexcept = default;
const char* std::bad_optional_access::what() const noexcept { return "Bad optional access"; }

const char* std::bad_variant_access::what() const noexcept { return "bad variant access"; }

const char* std::bad_any_cast::what() const noexcept { return "Bad any_cast"; }

const char* std::bad_function_call::what() const noexcept { return "bad function call"; }

std::bad_weak_ptr::~bad_weak_ptr() noexcept = default;
const char* std::bad_weak_ptr::what() const noexcept { return "bad_weak_ptr"; }
