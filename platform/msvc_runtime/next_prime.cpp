// The bucket counts of the unordered containers: the smallest prime not below n (2
// for n up to 2); std::overflow_error when there is none that size_t holds.
#include <cstddef>
#include <stdexcept>
#include <unordered_map>

namespace {

bool isOddPrime(std::size_t candidate) {
    for (std::size_t divisor = 3; divisor <= candidate / divisor; divisor += 2) {
        if (candidate % divisor == 0) return false;
    }
    return true;
}

}  // namespace

std::size_t std::__next_prime(std::size_t n) {
    if (n <= 2) return 2;
    for (std::size_t candidate = n | 1; candidate >= n; candidate += 2) {
        if (isOddPrime(candidate)) return candidate;
    }
    throw std::overflow_error("__next_prime overflow");
}
