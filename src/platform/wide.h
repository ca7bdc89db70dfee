// UTF-8 inside, UTF-16 at the edge: every W call of a Windows backend, in any module,
// converts here. Invalid input never fails a conversion; it becomes U+FFFD, as the system
// does itself. Windows builds only: Linux has no wide calls, and a call there fails to link.
#pragma once

#include <string>
#include <string_view>

namespace qlm::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace qlm::platform
