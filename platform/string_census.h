// The census of a counting build of the string library (ZORV_STRING_CENSUS): every
// zorv_string made is counted, every one destroyed is counted off, and when the library
// is unloaded with strings still alive, it says how many on the standard error and ends
// the process with exit code 3, so that the test that ran fails. Other builds count
// nothing. The counts are not locked: the host calls a module one call at a time.
#pragma once

namespace zorv_string_census {

#if defined(ZORV_STRING_CENSUS)
void made() noexcept;
void destroyed() noexcept;
#else
inline void made() noexcept {}
inline void destroyed() noexcept {}
#endif

}  // namespace zorv_string_census
