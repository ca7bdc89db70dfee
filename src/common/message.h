// A fixed English text for the player; failures travel as these, never as exceptions.
#pragma once

#include <string>

namespace qlm {

using Message = std::string;

}  // namespace qlm
