/*
 * Copies a score matrix and changes one contiguous range of its columns by a constant that is
 * added, subtracted, multiplied or divided. Initialisation validates the attributes and fixes the
 * mode, resize checks the shapes of the current call against it, and run does the arithmetic. Run
 * first turns the second input into factors held in the graph's shared workspace and only then
 * writes the output. Resize must therefore come before run, because it sizes both that workspace
 * and the output.
 */
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/label_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Adjusts a column range of scores by one of two factors, chosen against a
// threshold per row ("version1", from the row's first probability) or per
// element of the range ("version2").
class POILmThreasholdComineOp : public Operator {
 public:
  bool inner_init() override {
    _threshold = _attributes->get_single_attribute("threshold", 0.0f);
    _higher_alpha = _attributes->get_single_attribute("higher_alpha", 0.0f);
    _lower_alpha = _attributes->get_single_attribute("lower_alpha", 0.0f);
    _op_type = _attributes->get_single_attribute<std::string>("op_type", "illegal_type");
    const int32_t start_index = _attributes->get_single_attribute<int32_t>("start_index", 0);
    const int32_t end_index = _attributes->get_single_attribute<int32_t>("end_index", 0);
    _mode_type = _attributes->get_single_attribute<std::string>("mode_type", "version1");
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // The default of 0 fails here, so a model has to supply a positive threshold; the default
    // op_type is likewise rejected by the next check.
    KESTO_CHECK(_threshold > 0, false);
    KESTO_CHECK(_op_type == "add" || _op_type == "minus" || _op_type == "mul" || _op_type == "div",
                false);
    // Either factor can end up as the divisor, so neither may be zero.
    if (_op_type == "div")
      KESTO_CHECK_AS(std::fabs(_higher_alpha) != 0.0f && std::fabs(_lower_alpha) > 0,
                     "fabs(_higher_alpha) && fabs(_lower_alpha) > 0", false);
    KESTO_CHECK(start_index == -1 || start_index >= 0, false);
    KESTO_CHECK(_inputs[0]->ndim() == 2, false);
    _all_columns = start_index == -1;
    // With -1 the end_index attribute is ignored, and the last column is taken from the input's
    // width.
    if (_all_columns) {
      _index_start = 0;
      _index_end = _inputs[0]->size(1) - 1;
    } else {
      _index_start = start_index;
      _index_end = end_index;
      KESTO_CHECK(_index_start >= 0 && _index_start < _inputs[0]->size(1), false);
      KESTO_CHECK(_index_end >= 0 && _index_end < _inputs[0]->size(1), false);
      KESTO_CHECK(_index_start <= _index_end, false);
    }
    KESTO_CHECK(_mode_type == "version1" || _mode_type == "version2", false);
    _version2 = _mode_type == "version2";
    if (_version2) {
      // Both ends of the range are inclusive: columns 2 to 5 need 5 - 2 + 1 = 4 columns in the
      // second input.
      KESTO_CHECK(_inputs[1]->size(1) == _index_end - _index_start + 1, false);
    } else {
      // Two columns are required here, although run reads only the first of them.
      KESTO_CHECK(_inputs[1]->size(1) == 2, false);
    }
    for (const Tensor* t : {_inputs[0], _inputs[1], _outputs[0]})
      KESTO_CHECK(t->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override {
    const Tensor* x0 = _inputs[0];
    const Tensor* x1 = _inputs[1];
    KESTO_CHECK(x0->ndim() == 2 && x1->ndim() == 2, false);
    KESTO_CHECK(x0->size(0) == x1->size(0), false);
    // Every call's scores must hold the range (all of it with -1).
    if (_all_columns) _index_end = x0->size(1) - 1;
    // An explicit range was checked against the width seen at initialisation; a later call may
    // bring fewer columns.
    KESTO_CHECK_AS(_index_end < x0->size(1), "_index_end < x0->size(1)", false);
    if (_version2) {
      KESTO_CHECK(x1->size(1) == _index_end - _index_start + 1, false);
    } else {
      KESTO_CHECK(x1->size(1) == 2, false);
    }
    if (!resize_to(_outputs[0], Shape{x0->size(0), x0->size(1)})) return false;
    // One factor per row, or one per row and range column: 3 rows with a range of 4 columns take 3
    // in "version1" and 12 in "version2".
    return grow_scratch(_graph, int64_t{x1->size(0)} * (_version2 ? x1->size(1) : 1));
  }

  bool run() override {
    const CMat x0 = _inputs[0]->view<const float>();
    const CMat x1 = _inputs[1]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    const int32_t R = x0.rows();
    if (R == 0) return true;
    float* factor = static_cast<float*>(_graph->_workspace->ptr());
    const int32_t K = _version2 ? x1.cols() : 1;
    // Every factor is chosen before y is touched, so the choice depends only on the second input
    // and not on scores already adjusted.
    for (int32_t r = 0; r < R; ++r)
      for (int32_t k = 0; k < K; ++k) factor[int64_t{r} * K + k] = choose(x1.row(r)[k]);
    // The whole matrix is copied, so columns outside the range keep their scores.
    kesto_copy(y, x0);
    for (int32_t r = 0; r < R; ++r)
      for (int32_t c = _index_start; c <= _index_end; ++c) {
        // The factor table starts at the range's first column. With a range starting at 2 and K =
        // 4, row 1 and column 3 read factor[1 * 4 + 1], which is entry 5.
        const float f = factor[int64_t{r} * K + (_version2 ? c - _index_start : 0)];
        float& v = y.row(r)[c];
        if (_op_type == "add") {
          v += f;
        } else if (_op_type == "minus") {
          v -= f;
        } else if (_op_type == "mul") {
          v *= f;
        } else {
          v /= f;
        }
      }
    // Only "version1" applies the configured activation; "version2" returns the adjusted scores as
    // they are.
    if (!_version2) kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  // NaN compares false and takes the lower factor.
  float choose(float p) const { return (1.0f - _threshold) > p ? _higher_alpha : _lower_alpha; }

  // Compared as 1 - threshold: at 0.3 the limit is 0.7, so a probability of 0.5 takes
  // _higher_alpha and 0.9 takes _lower_alpha.
  float _threshold = 0.0f;
  float _higher_alpha = 0.0f;
  float _lower_alpha = 0.0f;
  std::string _mode_type;
  std::string _op_type;
  int32_t _index_start = -1;
  // Inclusive; in the all-columns case resize sets it again for each new input width.
  int32_t _index_end = -1;
  bool _all_columns = false;
  bool _version2 = false;
};

}  // namespace

Operator* create_poi_lm_threshold_combine_op(const OperatorConfig&) {
  return new POILmThreasholdComineOp;
}

}  // namespace zur_eredi::mobile
