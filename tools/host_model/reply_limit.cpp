/*
 * Words the problem for a reply over the limit; a reply of exactly the limit passes.
 */
#include "reply_limit.h"

namespace {

// 10485760 as "10,485,760".
std::string grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right: 10485760, 10485,760, 10,485,760.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

std::string replyOverLimit(std::size_t length) {
    if (length <= kLongestReply) return {};
    return "a reply of " + grouped(length) + " bytes, over the " + std::to_string(kLongestReply >> 20) +
           " MiB that zorv-host accepts";
}
