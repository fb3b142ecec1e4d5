// seh_frame: runs a function inside a structured-exception frame of zorv-host's own, on
// 32-bit Windows. The frame is a registration record pushed on FS:[0]. On the first
// pass its handler takes every exception of warning or error severity raised inside
// the function that nothing closer handled: a C++ exception of the platform compiler's
// ABI (read while its object still lives), an access violation, a division by zero and
// the like. It lets the frames above it unwind (RtlUnwind, which runs their unwind
// actions), destroys a thrown object, and resumes after the call, which then returns
// false with the fault described. Informational exceptions (the debug output, thread
// names) pass on untouched.
//
// Stack overflow: the handler runs on what is left of the stack, so it records the
// fault and resumes at once, without unwinding; the frames above are abandoned and the
// thread's stack guard is spent, so a second overflow on it ends the process. After
// any fault the module's state is unknown: callers do not call it again.
//
// `body` must let no C++ exception of zorv-host's own compiler out: GCC's unwinder
// knows nothing of FS:[0] and would leave this frame's record registered after the
// frame is gone. Frames nest; the innermost one takes what happens inside it. The
// handler allocates nothing, as the fault may have left the heap in any state.
#pragma once

#include <cstdint>
#include <string>

#include "msvc_thrown_object.h"

struct seh_fault {
    std::uint32_t code = 0;
    const void* address = nullptr;  // of the faulting instruction
    // Access violations and in-page errors: 0 read, 1 write, 8 execute, and the address.
    std::uint32_t access = 0;
    std::uintptr_t target = 0;
    msvc_thrown_object thrown;  // code kMsvcExceptionCode: what was thrown
};

// True when body(context) returned; false when a fault ended it, with `fault` filled.
bool runInSehFrame(void (*body)(void*), void* context, seh_fault& fault);

// A fault other than a C++ exception, in words with its place: "access violation
// writing address 0x00000000 at broken.dll+0x1456", "integer division by zero at ...".
std::string describeSehFault(const seh_fault& fault);

// A fault inside the module loaded from a file named `loadedName` (no folder) is placed
// as in `shownName`: a host that loads a private copy of a module names the module's
// own file. Names are copied; one pair is kept, a later call replaces it (an empty
// `loadedName` ends it); a name longer than MAX_PATH is not taken. Call before the
// module is loaded, not while a call into it runs.
void placeModuleAs(const std::string& loadedName, const std::string& shownName);
