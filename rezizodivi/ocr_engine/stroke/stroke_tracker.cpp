/*
 * Runs each incoming stroke through normalising, corner search and curve fitting, and keeps the
 * resulting chain in the next free slot of items. track drives the stages in that order over the
 * shared members normer, corner and fiter, so these hold the state of the latest stroke only.
 * append_points also grows the union box, and both append methods record whether the stroke was
 * kept.
 */
#include "rezizodivi/ocr_engine/stroke/stroke_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hwsdk {

namespace {

constexpr float kGridSize = 128.0f;
constexpr int kGridOrigin = 64;

// With x_min 100 and a width of 256 the scale is 0.5, so x = 301 gives trunc(100.5 + 0.5) = 101
// and is stored as 165. chain_coordinate maps that back to 302, so a shrunk stroke returns only
// approximately.
uint8_t quantise(int v, int offset, float scale) {
  const float q = std::trunc(float(v + offset) * scale + 0.5f);
  return uint8_t(std::min(128.0f, std::max(0.0f, q)) + kGridOrigin);
}

// Raw coordinates above 32767 cannot be held by a chain point; they saturate instead of
// wrapping to the other side of the plane.
short chain_coordinate(uint8_t grid, float inverse_scale, int origin) {
  const long v = long(std::trunc(float(int(grid) - kGridOrigin) * inverse_scale + 0.5f)) + origin;
  return short(std::clamp<long>(v, -32768, 32767));
}

}  // namespace

void StrokeItem::release() {
  delete[] bzs;
  bzs = nullptr;
  count = 0;
}

void StrokeItem::set_bzs(const SegItem* segments, unsigned seg_count, float scale, const StrokeBox& b) {
  release();
  box = b;
  if (seg_count == 0) return;
  // Neighbouring segments share one chain point: two segments need 7 points, not 8. The p3 of one
  // segment serves as the p0 of the next.
  count = 3 * seg_count + 1;
  bzs = new ChainPoint[count]();
  const float inverse = 1.0f / scale;
  auto map = [&](const GridPoint& p) {
    return ChainPoint{chain_coordinate(p.x, inverse, box.x_min), chain_coordinate(p.y, inverse, box.y_min)};
  };
  bzs[0] = map(segments[0].p0);
  for (unsigned s = 0; s < seg_count; ++s) {
    bzs[3 * s + 1] = map(segments[s].p1);
    bzs[3 * s + 2] = map(segments[s].p2);
    bzs[3 * s + 3] = map(segments[s].p3);
  }
}

template <typename T>
void StrokeNormer::input_points(const Point2D<T, int>* raw, unsigned raw_count) {
  count = 0;
  if (raw_count == 0) return;
  points[0] = {quantise(raw[0].x, offset_x, scale), quantise(raw[0].y, offset_y, scale)};
  count = 1;
  for (unsigned i = 1; i < raw_count && count < kMaxGridPoints; ++i) {
    const GridPoint next = {quantise(raw[i].x, offset_x, scale), quantise(raw[i].y, offset_y, scale)};
    // A copy, because points[count - 1] moves on while the gap is filled and the interpolation
    // needs its fixed start.
    const GridPoint last = points[count - 1];
    const float dx = float(int(next.x) - int(last.x));
    const float dy = float(int(next.y) - int(last.y));
    const float d = std::sqrt(dx * dx + dy * dy);
    // Measured from the last kept point, so slow movement adds up until it passes 1.5. A diagonal
    // step of one unit (1.41) is skipped.
    if (d <= 1.5f) continue;
    if (d > 2.0f) {
      // Fill a jump so that the points stay about two grid units apart.
      const int k = int(d * 0.5f);
      // A distance of 9 gives k = 4: three points are inserted 2.25 apart and next closes the last
      // gap. Below a distance of 4, k is 1 and nothing is inserted.
      for (int j = 1; j < k && count < kMaxGridPoints; ++j) {
        points[count++] = {uint8_t(float(last.x) + float(j) * dx / float(k) + 0.5f),
                           uint8_t(float(last.y) + float(j) * dy / float(k) + 0.5f)};
      }
      // The filling may have used the last entry, and next would then be written past the table.
      if (count >= kMaxGridPoints) break;
    }
    points[count++] = next;
  }
}

StrokeTracker::StrokeTracker()
    : first_stream_stroke(true), stream_steps(0), stroke_count(0), union_box{0, 0, 0, 0},
      last_append_kept(false) {
  std::memset(normer.points, 0, sizeof(normer.points));
}

// Releases only the slots in use; the box of the other slots is still zero from construction or an
// earlier clear.
void StrokeTracker::clear() {
  for (unsigned i = 0; i < stroke_count; ++i) {
    items[i].release();
    items[i].box = {0, 0, 0, 0};
  }
  stroke_count = 0;
  first_stream_stroke = true;
  stream_steps = 0;
  last_append_kept = false;
}

template <typename T>
bool StrokeTracker::track(const Point2D<T, int>* points, unsigned count, bool batch) {
  if (count == 0 || points == nullptr || stroke_count >= kMaxStrokes) return false;
  // The slot is taken before the stages run, so stroke_count already includes this stroke when the
  // union box is updated.
  StrokeItem& slot = items[stroke_count++];
  StrokeBox b = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (unsigned i = 1; i < count; ++i) {
    b.x_min = std::min(b.x_min, points[i].x);
    b.y_min = std::min(b.y_min, points[i].y);
    b.x_max = std::max(b.x_max, points[i].x);
    b.y_max = std::max(b.y_max, points[i].y);
  }
  const int width = int(b.x_max) - int(b.x_min);
  const int height = int(b.y_max) - int(b.y_min);
  normer.offset_x = -int(b.x_min);
  normer.offset_y = -int(b.y_min);
  // A single dot has width and height 0 and takes scale 1, which avoids a division by zero here
  // and in set_bzs.
  normer.scale = width <= 128 && height <= 128 ? 1.0f : kGridSize / float(std::max(width, height));
  normer.input_points(points, count);
  // The corner records point into normer.points, so the fit has to run before another stroke
  // overwrites them.
  const unsigned examined = corner.input(normer.points, normer.count);
  fiter.input(corner.corner_items(), normer.points, examined);
  slot.set_bzs(fiter.segments(), fiter.segment_count(), normer.scale, b);
  if (batch) {
    // clear leaves union_box as it was; the first stroke of a batch replaces it here.
    if (stroke_count == 1) {
      union_box = b;
    } else {
      union_box.x_min = std::min(union_box.x_min, b.x_min);
      union_box.y_min = std::min(union_box.y_min, b.y_min);
      union_box.x_max = std::max(union_box.x_max, b.x_max);
      union_box.y_max = std::max(union_box.y_max, b.y_max);
    }
  }
  return true;
}

template <typename T>
void StrokeTracker::append_points(const Point2D<T, int>* points, unsigned count) {
  last_append_kept = track(points, count, true);
}

template <typename T>
void StrokeTracker::append_points_stream(const Point2D<T, int>* points, unsigned count) {
  last_append_kept = track(points, count, false);
}

// The template bodies live in this source file, so users of the header link against these
// instantiations for 16-bit raw points.
template void StrokeNormer::input_points<unsigned short>(const RawPoint*, unsigned);
template void StrokeTracker::append_points<unsigned short>(const RawPoint*, unsigned);
template void StrokeTracker::append_points_stream<unsigned short>(const RawPoint*, unsigned);

}  // namespace hwsdk
