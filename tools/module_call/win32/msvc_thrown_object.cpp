/*
 * Pulls the type name and message out of an exception thrown by the platform compiler's code, by
 * walking its raw structures in memory. throwInfoOf checks the record and yields the ThrowInfo;
 * from there readThrownObject follows the list of catchable types, copies the first one's name,
 * and looks for std::exception so that it can call what() on that base. destroyThrownObject starts
 * from the same record and must come last, since reading needs the object alive.
 */
#include "msvc_thrown_object.h"

#include <cstddef>
#include <cstring>

#if !defined(__i386__)
#  error "the platform compiler's exception layout read here is that of 32-bit x86"
#endif

namespace {

constexpr std::uint32_t kMagics[] = {0x19930520, 0x19930521, 0x19930522};

// Followed by the decorated name, NUL-terminated.
struct type_descriptor {
    const void* table;
    void* spare;
};

const char* nameOf(const type_descriptor* descriptor) { return reinterpret_cast<const char*>(descriptor + 1); }

// Where a base class lies in the object: at mdisp, or through the virtual base table
// at pdisp when pdisp is not negative.
struct member_displacement {
    int mdisp;
    int pdisp;
    int vdisp;
};

struct catchable_type {
    std::uint32_t properties;
    const type_descriptor* type;
    member_displacement displacement;
    int size;
    const void* copy;
};

// Followed by `count` pointers to the catchable types, the thrown type first.
struct catchable_type_array {
    int count;
};

// The pointers lie directly behind the count, so one step past the struct is the first of them.
const catchable_type* const* typesOf(const catchable_type_array* array) {
    return reinterpret_cast<const catchable_type* const*>(array + 1);
}

// The object's own functions, called with `this` in ECX. GCC applies thiscall to plain
// function types as documented, and says so under -Wpedantic.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using thiscall_destructor = void(__attribute__((thiscall)) *)(void*);
using thiscall_what = const char*(__attribute__((thiscall)) *)(const void*);
#pragma GCC diagnostic pop

struct throw_info {
    std::uint32_t attributes;
    thiscall_destructor unwind;
    const void* forwardCompatibility;
    const catchable_type_array* catchableTypes;
};

// The platform compiler's layouts on 32-bit x86, as its runtime reads them.
static_assert(sizeof(type_descriptor) == 8, "a type descriptor's name follows its two words");
static_assert(sizeof(member_displacement) == 12 && sizeof(catchable_type) == 28, "CatchableType is 28 bytes");
static_assert(offsetof(catchable_type, type) == 4 && offsetof(catchable_type, displacement) == 8 &&
                  offsetof(catchable_type, size) == 20 && offsetof(catchable_type, copy) == 24,
              "CatchableType: properties, type, displacement, size, copy function");
static_assert(sizeof(catchable_type_array) == 4, "the catchable types follow the count");
static_assert(sizeof(throw_info) == 16 && offsetof(throw_info, unwind) == 4 && offsetof(throw_info, catchableTypes) == 12,
              "ThrowInfo: attributes, destructor, forward compatibility, catchable types");

// A null result covers a wrong parameter count, an unknown magic and a null ThrowInfo alike;
// readThrownObject and destroyThrownObject then do nothing.
const throw_info* throwInfoOf(const std::uintptr_t* parameters, std::uint32_t count) {
    if (count != 3) return nullptr;
    for (std::uint32_t magic : kMagics) {
        if (parameters[0] == magic) return reinterpret_cast<const throw_info*>(parameters[2]);
    }
    return nullptr;
}

// With pdisp -1 the base is at object + mdisp. With mdisp 0, pdisp 4 and vdisp 4, the table
// pointer is read at object + 4; if that table holds 8 at offset 4, the base is at object + 0 + 4
// + 8 = object + 12.
char* adjusted(char* object, const member_displacement& d) {
    char* base = object + d.mdisp;
    if (d.pdisp >= 0) {
        const char* virtualBases = *reinterpret_cast<char* const*>(object + d.pdisp);
        base += d.pdisp + *reinterpret_cast<const int*>(virtualBases + d.vdisp);
    }
    return base;
}

// Keeps room for the NUL: a size of 256 takes at most 255 characters. size must be at least 1.
void copyCut(char* to, std::size_t size, const char* from) {
    std::size_t length = 0;
    while (length + 1 < size && from[length] != '\0') ++length;
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

void readThrownObject(const std::uintptr_t* parameters, std::uint32_t count, msvc_thrown_object& out) {
    const throw_info* info = throwInfoOf(parameters, count);
    if (!info) return;
    out.recognised = true;
    char* object = reinterpret_cast<char*>(parameters[1]);
    const catchable_type_array* array = info->catchableTypes;
    if (!array || array->count <= 0) return;
    const catchable_type* const* types = typesOf(array);
    // Stored before what() is called, so a fault in the module's code still leaves the type name.
    copyCut(out.typeName, sizeof out.typeName, nameOf(types[0]->type));
    for (int i = 0; i < array->count; ++i) {
        const catchable_type* type = types[i];
        // Compared by text, because the module carries type descriptors of its own.
        if (std::strcmp(nameOf(type->type), ".?AVexception@std@@") != 0) continue;
        const void* exception = adjusted(object, type->displacement);
        const thiscall_what what = (*reinterpret_cast<const thiscall_what* const*>(exception))[1];
        const char* text = what(exception);
        if (!text) return;
        copyCut(out.message, sizeof out.message, text);
        // Set after the copy, so a fault in what() or in copying leaves no message claimed.
        out.hasMessage = true;
        return;
    }
}

void destroyThrownObject(const std::uintptr_t* parameters, std::uint32_t count) {
    const throw_info* info = throwInfoOf(parameters, count);
    // A type with nothing to destroy, such as int, has a null unwind.
    if (info && info->unwind) info->unwind(reinterpret_cast<void*>(parameters[1]));
}
