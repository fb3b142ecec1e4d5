/*
 * Turns how a module's call ended into a module_call_outcome. guardModuleCall puts the call, its
 * context and an empty outcome into a guarded_call; runCatching makes the call and writes the
 * outcome when a C++ exception arrives, so an untouched outcome means it returned. On Windows
 * runCatching is itself the body of runInSehFrame, and a false result from there is sorted into a
 * thrown object or a crash.
 */
#include "module_call_guard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#if defined(_WIN32)
#  include "win32/msvc_type_name.h"
#  include "win32/seh_frame.h"
#endif

namespace {

struct guarded_call {
    void (*call)(void*);
    void* context;
    module_call_outcome outcome;
};

// The type of the exception being handled, demangled; empty when it has none.
std::string currentExceptionType() {
    // The runtime answers this for the exception being handled, so the function must be called
    // from within a catch block.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "";
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = readable ? readable : type->name();
    // The demangler allocates with malloc; after a failed demangling the pointer is null, which
    // free accepts.
    std::free(readable);
    return name;
}

module_call_outcome thrown(const std::string& cause) { return {module_call_outcome::ending::threw, cause}; }

// Runs the call, catching every exception of zorv-host's own ABI inside it.
void runCatching(void* context) noexcept {
    auto& guarded = *static_cast<guarded_call*>(context);
    try {
        guarded.call(guarded.context);
    } catch (const std::exception& exception) {
        guarded.outcome = thrown(exceptionCause(currentExceptionType(), exception.what()));
    } catch (...) {
        guarded.outcome = thrown(exceptionCause(currentExceptionType(), nullptr));
    }
}

}  // namespace

std::string exceptionCause(const std::string& type, const char* message) {
    if (type.empty()) return "an exception of unknown type";
    // A what() that merely repeats the type, as libstdc++'s std::bad_alloc does, would print the
    // name twice.
    if (!message || type == message) return type;
    return type + ": \"" + message + "\"";
}

std::string describeModuleCall(const std::string& call, const module_call_outcome& outcome) {
    switch (outcome.how) {
        case module_call_outcome::ending::threw: return call + " ended with an exception: " + outcome.cause;
        case module_call_outcome::ending::crashed: return "the module crashed in " + call + ": " + outcome.cause;
        default: return call + " returned";
    }
}

#if defined(_WIN32)

module_call_outcome guardModuleCall(void (*call)(void*), void* context) {
    guarded_call guarded{call, context, {}};
    seh_fault fault;
    if (runInSehFrame(runCatching, &guarded, fault)) return guarded.outcome;
    // C++ exceptions of the platform compiler arrive as structured exceptions too; other codes are
    // crashes.
    if (fault.code != kMsvcExceptionCode) return {module_call_outcome::ending::crashed, describeSehFault(fault)};
    const msvc_thrown_object& object = fault.thrown;
    const std::string type = object.typeName[0] != '\0' ? undecoratedTypeName(object.typeName) : "";
    return thrown(exceptionCause(type, object.hasMessage ? object.message : nullptr));
}

#else

module_call_outcome guardModuleCall(void (*call)(void*), void* context) {
    guarded_call guarded{call, context, {}};
    runCatching(&guarded);
    return guarded.outcome;
}

#endif
