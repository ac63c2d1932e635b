/*
 * Declares a reference-counted, cacheable GL renderbuffer whose size and attributes are fixed when
 * it is constructed.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "areffect/render/base/ref.h"

// A depth renderbuffer, allocated when made.
namespace ae {

class RenderbufferObject : public Cacheable {
 public:
  struct Attributes : Cacheable::Attributes {
    int32_t internal_format;
    int32_t attachment;
    Attributes(int32_t internal, int32_t attach) : internal_format(internal), attachment(attach) {}
    // Both values form the key, so buffers differing in either get different hashes; the defaults
    // give "33189:36096".
    std::string _get_hash() const override {
      return std::to_string(internal_format) + ":" + std::to_string(attachment);
    }
  };
  // 16-bit depth at the depth attachment.
  static const Attributes _s_default_renderbuffer_attributes;

  static RenderbufferObject* create(int w, int h, Cacheable::Attributes* attributes);
  RenderbufferObject(int w, int h, const Attributes* attributes);
  ~RenderbufferObject() override;

  const Cacheable::Attributes* get_attributes() const override { return attributes_.get(); }
  const Attributes& attributes() const { return *attributes_; }
  uint32_t renderbuffer_id() const { return renderbuffer_id_; }
  // This overload would hide the release inherited from Ref, so the using line below brings that
  // one back into scope.
  void release(bool to_cache);
  using Ref::release;
  void _generate_renderbuffer();

 private:
  uint32_t renderbuffer_id_ = 0xFFFFFFFFu;
  std::unique_ptr<Attributes> attributes_;
};

}  // namespace ae
