/*
 * Projects feature rows to the encoder width, layer-normalises them and adds the sine and cosine
 * of each row's position. inner_init settles whether the graph streams and checks the shapes,
 * optimizatize re-lays w, and resize demands that layout before it sizes the output, so all three
 * come before run. run keeps the position in _offset between calls, so the chunks of one stream
 * must pass through the same object in order.
 */
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"

namespace zur_eredi::mobile {
namespace {

// The input rows of a transformer encoder: a projection to the model width,
// a layer norm, and sinusoidal positions that continue across the chunks
// of a stream.
class EncoderEncodingOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 5, false);
    const Tensor* w = _inputs[1];
    const Tensor* b = _inputs[2];
    const Tensor* s_norm = _inputs[3];
    const Tensor* b_norm = _inputs[4];
    // The output width is dimension 1 of w as stored in [W, O], but dimension 0 once it is
    // re-laid.
    if (!w->_is_transpose)
      KESTO_CHECK(w->size(1) == b->size(), false);
    else
      KESTO_CHECK(w->size(0) == b->size(), false);
    KESTO_CHECK(s_norm->size() == b_norm->size(), false);
    KESTO_CHECK(s_norm->size() == b->size(), false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    // The flag is shared by the whole graph: once it is set, a "normal" operator initialised later
    // is refused, and so is one without the attribute, since "normal" is the default.
    if (_graph->_is_stream_model) {
      KESTO_CHECK(mode == "stream", false);
      _stream = 1;
    } else if (mode == "stream") {
      _stream = 1;
      _graph->_is_stream_model = true;
    } else if (mode == "normal") {
      _stream = 0;
    } else {
      KESTO_REPORT("invalid mode value : %s", mode.c_str());
      return false;
    }
    // Checked after the model's own checks: what the product and the
    // normalisation read.
    KESTO_CHECK_AS(relaid_view_holds(w), "w is [W, O]", false);
    if (!check_weight(w, w->raw_height(), static_cast<int32_t>(b->size()), "w is [W, O]"))
      return false;
    for (const Tensor* v : {b, s_norm, b_norm})
      KESTO_CHECK_AS(v->data_type() == KestoDataType::FLOAT32 && v->ptr() != nullptr,
                     "b, s_norm and b_norm are FLOAT32 constants", false);
    // 0 counts as not yet chosen, so a value already present is kept.
    if (_graph->_transformer_uni == 0) _graph->_transformer_uni = _graph->_is_stream_model ? 1 : 2;
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK_AS(w->_is_transpose, "w is re-laid", false);
    KESTO_CHECK_AS(x->data_type() == KestoDataType::FLOAT32 && x->ndim() == 2, "x is [N, W]",
                   false);
    KESTO_CHECK(x->size(1) == w->size(1), false);
    Shape shape = x->_shape;
    // w is [O, W] by now: x of [7, 80] with w of [512, 80] gives an output of [7, 512].
    shape._dims[1] = w->size(0);
    return resize_to(_outputs[0], shape);
  }

  bool run() override {
    const KestoStreamPos pos = _graph->_stream_pos;
    // Later chunks keep counting: after a START chunk of 10 rows, the next chunk's first row has
    // position 10.
    if (!_graph->_is_stream_model || pos == KestoStreamPos::START ||
        pos == KestoStreamPos::START_END)
      _offset = 0;
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    if (!kesto_gemm_wrapper(x, false, _inputs[1], true, y, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr)) {
      KESTO_REPORT("%s was not true.", "ret");
      return false;
    }
    kesto_add_bias(y, as_vector(_inputs[2]), y);
    const float* s = _inputs[3]->data<const float>();
    const float* b = _inputs[4]->data<const float>();
    const int32_t O = y.cols();
    for (int32_t r = 0; r < y.rows(); ++r) layer_norm_row(y.row(r), y.row(r), O, _epsilon, s, b);
    if (y.rows() > 0 && O >= 2) {
      // Sines fill the first S columns and cosines the next S. With O = 5, S is 2 and column 4
      // gets no position.
      const int32_t S = O / 2;
      // A width of 2 or 3 has one timescale: its increment is 0.
      const float g =
          S > 1 ? std::log(_max_timescale / _min_timescale) / static_cast<float>(S - 1) : 0.0f;
      for (int32_t r = 0; r < y.rows(); ++r) {
        const float t = static_cast<float>(int64_t{_offset} + r) * _min_timescale;
        float* row = y.row(r);
        for (int32_t i = 0; i < S; ++i) {
          // The factor on t falls geometrically from 1 to 1 / 100000: for S = 3 it is 1, about
          // 0.00316, then 0.00001.
          const float a = std::exp(-static_cast<float>(i) * g) * t;
          row[i] += std::sin(a);
          row[S + i] += std::cos(a);
        }
      }
    }
    kesto_activation_fwd(_activation, y, y);
    _offset += y.rows();
    return true;
  }

 private:
  float _epsilon = 1e-6f;
  float _min_timescale = 1.0f;
  float _max_timescale = 100000.0f;
  int32_t _stream = 0;
  int32_t _offset = 0;
};

}  // namespace

Operator* create_encoder_encoding_op(const OperatorConfig&) { return new EncoderEncodingOp; }

}  // namespace zur_eredi::mobile
