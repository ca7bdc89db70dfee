// The window and drawing shell in one include: window and frame loop, input snapshot,
// drawing, text and pictures. Built on SDL2, OpenGL ES 3.0, FreeType and libpng; no header
// of those libraries is visible through these.
#pragma once

#include "shell/draw.h"
#include "shell/image.h"
#include "shell/input.h"
#include "shell/text.h"
#include "shell/types.h"
#include "shell/window.h"
