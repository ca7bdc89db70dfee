#include "settings/environment.h"

#include <cstdlib>
#include <unistd.h>

namespace qlm::testing {

void set_variable(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

std::string unique_suffix() {
    static int next = 0;
    return std::to_string(::getpid()) + "-" + std::to_string(next++);
}

}  // namespace qlm::testing
