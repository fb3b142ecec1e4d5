// The table of type_info. Every type descriptor of the exception information that the
// compiler emits (one for each type thrown or caught) points at it, by the platform
// compiler's name for it. Type descriptors are never deleted, so its one entry, the
// deleting destructor, only gives back the object.
namespace {
struct type_info_table {
    void* (__thiscall* deletingDestructor)(void* self, unsigned int flags);
};

void* __thiscall keepTypeInfo(void* self, unsigned int) { return self; }
}  // namespace

extern "C" const type_info_table zorv_type_info_table __asm__("??_7type_info@@6B@") = {keepTypeInfo};
