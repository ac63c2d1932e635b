#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "areffect/render/base/ref.h"

// A GL texture of the render core, or a wrapper of a texture someone else
// owns. Pixels handed to upload_pixels (from any thread) are copied and go
// to GL at the next get_texture. GL calls need the GL context current.
namespace ae {

class TextureObject : public Cacheable {
 public:
  struct Attributes : Cacheable::Attributes {
    int32_t min_filter, mag_filter, wrap_s, wrap_t, internal_format, format, type, target;
    Attributes(int32_t min, int32_t mag, int32_t ws, int32_t wt, int32_t internal, int32_t fmt,
               int32_t ty, int32_t tgt)
        : min_filter(min), mag_filter(mag), wrap_s(ws), wrap_t(wt), internal_format(internal),
          format(fmt), type(ty), target(tgt) {}
    std::string _get_hash() const override;
  };
  // Linear, clamp to edge, RGBA bytes, 2-D.
  static const Attributes _s_default_texture_attributes;

  // No GL call. Attributes of another kind (or null) count as the defaults.
  static TextureObject* create(int w, int h, Cacheable::Attributes* attributes);
  TextureObject(int w, int h, bool unused, const Attributes* attributes);
  ~TextureObject() override;

  bool need_be_cached() override { return texture_generated_; }
  const Cacheable::Attributes* get_attributes() const override { return attributes_.get(); }
  const Attributes& attributes() const { return *attributes_; }

  // The GL name, made, remade at a new size or filled with pending pixels
  // first as needed.
  uint32_t get_texture();
  // Adopts a foreign texture (deleting an own one first); it is never
  // deleted here and such a texture is not cached.
  void set_texture(uint32_t id, int w, int h, int target);
  // Copies the bytes a w × h picture of the texture's format takes; null is
  // ignored.
  void upload_pixels(const unsigned char* pixels);
  bool has_pending_pixels();
  // Decodes an image file (8-bit RGBA) into the pending upload, taking the
  // picture's size; the "_low" or "_mid" variant of the colour-table quality
  // grade is preferred when it exists. A file that does not decode changes
  // nothing.
  void upload_pixel_from_path(const std::string& path);
  // The "_low" (grades 0 and 1) or "_mid" (grade 2) variant of a picture
  // file when that file opens, else path itself.
  static std::string lut_variant_path(const std::string& path, int grade);
  // Takes a picture of another size too: the GL texture is remade at the
  // new size at the next get_texture, then filled.
  void set_picture(int w, int h, const unsigned char* pixels);
  // Back to the context's texture cache at the last reference when to_cache
  // and the texture is its own; otherwise deleted then.
  void release(bool to_cache);
  using Ref::release;

  void _generate_texture();
  void _destroy_texture();

  int64_t get_timestamp() const { return timestamp_; }
  void set_timestamp(int64_t t) { timestamp_ = t; }
  bool texture_generated() const { return texture_generated_; }

 private:
  bool texture_generated_ = false;
  std::unique_ptr<Attributes> attributes_;
  uint32_t texture_id_ = 0xFFFFFFFFu;
  std::unique_ptr<unsigned char[]> pending_pixels_;
  std::mutex pending_mutex_;
  bool need_regenerate_ = false;
  int64_t timestamp_ = 0;
};

}  // namespace ae
