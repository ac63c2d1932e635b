#include <algorithm>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/detection_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

constexpr float kMinScore = 0.05f;
constexpr float kOverlap = 0.3f;

// The last stage of a two-stage detector: class-specific boxes restored from
// every proposal's deltas, scores at or below 0.05 dropped, and each class's
// boxes suppressed greedily on their own.
class RestoreNMSOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 4u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    for (const Tensor* t : _inputs) KESTO_CHECK(t->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    _means = _attributes->get_repeated_attribute<float>("means", {});
    _stds = _attributes->get_repeated_attribute<float>("stds", {});
    KESTO_CHECK(_means.size() == _stds.size(), false);
    KESTO_CHECK(_means.empty() || _means.size() == 4u, false);
    _has_background = _attributes->get_single_attribute("has_background", true);
    return true;
  }

  // Candidates live in lists of run's own, sized by what a class keeps.
  bool resize() override { return true; }

  bool run() override {
    Tensor* bbox = _inputs[0];
    const Tensor* score = _inputs[1];
    const Tensor* proposal = _inputs[2];
    const Tensor* info = _inputs[3];
    const int64_t proposal_size = proposal_count();
    KESTO_CHECK(bbox->size(0) == proposal_size, false);
    KESTO_CHECK(score->size(0) == proposal_size, false);
    KESTO_CHECK(bbox->ndim() == score->ndim(), false);
    if (bbox->ndim() == 4) {
      KESTO_CHECK(bbox->size(2) == 1, false);
      KESTO_CHECK(bbox->size(3) == 1, false);
      KESTO_CHECK(score->size(2) == 1, false);
      KESTO_CHECK(score->size(3) == 1, false);
    } else {
      KESTO_CHECK(bbox->ndim() == 2, false);
    }
    // What the arithmetic below reads: a score column per class and the
    // background, a whole proposal row and the image's size and scale.
    const int64_t num_class = classes();
    KESTO_CHECK(num_class >= 0, false);
    KESTO_CHECK(score->size(1) == num_class + 1, false);
    KESTO_CHECK(proposal->ndim() == 2 && proposal->size(1) >= 5, false);
    KESTO_CHECK(info->size() >= 3, false);
    const int64_t R = proposal_size;
    const int64_t stride = R > 0 ? bbox->size() / R : 0;
    float* deltas = bbox->data<float>();
    if (!_means.empty())
      for (int64_t j = 0; j < R; ++j)
        for (int64_t c = 0; c + 4 <= stride; c += 4)
          for (int t = 0; t < 4; ++t) {
            float& d = deltas[j * stride + c + t];
            d = d * _stds[t] + _means[t];
          }
    const float* im = info->data<const float>();
    const float xmax = im[1] - 1, ymax = im[0] - 1, inv = 1.0f / im[2];
    const int64_t width = score->size(1);
    const float* scores = score->data<const float>();
    const float* rows = proposal->data<const float>();
    const int64_t pw = proposal->size(1);
    struct Kept {
      Box box;
      float score;
      int64_t cls;
    };
    std::vector<Kept> kept;
    for (int64_t k = 0; k < num_class; ++k) {
      const int64_t group = k + (_has_background ? 1 : 0);
      std::vector<Box> boxes;
      std::vector<float> box_scores;
      for (int64_t j = 0; j < R; ++j) {
        const float s = scores[j * width + k + 1];
        if (s <= kMinScore) continue;
        const float* p = rows + j * pw;
        boxes.push_back(decode_box(p[1], p[2], p[3], p[4], deltas + j * stride + 4 * group, xmax,
                                   ymax));
        box_scores.push_back(s);
      }
      std::vector<int32_t> order(boxes.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
      std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return sort_key(box_scores[a]) > sort_key(box_scores[b]);
      });
      std::vector<Box> sorted(order.size());
      for (size_t i = 0; i < order.size(); ++i) sorted[i] = boxes[order[i]];
      for (int32_t i : suppress(sorted, kOverlap, -1))
        kept.push_back({sorted[i], box_scores[order[i]], k + 1});
    }
    const int32_t columns = num_class == 1 ? 5 : 6;
    Tensor* y = _outputs[0];
    if (kept.empty()) {
      if (!resize_to(y, Shape{1, columns})) return false;
      const float none[6] = {0, 0, 0, 0, -1, -1};
      std::copy(none, none + columns, y->data<float>());
      return true;
    }
    KESTO_CHECK(kept.size() <= INT32_MAX, false);
    if (!resize_to(y, Shape{static_cast<int32_t>(kept.size()), columns})) return false;
    float* out = y->data<float>();
    for (const Kept& r : kept) {
      const float row[6] = {r.box.x1 * inv, r.box.y1 * inv, r.box.x2 * inv,
                            r.box.y2 * inv, r.score,        static_cast<float>(r.cls)};
      out = std::copy(row, row + columns, out);
    }
    return true;
  }

 private:
  int64_t proposal_count() const { return _inputs[2]->ndim() > 0 ? _inputs[2]->size(0) : 0; }

  // Foreground classes: from the delta groups per proposal, or, without
  // proposals, from the score columns.
  int64_t classes() const {
    const int64_t R = proposal_count();
    if (R < 1) {
      const Tensor* score = _inputs[1];
      return score->ndim() >= 2 ? score->size(1) - 1 : 0;
    }
    const int64_t groups = _inputs[0]->size() / R / 4;
    return groups - (_has_background ? 1 : 0);
  }

  std::vector<float> _means;
  std::vector<float> _stds;
  bool _has_background = true;
};

}  // namespace

Operator* create_restore_nms_op(const OperatorConfig&) { return new RestoreNMSOp(); }

}  // namespace zur_eredi::mobile
