/*
 * Manages a GL texture lazily: setters record size, pixels and attributes on the CPU, and
 * get_texture does the GL work they call for. Pixels wait in pending_pixels_ under pending_mutex_
 * until get_texture uploads them. The flag texture_generated_ tells an own texture from an adopted
 * one and decides both deletion and caching. The flag need_regenerate_ asks get_texture for new
 * storage after a size change.
 */
#include "areffect/render/gl/texture_object.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <stb/stb_image.h>

#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/engine/base/utils/ar_utils.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/gl_api.h"

namespace ae {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Bytes of a w × h upload; 0 for formats nothing uploads into.
size_t upload_size(int32_t format, int w, int h) {
  // Negative sides count as 0; cast directly to size_t they would become huge. A 4 × 4 RGBA
  // picture takes 16 · 4 = 64 bytes.
  const size_t n = static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0);
  switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
      return n;
    case GL_RGBA:
      return n * 4;
    case GL_LUMINANCE_ALPHA:
      return n * 2;
    default:
      return 0;
  }
}

}  // namespace

const TextureObject::Attributes TextureObject::_s_default_texture_attributes(
    GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
    GL_TEXTURE_2D);

std::string TextureObject::Attributes::_get_hash() const {
  char buf[128];
  // Eight ints of at most 11 characters, seven colons and the terminator need 96 bytes, so the
  // text always fits.
  std::snprintf(buf, sizeof buf, "%d:%d:%d:%d:%d:%d:%d:%d", min_filter, mag_filter, wrap_s, wrap_t,
                internal_format, format, type, target);
  return buf;
}

TextureObject* TextureObject::create(int w, int h, Cacheable::Attributes* attributes) {
  const auto* a = dynamic_cast<const Attributes*>(attributes);
  return new (std::nothrow) TextureObject(w, h, false, a ? a : &_s_default_texture_attributes);
}

TextureObject::TextureObject(int w, int h, bool, const Attributes* attributes)
    : attributes_(std::make_unique<Attributes>(*attributes)) {
  width = w;
  height = h;
}

TextureObject::~TextureObject() {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  pending_pixels_.reset();
  // An adopted texture leaves the flag false, so its owner's GL name survives this object.
  if (texture_generated_) _destroy_texture();
}

void TextureObject::_generate_texture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  texture_id_ = id;
  const GLenum target = static_cast<GLenum>(attributes_->target);
  glBindTexture(target, id);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, attributes_->min_filter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, attributes_->mag_filter);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, attributes_->wrap_s);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, attributes_->wrap_t);
  // Storage is reserved here only for 2-D textures; the null data pointer leaves it to be filled
  // later by glTexSubImage2D, which needs existing storage.
  if (target == GL_TEXTURE_2D) {
    glTexImage2D(target, 0, attributes_->internal_format, width, height, 0,
                 static_cast<GLenum>(attributes_->format), static_cast<GLenum>(attributes_->type),
                 nullptr);
  }
  glBindTexture(target, 0);
  texture_generated_ = true;
}

void TextureObject::_destroy_texture() {
  if (texture_id_ != kNone) {
    const GLuint id = texture_id_;
    glDeleteTextures(1, &id);
  }
  texture_id_ = kNone;
  texture_generated_ = false;
}

// Storage is settled before pixels are uploaded, because the upload covers the full current width
// and height. After a resize from 64 × 64 to 128 × 128, the old texture is deleted, a new one is
// made, and only then do the pending bytes go in.
uint32_t TextureObject::get_texture() {
  if (texture_id_ == kNone) {
    _generate_texture();
    need_regenerate_ = false;
  } else if (need_regenerate_) {
    // When the current name is an adopted one it is merely replaced, not deleted.
    if (texture_generated_) _destroy_texture();
    _generate_texture();
    need_regenerate_ = false;
  }
  std::lock_guard<std::mutex> lock(pending_mutex_);
  if (pending_pixels_) {
    const GLenum target = static_cast<GLenum>(attributes_->target);
    glBindTexture(target, texture_id_);
    // Rows of any width: the pending buffer is tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(target, 0, 0, 0, width, height, static_cast<GLenum>(attributes_->format),
                    static_cast<GLenum>(attributes_->type), pending_pixels_.get());
    // Pixel store state belongs to the whole context, so GL's initial alignment of 4 is put back
    // for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(target, 0);
    pending_pixels_.reset();
  }
  return texture_id_;
}

