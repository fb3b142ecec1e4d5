// The start-up of a console program built in the platform compiler's ABI with this
// runtime layer, for the test hosts: global constructors, main(), the functions
// registered with atexit, latest first, then the end of the process with main's result.
#include "startup.h"

// The program's main(), under its symbol: C++ allows no call of main by its name.
extern "C" int zorv_program_main() __asm__("_main");

extern "C" __declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

extern "C" void mainCRTStartup() {
    if (!zorv_runtime::startModule()) ExitProcess(255);
    const int result = zorv_program_main();
    zorv_runtime::stopModule();
    ExitProcess(static_cast<unsigned int>(result));
}
