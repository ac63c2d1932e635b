#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"

namespace zur_eredi::mobile {
namespace {

// Each field's class number becomes a one-hot block of its range; the
// blocks of a row lie side by side.
class OnehotSpliceOp : public Operator {
 public:
  bool inner_init() override {
    _range = _attributes->get_repeated_attribute<int32_t>("range", {});
    KESTO_CHECK(_range.size() > 0u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    int64_t sum = 0;
    for (int32_t r : _range) sum += r;
    KESTO_CHECK_AS(sum > 0, "_out_dim > 0", false);
    for (int32_t r : _range) {
      // A field without classes has no column to set.
      KESTO_CHECK(r > 0, false);
    }
    KESTO_CHECK(sum <= INT32_MAX, false);
    _out_dim = static_cast<int32_t>(sum);
    _offsets.clear();
    for (size_t i = 0; i + 1 < _range.size(); ++i)
      _offsets.push_back((i == 0 ? 0 : _offsets.back()) + _range[i]);
    // Input 0 and output 0 are read, as floats; further ones are not.
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    // One row of class numbers per output row, no more fields than ranges.
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(x->size(1) <= static_cast<int32_t>(_range.size()), false);
    return resize_to(_outputs[0], Shape{x->size(0), _out_dim});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    if (y->size() > 0) std::memset(y->ptr(), 0, sizeof(float) * y->size());
    const int32_t F = x->size(1);
    for (int32_t r = 0; r < x->size(0); ++r)
      for (int32_t k = 0; k < F; ++k) {
        const float c = x->data<const float>()[int64_t{r} * F + k];
        // The class must lie in its own field's range; checked as a float.
        if (!(c > -1.0f && c < static_cast<float>(_range[k]))) {
          KESTO_REPORT("class %f of field %d outside [0, %d)", static_cast<double>(c), k,
                       _range[k]);
          return false;
        }
        const float v = k == 0 ? c : c + static_cast<float>(_offsets[k - 1]);
        y->data<float>()[int64_t{r} * _out_dim + static_cast<int32_t>(v)] = 1.0f;
      }
    return true;
  }

 private:
  std::vector<int32_t> _range;
  std::vector<int32_t> _offsets;
  int32_t _out_dim = 0;
};

}  // namespace

Operator* create_onehot_splice_op(const OperatorConfig&) { return new OnehotSpliceOp(); }

}  // namespace zur_eredi::mobile
