// A script that calls an operation of the string library beyond what the platform's
// library promises: this tree's stand-in has it (its allocator hook, declared here by
// hand, as an author copying a declaration would), the platform's library does not.
// Built with IMPORTS_MORE_LEAKS, it instead makes a string that it never destroys.
#include <cstddef>

#include <zorv/zorv_module.h>
#include <zorv/zorv_string_export.h>

#include "script.h"

#if defined(IMPORTS_MORE_LEAKS)
zorv_string* forgotten = nullptr;
#else
ZORV_STRING_API void zorv_string_set_allocator(void* (*allocate)(std::size_t), void (*release)(void*)) noexcept;
#endif

class reaching_script : public quiet_script {
public:
    reaching_script(zorv_client_callback* hostCallback, const char* path) : quiet_script(hostCallback, path) {
#if defined(IMPORTS_MORE_LEAKS)
        if (!forgotten) forgotten = new zorv_string("never destroyed");
#else
        zorv_string_set_allocator(nullptr, nullptr);  // the default pair: changes nothing here
#endif
    }
};

ZORV_SCRIPT_MODULE(reaching_script)
