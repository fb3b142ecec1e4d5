// What a module's start-up and end share: its global constructors and its own atexit
// list. One module (DLL or program) at a time, on the loader's thread.
#pragma once

namespace zorv_runtime {

// Sets the stack buffer check's cookie; first thing at start-up, before any code of
// the module's own.
void initialiseSecurityCookie() noexcept;
// Sets the cookie, then runs the global constructors; false when the atexit list could
// not be made.
bool startModule() noexcept;
// Runs the atexit list, latest first, and frees it.
void stopModule() noexcept;

}  // namespace zorv_runtime
