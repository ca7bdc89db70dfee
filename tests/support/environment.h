// This process's environment variables as the launcher reads them and its children get them.
#pragma once

#include <string>

namespace qlm::test {

// Sets `name` to `value` ("" is a value, not a removal).
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

}  // namespace qlm::test
