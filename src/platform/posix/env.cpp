#include "platform/env.h"

#include <cstdlib>

namespace qlm::platform {

std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace qlm::platform
