#include "startup.h"

extern "C" {
typedef void(__cdecl* _PVFV)(void);
typedef int(__cdecl* _onexit_t)(void);
struct _onexit_table_t {
    _PVFV* _first;
    _PVFV* _last;
    _PVFV* _end;
};
__declspec(dllimport) void __cdecl _initterm(_PVFV* first, _PVFV* last);
__declspec(dllimport) int __cdecl _initialize_onexit_table(_onexit_table_t* table);
__declspec(dllimport) int __cdecl _register_onexit_function(_onexit_table_t* table, _onexit_t function);
__declspec(dllimport) int __cdecl _execute_onexit_table(_onexit_table_t* table);
}

// The compiler puts a pointer to each global constructor of the module into .CRT$XCU;
// the linker orders .CRT$XCA < .CRT$XCU < .CRT$XCZ, so these two enclose them.
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
extern "C" __declspec(allocate(".CRT$XCA")) _PVFV zorv_constructors_begin[] = {nullptr};
extern "C" __declspec(allocate(".CRT$XCZ")) _PVFV zorv_constructors_end[] = {nullptr};

namespace {
_onexit_table_t moduleExitList;
}  // namespace

// The module's atexit: its own list, not the process's, so a DLL's global destructors
// run when the DLL is unloaded and never after.
extern "C" int __cdecl atexit(_PVFV function) {
    return _register_onexit_function(&moduleExitList, reinterpret_cast<_onexit_t>(function)) == 0 ? 0 : -1;
}

namespace zorv_runtime {

bool startModule() noexcept {
    initialiseSecurityCookie();
    if (_initialize_onexit_table(&moduleExitList) != 0) return false;
    _initterm(zorv_constructors_begin, zorv_constructors_end);
    return true;
}

void stopModule() noexcept { _execute_onexit_table(&moduleExitList); }

}  // namespace zorv_runtime
