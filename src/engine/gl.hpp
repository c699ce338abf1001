#pragma once
// The OpenGL 3.3 core API for the renderer's sources only. Linux and macOS export the core
// entry points from their GL libraries, so prototypes are used directly.

#if defined(__APPLE__)
#define GL_SILENCE_DEPRECATION
#include <OpenGL/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
