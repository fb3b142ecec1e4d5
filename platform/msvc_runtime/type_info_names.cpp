// The module's list of the undecorated type names that type_info::name() made (the
// runtime DLL allocates each on first use and links it here), freed when the module
// ends: after every global destructor of the module, since the freeing is registered
// from the library's part of the constructor list (.CRT$XCL), before the module's own
// global constructors run (.CRT$XCU).
#include <cstdlib>
#include <typeinfo>

extern "C" __declspec(dllimport) void __cdecl __std_type_info_destroy_list(__type_info_node* names);

// The list's head as the runtime DLL links it: an interlocked singly linked list
// (a pointer and a sequence word, aligned to 8 bytes on 32-bit targets).
struct alignas(8) __type_info_node {
    void* first;
    unsigned short depth;
    unsigned short sequence;
};

extern "C" __type_info_node __type_info_root_node = {};

namespace {

void __cdecl freeTypeNames() { __std_type_info_destroy_list(&__type_info_root_node); }
void __cdecl freeTypeNamesAtEnd() { atexit(freeTypeNames); }

}  // namespace

#pragma section(".CRT$XCL", long, read)
extern "C" __declspec(allocate(".CRT$XCL")) void(__cdecl* const zorv_type_names_cleanup)() = freeTypeNamesAtEnd;
