#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"

namespace zur_eredi::mobile {
namespace {

// The table rows of a row's ids side by side, plus an optional bias.
class EmbedOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u || input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* w = _inputs[1];
    const Tensor* b = input_num == 3u ? _inputs[2] : nullptr;
    if (b) KESTO_CHECK(w->size(1) == b->size(), false);
    // Checked after the model's own checks: the bias is added as floats. The
    // look-up holds every row it reads inside the table, whatever its rank.
    if (b) KESTO_CHECK(b->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK(x->ndim() == 2 && x->data_type() == KestoDataType::FLOAT32, false);
    // The bias is one table row's width: it fits rows of one id only, and
    // is read for that many values.
    if (_inputs.size() == 3u)
      KESTO_CHECK(x->size(1) == 1 && _inputs[2]->size() >= w->size(1), false);
    const int64_t cols = int64_t{x->size(1)} * w->size(1);
    KESTO_CHECK(cols <= INT32_MAX, false);
    return resize_to(_outputs[0], Shape{x->size(0), static_cast<int32_t>(cols)});
  }

  bool run() override {
    const auto input = _inputs[0]->view<const float>();
    const Tensor* w = _inputs[1];
    const Mat output = _outputs[0]->view<float>();
    if (!kesto_embedding(input, w, output)) {
      // No rows of earlier ids are left behind as if the look-up had worked.
      if (_outputs[0]->size() > 0)
        std::memset(output.data(), 0, sizeof(float) * _outputs[0]->size());
      KESTO_REPORT("%s was not true.", "kesto_embedding(input, w, output)");
      return false;
    }
    if (_inputs.size() == 3u) kesto_add_bias(output, as_vector(_inputs[2]), output);
    kesto_activation_fwd(_activation, output, output);
    return true;
  }
};

}  // namespace

Operator* create_embed_op(const OperatorConfig&) { return new EmbedOp(); }

}  // namespace zur_eredi::mobile
