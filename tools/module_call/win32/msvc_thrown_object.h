// A C++ exception of the platform compiler's ABI as a 32-bit process sees it: a
// structured exception with code 0xE06D7363 whose parameters are the magic number,
// the thrown object and its ThrowInfo. The ThrowInfo names, first, the thrown type and
// then every type a catch could take it as; when one of those is std::exception, the
// object's what() (entry 1 of its table, __thiscall) gives its message.
//
// These read the module's memory and call its code, so they run inside a structured
// exception frame of the caller's (seh_frame.h), on the thread that raised the
// exception, before it unwinds (reading) and after (destroying). They allocate nothing:
// a fault halfway leaves what was read so far.
#pragma once

#include <cstdint>

constexpr std::uint32_t kMsvcExceptionCode = 0xE06D7363;

struct msvc_thrown_object {
    // The record has the layout of the platform's C++ exceptions (magic and parameters).
    bool recognised = false;
    char typeName[256] = {};  // the thrown type, decorated (".?AVruntime_error@std@@"); empty when unknown
    bool hasMessage = false;  // it is a std::exception, and message holds what()
    char message[512] = {};   // cut at its size, NUL-terminated
};

// `parameters` are the exception record's `count` parameters.
void readThrownObject(const std::uintptr_t* parameters, std::uint32_t count, msvc_thrown_object& out);
// Runs the object's destructor from its ThrowInfo, if it has one.
void destroyThrownObject(const std::uintptr_t* parameters, std::uint32_t count);
