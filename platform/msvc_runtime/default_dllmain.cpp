// The DllMain of a DLL that defines none: it accepts every notice. The linker takes it
// from the library only when the module has no DllMain of its own.
extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return 1; }
