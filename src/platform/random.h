// The operating system's cryptographic random source.
#pragma once

#include <cstddef>
#include <span>

namespace qlm::platform {

// Fills `out` with random bytes; false when the source fails (nothing usable was written).
[[nodiscard]] bool random_bytes(std::span<std::byte> out);

}  // namespace qlm::platform
