// Which system the tests run on, for the few expectations that differ between them.
#pragma once

#include <string_view>

namespace qlm::test {

inline constexpr bool ON_WINDOWS = QLM_TEST_ON_WINDOWS != 0;

// How a program of this system ends the lines it prints as text.
inline constexpr std::string_view LINE_END = ON_WINDOWS ? "\r\n" : "\n";

}  // namespace qlm::test
