#include "descriptor_limit.h"

#include <algorithm>

#if !defined(_WIN32)
#  include <sys/resource.h>
#endif

namespace {

// Descriptors kept out of the cap: the listening socket, standard streams, the trace
// file, the pipes of the module's process and of a reload's, the event loop's own.
constexpr std::size_t kReserved = 64;

}  // namespace

std::optional<std::size_t> raiseDescriptorLimit() {
#if defined(_WIN32)
    return std::nullopt;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        // An unlimited hard limit is more than the kernel takes as a soft one.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(1) << 20 : limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::size_t>(limit.rlim_cur);
#endif
}

std::size_t connectionCapUnder(std::size_t limit, std::size_t wanted) {
    const std::size_t room = limit > 2 * kReserved ? limit - kReserved : limit / 2;
    return std::max<std::size_t>(1, std::min(wanted, room));
}
