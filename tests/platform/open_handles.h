// How many system handles (descriptors) this process holds now.
#pragma once

#include <cstddef>

namespace qlm::testing {

std::ptrdiff_t open_handles();

}  // namespace qlm::testing
