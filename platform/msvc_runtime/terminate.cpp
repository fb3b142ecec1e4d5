// std::terminate and its handler are the runtime DLL's: the handler it calls, which
// set_terminate changes for the whole process (by default the end of the process),
// as in a module of the platform compiler.
#include <exception>

extern "C" {
__declspec(dllimport, noreturn) void __cdecl terminate();
__declspec(dllimport) std::terminate_handler __cdecl set_terminate(std::terminate_handler handler);
__declspec(dllimport) std::terminate_handler __cdecl _get_terminate();
}

void std::terminate() noexcept { ::terminate(); }
std::terminate_handler std::set_terminate(std::terminate_handler handler) noexcept { return ::set_terminate(handler); }
std::terminate_handler std::get_terminate() noexcept { return ::_get_terminate(); }
