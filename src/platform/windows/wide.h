// UTF-8 inside, UTF-16 at the edge: every W call of the Windows backends converts here.
// Invalid input never fails a conversion; it becomes U+FFFD, as the system does itself.
#pragma once

#include <string>
#include <string_view>

namespace qlm::platform::windows {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace qlm::platform::windows
