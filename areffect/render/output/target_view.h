#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "areffect/render/math/vector.h"
#include "areffect/render/node/node.h"

// The pipeline's visible outputs: a view draws its input into the current
// context's default framebuffer with a rotation and a fill mode (0 stretch,
// 1 whole picture with bars, 2 fill and crop) and an optional watermark; a
// texture target draws the same way into a caller's texture.
namespace ae {

class GLProgram;
class TextureObject;

enum FillMode : int { FILL_MODE_STRETCH = 0, FILL_MODE_FIT = 1, FILL_MODE_FILL = 2 };

struct WatermarkTexInfo {
  int32_t texture = -1;
  float x = 0, y = 0, width = 0, height = 0;
};

// Told when a snapshot of a view is ready. A view takes no snapshot yet, so
// nothing is ever delivered to it.
class OnSnapShotFinishCallback {
 public:
  virtual ~OnSnapShotFinishCallback() = default;
};

class TargetView : public Target {
 public:
  static const std::string k_default_display_vertex_shader;
  static const std::string k_default_display_fragment_shader;

  explicit TargetView(FillMode mode);
  ~TargetView() override;
  void init();

  void set_input_texture_object(TextureObject* texture, RotationMode rotation, int index) override;
  using Target::set_input_texture_object;
  void set_fill_mode(FillMode mode);
  void on_size_changed(int w, int h) override;
  // Takes no snapshot and never calls the callback.
  virtual void read_pixel(OnSnapShotFinishCallback* callback);
  virtual void prepare_framebuffer();
  void update(int64_t time) override;
  void set_watermark_tex(bool on, const WatermarkTexInfo* info);
  // Strip-order tables of the rotation; values outside 1-7 give the
  // unrotated ones.
  static const float* _get_vertex_coordinate(RotationMode mode);
  static const float* _get_texture_coordinate(RotationMode mode);
  void _update_display_matrix();

  RotationMode rotation = NO_ROTATION;  // of the shown picture, set by the manager
  const Vector2& pos_scale() const { return pos_scale_; }

 protected:
  FillMode fill_mode_;
  std::unique_ptr<GLProgram> display_program_;
  int position_location_ = -1;
  int tex_coord_location_ = -1;
  int color_map_location_ = -1;
  int use_watermark_location_ = -1;
  int watermark_map_location_ = -1;
  int watermark_rect_location_ = -1;
  int pos_scale_location_ = -1;
  int32_t watermark_texture_ = -1;
  Vector2 pos_scale_{1, 1};
  bool watermark_enabled_ = false;
  float watermark_rect_[4] = {0, 0, 0, 0};
  float clear_color_[4] = {0, 0, 0, 0};
  bool display_dirty_ = true;
};

class TargetTexture : public TargetView {
 public:
  TargetTexture(FillMode mode, TextureObject* texture);
  ~TargetTexture() override;
  void set_texture_object(TextureObject* texture);
  void prepare_framebuffer() override;
  void update(int64_t time) override;

 private:
  TextureObject* output_texture_ = nullptr;
};

}  // namespace ae
