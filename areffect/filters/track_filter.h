#pragma once

#include "areffect/render/filter/filter.h"
#include "areffect/render/math/vector.h"

// Paints the trail of a finger into an alpha mask (black, alpha 1 where the
// finger passed) at a fixed 360 × 640. Two textures of its own take turns as
// output and as the previous mask, so the trail builds up frame by frame.
namespace ae {

class TrackFilter : public Filter {
 public:
  enum TouchState : int { TOUCH_IDLE = 0, TOUCH_MOVING = 1, TOUCH_FIRST_MOVE = 2 };

  static TrackFilter* create();
  ~TrackFilter() override;
  bool init();

  bool prepare_framebuffer() override;
  void draw() override;

  // A window position (pixels) to mask coordinates, letterboxed so the mask
  // keeps its own aspect.
  void generate_scaled_pos(Vector2& position) const;
  void set_current_position(const Vector2& window_position);
  void end_touch();
  // Non-positive sizes are ignored.
  void set_screen_size(const Vector2& size);

  int touch_state() const { return _touch_state; }
  const Vector2& current_position() const { return _curr_position; }
  const Vector2& last_position() const { return _last_position; }
  int mask_width() const { return _mask_width; }
  int mask_height() const { return _mask_height; }
  float track_width() const { return _track_width; }

  static const std::string k_track_fragment_shader_string;

 private:
  void create_textures();
  void release_textures();

  int _curr_position_location = -1;
  int _last_position_location = -1;
  int _init_location = -1;
  int _touch_state_location = -1;
  int _width_location = -1;
  int _height_location = -1;
  int _track_width_location = -1;
  int _fade_speed_location = -1;
  Vector2 _curr_position{-1.0f, -1.0f};
  Vector2 _last_position{-1.0f, -1.0f};
  bool _init = true;
  int _touch_state = TOUCH_IDLE;
  bool _started = false;
  int _window_width = 720;
  int _window_height = 1280;
  int _mask_width = 360;
  int _mask_height = 640;
  float _track_width = 0.08f;
  float _fade_speed = 0.0f;
  bool _drawn = true;
  bool _textures_needed = true;
  TextureObject* _textures[2] = {nullptr, nullptr};
  int _index = 0;
};

}  // namespace ae
