#pragma once

// An OpenGL 3.3 core context the GL render device draws with: a window's (through SDL) or a
// headless one (EGL on a surfaceless display) for tests, tools and the benchmarks.

#include <memory>
#include <string>

class IGLContext {
public:
    virtual ~IGLContext() = default;

    virtual bool MakeCurrent() = 0;
    // Shows the default framebuffer; nothing for a headless context.
    virtual void SwapWindow() = 0;
    // Size of the default framebuffer in pixels; 0 x 0 when there is none.
    virtual void GetDrawableSize(int* width, int* height) = 0;
};

// A GL 3.3 core context without any window, made current on the calling thread. Null with the
// reason in *error when the system offers none.
std::unique_ptr<IGLContext> CreateHeadlessGLContext(std::string* error);
