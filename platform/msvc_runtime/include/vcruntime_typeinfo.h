// type_info, bad_cast and bad_typeid as the platform compiler's runtime lays them out,
// for modules built in its ABI without that runtime. The compiler's type descriptors
// are type_info objects: a table pointer, then the undecorated name (made on first
// use) and the decorated name. name(), hash_code() and the comparisons go through the
// runtime DLL, which compares decorated names, so types match across modules. The
// undecorated names are kept in this module's list (type_info_names.cpp), freed when
// the module ends.
#pragma once

#include <stddef.h>

#include <vcruntime_exception.h>

extern "C" {
struct __type_info_node;
extern __type_info_node __type_info_root_node;

struct __std_type_info_data {
    const char* _UndecoratedName;
    const char _DecoratedName[1];
};
__declspec(dllimport) int __cdecl __std_type_info_compare(const __std_type_info_data* left,
                                                           const __std_type_info_data* right);
__declspec(dllimport) size_t __cdecl __std_type_info_hash(const __std_type_info_data* data);
__declspec(dllimport) const char* __cdecl __std_type_info_name(__std_type_info_data* data, __type_info_node* names);
}

// In the global namespace, where the platform compiler names it (".?AVtype_info@@");
// its table is this runtime layer's (type_info.cpp).
class type_info {
public:
    type_info(const type_info&) = delete;
    type_info& operator=(const type_info&) = delete;

    size_t hash_code() const noexcept { return __std_type_info_hash(&_Data); }
    bool operator==(const type_info& other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) == 0; }
    bool operator!=(const type_info& other) const noexcept { return !(*this == other); }
    bool before(const type_info& other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) < 0; }
    // "class std::runtime_error", "int", ...
    const char* name() const noexcept { return __std_type_info_name(&_Data, &__type_info_root_node); }
    // ".?AVruntime_error@std@@", "H", ...
    const char* raw_name() const noexcept { return _Data._DecoratedName; }

    virtual ~type_info() noexcept;

private:
    mutable __std_type_info_data _Data;
};

// The platform's layout, which hosts of its ABI read: a table pointer, then the names.
static_assert(sizeof(__std_type_info_data) == 2 * sizeof(void*) && sizeof(type_info) == 3 * sizeof(void*),
              "type_info: a table pointer, the undecorated name's pointer, then the decorated name");

namespace std {

using ::type_info;

class bad_cast : public exception {
public:
    bad_cast() noexcept : exception("bad cast", 1) {}
};

class bad_typeid : public exception {
public:
    bad_typeid() noexcept : exception("bad typeid", 1) {}
};

}  // namespace std
