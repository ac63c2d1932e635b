/*
 * Builds gesture events from raw finger data and supplies the texts for gesture kinds, swipe
 * directions and touch phases. The constructor collects the fingers first and averages them
 * afterwards, so the position covers whichever fingers are present. The text tables are indexed
 * directly by the codes in the header, so both must keep the same order.
 */
#include "areffect/engine/base/event/gesture_event.h"

namespace ae {

std::string GestureEvent::type_text(int kind) {
  static const char* const kTexts[] = {"gesture_click",
                                       "gesture_double_click",
                                       "gesture_long_press",
                                       "gesture_swipe",
                                       "gesture_single_finger_scroll",
                                       "gesture_two_finger_scroll",
                                       "gesture_two_finger_pinch",
                                       "gesture_two_finger_unpinch",
                                       "gesture_two_finger_rotate",
                                       "gesture_clear"};
  return kind >= 0 && kind < 10 ? kTexts[kind] : "gesture_none";
}

std::string GestureEvent::swipe_direction_text(int direction) {
  static const char* const kTexts[] = {"swipe_right", "swipe_left", "swipe_up", "swipe_down"};
  return direction >= 0 && direction < 4 ? kTexts[direction] : "swipe_none";
}

int GestureEvent::get_continuous_type_form_gesture_type(int kind) {
  // The cast folds both bounds into one test: -1 becomes a huge unsigned number, so it gives 1
  // just as 4 to 9 do.
  return static_cast<unsigned>(kind) < 4u ? 2 : 1;
}

int GestureEvent::set_gesture_continuous_type() {
  continuous_type = get_continuous_type_form_gesture_type(kind);
  return continuous_type;
}

GestureEvent::GestureEvent(GestureEventType kind_, int64_t time_, int f0_id, float f0_x,
                           float f0_y, float f0_a, float f0_b, int f1_id, float f1_x, float f1_y,
                           float f1_a, float f1_b, GestureSwipeDirection direction,
                           float delta_angle_, bool flag_)
    : kind(kind_), type(type_text(kind_)) {
  // An event of this kind keeps its defaults, so its time stays 0 and its continuous_type stays 0
  // instead of becoming 1.
  if (kind == GESTURE_NONE) return;
  set_gesture_continuous_type();
  time = time_;
  if (f0_id >= 0) {
    fingers.push_back({f0_id, f0_x, f0_y, f0_a, f0_b});
    finger_count = 1;
  }
  if (f1_id >= 0) {
    fingers.push_back({f1_id, f1_x, f1_y, f1_a, f1_b});
    finger_count = 2;
  }
  float x = 0;
  float y = 0;
  // Fingers at (100, 200) and (300, 400) give (200, 300); a single finger gives its own position.
  get_centra_point(x, y);
  pos = ARVec2(x, y);
  // The direction and the angle are kept just for the kinds they belong to. A pinch passed with
  // SWIPE_LEFT still ends up with SWIPE_NONE and the text "swipe_none".
  if (kind == GESTURE_SWIPE) swipe_direction = direction;
  swipe_direction_str = swipe_direction_text(swipe_direction);
  if (kind == GESTURE_TWO_FINGER_ROTATE) delta_angle = delta_angle_;
  flag = flag_;
}

bool GestureEvent::get_centra_point(ARVec2& out) const {
  // This check must come before the call, because the float form sets its outputs to 0 even
  // without fingers.
  if (fingers.empty()) return false;
  get_centra_point(out.x, out.y);
  return true;
}

void GestureEvent::get_centra_point(float& x, float& y) const {
  x = 0;
  y = 0;
  if (fingers.empty()) return;
  for (const FingerData& f : fingers) {
    x += f.x;
    y += f.y;
  }
  x /= static_cast<float>(fingers.size());
  y /= static_cast<float>(fingers.size());
}

std::string TouchEvent::get_phase_string(int phase_code) {
  static const char* const kTexts[] = {"touch_begin", "touch_move", "touch_end", "touch_cancel"};
  return phase_code >= 0 && phase_code < 4 ? kTexts[phase_code] : "";
}

}  // namespace ae
