// The standard exception classes as the platform compiler's runtime lays them out, for
// modules built in its ABI (clang targeting i686-pc-windows-msvc) without its runtime.
// A host built with the platform compiler matches a thrown exception by its type name
// and reads it through this layout, so both must be the platform's: a table pointer,
// then the message and whether the object owns it (12 bytes on 32-bit targets).
// Copies of an owned message go through the runtime DLL's __std_exception_copy.
#pragma once

extern "C" {
struct __std_exception_data {
    const char* _What;
    bool _DoFree;
};
__declspec(dllimport) void __cdecl __std_exception_copy(const __std_exception_data* from, __std_exception_data* to);
__declspec(dllimport) void __cdecl __std_exception_destroy(__std_exception_data* data);
}

namespace std {

class exception {
public:
    exception() noexcept : _Data() {}
    explicit exception(const char* const message) noexcept : _Data() {
        const __std_exception_data owned = {message, true};
        __std_exception_copy(&owned, &_Data);
    }
    // A message that lives as long as the program: kept, never copied.
    exception(const char* const message, int) noexcept : _Data() { _Data._What = message; }
    exception(const exception& other) noexcept : _Data() { __std_exception_copy(&other._Data, &_Data); }
    exception& operator=(const exception& other) noexcept {
        if (this != &other) {
            __std_exception_destroy(&_Data);
            __std_exception_copy(&other._Data, &_Data);
        }
        return *this;
    }
    virtual ~exception() noexcept { __std_exception_destroy(&_Data); }
    virtual const char* what() const noexcept { return _Data._What ? _Data._What : "Unknown exception"; }

private:
    __std_exception_data _Data;
};

// The platform's layout, which hosts of its ABI read (12 bytes on 32-bit targets).
static_assert(sizeof(exception) == 3 * sizeof(void*), "std::exception: a table pointer, the message, whether it is owned");

class bad_exception : public exception {
public:
    bad_exception() noexcept : exception("bad exception", 1) {}
};

class bad_alloc : public exception {
public:
    bad_alloc() noexcept : exception("bad allocation", 1) {}

private:
    friend class bad_array_new_length;
    explicit bad_alloc(const char* const message) noexcept : exception(message, 1) {}
};

class bad_array_new_length : public bad_alloc {
public:
    bad_array_new_length() noexcept : bad_alloc("bad array new length") {}
};

}  // namespace std
