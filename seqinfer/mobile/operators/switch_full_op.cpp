#include <cmath>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/dense_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

// "full" with one of `_class_num` weight sets, chosen per run by the class
// id in input 1. The output is sized in run, once the weight is known.
class SwitchFullOp : public Operator {
 public:
  ~SwitchFullOp() override {
    _w.clear();
    _bias.clear();
  }

  bool inner_init() override {
    _class_num = _attributes->get_single_attribute<int32_t>("class_num", 0);
    KESTO_CHECK(_class_num > 0, false);
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u + _class_num || input_num == 2u + _class_num * 2, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _has_bias = input_num == 2u + _class_num * 2;
    _w.resize(_class_num);
    if (_has_bias) _bias.resize(_class_num);
    for (int32_t i = 0; i < _class_num; ++i) {
      Tensor* w = _inputs[_has_bias ? 2 + 2 * i : 2 + i];
      _w[i] = w;
      if (!_has_bias) continue;
      const Tensor* b = _inputs[3 + 2 * i];
      _bias[i] = as_vector(b);
      KESTO_CHECK_AS(_bias[i].size(0) == _w[i]->raw_width(),
                     "_bias[i].size() == _w[i]->raw_width()", false);
    }
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    for (const Tensor* w : _w) KESTO_CHECK(relaid_view_holds(w), false);
    KESTO_CHECK(all_float32_but_weights(), false);
    return true;
  }

  bool optimizatize() override {
    // A weight left in model layout would be read as if re-laid.
    for (Tensor* w : _w)
      if (!transpose_tensor(w, true)) return false;
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    const Tensor* id = _inputs[1];
    KESTO_CHECK(x->ndim() == 2 || x->ndim() == 4, false);
    KESTO_CHECK(id->size() == 1, false);
    const float id_value = id->data<const float>()[0];
    // Compared as a float first, so a huge or NaN id never reaches the cast.
    KESTO_CHECK(id_value > -1.0f && id_value < static_cast<float>(_class_num), false);
    const int32_t cls = static_cast<int32_t>(id_value);
    const Tensor* w = _w[cls];
    const int32_t in_dim = w->size(1);
    const int32_t out = w->raw_width();
    int64_t rows = 0;
    if (x->ndim() == 2) {
      KESTO_CHECK(x->size(1) == in_dim, false);
      rows = x->size(0);
    } else if (x->size(3) == in_dim) {
      rows = int64_t{x->size(0)} * x->size(1) * x->size(2);
    } else {
      KESTO_CHECK(x->size(1) * x->size(2) * x->size(3) == in_dim, false);
      rows = x->size(0);
    }
    Tensor* yt = _outputs[0];
    KESTO_CHECK(resize_to(yt, Shape{static_cast<int32_t>(rows), out}), false);
    const auto xv = make_matrix(x->data<const float>(), static_cast<int32_t>(rows), in_dim);
    const Mat y = yt->view<float>();
    const bool ret = kesto_gemm_wrapper(xv, false, w, true, y, 1.0f, 0.0f, _graph->_gemm_context,
                                        &_in_quant_param);
    KESTO_CHECK(ret, false);
    if (_has_bias) {
      // A bias fed at run time has this call's buffer and may have changed size.
      _bias[cls] = as_vector(_inputs[3 + 2 * cls]);
      KESTO_CHECK(_bias[cls].size(0) == out, false);
      kesto_add_bias(y, _bias[cls], y);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  bool all_float32_but_weights() const {
    if (_inputs[0]->data_type() != KestoDataType::FLOAT32 ||
        _inputs[1]->data_type() != KestoDataType::FLOAT32 ||
        _outputs[0]->data_type() != KestoDataType::FLOAT32)
      return false;
    if (_has_bias)
      for (int32_t i = 0; i < _class_num; ++i)
        if (_inputs[3 + 2 * i]->data_type() != KestoDataType::FLOAT32) return false;
    return true;
  }

  int32_t _class_num = 0;
  bool _has_bias = true;
  std::vector<Tensor*> _w;
  std::vector<Array<1, const float>> _bias;
};

}  // namespace

Operator* create_switch_full_op(const OperatorConfig&) { return new SwitchFullOp(); }

}  // namespace zur_eredi::mobile
