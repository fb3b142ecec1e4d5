/*
 * Turns signal numbers and Windows exception codes into fixed names, with null for a number not
 * listed. The names are string literals, so callers neither free them nor need to copy them.
 */
#include "fault_names.h"

#include <csignal>

// Only a switch over constants, with no allocation or locking, so the crash handler can call it
// inside a signal. It has to stay that way.
const char* signalName(int number) {
    switch (number) {
        // The C runtime's own, on every system.
        case SIGSEGV: return "SIGSEGV";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
#if defined(_WIN32)
        // A console's closing, named as the hang-up it is on POSIX systems.
        case 1: return "SIGHUP";
#else
        // These signals are not defined by the Windows C runtime, so naming them outside this
        // branch would not compile there.
        case SIGBUS: return "SIGBUS";
        case SIGKILL: return "SIGKILL";
        case SIGHUP: return "SIGHUP";
        case SIGPIPE: return "SIGPIPE";
        case SIGALRM: return "SIGALRM";
#endif
        // The caller must check for null before using the name as text; the crash handler puts "a
        // fatal signal" in its place.
        default: return nullptr;
    }
}

// The codes are written as numbers, so this needs no Windows header and builds on every system.
// They exceed a signed 32-bit int, so the unsigned parameter matters: an exit status read as
// -1073741819 converts to 0xC0000005, an access violation.
const char* windowsExceptionName(std::uint32_t code) {
    switch (code) {
        case 0xC0000005: return "access violation";
        case 0xC0000006: return "in-page error";
        case 0xC0000094: return "integer division by zero";
        case 0xC0000095: return "integer overflow";
        case 0xC00000FD: return "stack overflow";
        case 0xC000001D: return "illegal instruction";
        case 0xC0000096: return "privileged instruction";
        case 0x80000003: return "breakpoint";
        case 0x80000004: return "single step";
        case 0x80000002: return "misaligned data access";
        case 0xC000008C: return "array bounds exceeded";
        case 0xC000008E: return "floating-point division by zero";
        case 0xC0000090: return "invalid floating-point operation";
        case 0xC0000091: return "floating-point overflow";
        case 0xC0000093: return "floating-point underflow";
        case 0xC000008F: return "inexact floating-point result";
        case 0xC000008D: return "denormal floating-point operand";
        case 0xC0000092: return "floating-point stack check";
        case 0xC0000025: return "continuation after a noncontinuable exception";
        case 0xC0000026: return "invalid exception disposition";
        case 0xC0000374: return "heap corruption";
        // Windows also ends a process with this code on a fast-fail request, so the name alone
        // does not prove an overrun.
        case 0xC0000409: return "stack buffer overrun";
        default: return nullptr;
    }
}
