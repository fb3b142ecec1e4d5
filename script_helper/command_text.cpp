/*
 * Throws std::bad_alloc, the same exception a failed heap allocation raises.
 */
#include "command_text.h"

#include <new>

namespace command_text_detail {

void throwTooLong() { throw std::bad_alloc(); }

}  // namespace command_text_detail
