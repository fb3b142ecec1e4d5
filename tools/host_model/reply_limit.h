// The one limit on a script's reply to a parent command, the same for every host of
// zorv-host (run, check, serve, the test host): the reply is the text up to its NUL,
// of at most kLongestReply bytes (1 MiB). A longer one is a problem, named with its size
// and the limit; it is handed back all the same.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t kLongestReply = std::size_t(1) << 20;

// Empty when a reply of `length` bytes (its NUL aside) is within the limit; otherwise
// "a reply of 10,485,760 bytes, over the 1 MiB that zorv-host accepts".
std::string replyOverLimit(std::size_t length);
