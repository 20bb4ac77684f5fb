// The GL entry points for the one place that calls GL. Desktop builds take the core
// profile's prototypes straight from the system's libGL (Mesa and the vendor drivers
// export every 3.3 function); the browser build takes GLES 3 (WebGL 2). The code uses
// only what both offer.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define PRISM_GLSL_VERSION "#version 300 es\nprecision highp float;\n"
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#define PRISM_GLSL_VERSION "#version 330 core\n"
#endif