void TextureObject::set_texture(uint32_t id, int w, int h, int target) {
  // This must run before texture_id_ is overwritten, or the own GL name would be lost without
  // being deleted.
  if (texture_generated_) _destroy_texture();
  texture_id_ = id;
  width = w;
  height = h;
  attributes_->target = target;
  // A regenerate request left from an earlier set_picture would make the next get_texture replace
  // the adopted name.
  need_regenerate_ = false;
}

void TextureObject::upload_pixels(const unsigned char* pixels) {
  if (pixels == nullptr) return;
  const size_t n = upload_size(attributes_->format, width, height);
  std::lock_guard<std::mutex> lock(pending_mutex_);
  // Only the latest picture is kept: one that get_texture has not yet consumed is dropped, even
  // when the new upload size is 0.
  pending_pixels_.reset();
  if (n == 0) return;
  pending_pixels_.reset(new unsigned char[n]);
  std::memcpy(pending_pixels_.get(), pixels, n);
}

bool TextureObject::has_pending_pixels() {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  return pending_pixels_ != nullptr;
}

// With folder "luts/", base "warm" and extension "png", grade 1 tries "luts/warm_low.png" and
// grade 2 "luts//warm_mid.png". Other grades leave the candidate empty and get path back.
std::string TextureObject::lut_variant_path(const std::string& path, int grade) {
  const utils::PathParts parts = utils::split_file_info(path);
  std::string candidate;
  if (grade == GRADE_POOR || grade == GRADE_LOW) {
    candidate = parts.folder + parts.base + "_low." + parts.extension;
  } else if (grade == GRADE_MIDDLE) {
    // The folder already ends in "/": one more does no harm to the path.
    candidate = parts.folder + "/" + parts.base + "_mid." + parts.extension;
  }
  if (!candidate.empty()) {
    if (std::FILE* f = std::fopen(candidate.c_str(), "rb")) {
      std::fclose(f);
      return candidate;
    }
  }
  return path;
}

void TextureObject::upload_pixel_from_path(const std::string& path) {
  if (path.empty()) return;
  const std::string chosen = lut_variant_path(
      path, AREngineConfigs::get_instance()->get_config_grade(CONFIG_LUT_QUALITY));
  int w = 0;
  int h = 0;
  int channels = 0;
  // The final 4 makes the decoder return four channels whatever the file holds; channels receives
  // the file's own count and is not used.
  stbi_uc* pixels = stbi_load(chosen.c_str(), &w, &h, &channels, 4);
  if (pixels == nullptr) return;
  set_picture(w, h, pixels);
  // The decoder's buffer can go at once because upload_pixels has made its own copy.
  stbi_image_free(pixels);
}

void TextureObject::set_picture(int w, int h, const unsigned char* pixels) {
  // The comparison must come before the new size is stored. Or-ing keeps an earlier request alive:
  // 64 to 128 and then 128 again, with no get_texture between, must still remake the texture.
  need_regenerate_ = need_regenerate_ || w != width || h != height;
  width = w;
  height = h;
  upload_pixels(pixels);
}

void TextureObject::release(bool to_cache) {
  // A texture that was adopted or never generated has no GL texture of its own to reuse, so it
  // only loses a reference.
  if (!to_cache || !texture_generated_) {
    Ref::release();
    return;
  }
  release_to_cache(this, &Context::texture_cache);
}

}  // namespace ae
