/*
 * Gives each grid point a turning angle and marks the sharp local minima as corners. input keeps
 * the point pointer and runs cal_angle before cal_corner, which needs the angles and the support
 * indexes left and right that cal_angle stored in items. The static find_corner later changes the
 * same kind of records when a piece has to be split.
 */
#include "rezizodivi/ocr_engine/stroke/stroke_corner.h"

#include <cstdlib>
#include <cstring>

namespace hwsdk {

// round(atan(i / 64) * 128 / pi): the direction code of slope i / 64 in the first octant.
const uint8_t StrokeCorner::_s_atan_val[65] = {
    0,  1,  1,  2,  3,  3,  4,  4,  5,  6,  6,  7,  8,  8,  9,  9,  10, 11, 11, 12, 12, 13,
    13, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24,
    25, 25, 25, 26, 26, 27, 27, 27, 28, 28, 29, 29, 29, 30, 30, 30, 31, 31, 31, 32, 32};

namespace {

// Squared, so a support point lies at least about 7.07 grid units away and no square root is
// needed.
constexpr int kSupportDistance2 = 50;
// About 117 degrees: the path must bend by 45 units or more from straight (128) to count.
constexpr uint8_t kCornerAngle = 83;

int distance2(const GridPoint& a, const GridPoint& b) {
  const int dx = int(a.x) - int(b.x);
  const int dy = int(a.y) - int(b.y);
  return dx * dx + dy * dy;
}

}  // namespace

StrokeCorner::StrokeCorner() : points(nullptr), count(0) { std::memset(items, 0, sizeof(items)); }

// The smaller side is divided by the larger, so the index stays below 64. For (-3, 4) it is 64 * 3
// / 4 = 48, t[48] is 26 and the result is 64 + 26 = 90. Two equal points give 32.
uint8_t StrokeCorner::ratio_drc(int dx, int dy) {
  const uint8_t* t = _s_atan_val;
  if (dy == 0) return dx > 0 ? 0 : dx < 0 ? 128 : 32;
  if (dx == 0) return dy > 0 ? 64 : 192;
  if (dx > 0 && dy > 0) {
    if (dx > dy) return t[64 * dy / dx];
    if (dx == dy) return 32;
    return uint8_t(64 - t[64 * dx / dy]);
  }
  if (dx < 0 && dy > 0) {
    if (-dx < dy) return uint8_t(64 + t[64 * -dx / dy]);
    if (-dx == dy) return 96;
    return uint8_t(128 - t[64 * dy / -dx]);
  }
  if (dx < 0 && dy < 0) {
    if (-dy < -dx) return uint8_t(128 + t[64 * -dy / -dx]);
    if (dy == dx) return 160;
    return uint8_t(192 - t[64 * -dx / -dy]);
  }
  if (-dy > dx) return uint8_t(192 + t[64 * dx / -dy]);
  if (-dy == dx) return 224;
  // A slope below 1/64 reads 0 from the table, and 256 has to wrap to direction 0.
  return uint8_t((256 - t[64 * -dy / dx]) % 256);
}

uint8_t StrokeCorner::point_drc(const GridPoint& a, const GridPoint& b) {
  return ratio_drc(int(b.x) - int(a.x), int(b.y) - int(a.y));
}

// Takes the shorter way round: 250 and 10 differ by 240, which folds to 16.
uint8_t StrokeCorner::drc_angle(uint8_t d1, uint8_t d2) {
  const int d = std::abs(int(d1) - int(d2));
  return uint8_t(d <= 128 ? d : 256 - d);
}

uint8_t StrokeCorner::pt_angle(const GridPoint& a, const GridPoint& c, const GridPoint& b) {
  return drc_angle(point_drc(c, a), point_drc(c, b));
}

unsigned StrokeCorner::input(const GridPoint* pts, unsigned n) {
  points = pts;
  count = n < kMaxGridPoints ? n : kMaxGridPoints;
  cal_angle();
  cal_corner();
  return count;
}

void StrokeCorner::cal_angle() {
  const unsigned n = count;
  for (unsigned k = 0; k < n; ++k) {
    CornerItem& item = items[k];
    bool has_left = false;
    bool has_right = false;
    item.left = 0;
    item.right = uint16_t(n - 1);
    for (unsigned j = k; j-- > 0;) {
      if (distance2(points[j], points[k]) >= kSupportDistance2) {
        item.left = uint16_t(j);
        has_left = true;
        break;
      }
    }
    for (unsigned j = k + 1; j < n; ++j) {
      if (distance2(points[j], points[k]) >= kSupportDistance2) {
        item.right = uint16_t(j);
        has_right = true;
        break;
      }
    }
    // Both end points keep 128, so they are never flagged by cal_corner.
    int local = 128;
    if (k == 0) {
      local = 128;
    } else if (k >= 2 && k + 2 < n) {
      local = pt_angle(points[k - 2], points[k], points[k + 2]);
    } else if (k + 1 < n) {
      local = pt_angle(points[k - 1], points[k], points[k + 1]);
    }
    // Without support on both sides the local angle stands in, and the blend below then returns it
    // unchanged.
    const int support =
        has_left && has_right ? pt_angle(points[item.left], points[k], points[item.right]) : local;
    item.angle = uint8_t((local + 7 * support) >> 3);
  }
}

void StrokeCorner::cal_corner() {
  for (unsigned i = 0; i < count; ++i) {
    CornerItem& item = items[i];
    item.is_corner = 0;
    if (item.angle > kCornerAngle) continue;
    bool lowest = true;
    for (unsigned j = item.left; j <= item.right && lowest; ++j) {
      if (j == i) continue;
      // Of equal minima the last one wins.
      if (items[j].angle < item.angle || (items[j].angle == item.angle && j > i)) lowest = false;
    }
    item.is_corner = lowest ? 1 : 0;
  }
}

// Cost is the angle plus half the distance from the middle: angle 100 at 20 points away costs 110
// and beats a middle point of 120. The middle is itself a candidate and costs at most 128, so the
// winning cost fits the angle byte.
unsigned StrokeCorner::find_corner(CornerItem* items, unsigned first, unsigned last) {
  const unsigned mid = (first + last) >> 1;
  unsigned winner = mid;
  unsigned cost = 0;
  if (first + 2 < last) {
    cost = ~0u;
    for (unsigned i = first + 1; i + 2 <= last; ++i) {
      const unsigned distance = i > mid ? i - mid : mid - i;
      const unsigned c = items[i].angle + (distance >> 1);
      if (c < cost) {
        cost = c;
        winner = i;
      }
    }
  }
  // The support span was measured over the whole stroke, so this can clear a flag outside
  // first..last too.
  for (unsigned j = items[winner].left; j <= items[winner].right; ++j) {
    items[j].angle = 128;
    items[j].is_corner = 0;
  }
  items[winner].angle = uint8_t(cost);
  items[winner].is_corner = 1;
  return winner;
}

}  // namespace hwsdk
