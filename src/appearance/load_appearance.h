// The player's look as the game last saved it on this computer.
#pragma once

#include "appearance/appearance.h"

namespace qlm::appearance {

// The appearance on the settings file's last "appearance=" line; the default appearance
// when the file cannot be read or has no such line. Never fails, never writes the file.
Appearance load_appearance();

}  // namespace qlm::appearance
