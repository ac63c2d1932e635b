#pragma once
// The strokes of one recognition input. Each stroke is scaled into the grid [64, 192] (never
// enlarged), resampled to an even spacing, searched for corners and fitted with cubic
// segments; only the segments' control points, mapped back to the stroke's own coordinates,
// are kept. The tracker is large (fixed tables for 350 strokes and 1024 grid points): its
// owner puts it on the heap.
#include <cstdint>

#include "rezizodivi/ocr_engine/stroke/stroke_corner.h"
#include "rezizodivi/ocr_engine/stroke/stroke_fiter.h"
#include "rezizodivi/ocr_engine/stroke/stroke_types.h"

namespace hwsdk {

// One kept stroke: p0 of the first segment, then p1, p2, p3 of every segment.
struct StrokeItem {
  ChainPoint* bzs = nullptr;
  uint32_t count = 0;
  StrokeBox box = {0, 0, 0, 0};

  StrokeItem() = default;
  StrokeItem(const StrokeItem&) = delete;
  StrokeItem& operator=(const StrokeItem&) = delete;
  ~StrokeItem() { release(); }

  // Replaces the chain by the segments mapped from the grid back to stroke coordinates.
  void set_bzs(const SegItem* segments, unsigned seg_count, float scale, const StrokeBox& box);
  void release();
  // Number of segments in the chain; 0 without one.
  unsigned segment_count() const { return count >= 4 ? (count - 1) / 3 : 0; }
};

// The resampled grid copy of the stroke being processed.
struct StrokeNormer {
  GridPoint points[kMaxGridPoints];
  uint32_t count = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  float scale = 1.0f;

  template <typename T>
  void input_points(const Point2D<T, int>* raw, unsigned raw_count);
};

class StrokeTracker {
 public:
  StrokeTracker();
  StrokeTracker(const StrokeTracker&) = delete;
  StrokeTracker& operator=(const StrokeTracker&) = delete;

  // Runs one stroke of a batch input through the pipeline and keeps it. A stroke without a
  // point, and every stroke after the 350th, is ignored.
  template <typename T>
  void append_points(const Point2D<T, int>* points, unsigned count);
  // The same for a streamed input; the union box is left alone.
  template <typename T>
  void append_points_stream(const Point2D<T, int>* points, unsigned count);
  // Frees the kept chains and starts a new input.
  void clear();

  unsigned strokes() const { return stroke_count; }
  const StrokeItem& stroke(unsigned i) const { return items[i]; }
  const StrokeBox& box() const { return union_box; }
  const StrokeNormer& normaliser() const { return normer; }
  const StrokeCorner& corner_finder() const { return corner; }
  const StrokeFiter& fitter() const { return fiter; }

 protected:
  // False when the stroke was ignored.
  template <typename T>
  bool track(const Point2D<T, int>* points, unsigned count, bool batch);

  bool first_stream_stroke;
  uint32_t stream_steps;
  StrokeItem items[kMaxStrokes];
  uint32_t stroke_count;
  StrokeBox union_box;
  StrokeNormer normer;
  StrokeCorner corner;
  StrokeFiter fiter;
  // Whether the last append kept its stroke, so that an ignored stroke yields no features.
  bool last_append_kept;
};

extern template void StrokeNormer::input_points<unsigned short>(const RawPoint*, unsigned);
extern template void StrokeTracker::append_points<unsigned short>(const RawPoint*, unsigned);
extern template void StrokeTracker::append_points_stream<unsigned short>(const RawPoint*, unsigned);

}  // namespace hwsdk
