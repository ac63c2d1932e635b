/*
 * Averages a feature map over the cells of a G × G grid laid on each region, giving one value per
 * region, output channel and cell. inner_init reads the attributes and checks tensor counts and
 * types. Shapes are checked in run, because the output's first dimension is the number of regions.
 * run refuses the whole call if a region names another image, then scales the region's corners and
 * lets bound turn each bin edge into an index inside the map.
 */
#include <algorithm>
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/detection_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// Position-sensitive average pooling: each region is cut into a G × G grid
// and cell (ph, pw) of output channel c averages only the feature channel
// kept for that cell.
class PsroiPoolOp : public Operator {
 public:
  bool inner_init() override {
    // Both sizes default to 0, so a configuration that leaves either out fails the checks below.
    _output_dim = _attributes->get_single_attribute<int32_t>("output_dim", 0);
    _group_size = _attributes->get_single_attribute<int32_t>("group_size", 0);
    _spatial_scale = _attributes->get_single_attribute<float>("spatial_scale", 1.0f);
    KESTO_CHECK(_output_dim > 0, false);
    KESTO_CHECK(_group_size > 0, false);
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    for (const Tensor* t : {_inputs[0], _inputs[1], _outputs[0]})
      KESTO_CHECK(t->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor& in = *_inputs[0];
    const Tensor& rois = *_inputs[1];
    const int32_t G = _group_size;
    const int64_t R = rois.view_rows();
    // The count becomes a 32-bit Shape entry, so it is bounded before the cast.
    KESTO_CHECK(R <= INT32_MAX, false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(R), _output_dim, G, G})) return false;
    KESTO_CHECK(in.size(0) == 1, false);
    // The arithmetic below reads the maps of output_dim · G² channels, each
    // H × W values from a channel's start, the first five values of a
    // region's row and image 0 only.
    KESTO_CHECK(in.ndim() >= 4, false);
    KESTO_CHECK(in.size(1) >= int64_t{_output_dim} * G * G, false);
    // An empty region list may have any width, since both loops over r are then skipped.
    KESTO_CHECK(R == 0 || rois.view_cols() >= 5, false);
    const float* r5 = rois.data<const float>();
    const int64_t stride = rois.view_cols();
    // The test is negated so that NaN is refused as well. Every row is checked before the first
    // output value is written.
    for (int64_t r = 0; r < R; ++r)
      if (!(r5[stride * r] > -1.0f && r5[stride * r] < 1.0f)) {
        KESTO_REPORT("region %lld reads image %g; the map holds image 0 only",
                     static_cast<long long>(r), static_cast<double>(r5[stride * r]));
        return false;
      }
    const int32_t H = in.size(2), W = in.size(3);
    const float s = _spatial_scale;
    const auto g = static_cast<float>(G);
    float* out = _outputs[0]->data<float>();
    const float* features = in.data<const float>();
    for (int64_t r = 0; r < R; ++r) {
      const float* roi = r5 + stride * r;
      const float x1 = std::round(roi[1]), y1 = std::round(roi[2]);
      const float x2 = std::round(roi[3]), y2 = std::round(roi[4]);
      const float start_w = x1 * s, start_h = y1 * s;
      // Corners are inclusive, so the far edge lies one past x2 before scaling: x1 = 0, x2 = 111
      // and a scale of 0.0625 span 0 to 7. The 1 is added in double because a large float would
      // lose it to rounding.
      const auto end_w = static_cast<float>((static_cast<double>(x2) + 1) * s);
      const auto end_h = static_cast<float>((static_cast<double>(y2) + 1) * s);
      // The minimum of 0.1 keeps the bins positive when the corners are reversed.
      const float roi_w = std::max(end_w - start_w, 0.1f);
      const float roi_h = std::max(end_h - start_h, 0.1f);
      const float bin_w = roi_w / g, bin_h = roi_h / g;
      for (int32_t c = 0; c < _output_dim; ++c)
        for (int32_t ph = 0; ph < G; ++ph)
          for (int32_t pw = 0; pw < G; ++pw) {
            // Starts round down and ends round up, so neighbouring cells can share a column. A
            // span of 0 to 7 with G = 3 has bins of 2.33: cell 0 takes columns 0 to 2 and cell 1
            // takes columns 2 to 4.
            const int64_t hstart = bound(std::floor(static_cast<float>(ph) * bin_h + start_h), H);
            const int64_t hend = bound(std::ceil(static_cast<float>(ph + 1) * bin_h + start_h), H);
            const int64_t wstart = bound(std::floor(static_cast<float>(pw) * bin_w + start_w), W);
            const int64_t wend = bound(std::ceil(static_cast<float>(pw + 1) * bin_w + start_w), W);
            float value = 0.0f;
            // A cell wholly outside the map has equal edges after clamping. It keeps the value 0,
            // and the division by its area is skipped.
            if (hend > hstart && wend > wstart) {
              // The G² channels of one output channel lie together, row by row: c = 2, ph = 1, pw
              // = 3 with G = 7 reads channel (14 + 1) * 7 + 3 = 108.
              const int64_t k = (int64_t{c} * G + ph) * G + pw;
              const float* map = features + k * H * W;
              float sum = 0.0f;
              for (int64_t h = hstart; h < hend; ++h)
                for (int64_t w = wstart; w < wend; ++w) sum += map[h * W + w];
              value = sum / static_cast<float>((hend - hstart) * (wend - wstart));
            }
            out[((r * _output_dim + c) * G + ph) * G + pw] = value;
          }
    }
    return true;
  }

 private:
  // A bin edge as an index clamped to [0, limit]; NaN counts as 0.
  static int64_t bound(float v, int32_t limit) {
    if (!(v > 0)) return 0;
    // The limit is tested before the cast because converting a float beyond the range of int64_t
    // is undefined; infinity therefore ends at limit.
    return v >= static_cast<float>(limit) ? limit : static_cast<int64_t>(v);
  }

  int32_t _output_dim = 0;
  int32_t _group_size = 0;
  float _spatial_scale = 1.0f;
};

}  // namespace

Operator* create_psroi_pool_op(const OperatorConfig&) { return new PsroiPoolOp(); }

}  // namespace zur_eredi::mobile
