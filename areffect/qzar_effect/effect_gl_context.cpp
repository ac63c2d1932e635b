#include "areffect/qzar_effect/effect_gl_context.h"

#include "platform/gl/gl_context.h"

namespace qzar {

std::unique_ptr<EffectGLContext::Context> EffectGLContext::create_opengl_context() {
  // The pipeline draws into framebuffer objects; the context's own surface
  // is never read, so it stays small. Compatibility profile, no sharing.
  velacord::platform::gl::PixelFormat format;
  format.width = 16;
  format.height = 16;
  auto context = Context::create(format);
  context->make_current();
  return context;
}

void EffectGLContext::set_opengl_contetxt(std::unique_ptr<Context>& context) {
  if (!context) {
    context = create_opengl_context();
    return;
  }
  if (Context::current() != context.get()) context->make_current();
}

}  // namespace qzar
