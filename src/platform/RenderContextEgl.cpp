#include <epoxy/egl.h>

#include "platform/RenderContextGL.h"

namespace {

class CEglHeadlessContext : public IGLContext {
public:
    CEglHeadlessContext(EGLDisplay display, EGLContext context)
        : m_display(display), m_context(context) {}
    ~CEglHeadlessContext() override {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        // The display stays initialised: it is shared by the process, and terminating it
        // unloads the driver under anything still holding on to it.
    }

    bool MakeCurrent() override {
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }
    void SwapWindow() override {}
    void GetDrawableSize(int* width, int* height) override { *width = *height = 0; }

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

EGLDisplay OpenDisplay() {
    // Mesa's surfaceless platform needs no display server; the device platform is the next
    // best thing on machines that have a render node.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        return EGL_NO_DISPLAY;
    }
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) {
            return display;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

std::unique_ptr<IGLContext> CreateHeadlessGLContext(std::string* error) {
    EGLDisplay display = OpenDisplay();
    EGLint     major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        *error = "no EGL display";
        return nullptr;
    }
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        *error = "EGL offers no surfaceless desktop OpenGL";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0,
                                    EGL_NONE};
    EGLConfig    config          = nullptr;
    EGLint       count           = 0;
    eglChooseConfig(display, configAttribs, &config, 1, &count);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext   context = eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR,
                                            EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        *error = "EGL cannot create an OpenGL 3.3 core context";
        return nullptr;
    }
    auto result = std::make_unique<CEglHeadlessContext>(display, context);
    if (!result->MakeCurrent()) {
        *error = "EGL cannot make the context current";
        return nullptr;
    }
    return result;
}
