// Part of every MinGW-built script module (zorv_add_script_module adds it).
//
// The MinGW start-up of a DLL runs this TLS initialiser when the runtime library's TLS
// support is linked, and that support gives the DLL a TLS directory, for which
// DisableThreadLibraryCalls fails: the module would keep getting thread notices. A
// script module has no thread-local data of its own (the GCC runtime's lives in its
// own DLLs), so it brings no initialiser: with this definition the support is never
// linked and the DLL has no TLS directory.
extern "C" {
extern const void* const __dyn_tls_init_callback = nullptr;
}
