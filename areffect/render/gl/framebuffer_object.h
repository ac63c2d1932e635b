#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "areffect/render/base/ref.h"

// A GL framebuffer rendering into one colour texture (and optionally a depth
// renderbuffer). Sizeless: it takes its size from the bound texture, so all
// framebuffers share one cache group.
namespace ae {

class TextureObject;
class RenderbufferObject;

class FramebufferObject : public Cacheable {
 public:
  struct Attributes : Cacheable::Attributes {
    int32_t kind = 0;
    explicit Attributes(int32_t k = 0) : kind(k) {}
    std::string _get_hash() const override { return std::to_string(kind); }
  };
  static const Attributes _s_default_framebuffer_attributes;

  // The size is ignored; generates the GL name.
  static FramebufferObject* create(int w, int h, Cacheable::Attributes* attributes);
  explicit FramebufferObject(const Attributes* attributes);
  ~FramebufferObject() override;

  const Cacheable::Attributes* get_attributes() const override { return attributes_.get(); }

  // Attaches as colour 0 and leaves the framebuffer bound; the texture
  // already attached (or null) issues no GL call.
  void bind_texture(TextureObject* texture);
  void bind_renderbuffer(RenderbufferObject* renderbuffer);
  // Binds it with a viewport of the texture's size; without a name or a
  // texture, framebuffer 0.
  void active();
  void inactive();
  void release(bool to_cache);
  using Ref::release;

  void _generate_framebuffer();
  uint32_t framebuffer_id() const { return framebuffer_id_; }
  TextureObject* bound_texture() const { return bound_texture_; }

 private:
  uint32_t framebuffer_id_ = 0xFFFFFFFFu;
  std::unique_ptr<Attributes> attributes_;
  TextureObject* bound_texture_ = nullptr;
  RenderbufferObject* bound_renderbuffer_ = nullptr;
};

}  // namespace ae
