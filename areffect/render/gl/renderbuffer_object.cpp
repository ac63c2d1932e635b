/*
 * Creates a renderbuffer with its storage at construction and deletes it at destruction, so both
 * need the GL context current. The object is either dropped by reference count or handed to the
 * context's renderbuffer cache, depending on the flag given to release.
 */
#include "areffect/render/gl/renderbuffer_object.h"

#include <new>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"

namespace ae {

const RenderbufferObject::Attributes RenderbufferObject::_s_default_renderbuffer_attributes(
    GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT);

RenderbufferObject* RenderbufferObject::create(int w, int h, Cacheable::Attributes* attributes) {
  // The cast yields null for a null pointer as well as for another kind of attributes, and both
  // fall back to the defaults.
  const auto* a = dynamic_cast<const Attributes*>(attributes);
  return new (std::nothrow) RenderbufferObject(w, h, a ? a : &_s_default_renderbuffer_attributes);
}

RenderbufferObject::RenderbufferObject(int w, int h, const Attributes* attributes)
    : attributes_(std::make_unique<Attributes>(*attributes)) {
  width = w;
  height = h;
  _generate_renderbuffer();
}

RenderbufferObject::~RenderbufferObject() {
  // The all-ones value marks an object that never got a GL name.
  if (renderbuffer_id_ != 0xFFFFFFFFu) {
    const GLuint id = renderbuffer_id_;
    glDeleteRenderbuffers(1, &id);
  }
}

void RenderbufferObject::_generate_renderbuffer() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  renderbuffer_id_ = id;
  glBindRenderbuffer(GL_RENDERBUFFER, id);
  glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(attributes_->internal_format), width,
                        height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void RenderbufferObject::release(bool to_cache) {
  if (!to_cache) {
    Ref::release();
    return;
  }
  release_to_cache(this, &Context::renderbuffer_cache);
}

}  // namespace ae
