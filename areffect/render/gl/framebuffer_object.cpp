/*
 * Wraps a GL framebuffer name together with the texture and renderbuffer last attached to it. The
 * constructor generates the name; a caller then binds a texture, calls active to direct drawing
 * into it, and finally releases the object, either outright or to the context's framebuffer cache.
 * The attachments are plain pointers without a reference, so their owners must keep them alive
 * while they are in use.
 */
#include "areffect/render/gl/framebuffer_object.h"

#include <new>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/renderbuffer_object.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

const FramebufferObject::Attributes FramebufferObject::_s_default_framebuffer_attributes(0);

FramebufferObject* FramebufferObject::create(int, int, Cacheable::Attributes* attributes) {
  // Null or attributes of another class make the cast give null, and the defaults are used
  // instead.
  const auto* a = dynamic_cast<const Attributes*>(attributes);
  return new (std::nothrow) FramebufferObject(a ? a : &_s_default_framebuffer_attributes);
}

FramebufferObject::FramebufferObject(const Attributes* attributes)
    : attributes_(std::make_unique<Attributes>(*attributes)) {
  _generate_framebuffer();
}

FramebufferObject::~FramebufferObject() {
  bound_texture_ = nullptr;
  bound_renderbuffer_ = nullptr;
  // The all-ones value marks an object without a name, for which there is nothing to delete.
  if (framebuffer_id_ != 0xFFFFFFFFu) {
    const GLuint id = framebuffer_id_;
    glDeleteFramebuffers(1, &id);
  }
}

void FramebufferObject::_generate_framebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  framebuffer_id_ = id;
}

void FramebufferObject::bind_texture(TextureObject* texture) {
  if (texture == nullptr || texture == bound_texture_) return;
  bound_texture_ = texture;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_id_);
  const GLuint name = texture->get_texture();
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                         static_cast<GLenum>(texture->attributes().target), name, 0);
}

void FramebufferObject::bind_renderbuffer(RenderbufferObject* renderbuffer) {
  if (renderbuffer == nullptr || renderbuffer == bound_renderbuffer_) return;
  bound_renderbuffer_ = renderbuffer;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_id_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                            static_cast<GLenum>(renderbuffer->attributes().attachment),
                            GL_RENDERBUFFER, renderbuffer->renderbuffer_id());
}

void FramebufferObject::active() {
  if (framebuffer_id_ == 0xFFFFFFFFu || bound_texture_ == nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_id_);
  // The viewport follows the texture, so binding a texture of another size needs another call to
  // active.
  glViewport(0, 0, bound_texture_->width, bound_texture_->height);
}

void FramebufferObject::inactive() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void FramebufferObject::release(bool to_cache) {
  if (!to_cache) {
    Ref::release();
    return;
  }
  release_to_cache(this, &Context::framebuffer_cache);
}

}  // namespace ae
