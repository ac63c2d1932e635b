#pragma once

// The GL entry points of the render core: desktop GL 4.5 (compatibility),
// linked through libglvnd's libOpenGL. For sources only; headers name GL
// types through <cstdint>.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
