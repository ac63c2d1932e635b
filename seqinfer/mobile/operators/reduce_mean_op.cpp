#include <cstdint>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/reduce_ops.h"

namespace zur_eredi::mobile {
namespace {

// A table's rows and row width, unsigned so that one comparison refuses
// ids below 1 too.
struct Table {
  const float* data;
  uint64_t rows;
  int64_t width;
  uint64_t size(int) const { return rows; }
};

Table table_of(const Tensor& t) {
  return {t.data<const float>(), static_cast<uint64_t>(t.view_rows()), t.view_cols()};
}

// Row of a table for an id counting from 1; past every row when the id names
// none. The float is range-checked before it becomes an integer.
uint64_t table_row(float id, uint64_t rows) {
  if (!(id >= 1.0f && id < static_cast<float>(rows) + 1.0f)) return rows;
  return static_cast<uint64_t>(id) - 1;
}

// y = (p + syllable[i0 − 1] + character[i1 − 1]) / 3, frame by frame.
class ReduceMeanOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 5u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    KESTO_CHECK(
        holds_floats({_inputs[0], _inputs[1], _inputs[2], _inputs[3], _inputs[4], _outputs[0]}),
        false);
    return true;
  }

  bool resize() override {
    const Tensor* i0 = _inputs[0];
    const Tensor* i1 = _inputs[1];
    const Tensor* p = _inputs[4];
    // Ids are (T, 1) columns and p is (T, D): T frames throughout.
    KESTO_CHECK(i0->ndim() == 2 && i1->ndim() == 2 && p->ndim() == 2, false);
    KESTO_CHECK(i0->size(1) == 1, false);
    KESTO_CHECK(i1->size(1) == 1, false);
    KESTO_CHECK(i0->size(0) == i1->size(0), false);
    KESTO_CHECK(i0->size(0) == p->size(0), false);
    // Each frame copies D values from one row of each table.
    const Tensor& syllable = *_inputs[2];
    const Tensor& character = *_inputs[3];
    KESTO_CHECK(syllable.view_cols() >= p->size(1) && character.view_cols() >= p->size(1), false);
    if (!resize_to(_outputs[0], p->shape())) return false;
    KESTO_CHECK(grow_scratch(_graph, 2 * p->size()), false);
    return true;
  }

  bool run() override {
    const Tensor* i0 = _inputs[0];
    const Tensor* i1 = _inputs[1];
    const Table syllable = table_of(*_inputs[2]);
    const Table character = table_of(*_inputs[3]);
    const Mat y = _outputs[0]->view<float>();
    const auto T = static_cast<int32_t>(i0->size());
    const int32_t D = y.cols();
    float* a = static_cast<float*>(_graph->_workspace->ptr());
    float* b = a + int64_t{T} * D;
    for (int32_t t = 0; t < T; ++t) {
      const uint64_t index_syllable = table_row(i0->data<const float>()[t], syllable.rows);
      KESTO_CHECK(index_syllable < syllable.size(0), false);
      const uint64_t index_character = table_row(i1->data<const float>()[t], character.rows);
      KESTO_CHECK(index_character < character.size(0), false);
      kesto_copy(make_matrix(a + int64_t{t} * D, 1, D),
                 make_matrix(syllable.data + index_syllable * syllable.width, 1, D));
      kesto_copy(make_matrix(b + int64_t{t} * D, 1, D),
                 make_matrix(character.data + index_character * character.width, 1, D));
    }
    const auto rows = static_cast<int32_t>(y.rows());
    kesto_add(_inputs[4]->view<const float>(), make_matrix<const float>(a, rows, D), y);
    kesto_add(y, make_matrix<const float>(b, rows, D), y);
    kesto_scale(y, y, 0.33333334f);
    return true;
  }
};

}  // namespace

Operator* create_reduce_mean_op(const OperatorConfig&) { return new ReduceMeanOp(); }

}  // namespace zur_eredi::mobile
