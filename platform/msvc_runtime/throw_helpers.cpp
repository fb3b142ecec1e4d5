// The throw helpers that the C++ library's headers declare and leave to its compiled
// part.
#include <new>
#include <stdexcept>

void std::__throw_bad_alloc() { throw std::bad_alloc(); }
void std::__throw_runtime_error(const char* message) { throw std::runtime_error(message); }
