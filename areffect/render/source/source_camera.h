#pragma once

#include <cstdint>

#include "areffect/render/node/node.h"

// The pipeline's camera input: two-plane frames (luma and interleaved
// chroma, from memory or as GL textures) go through its YUV cache filter to
// RGBA; an RGBA texture goes to the targets as it is. Textures are reused
// while the frame size stays.
namespace ae {

class YUVCacheFilter;

class SourceCamera : public Source {
 public:
  static SourceCamera* create();
  SourceCamera();
  ~SourceCamera() override;

  virtual void set_frame_data(const void* luma, const void* chroma, int width, int height,
                              RotationMode rotation);
  virtual void set_yuv_texture(uint32_t luma, uint32_t chroma, int width, int height,
                               RotationMode rotation);
  virtual void set_rgba_texture(uint32_t name, int width, int height, RotationMode rotation);
  void update_targets(int64_t time) override;
  void update_targets_with_texture(TextureObject* frame, int64_t time);

  TextureObject* chroma_texture() const { return chroma_texture_; }
  YUVCacheFilter* yuv_filter() const { return yuv_filter_; }

 private:
  // Keeps `slot` when it is w × h, else takes one of that size and format.
  static bool reuse_or_fetch(TextureObject*& slot, int w, int h, int format);

  TextureObject* chroma_texture_ = nullptr;
  YUVCacheFilter* yuv_filter_ = nullptr;
  bool yuv_input_ = false;
};

}  // namespace ae
