#pragma once

// The shaders that stand in for Direct3D's fixed-function stages: one vertex shader for
// transformed vertices (with or without lighting), one for pre-transformed screen vertices,
// and one fragment shader running the texture stages, specular add and alpha test, all driven
// by uniforms so that the family stays small.

extern const char* const g_glVertexShaderSource;  // "#define LIGHTING" and "#define RHW" vary it
extern const char* const g_glFragmentShaderSource;
