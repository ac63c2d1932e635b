#pragma once
// Corners of a normalised stroke. Directions are one byte, 1/256 of a turn from +x towards +y,
// found from a 65-entry arctangent table and integer divisions so that no trigonometry runs
// per point.
#include <cstdint>

#include "rezizodivi/ocr_engine/stroke/stroke_types.h"

namespace hwsdk {

class StrokeCorner {
 public:
  StrokeCorner();

  // Examines min(count, 1024) points: turning angles, then corner flags. Returns the number
  // examined. The points are not copied and must outlive the records' use.
  unsigned input(const GridPoint* points, unsigned count);
  void cal_angle();
  void cal_corner();
  const CornerItem* corner_items() const { return items; }
  CornerItem* corner_items() { return items; }
  unsigned point_count() const { return count; }

  // Marks the split point of a piece first..last that did not fit and returns it: the point
  // nearest the middle with the sharpest turn. Its neighbourhood loses its corner flags.
  static unsigned find_corner(CornerItem* items, unsigned first, unsigned last);
  static uint8_t ratio_drc(int dx, int dy);
  static uint8_t point_drc(const GridPoint& a, const GridPoint& b);
  static uint8_t drc_angle(uint8_t d1, uint8_t d2);
  // The angle at c between the directions towards a and towards b; 128 for a straight run.
  static uint8_t pt_angle(const GridPoint& a, const GridPoint& c, const GridPoint& b);

  static const uint8_t _s_atan_val[65];

 private:
  CornerItem items[kMaxGridPoints];
  const GridPoint* points;
  uint32_t count;
};

}  // namespace hwsdk
