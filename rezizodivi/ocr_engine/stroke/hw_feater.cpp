/*
 * Turns strokes, given as chains of cubic curve control points, into steps of eight floats: one
 * per curve segment and one for each pen lift between strokes. The batch path takes all strokes at
 * once, with a divisor from batch_norm and optional clipping. The streaming path writes only the
 * newest stroke, with the fixed divisor and no clipping. There seqlen_stream must run before
 * output_feats_stream, because it updates the step total that the latter checks and reads the
 * first-stroke flag that the latter clears.
 */
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hwsdk {

namespace {

constexpr int kFixedNorm = 128;
constexpr unsigned kSmallestHeightNorm = 64;

// Raw coordinates span 16 bits, so squares are summed in 64 bits.
float length(int dx, int dy) {
  return std::sqrt(float(int64_t(dx) * dx + int64_t(dy) * dy));
}

// Cosine between a control arm and the chord; 1 when either is within a unit.
float arm_cosine(int ax, int ay, float arm, int cx, int cy, float chord) {
  if (arm <= 1.0f || chord <= 1.0f) return 1.0f;
  return float(int64_t(ax) * cx + int64_t(ay) * cy) / (arm * chord);
}

// Only the five lengths and offsets are clipped; the cosines and the pen flag after them need no
// limit.
void clip_steps(float* out) {
  for (int i = 0; i < 5; ++i) out[i] = std::min(1.0f, std::max(-1.0f, out[i]));
}

// The end of a stroke's chain and the start of the next; a stroke without a chain lends the
// other side's point, so the pen-up step is still written and the counts stay aligned.
void pen_up_points(const StrokeItem& from, const StrokeItem& to, ChainPoint& e, ChainPoint& s) {
  const bool has_end = from.count > 0;
  const bool has_start = to.count > 0;
  // With no chain on either side both points become (0, 0), which gives a pen-up step of zero
  // length.
  e = has_end ? from.bzs[from.count - 1] : has_start ? to.bzs[0] : ChainPoint{0, 0};
  s = has_start ? to.bzs[0] : e;
}

}  // namespace

HwFeater::HwFeater() : HwFeater(-1, true) {}

HwFeater::HwFeater(int norm, bool clip) : fixed_norm(kFixedNorm), norm_val(norm), need_clip(clip) {}

// For points (0,0), (30,0), (30,20), (30,40) and norm 100 the chord is (30,40), 50 long, so the
// step is 0.5, 0.3, 0.4, then arms 0.3 and 0.2, cosines 0.6 and 0.8, and 1 for pen down.
void HwFeater::bz2feat(const ChainPoint* p, unsigned norm, float* out, bool clip) {
  const float n = float(norm);
  const int cx = int(p[3].x) - int(p[0].x), cy = int(p[3].y) - int(p[0].y);
  const int ax = int(p[1].x) - int(p[0].x), ay = int(p[1].y) - int(p[0].y);
  const int bx = int(p[3].x) - int(p[2].x), by = int(p[3].y) - int(p[2].y);
  const float chord = length(cx, cy);
  const float arm1 = length(ax, ay);
  const float arm2 = length(bx, by);
  out[0] = chord / n;
  out[1] = float(cx) / n;
  out[2] = float(cy) / n;
  out[3] = arm1 / n;
  out[4] = arm2 / n;
  out[5] = arm_cosine(ax, ay, arm1, cx, cy, chord);
  out[6] = arm_cosine(bx, by, arm2, cx, cy, chord);
  out[7] = 1.0f;
  if (clip) clip_steps(out);
}

// The offset runs from the next stroke's start back to the previous end: from x 100 to x 164 at
// norm 128, out[1] is -0.5.
void HwFeater::ebp2feat(const ChainPoint& e, const ChainPoint& s, unsigned norm, float* out, bool clip) {
  const float n = float(norm);
  const int dx = int(e.x) - int(s.x), dy = int(e.y) - int(s.y);
  out[0] = length(dx, dy) / n;
  out[1] = float(dx) / n;
  out[2] = float(dy) / n;
  out[3] = 0.0f;
  out[4] = 0.0f;
  out[5] = 1.0f;
  out[6] = 1.0f;
  out[7] = 0.0f;
  if (clip) clip_steps(out);
}

// Strokes of 3 and 2 segments give 3 + 1 + 2 = 6 steps; no pen-up step follows the last stroke.
unsigned HwFeater::seqlen() const {
  unsigned total = 0;
  for (unsigned i = 0; i < stroke_count; ++i) {
    total += items[i].segment_count() + (i + 1 < stroke_count ? 1 : 0);
    if (total > kMaxSteps) return kMaxSteps;
  }
  return total;
}

// A positive norm_val is used as it is, 0 selects the fixed norm, and a negative one takes the
// height of the box.
unsigned HwFeater::batch_norm() const {
  if (norm_val > 0) return unsigned(norm_val);
  if (norm_val == 0) return unsigned(fixed_norm);
  // The minimum keeps an inverted box from wrapping the unsigned difference; its height becomes 0
  // and the norm 64.
  const unsigned height = unsigned(union_box.y_max) - std::min<unsigned>(union_box.y_min, union_box.y_max);
  return height >= 65 ? height : kSmallestHeightNorm;
}

unsigned HwFeater::output_feats(float* out) const {
  if (stroke_count == 0) return 0;
  return stk2feat(items, stroke_count, batch_norm(), out, kMaxSteps);
}

unsigned HwFeater::stk2feat(const StrokeItem* strokes, unsigned item_count, unsigned norm, float* out,
                            unsigned max_steps) const {
  unsigned written = 0;
  for (unsigned i = 0; i < item_count; ++i) {
    const StrokeItem& stroke = strokes[i];
    for (unsigned s = 0; s < stroke.segment_count(); ++s) {
      if (written >= max_steps) return written;
      // Neighbouring segments share a point: segment 0 reads points 0 to 3, segment 1 points 3 to
      // 6.
      bz2feat(stroke.bzs + 3 * s, norm, out + kStepSize * written++, need_clip);
    }
    if (i + 1 < item_count) {
      if (written >= max_steps) return written;
      ChainPoint e, st;
      pen_up_points(stroke, strokes[i + 1], e, st);
      ebp2feat(e, st, norm, out + kStepSize * written++, need_clip);
    }
  }
  return written;
}

unsigned HwFeater::seqlen_stream() {
  unsigned c = 0;
  if (stroke_count > 0 && last_append_kept) {
    c = items[stroke_count - 1].segment_count() + (first_stream_stroke ? 0 : 1);
  }
  if (stream_steps + c <= kMaxSteps) {
    stream_steps += c;
    return c;
  }
  // One past the limit is a lasting mark: later calls also return 0, and output_feats_stream
  // writes nothing.
  stream_steps = kMaxSteps + 1;
  return 0;
}

unsigned HwFeater::output_feats_stream(float* out) {
  // Past the limit the caller's buffer was sized for no step at all.
  if (stroke_count == 0 || stream_steps > kMaxSteps || !last_append_kept) return 0;
  stk2feat_stream(items, stroke_count, out);
  return stroke_count;
}

unsigned HwFeater::stk2feat_stream(const StrokeItem* strokes, unsigned item_count, float* out) {
  if (item_count == 0) return 0;
  unsigned written = 0;
  const StrokeItem& last = strokes[item_count - 1];
  if (!first_stream_stroke && item_count >= 2) {
    ChainPoint e, s;
    pen_up_points(strokes[item_count - 2], last, e, s);
    ebp2feat(e, s, unsigned(fixed_norm), out, false);
    ++written;
  }
  for (unsigned i = 0; i < last.segment_count(); ++i) {
    bz2feat(last.bzs + 3 * i, unsigned(fixed_norm), out + kStepSize * written++, false);
  }
  // Cleared only after writing, so that later strokes get their pen-up step.
  first_stream_stroke = false;
  return written;
}

}  // namespace hwsdk
