// OpenGL ES 3.0 as the system's libGLESv2 exports it: its prototypes are the entry points.
#pragma once

#include <GLES3/gl3.h>
