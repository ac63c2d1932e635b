/*
 * Checks how a gesture event is built from a kind number and up to two fingers, and how its codes
 * turn into text. A helper fills in the constructor arguments that do not vary, and a table of
 * cases then covers type name, swipe direction, centre point and angle together. The remaining
 * tests cover the kind that stores nothing and the codes outside the known ranges.
 */
#include "areffect/engine/base/event/gesture_event.h"

#include <gtest/gtest.h>

namespace {

using ae::GestureEvent;

// A finger index of -1 means that finger is absent. Time 42 and the flag true are fixed here, so a
// test can tell stored arguments from start values.
GestureEvent make(int kind, int f0, float x0, float y0, int f1, float x1, float y1,
                  int direction = -1, float angle = 0) {
  return GestureEvent(kind, 42, f0, x0, y0, 0.5f, 0.25f, f1, x1, y1, 0, 0, direction, angle, true);
}

TEST(GestureEventTest, EventsFromFingerData) {
  // Inputs come first, expected results after them. fingers is the size of the stored list and
  // count the reported finger_count, kept apart because they can differ.
  struct Case {
    int kind, f0;
    float x0, y0;
    int f1;
    float x1, y1;
    int direction;
    float angle;
    const char* type;
    const char* swipe;
    int continuous, fingers, count;
    float cx, cy, want_angle;
  };
  // The centre is the mean of the stored fingers, so (0, 0) and (10, 10) give (5, 5). Direction 2
  // reads as swipe_up for kind 3 but is ignored for kind 4, and an angle of 0.75 is kept for kind
  // 8 but dropped for kind 7.
  const Case cases[] = {
      {0, 1, 10, 20, -1, 0, 0, -1, 0, "gesture_click", "swipe_none", 2, 1, 1, 10, 20, 0},
      {6, 1, 0, 0, 2, 10, 10, -1, 0, "gesture_two_finger_pinch", "swipe_none", 1, 2, 2, 5, 5, 0},
      {3, 1, 4, 4, -1, 0, 0, 2, 0, "gesture_swipe", "swipe_up", 2, 1, 1, 4, 4, 0},
      {4, 1, 4, 4, -1, 0, 0, 2, 0, "gesture_single_finger_scroll", "swipe_none", 1, 1, 1, 4, 4, 0},
      // Finger 1 alone: one finger stored, the count says 2.
      {1, -1, 0, 0, 0, 6, 8, -1, 0, "gesture_double_click", "swipe_none", 2, 1, 2, 6, 8, 0},
      {8, 1, 0, 0, 2, 2, 0, -1, 0.75f, "gesture_two_finger_rotate", "swipe_none", 1, 2, 2, 1, 0,
       0.75f},
      {7, 1, 0, 0, 2, 2, 0, -1, 0.75f, "gesture_two_finger_unpinch", "swipe_none", 1, 2, 2, 1, 0,
       0},
      {9, -1, 0, 0, -1, 0, 0, -1, 0, "gesture_clear", "swipe_none", 1, 0, 0, 0, 0, 0},
      {12, 1, 1, 1, -1, 0, 0, 0, 0, "gesture_none", "swipe_none", 1, 1, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const GestureEvent e = make(c.kind, c.f0, c.x0, c.y0, c.f1, c.x1, c.y1, c.direction, c.angle);
    EXPECT_EQ(e.get_type_string(), c.type);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.get_swipe_direction_string(), c.swipe);
    EXPECT_EQ(e.get_gesture_continuous_type(), c.continuous);
    EXPECT_EQ(e.fingers.size(), static_cast<size_t>(c.fingers));
    EXPECT_EQ(e.finger_count, c.count);
    EXPECT_EQ(e.pos.x, c.cx);
    EXPECT_EQ(e.pos.y, c.cy);
    EXPECT_EQ(e.delta_angle, c.want_angle);
    EXPECT_EQ(e.time, 42);
    EXPECT_TRUE(e.flag);
  }
}

TEST(GestureEventTest, KindNoneKeepsTheStartValues) {
  // Two fingers, a direction and an angle are passed, yet none of them is stored: time stays 0
  // instead of 42.
  const GestureEvent e = make(-1, 1, 3, 3, 2, 5, 5, 2, 1.0f);
  EXPECT_EQ(e.get_type_string(), "gesture_none");
  EXPECT_TRUE(e.fingers.empty());
  EXPECT_EQ(e.finger_count, 0);
  EXPECT_EQ(e.time, 0);
  EXPECT_EQ(e.continuous_type, 0);
  EXPECT_FALSE(e.flag);
  ae::ARVec2 out(9, 9);
  // Without fingers the two overloads differ: the vector form returns false and leaves its output
  // alone, while the float form overwrites both values with 0.
  EXPECT_FALSE(e.get_centra_point(out));
  EXPECT_EQ(out.x, 9);
  float x = 7, y = 7;
  e.get_centra_point(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The static lookup gives 1 for this kind although the event's own continuous_type stayed 0.
  EXPECT_EQ(GestureEvent::get_continuous_type_form_gesture_type(-1), 1);
}

TEST(GestureEventTest, DirectionAndPhaseTexts) {
  const char* directions[] = {"swipe_right", "swipe_left", "swipe_up", "swipe_down"};
  for (int d = 0; d < 4; ++d) EXPECT_EQ(GestureEvent::swipe_direction_text(d), directions[d]);
  EXPECT_EQ(GestureEvent::swipe_direction_text(-1), "swipe_none");
  EXPECT_EQ(GestureEvent::swipe_direction_text(4), "swipe_none");
  const char* phases[] = {"touch_begin", "touch_move", "touch_end", "touch_cancel"};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(ae::TouchEvent::get_phase_string(p), phases[p]);
  // Unknown phases give an empty text, unlike unknown swipe directions, which have a name of their
  // own.
  EXPECT_EQ(ae::TouchEvent::get_phase_string(7), "");
  EXPECT_EQ(ae::TouchEvent::get_phase_string(-1), "");
  ae::TouchEvent t;
  t.phase_code = 2;
  EXPECT_EQ(t.get_phase_string(), "touch_end");
}

}  // namespace
