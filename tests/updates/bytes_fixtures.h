// Bytes for the update tests: the same for a seed on every run and every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qlm::updates::fixtures {

// Incompressible bytes (xorshift), as game assets mostly are.
inline std::string noise(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 56);
    }
    return s;
}

}  // namespace qlm::updates::fixtures
