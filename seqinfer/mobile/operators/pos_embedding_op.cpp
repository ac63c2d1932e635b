#include <cmath>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"

namespace zur_eredi::mobile {
namespace {

// A sinusoidal code of each row's position, counted down to the last row:
// "version1" puts sines then cosines, "version4" alternates them.
class PosEmbeddingOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    _embedding_type = _attributes->get_single_attribute<std::string>("embedding_type", "version1");
    _start_pos = _attributes->get_single_attribute<int32_t>("start_pos", 0);
    // Any other type would compute nothing.
    KESTO_CHECK(_embedding_type == "version1" || _embedding_type == "version4", false);
    return true;
  }

  bool resize() override {
    // Both codes pair frequencies over at least two columns.
    KESTO_CHECK(_inputs[0]->view_cols() >= 2, false);
    return resize_to(_outputs[0], _inputs[0]->shape());
  }

  bool run() override {
    const Mat y = _outputs[0]->view<float>();
    const int64_t R = y.rows();
    const int32_t D = y.cols();
    if (_embedding_type == "version1") {
      const int32_t half = D / 2;
      for (int64_t r = 0; r < R; ++r) {
        const auto p = static_cast<float>(R - 1 - r);
        for (int32_t j = 0; j < D; ++j) {
          const float e = 2.0f * static_cast<float>(j % half) / static_cast<float>(D);
          const float a = p * (1.0f / powf(10000.0f, e));
          y.row(r)[j] = j < half ? sinf(a) : cosf(a);
        }
      }
    } else {
      const int64_t start = _start_pos == -1 ? R : _start_pos;
      const float s = -9.2103405f / static_cast<float>(D);
      for (int64_t r = 0; r < R; ++r) {
        const auto p = static_cast<float>(start - 1 - r);
        float* row = y.row(r);
        for (int32_t i = 0; i < D / 2; ++i) {
          const float f = expf(static_cast<float>(2 * i) * s);
          row[2 * i] = sinf(p * f);
          row[2 * i + 1] = cosf(p * f);
        }
        // An odd last column has no partner: zero, not stale.
        if (D % 2) row[D - 1] = 0.0f;
      }
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  std::string _embedding_type = "version1";
  int32_t _start_pos = -1;
};

}  // namespace

Operator* create_pos_embedding_op(const OperatorConfig&) { return new PosEmbeddingOp(); }

}  // namespace zur_eredi::mobile
