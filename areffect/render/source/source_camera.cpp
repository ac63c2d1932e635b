/*
 * Holds the latest camera frame in textures and hands it to the targets. A setter stores either
 * separate luma and chroma planes or one RGBA texture, along with the rotation. update_targets
 * then runs the planes through the YUV filter, or takes the RGBA texture as it is, and passes the
 * result on.
 */
#include "areffect/render/source/source_camera.h"

#include <new>

#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"

namespace ae {

SourceCamera* SourceCamera::create() { return new (std::nothrow) SourceCamera(); }

SourceCamera::SourceCamera() : yuv_filter_(YUVCacheFilter::create(1)) {}

SourceCamera::~SourceCamera() {
  if (chroma_texture_ != nullptr) chroma_texture_->release(true);
  if (yuv_filter_ != nullptr) yuv_filter_->Source::release();
}

// Returns true when the slot received another texture, which is how the callers know that the YUV
// filter must change its size.
bool SourceCamera::reuse_or_fetch(TextureObject*& slot, int w, int h, int format) {
  if (slot != nullptr && slot->width == w && slot->height == h) return false;
  if (slot != nullptr) slot->release(true);
  auto a = TextureObject::_s_default_texture_attributes;
  a.internal_format = a.format = format;
  slot = Context::get_instance()->texture_cache()->fetch_object(w, h, &a);
  return true;
}

void SourceCamera::set_frame_data(const void* luma, const void* chroma, int width, int height,
                                  RotationMode rotation) {
  if (reuse_or_fetch(texture_object_, width, height, GL_LUMINANCE) && yuv_filter_ != nullptr) {
    yuv_filter_->set_need_change_tex_size();
  }
  texture_object_->upload_pixels(static_cast<const unsigned char*>(luma));
  // Chroma has half the luma size each way and two components per texel: a 1280x720 frame has
  // 640x360 chroma. Odd sizes round down.
  reuse_or_fetch(chroma_texture_, width / 2, height / 2, GL_LUMINANCE_ALPHA);
  chroma_texture_->upload_pixels(static_cast<const unsigned char*>(chroma));
  yuv_input_ = true;
  rotation_ = rotation;
}

void SourceCamera::set_yuv_texture(uint32_t luma, uint32_t chroma, int width, int height,
                                   RotationMode rotation) {
  yuv_input_ = true;
  if (reuse_or_fetch(texture_object_, width, height, GL_LUMINANCE) && yuv_filter_ != nullptr) {
    yuv_filter_->set_need_change_tex_size();
  }
  texture_object_->set_texture(luma, width, height, GL_TEXTURE_2D);
  reuse_or_fetch(chroma_texture_, width / 2, height / 2, GL_LUMINANCE_ALPHA);
  chroma_texture_->set_texture(chroma, width / 2, height / 2, GL_TEXTURE_2D);
  rotation_ = rotation;
}

void SourceCamera::set_rgba_texture(uint32_t name, int width, int height, RotationMode rotation) {
  // Makes update_targets skip the conversion; the chroma texture stays for a later YUV frame.
  yuv_input_ = false;
  reuse_or_fetch(texture_object_, width, height, GL_RGBA);
  texture_object_->set_texture(name, width, height, GL_TEXTURE_2D);
  rotation_ = rotation;
}

void SourceCamera::update_targets(int64_t time) {
  // Set before any target runs, because each one that reports back lowers it through on_updated.
  pending_updates_ = static_cast<int>(targets_.size());
  if (pending_updates_ == 0) return;
  TextureObject* frame = texture_object_;
  if (yuv_input_) {
    if (yuv_filter_ == nullptr) return;
    // The filter gets no rotation because the targets receive rotation_ with the converted frame;
    // otherwise it would be applied twice.
    yuv_filter_->set_input_texture_object(texture_object_, NO_ROTATION, 0);
    yuv_filter_->set_input_texture_object(chroma_texture_, NO_ROTATION, 1);
    yuv_filter_->update(0);
    frame = yuv_filter_->get_texture_at_index(0);
  }
  update_targets_with_texture(frame, time);
}

void SourceCamera::update_targets_with_texture(TextureObject* frame, int64_t time) {
  // The loop walks a copy, so a target may attach or detach others during its update without
  // upsetting the iteration.
  const std::map<Target*, int> targets = targets_;
  for (const auto& [t, index] : targets) {
    // The filter produced this frame, so feeding it back would make it read its own output.
    if (t == static_cast<Target*>(yuv_filter_)) continue;
    t->set_input_texture_object(frame, rotation_, index);
    // A target with several inputs keeps this one and waits until the others are present.
    if (t->is_prepared()) t->update(time);
  }
}

}  // namespace ae
