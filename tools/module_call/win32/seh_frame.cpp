/*
 * Catches the faults of a call by putting a record of its own at the head of the thread's
 * exception chain. runInSehFrame saves a resume point, registers the record and runs the body;
 * when a fault is raised, the system calls onException, which fills the seh_fault, unwinds the
 * frames above unless the stack overflowed, takes the record off the chain and jumps back to the
 * resume point. onException uses runInSehFrame itself to read and destroy a thrown object, so a
 * second fault there ends just that step. describeSehFault later puts the result into words.
 */
#include "seh_frame.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "fault_names.h"

#if !defined(__i386__)
#  error "the structured-exception frames built here are those of 32-bit x86"
#endif

// zorv_unwind_to(frame, record): RtlUnwind(frame, 0, record, 0) with the callee-saved
// registers kept around it, as not every version of RtlUnwind keeps them itself.
extern "C" void zorv_unwind_to(void* frame, EXCEPTION_RECORD* record);
// After four register pushes and one argument, record is at 8 + 16 + 4 = 28(%esp); two more pushes
// put frame at 4 + 16 + 12 = 32(%esp). RtlUnwind is stdcall and removes its 16 argument bytes, so
// the pops meet the saved registers.
__asm__(
    ".text\n"
    ".globl _zorv_unwind_to\n"
    "_zorv_unwind_to:\n"
    "    pushl %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl $0\n"          // ReturnValue
    "    pushl 28(%esp)\n"    // ExceptionRecord
    "    pushl $0\n"          // TargetIp
    "    pushl 32(%esp)\n"    // TargetFrame
    "    call _RtlUnwind@16\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

namespace {

// The two words the system reads, then zorv-host's own: where to resume and what to fill.
struct seh_registration {
    seh_registration* previous;
    void* handler;
    void* resume[5];  // __builtin_setjmp's buffer
    seh_fault* fault;
};

seh_registration* registeredFrames() {
    seh_registration* top;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(top));
    return top;
}

// The memory clobber makes the compiler store the record's fields before the system can reach them
// through FS:[0].
void registerFrames(seh_registration* top) { __asm__ volatile("movl %0, %%fs:0" : : "r"(top) : "memory"); }

// The top bit marks warnings and errors: 0xC0000005 is taken, 0x40010006 (debug output) is not.
bool isFault(DWORD code) { return code == kMsvcExceptionCode || (code & 0x80000000u) != 0; }

struct thrown_parameters {
    const std::uintptr_t* values;
    std::uint32_t count;
    msvc_thrown_object* out;
};

void readThrown(void* context) {
    const auto* thrown = static_cast<const thrown_parameters*>(context);
    readThrownObject(thrown->values, thrown->count, *thrown->out);
}

void destroyThrown(void* context) {
    const auto* thrown = static_cast<const thrown_parameters*>(context);
    destroyThrownObject(thrown->values, thrown->count);
}

EXCEPTION_DISPOSITION __cdecl onException(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*) {
    // An unwind started by an outer frame also calls this handler; it must let that pass, not
    // resume here.
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) return ExceptionContinueSearch;
    if (!isFault(record->ExceptionCode)) return ExceptionContinueSearch;
    auto* frame = static_cast<seh_registration*>(establisher);
    seh_fault& fault = *frame->fault;
    fault.code = record->ExceptionCode;
    fault.address = record->ExceptionAddress;
    if ((fault.code == EXCEPTION_ACCESS_VIOLATION || fault.code == EXCEPTION_IN_PAGE_ERROR) &&
        record->NumberParameters >= 2) {
        fault.access = static_cast<std::uint32_t>(record->ExceptionInformation[0]);
        fault.target = record->ExceptionInformation[1];
    }
    if (fault.code != EXCEPTION_STACK_OVERFLOW) {
        thrown_parameters thrown{reinterpret_cast<const std::uintptr_t*>(record->ExceptionInformation),
                                       record->NumberParameters, &fault.thrown};
        seh_fault unreadable;  // a fault while reading leaves what was read so far
        // Read before the unwind, while the frames that threw are still intact.
        if (fault.code == kMsvcExceptionCode) runInSehFrame(readThrown, &thrown, unreadable);
        zorv_unwind_to(frame, record);
        // The object lies in stack memory that the jump below gives up, so its destructor has to
        // run before that.
        if (fault.code == kMsvcExceptionCode) runInSehFrame(destroyThrown, &thrown, unreadable);
    }
    // The record lives in runInSehFrame's stack frame, which returns right after the jump, so it
    // must be off the chain first. After a stack overflow this also drops the records of the
    // abandoned frames.
    registerFrames(frame->previous);
    __builtin_longjmp(frame->resume, 1);
}

const char* accessVerb(std::uint32_t access) {
    switch (access) {
        case 0: return "reading";
        case 1: return "writing";
        case 8: return "executing";
        default: return "accessing";
    }
}

// placeModuleAs's pair.
char gLoadedName[MAX_PATH];
char gShownName[MAX_PATH];

bool sameFileName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

// "broken.dll+0x1456", or the bare address outside every module.
std::string placeOf(const void* address) {
    char text[MAX_PATH + 32];
    HMODULE module = nullptr;
    char path[MAX_PATH];
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module) &&
        GetModuleFileNameA(module, path, sizeof path) > 0) {
        const char* name = path;
        for (const char* c = path; *c; ++c) {
            if (*c == '\\' || *c == '/') name = c + 1;
        }
        if (gLoadedName[0] != '\0' && sameFileName(name, gLoadedName)) name = gShownName;
        // A module handle is its load address: 0x10001456 in a module loaded at 0x10000000 gives
        // +0x1456.
        std::snprintf(text, sizeof text, "%s+0x%lX", name,
                      static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
    } else {
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)));
    }
    return text;
}

}  // namespace

bool runInSehFrame(void (*body)(void*), void* context, seh_fault& fault) {
    seh_registration registration;
    registration.previous = registeredFrames();
    registration.handler = reinterpret_cast<void*>(&onException);
    registration.fault = &fault;
    // The resume point is filled before the record is registered, as a fault may need it from then
    // on.
    if (__builtin_setjmp(registration.resume) != 0) return false;  // the handler resumed here
    registerFrames(&registration);
    body(context);
    registerFrames(registration.previous);
    return true;
}

std::string describeSehFault(const seh_fault& fault) {
    char text[96];
    const char* name = windowsExceptionName(fault.code);
    if (fault.code == EXCEPTION_ACCESS_VIOLATION || fault.code == EXCEPTION_IN_PAGE_ERROR) {
        std::snprintf(text, sizeof text, "%s %s address 0x%08lX", name, accessVerb(fault.access),
                      static_cast<unsigned long>(fault.target));
    } else if (name) {
        std::snprintf(text, sizeof text, "%s", name);
    } else {
        std::snprintf(text, sizeof text, "structured exception 0x%08lX", static_cast<unsigned long>(fault.code));
    }
    return std::string(text) + " at " + placeOf(fault.address);
}

void placeModuleAs(const std::string& loadedName, const std::string& shownName) {
    // Emptied first, so a pair that is refused for its length also ends the earlier one; placeOf
    // takes an empty gLoadedName as no renaming.
    gLoadedName[0] = '\0';
    if (loadedName.size() >= MAX_PATH || shownName.size() >= MAX_PATH) return;
    std::memcpy(gShownName, shownName.c_str(), shownName.size() + 1);
    std::memcpy(gLoadedName, loadedName.c_str(), loadedName.size() + 1);
}
