#pragma once
// The effect library's GL context: a desktop GL context of the legacy
// (compatibility) profile, made current on the thread that drives the
// library. Here it is the platform layer's EGL context on Mesa.

#include <cstdint>
#include <memory>

namespace velacord::platform::gl {
class GLContext;
}

namespace qzar {

class EffectGLContext {
 public:
  using Context = velacord::platform::gl::GLContext;

  EffectGLContext(int32_t width = 0, int32_t height = 0) : width_(width), height_(height) {}

  // A new context, current on the calling thread; the caller owns it.
  // Throws velacord::platform::gl::GLContextError when none can be made.
  static std::unique_ptr<Context> create_opengl_context();
  // Makes the context current here unless it already is; an empty one first
  // receives a new context.
  static void set_opengl_contetxt(std::unique_ptr<Context>& context);
  static void clear_context() {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_;
  int32_t height_;
};

}  // namespace qzar
