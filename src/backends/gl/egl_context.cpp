/*
 * Brings EGL up in a fixed order: display, API, config, context, then made current. Once the
 * display is initialised, a step that fails undoes the earlier ones itself before it throws,
 * because a destructor does not run when its constructor threw. The display and context handles
 * sit in State, which keeps EGL types out of the header. The destructor runs the same steps
 * backwards and must do so on the thread that holds the context.
 */
#include "backends/gl/egl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <stdexcept>

namespace bramble::gl {

struct EglContext::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {
// EGL's error codes are defined in hex, so 12297 becomes 0x3009 in the message and can be looked
// up as it stands.
std::string Hex(EGLint code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", static_cast<unsigned>(code));
    return buf;
}
}  // namespace

EglContext::EglContext() : state_(std::make_unique<State>()) {
    // Asked of EGL_NO_DISPLAY, the query covers client extensions, which are known before a
    // display exists. Either of the two is enough to go on.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") &&
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
        throw std::runtime_error("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless is missing)");
    }
    state_->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (state_->display == EGL_NO_DISPLAY) throw std::runtime_error("no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(state_->display, &major, &minor)) {
        throw std::runtime_error("EGL could not start: error " + Hex(eglGetError()));
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(state_->display);
        throw std::runtime_error("EGL offers no desktop OpenGL");
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(state_->display, configAttribs, &config, 1, &count);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // A count of 0 means no config matched; the context is then asked for without one, which is
    // possible because it never draws to an EGL surface.
    state_->context = eglCreateContext(state_->display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                       contextAttribs);
    if (state_->context == EGL_NO_CONTEXT) {
        // The code is read before the clean-up, since each later EGL call replaces the stored
        // error.
        const EGLint error = eglGetError();
        eglTerminate(state_->display);
        throw std::runtime_error("EGL could not make an OpenGL 3.3 core context: error " + Hex(error));
    }
    if (!eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, state_->context)) {
        const EGLint error = eglGetError();
        eglDestroyContext(state_->display, state_->context);
        eglTerminate(state_->display);
        throw std::runtime_error("EGL could not make its context current without a surface: error " + Hex(error));
    }
}

EglContext::~EglContext() {
    // The context is released first, because destroying one that is still current only marks it
    // for deletion.
    eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(state_->display, state_->context);
    eglTerminate(state_->display);
}

std::string EglContext::renderer() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

}  // namespace bramble::gl
