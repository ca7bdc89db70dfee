// Setting the process environment the way the settings code reads it back, and names that
// no other test process uses at the same time.
#pragma once

#include <string>

namespace qlm::testing {

// Sets `name` to `value` (UTF-8), or removes it when `value` is null.
void set_variable(const char* name, const char* value);

// Unique within this machine for as long as this process runs.
std::string unique_suffix();

}  // namespace qlm::testing
