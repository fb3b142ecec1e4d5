// The few Windows functions the MSVC-ABI test programs call, declared here: Wine's
// <windows.h> does not compile for this target.
#pragma once

extern "C" {
// These names are 32-bit stdcall imports, whose linker names carry the byte size of the arguments:
// LoadLibraryA with one pointer becomes _LoadLibraryA@4, so a parameter added or dropped here
// breaks the link.
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
// The start routine must be __stdcall too, since the system calls it with that convention and
// expects it to pop its own argument.
__declspec(dllimport) void* __stdcall CreateThread(void* security, unsigned long stackSize,
                                                   unsigned long(__stdcall* start)(void*), void* argument,
                                                   unsigned long flags, unsigned long* threadId);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle, unsigned long milliseconds);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) unsigned long __stdcall GetFileVersionInfoSizeA(const char* file, unsigned long* ignored);
__declspec(dllimport) int __stdcall GetFileVersionInfoA(const char* file, unsigned long ignored, unsigned long size,
                                                        void* block);
// The value handed out points into the block, so the block must stay allocated while it is read.
__declspec(dllimport) int __stdcall VerQueryValueA(const void* block, const char* query, void** value,
                                                   unsigned int* length);
}
