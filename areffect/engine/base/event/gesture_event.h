#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "areffect/engine/base/math/ar_math.h"

// Touches and recognised gestures as the embedding side reports them; the
// scripts' touch and gesture handlers receive them.
namespace ae {

enum GestureEventType : int {
  GESTURE_NONE = -1,
  GESTURE_CLICK = 0,
  GESTURE_DOUBLE_CLICK = 1,
  GESTURE_LONG_PRESS = 2,
  GESTURE_SWIPE = 3,
  GESTURE_SINGLE_FINGER_SCROLL = 4,
  GESTURE_TWO_FINGER_SCROLL = 5,
  GESTURE_TWO_FINGER_PINCH = 6,
  GESTURE_TWO_FINGER_UNPINCH = 7,
  GESTURE_TWO_FINGER_ROTATE = 8,
  GESTURE_CLEAR = 9,
};

enum GestureSwipeDirection : int {
  SWIPE_NONE = -1,
  SWIPE_RIGHT = 0,
  SWIPE_LEFT = 1,
  SWIPE_UP = 2,
  SWIPE_DOWN = 3,
};

class GestureEvent {
 public:
  struct FingerData {
    int id = 0;
    float x = 0;
    float y = 0;
    float extra0 = 0;  // carried unchanged
    float extra1 = 0;
  };

  GestureEvent() = default;
  // A finger with a negative id is absent. For kind -1 nothing but the type
  // text is set.
  GestureEvent(GestureEventType kind, int64_t time, int f0_id, float f0_x, float f0_y,
               float f0_a, float f0_b, int f1_id, float f1_x, float f1_y, float f1_a, float f1_b,
               GestureSwipeDirection direction, float delta_angle, bool flag);
  GestureEvent(int kind, int64_t time, int f0_id, float f0_x, float f0_y, float f0_a, float f0_b,
               int f1_id, float f1_x, float f1_y, float f1_a, float f1_b, int direction,
               float delta_angle, bool flag)
      : GestureEvent(static_cast<GestureEventType>(kind), time, f0_id, f0_x, f0_y, f0_a, f0_b,
                     f1_id, f1_x, f1_y, f1_a, f1_b, static_cast<GestureSwipeDirection>(direction),
                     delta_angle, flag) {}

  static std::string type_text(int kind);
  static std::string swipe_direction_text(int direction);
  // 2 for kinds 0-3 (as unsigned, so -1 too), else 1.
  static int get_continuous_type_form_gesture_type(int kind);

  std::string get_type_string() const { return type_text(kind); }
  std::string get_swipe_direction_string() const { return swipe_direction_text(swipe_direction); }
  int get_gesture_continuous_type() const { return continuous_type; }
  int set_gesture_continuous_type();
  // False, writing nothing, without fingers.
  bool get_centra_point(ARVec2& out) const;
  // (0, 0) without fingers.
  void get_centra_point(float& x, float& y) const;

  GestureEventType kind = GESTURE_NONE;
  GestureSwipeDirection swipe_direction = SWIPE_NONE;
  int continuous_type = 0;
  int finger_count = 0;
  std::string type = "gesture_none";
  std::string swipe_direction_str = "swipe_none";
  float delta_angle = 0;
  int64_t time = 0;
  ARVec2 pos;
  bool flag = false;
  std::vector<FingerData> fingers;
};

struct TouchEvent {
  uint32_t touch_id = 0;
  float x = 0;
  float y = 0;
  float delta_x = 0;
  float delta_y = 0;
  int64_t time = 0;
  int phase_code = 0;  // 0 begin, 1 move, 2 end, 3 cancel
  std::string phase;
  float pressure = 0;

  // "touch_begin" … "touch_cancel" for 0-3, "" otherwise.
  static std::string get_phase_string(int phase_code);
  std::string get_phase_string() const { return get_phase_string(phase_code); }
};

}  // namespace ae
