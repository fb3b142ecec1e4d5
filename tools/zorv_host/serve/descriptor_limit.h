// descriptor_limit: how many descriptors zorv-host serve may hold open. A common
// default soft limit (1,024) is below what a server at its connection cap needs, so
// the soft limit is raised to the hard one when serve starts, and the connection cap
// is kept below what is then allowed, with room for the module's processes, the trace
// file and the listening socket. Windows has no such per-process limit.
#pragma once

#include <cstddef>
#include <optional>

// Raises the soft limit on open descriptors to the hard limit; returns the soft limit
// now, none where there is no such limit.
std::optional<std::size_t> raiseDescriptorLimit();

// The connection cap for `wanted` under a descriptor limit of `limit`.
std::size_t connectionCapUnder(std::size_t limit, std::size_t wanted);
