/*
 * Turns the score and delta maps of a detection network into a short list of boxes. Initialisation
 * builds the anchors for the top-left cell, resize reserves workspace for the decoded boxes, and
 * run shifts the anchors over the map and carries the survivors through to the output. The number
 * of rows is known only after suppression, so run sizes the output itself. Box decoding and
 * suppression are separate functions that hold no state.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/detection_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// v above M becomes M, then below 0 becomes 0; a NaN passes unchanged.
float clip(float v, float m) {
  // The upper bound is applied first, so a negative m still yields 0 and not a negative
  // coordinate.
  const float c = v > m ? m : v;
  return c < 0 ? 0.0f : c;
}

// Corners are inclusive pixels, hence the + 1: a box from 0 to 15 is 16 wide.
float area(const Box& b) { return ((b.x2 - b.x1) + 1) * ((b.y2 - b.y1) + 1); }

}  // namespace

// The first two deltas move the centre in units of the box's width and height, and the last two
// scale the size by their exponential. For the box (0, 0, 15, 15) and zero deltas, w is 16 and the
// centre 8, so each axis runs from 0 to 16 before clipping.
Box decode_box(float x1, float y1, float x2, float y2, const float* d, float xmax, float ymax) {
  const float w = (x2 - x1) + 1, h = (y2 - y1) + 1;
  const float cx = w * 0.5f + x1, cy = h * 0.5f + y1;
  const float pcx = d[0] * w + cx, pcy = d[1] * h + cy;
  const float pw = std::exp(d[2]) * w, ph = std::exp(d[3]) * h;
  return {clip(pcx - pw * 0.5f, xmax), clip(pcy - ph * 0.5f, ymax), clip(pcx + pw * 0.5f, xmax),
          clip(pcy + ph * 0.5f, ymax)};
}

// Boxes must arrive best first, because each kept box removes only later ones. The result lists
// indices into boxes in ascending order; a negative limit means no limit.
std::vector<int32_t> suppress(const std::vector<Box>& boxes, float thresh, int64_t limit) {
  const auto k = static_cast<int32_t>(boxes.size());
  std::vector<float> areas(k);
  for (int32_t j = 0; j < k; ++j) areas[j] = area(boxes[j]);
  std::vector<char> suppressed(k, 0);
  std::vector<int32_t> kept;
  for (int32_t j = 0; j < k; ++j) {
    if (suppressed[j]) continue;
    kept.push_back(j);
    if (limit >= 0 && static_cast<int64_t>(kept.size()) >= limit) break;
    const Box& a = boxes[j];
    for (int32_t l = j + 1; l < k; ++l) {
      if (suppressed[l]) continue;
      const Box& b = boxes[l];
      // Clamping at 0 stops disjoint boxes from producing a negative overlap, or a positive area
      // out of two negative sides.
      const float ow = std::max(std::min(a.x2, b.x2) - std::max(a.x1, b.x1) + 1, 0.0f);
      const float oh = std::max(std::min(a.y2, b.y2) - std::max(a.y1, b.y1) + 1, 0.0f);
      const float inter = ow * oh;
      // Intersection over union: two 10 by 10 boxes shifted by 5 along x share 50 of 150 pixels,
      // or 0.33, so the later one falls at a threshold of 0.3 and stays at 0.5.
      if (inter / (areas[l] + areas[j] - inter) > thresh) suppressed[l] = 1;
    }
  }
  return kept;
}

namespace {

// Candidate boxes from a region-proposal head: anchors over every feature
// cell, decoded by the predicted deltas, clipped, filtered by size, ordered
// by foreground score and suppressed greedily. Only the first image is read.
class ProposalOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // Run applies no activation, so a model that asks for one is refused.
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    for (const Tensor* t : _inputs) KESTO_CHECK(t->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    _thresh = _attributes->get_single_attribute<float>("thresh", 0.0f);
    _pre_nms_topn = _attributes->get_single_attribute<int32_t>("pre_nms_topn", 0);
    _post_nms_topn = _attributes->get_single_attribute<int32_t>("post_nms_topn", 0);
    _min_size = _attributes->get_single_attribute<int32_t>("min_size", 0);
    _stride = _attributes->get_single_attribute<int32_t>("stride", 0);
    _ratios = _attributes->get_repeated_attribute<float>("ratios", {});
    _scales = _attributes->get_repeated_attribute<float>("scales", {});
    KESTO_CHECK((!_ratios.empty()) && (!_scales.empty()), false);
    KESTO_CHECK(_pre_nms_topn > 0, false);
    KESTO_CHECK(_post_nms_topn > 0, false);
    // b equals the stride and c is the centre of the first cell: stride 16 gives 16 and 7.5.
    const float b = static_cast<float>(_stride - 1) + 1;
    const float c = 0 + (b - 1) * 0.5f;
    const float area = b * b;
    for (float r : _ratios) {
      // Width and height are rounded to whole pixels before scaling. With stride 16 and ratio 0.5,
      // sqrt(512) rounds to 23 and 11.5 rounds to 12; scale 8 then gives an anchor from -84 to 99
      // in x and -40 to 55 in y.
      const float rw = std::round(std::sqrt(std::floor(area / r)));
      const float rh = std::round(rw * r);
      for (float s : _scales) {
        const float hx = (rw * s - 1) * 0.5f, hy = (rh * s - 1) * 0.5f;
        // Scales vary fastest within each ratio. This order ties an anchor to its channels in the
        // score and delta maps, so changing it would pair anchors with the wrong predictions.
        _anchors.insert(_anchors.end(), {c - hx, c - hy, hx + c, hy + c});
      }
    }
    return true;
  }

  bool resize() override {
    const Tensor* score = _inputs[0];
    // Dimensions past a lower rank are 0, so the run refuses what this sizes.
    const int64_t cells = int64_t{score->size(2)} * score->size(3) * num_anchors();
    // Run stores a box for every anchor and cell, including those it filters out: a 2 by 3 map
    // with 9 anchors needs 54.
    return _graph->_workspace->resize(4 * static_cast<uint64_t>(4 * cells + 4 * int64_t{_pre_nms_topn}));
  }

  bool run() override {
    const Tensor* score = _inputs[0];
    const Tensor* bbox = _inputs[1];
    const Tensor* info = _inputs[2];
    const int64_t num_anchors = this->num_anchors();
    KESTO_CHECK(score->size(2) == bbox->size(2) && score->size(3) == bbox->size(3), false);
    // Each anchor has two score channels and four delta channels, so 9 anchors go with 18 and 36.
    KESTO_CHECK(score->size(1) / 2 == num_anchors, false);
    KESTO_CHECK(bbox->size(1) / 4 == num_anchors, false);
    // Scores and deltas are read as (1, channels, H, W) maps of one image.
    KESTO_CHECK(score->ndim() == 4 && bbox->ndim() == 4, false);
    KESTO_CHECK(score->size(0) >= 1 && bbox->size(0) >= 1, false);
    KESTO_CHECK(info->size() >= 3, false);
    const int32_t H = score->size(2), W = score->size(3);
    const int64_t plane = int64_t{H} * W;
    const float* im = info->data<const float>();
    // The third info value scales the minimum size: 16 with a scale of 1.5 demands 24 pixels. The
    // first two give the image's height and width for clipping.
    const float m = static_cast<float>(_min_size) * im[2];
    const float xmax = im[1] - 1, ymax = im[0] - 1;
    const float* deltas = bbox->data<const float>();
    auto* boxes = static_cast<Box*>(_graph->_workspace->ptr());
    std::vector<int64_t> candidates;
    float d[4];
    for (int64_t a = 0; a < num_anchors; ++a)
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
          // The same index addresses the box and its score: with H = 2 and W = 3, anchor 1 at y =
          // 1, x = 2 is 11.
          const int64_t i = (a * H + y) * W + x;
          const float sx = static_cast<float>(int64_t{x} * _stride);
          const float sy = static_cast<float>(int64_t{y} * _stride);
          const float* an = &_anchors[4 * a];
          // An anchor's four deltas lie in consecutive planes, so anchor 2 reads planes 8 to 11.
          for (int t = 0; t < 4; ++t) d[t] = deltas[(4 * a + t) * plane + int64_t{y} * W + x];
          const Box box = decode_box(an[0] + sx, an[1] + sy, sx + an[2], sy + an[3], d, xmax, ymax);
          boxes[i] = box;
          // A NaN width or height fails these comparisons, so such a box never becomes a
          // candidate.
          if ((box.x2 - box.x1) + 1 >= m && (box.y2 - box.y1) + 1 >= m) candidates.push_back(i);
        }
    // Foreground scores fill the second half of the channels; the first half is skipped.
    const float* fg = score->data<const float>() + plane * num_anchors;
    // Suppression depends on this descending order. std::sort promises no particular order among
    // equal keys.
    std::sort(candidates.begin(), candidates.end(),
              [fg](int64_t a, int64_t b) { return sort_key(fg[a]) > sort_key(fg[b]); });
    const size_t k = std::min<size_t>(_pre_nms_topn, candidates.size());
    std::vector<Box> best(k);
    for (size_t j = 0; j < k; ++j) best[j] = boxes[candidates[j]];
    // The returned indices refer to best, not to the workspace boxes.
    const std::vector<int32_t> kept = suppress(best, _thresh, _post_nms_topn);
    Tensor* y = _outputs[0];
    if (!resize_to(y, Shape{static_cast<int32_t>(kept.size()), 5})) return false;
    float* out = y->data<float>();
    for (size_t r = 0; r < kept.size(); ++r) {
      const Box& b = best[kept[r]];
      // The leading 0 is constant, as only one image is processed.
      const float row[5] = {0, b.x1, b.y1, b.x2, b.y2};
      std::copy(row, row + 5, out + 5 * r);
    }
    return true;
  }

 private:
  int64_t num_anchors() const { return static_cast<int64_t>(_anchors.size() / 4); }

  float _thresh = 0;
  int32_t _pre_nms_topn = 0;
  int32_t _post_nms_topn = 0;
  int32_t _min_size = 0;
  int32_t _stride = 0;
  std::vector<float> _ratios;
  std::vector<float> _scales;
  // Four corner values per anchor, placed for the cell at the origin; run adds the cell's offset.
  std::vector<float> _anchors;
};

}  // namespace

Operator* create_proposal_op(const OperatorConfig&) { return new ProposalOp(); }

}  // namespace zur_eredi::mobile
