/*
 * Creates off-screen desktop GL contexts through EGL and tracks which one each thread has bound.
 * Creation takes the process's shared display, picks a config, then makes the context and its
 * pbuffer from it; it binds nothing, so make_current has to come before any GL call. A
 * thread-local pointer records the binding, and current() checks it against EGL before handing it
 * out.
 */
#include "platform/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace velacord::platform::gl {
namespace {

// The code is that of the calling thread's latest EGL call; reading it also resets it to
// EGL_SUCCESS.
[[noreturn]] void fail(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  throw GLContextError(std::string("egl: ") + step + " failed (error " + code + ")");
}

// One display for the process, initialised once and kept: EGL counts no
// initialisations, so terminating it would pull it from under other contexts.
EGLDisplay display() {
  static std::once_flag once;
  static EGLDisplay dpy = EGL_NO_DISPLAY;
  // Runs once even when it fails: dpy then stays EGL_NO_DISPLAY, and each later call throws
  // without a new attempt.
  std::call_once(once, [] {
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // Surfaceless needs no window system; without the extension the
    // platform comes from EGL_PLATFORM.
    if (ext != nullptr && std::strstr(ext, "EGL_MESA_platform_surfaceless") != nullptr) {
      dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                  reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
    }
    // Taken when the extension is absent, and also when the surfaceless request gave no display.
    if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy != EGL_NO_DISPLAY && eglInitialize(dpy, nullptr, nullptr) != EGL_TRUE) {
      dpy = EGL_NO_DISPLAY;
    }
  });
  if (dpy == EGL_NO_DISPLAY) fail("display");
  return dpy;
}

thread_local GLContext* t_current = nullptr;

}  // namespace

struct GLContext::Impl {
  EGLDisplay dpy = EGL_NO_DISPLAY;
  EGLContext ctx = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  int width = 0;
  int height = 0;
};

GLContext::GLContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<GLContext> GLContext::create(const PixelFormat& format, const GLContext* share) {
  if (format.width < 1 || format.height < 1) {
    throw GLContextError("egl: a pbuffer needs a size of at least 1 x 1");
  }
  auto impl = std::make_unique<Impl>();
  impl->dpy = display();
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) fail("bind of the desktop GL API");
  const EGLint config_attribs[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,        8,
                                   EGL_GREEN_SIZE,      8,
                                   EGL_BLUE_SIZE,       8,
                                   EGL_ALPHA_SIZE,      8,
                                   EGL_DEPTH_SIZE,      format.depth_bits,
                                   EGL_STENCIL_SIZE,    format.stencil_bits,
                                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match, so the count is tested too. The sizes asked for are
  // minimums, so the config may have more bits.
  if (eglChooseConfig(impl->dpy, config_attribs, &config, 1, &count) != EGL_TRUE || count < 1) {
    fail("choice of a pbuffer config");
  }
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    format.major,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    format.minor,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
  impl->ctx = eglCreateContext(impl->dpy, config, share ? share->impl_->ctx : EGL_NO_CONTEXT,
                               context_attribs);
  if (impl->ctx == EGL_NO_CONTEXT) fail("context creation");
  const EGLint surface_attribs[] = {EGL_WIDTH, format.width, EGL_HEIGHT, format.height, EGL_NONE};
  // Uses the context's own config, since eglMakeCurrent needs the surface and the context to be
  // compatible.
  impl->surface = eglCreatePbufferSurface(impl->dpy, config, surface_attribs);
  if (impl->surface == EGL_NO_SURFACE) {
    eglDestroyContext(impl->dpy, impl->ctx);
    fail("pbuffer creation");
  }
  impl->width = format.width;
  impl->height = format.height;
  return std::unique_ptr<GLContext>(new GLContext(std::move(impl)));
}

GLContext::~GLContext() {
  // EGL puts off destroying a context that is still current, so it is unbound from this thread
  // first; that also keeps t_current from pointing at a destroyed object.
  if (t_current == this) clear_current();
  eglDestroySurface(impl_->dpy, impl_->surface);
  eglDestroyContext(impl_->dpy, impl_->ctx);
}

void GLContext::make_current() {
  // The bound API is per-thread state in EGL, so the bind done in create doesn't carry over to
  // another thread that makes the context current.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) fail("bind of the desktop GL API");
  if (eglMakeCurrent(impl_->dpy, impl_->surface, impl_->surface, impl_->ctx) != EGL_TRUE) {
    fail("make current");
  }
  // Set only after the bind succeeded, so a throw leaves the earlier record in place.
  t_current = this;
}

GLContext* GLContext::current() {
  // Someone may have bound another context through EGL directly.
  if (t_current != nullptr && eglGetCurrentContext() != t_current->impl_->ctx) t_current = nullptr;
  return t_current;
}

void GLContext::clear_current() {
  // Without a recorded context EGL is left alone, so a context bound only through EGL directly
  // stays bound.
  if (t_current != nullptr) {
    eglMakeCurrent(t_current->impl_->dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  t_current = nullptr;
}

int GLContext::width() const { return impl_->width; }
int GLContext::height() const { return impl_->height; }

}  // namespace velacord::platform::gl
