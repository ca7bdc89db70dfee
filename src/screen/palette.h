// Colours that more than one piece of the launcher screen uses.
#pragma once

#include "shell/types.h"

namespace qlm::screen {

inline constexpr shell::Color GOLD = shell::rgb(0xFFDC8A);    // headings, names, stars, chevrons
inline constexpr shell::Color CREAM = shell::rgb(0xFFF3D6);   // titles, hover looks, primary labels
inline constexpr shell::Color LILAC = shell::rgb(0xD3C9DD);   // secondary text
inline constexpr shell::Color SALMON = shell::rgb(0xFFAD94);  // the message line, offline
inline constexpr shell::Color MINT = shell::rgb(0x94EFBC);    // "World online"
inline constexpr shell::Color INK = shell::rgb(0x130B1A);     // drop shadows of text

}  // namespace qlm::screen
