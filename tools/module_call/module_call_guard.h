// module_call_guard: every call of zorv-host into a module (the export, notify, the
// destructor through the table) runs through guardModuleCall, so that what the module
// does wrong ends that call, not zorv-host, and is named.
//
//   - A C++ exception of zorv-host's own ABI is caught and named by its demangled type
//     and, for a std::exception, what().
//   - On 32-bit Windows the call also runs in a structured-exception frame of its own
//     (seh_frame.h): a C++ exception of the platform compiler's ABI, which GCC's catch
//     cannot see, is named from its own type information after the module's frames
//     unwound, and a fault (access violation, division by zero, stack overflow, ...) is
//     a crash, named with its place. After a crash the module's state is unknown: the
//     caller must not call it again, not even to destroy its object.
//   - Elsewhere a crash still ends the process (check runs each check in a child).
//
// The call may call zorv-host back (commands nested in notify); those callbacks must
// let no exception out (simulated_host::notify does not). Guards nest, the innermost
// taking what happens inside it.
#pragma once

#include <string>
#include <type_traits>

struct module_call_outcome {
    enum class ending { returned, threw, crashed };
    ending how = ending::returned;
    // threw: `type: "what()"`, or the type alone (when what() says just that or there
    // is none), or "an exception of unknown type". crashed: the fault and its place.
    std::string cause;

    bool returned() const { return how == ending::returned; }
    bool crashed() const { return how == ending::crashed; }
};

// A call that did not return, in words: `CALL ended with an exception: CAUSE` or
// `the module crashed in CALL: CAUSE`, CALL naming the call, e.g. "notify (NOTIFY_CONTROL)".
std::string describeModuleCall(const std::string& call, const module_call_outcome& outcome);

// Runs call(context) under the guard.
module_call_outcome guardModuleCall(void (*call)(void*), void* context);

// Runs call() under the guard.
template <class Call>
module_call_outcome guardModuleCall(Call&& call) {
    using call_type = std::remove_reference_t<Call>;
    return guardModuleCall([](void* context) { (*static_cast<call_type*>(context))(); },
                           const_cast<void*>(static_cast<const void*>(&call)));
}

// An exception's cause as the guard names it, from the type's readable name (empty when
// unknown: then the message is not shown either) and its message (null when it has none).
std::string exceptionCause(const std::string& type, const char* message);
