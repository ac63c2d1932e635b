#pragma once
// The records the stroke code shares: points of raw input (unsigned 16-bit), of the normalised
// grid (bytes in [64, 192]) and of kept Bézier chains (signed 16-bit), boxes, fitted segments
// and per-point corner records. All are plain values.
#include <cstdint>

namespace hwsdk {

// W names the wider type used for arithmetic on the coordinates.
template <typename T, typename W>
struct Point2D {
  T x;
  T y;
};

template <typename T, typename W>
struct Rect2D {
  T x_min;
  T y_min;
  T x_max;
  T y_max;
};

using RawPoint = Point2D<unsigned short, int>;
using GridPoint = Point2D<unsigned char, int>;
using ChainPoint = Point2D<short, int>;
using StrokeBox = Rect2D<unsigned short, int>;

// One cubic segment in the normalised grid, with the indexes of the points it spans.
struct SegItem {
  GridPoint p0;
  GridPoint p1;
  GridPoint p2;
  GridPoint p3;
  uint16_t first;
  uint16_t last;
};

// angle: turning angle in 1/256 of a turn folded to 0..128 (128 straight, 0 reversal).
struct CornerItem {
  uint8_t angle;
  uint8_t is_corner;
  uint16_t left;
  uint16_t right;
};

constexpr unsigned kMaxStrokes = 350;
constexpr unsigned kMaxGridPoints = 1024;
constexpr unsigned kMaxSegments = 48;

}  // namespace hwsdk
