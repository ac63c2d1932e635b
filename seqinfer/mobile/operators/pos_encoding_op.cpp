#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/generator_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

namespace {

// The model kind whose graph runs a step for several hypotheses at once.
constexpr int32_t kRnnLmGraphType = 5;

// Sine of even positions, cosine of odd ones, of p / 10000^(2k/D).
void row_parity_code(float* row, int64_t p, int32_t D) {
  const auto pf = static_cast<float>(p);
  for (int32_t k = 0; k < D; ++k) {
    const float a = pf / powf(10000.0f, 2.0f * static_cast<float>(k) / static_cast<float>(D));
    row[k] = p % 2 == 0 ? sinf(a) : cosf(a);
  }
}

// Each row to zero mean and unit variance, then scale and shift.
void layer_norm_rows(const Array<2, float>& y, const float* scale, const float* shift) {
  for (int64_t r = 0; r < y.rows(); ++r)
    layer_norm_row(y.row(r), y.row(r), y.cols(), 1e-6f, scale, shift);
}

}  // namespace

void kesto_pos_encoding(const Array<2, float>& a) {
  const int64_t T = a.rows();
  const int32_t D = a.cols();
  if (T <= 0 || D <= 0) return;
  const int32_t half = D / 2;
  const auto d = static_cast<float>(half - 1);
  for (int64_t r = 0; r < T; ++r) {
    const auto p = static_cast<float>(r);
    float* row = a.row(r);
    for (int32_t j = 0; j < D; ++j) {
      const int32_t k = j < half ? j : j - half;
      const float f = expf(static_cast<float>(k) * -11.512925f / d);
      row[j] = j < half ? sinf(f * p) : cosf(f * p);
    }
  }
}

void kesto_pos_encoding_beam(const Array<2, float>& a, int32_t start, int32_t beams,
                             int32_t steps) {
  if (beams <= 0 || steps <= 0 || a.cols() <= 0) return;
  for (int32_t b = 0; b < beams; ++b)
    for (int32_t s = 0; s < steps; ++s)
      row_parity_code(a.row(int64_t{b} * steps + s), int64_t{start} + s, a.cols());
}

namespace {

// Position codes: "scorelib" (the code itself, or added to x from the
// current frame count and layer-normalised), "tf" (base 100000, from 0 in
// every call) and "version1" (each frame's place inside its unit).
class PosEncodingOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    _encoding_type = _attributes->get_single_attribute<std::string>("encoding_type", "scorelib");
    _has_layer_norm = _attributes->get_single_attribute("has_layer_norm", true);
    KESTO_CHECK(
        _encoding_type == "scorelib" || _encoding_type == "tf" || _encoding_type == "version1",
        false);
    if (_encoding_type == "scorelib") {
      KESTO_CHECK(input_num >= 3u || input_num == 1u, false);
      KESTO_CHECK(_outputs.size() == 1u, false);
      if (input_num == 1u) {
        _out_dim = _attributes->get_single_attribute<int32_t>("out_dim", 0);
        _col_mode = _attributes->get_single_attribute<int32_t>("col_mode", 0);
        KESTO_CHECK(_out_dim > 0, false);
        KESTO_CHECK(_col_mode == 0 || _col_mode == 1, false);
        // The half-and-half code divides by half − 1.
        KESTO_CHECK(_col_mode == 0 || _out_dim >= 4, false);
      } else {
        const Tensor* s = _inputs[1];
        const Tensor* b = _inputs[2];
        KESTO_CHECK(s->size() == b->size(), false);
        if (input_num == 4u) {
          const Tensor* w = _inputs[3];
          KESTO_CHECK(w->raw_width() == s->size(), false);
        }
      }
      // Language models stack one block of steps per hypothesis.
      _beam_layout = _graph->_model != nullptr && _graph->_model->graph_type == kRnnLmGraphType;
    } else if (_encoding_type == "tf") {
      KESTO_CHECK((input_num == 3u && _has_layer_norm) || (input_num == 1u && !_has_layer_norm),
                  false);
      KESTO_CHECK(_outputs.size() == 1u, false);
    } else {
      KESTO_CHECK((input_num == 4u && _has_layer_norm) || (input_num == 2u && !_has_layer_norm),
                  false);
      KESTO_CHECK(_outputs.size() == 1u, false);
      _version1_duration_times =
          _attributes->get_single_attribute<int32_t>("version1_duration_times", -1);
      _version1_duration_dim =
          _attributes->get_single_attribute<int32_t>("version1_duration_dim", -1);
      KESTO_CHECK(_version1_duration_times >= 0, false);
    }
    // Values are read as floats; checked after the model's own checks. The
    // one-input code reads only x's shape, the learned table (input 3) is the
    // look-up's to take, and further inputs are not read.
    const size_t read = _encoding_type != "scorelib" ? input_num : input_num == 1u ? 0 : 3;
    for (size_t i = 0; i < read; ++i) KESTO_CHECK(holds_floats({_inputs[i]}), false);
    KESTO_CHECK(holds_floats({_outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    if (_encoding_type == "scorelib" && _inputs.size() == 1u)
      return resize_to(y, Shape{x->size(0), _out_dim});
    if (_encoding_type == "version1") return resize_version1();
    KESTO_CHECK(x->ndim() == 2, false);
    if (_encoding_type == "tf") {
      // The exponent divides by 1 − half: half must be at least 2.
      KESTO_CHECK(x->size(1) >= 4, false);
      // The layer norm reads a scale and a shift for each of the D features.
      if (_has_layer_norm)
        KESTO_CHECK(_inputs[1]->size() >= x->size(1) && _inputs[2]->size() >= x->size(1), false);
      return resize_to(y, x->shape());
    }
    // Scale and shift hold at least one value per feature, read from their start.
    KESTO_CHECK(_inputs[1]->size() >= x->size(1) && _inputs[2]->size() >= x->size(1), false);
    // The learned table writes a row of its own width into each row of the
    // code: a wider one would write past the code's end.
    if (_inputs.size() >= 4u) KESTO_CHECK(_inputs[3]->size(1) <= x->size(1), false);
    if (!resize_to(y, x->shape())) return false;
    KESTO_CHECK(grow_scratch(_graph, x->size(0) + x->size()), false);
    return true;
  }

  bool run() override {
    if (_encoding_type == "tf") return run_tf();
    if (_encoding_type == "version1") return run_version1();
    const Mat y = _outputs[0]->view<float>();
    if (_inputs.size() == 1u) {
      if (_col_mode == 1) {
        kesto_pos_encoding(y);
      } else {
        const int32_t D = y.cols();
        for (int64_t r = 0; r < y.rows(); ++r)
          for (int32_t j = 0; j < D; ++j) {
            const float a = static_cast<float>(r) /
                            powf(10000.0f, 2.0f * static_cast<float>(j) / static_cast<float>(D));
            y.row(r)[j] = j % 2 == 0 ? sinf(a) : cosf(a);
          }
      }
    } else {
      const Tensor* x = _inputs[0];
      const int32_t rows = x->size(0), D = x->size(1);
      float* code = static_cast<float*>(_graph->_workspace->ptr());
      const Mat p = make_matrix(code, rows, D);
      if (_inputs.size() == 3u && _beam_layout) {
        // Every hypothesis counts its steps from the current frame; rows past the last whole
        // block get no code rather than what the scratch held.
        const int32_t H = _graph->_lm_height;
        if (int64_t{rows} * D > 0) std::memset(code, 0, sizeof(float) * int64_t{rows} * D);
        if (H > 0) kesto_pos_encoding_beam(p, _cur_frames, H, rows / H);
      } else if (_inputs.size() == 3u) {
        for (int32_t r = 0; r < rows; ++r) row_parity_code(p.row(r), int64_t{_cur_frames} + r, D);
      } else {
        float* positions = code + int64_t{rows} * D;
        for (int32_t r = 0; r < rows; ++r) positions[r] = static_cast<float>(_cur_frames + r);
        // Positions past the learned table have no code: refused, not stale.
        KESTO_CHECK(kesto_embedding(make_matrix<const float>(positions, rows, 1), _inputs[3], p),
                    false);
      }
      kesto_add(x->view<const float>(), p, y);
      layer_norm_rows(y, _inputs[1]->data<const float>(), _inputs[2]->data<const float>());
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

  bool run_tf() {
    const Tensor* x = _inputs[0];
    const Mat y = _outputs[0]->view<float>();
    const int32_t D = y.cols(), half = D / 2;
    for (int64_t i = 0; i < y.rows(); ++i) {
      const float* xr = x->data<const float>() + i * D;
      for (int32_t j = 0; j < D; ++j) {
        const float f =
            powf(100000.0f, static_cast<float>(j % half) / static_cast<float>(1 - half));
        const float a = f * static_cast<float>(i);
        y.row(i)[j] = (j < half ? sinf(a) : cosf(a)) + xr[j];
      }
    }
    if (_has_layer_norm && y.rows() > 0)
      layer_norm_rows(y, _inputs[1]->data<const float>(), _inputs[2]->data<const float>());
    return true;
  }

  bool resize_version1() {
    const Tensor* x = _inputs[0];
    if (!resize_to(_outputs[0], Shape{x->size(0), x->size(1) + 1})) return false;
    KESTO_CHECK(_version1_duration_dim >= 0 && _version1_duration_dim < _inputs[1]->size(1), false);
    // The durations and x are read as the matrices of their first two
    // extents: a further extent of 0 leaves them no values to read.
    KESTO_CHECK(holds_leading_dims(_inputs[1], 2) && (x->ndim() < 2 || holds_leading_dims(x, 2)),
                false);
    if (_has_layer_norm)
      KESTO_CHECK(_inputs[2]->size() >= x->size(1) + 1 && _inputs[3]->size() >= x->size(1) + 1,
                  false);
    return true;
  }

  bool run_version1() {
    const Tensor* x = _inputs[0];
    const Tensor* durations = _inputs[1];
    const Mat y = _outputs[0]->view<float>();
    const int32_t N = durations->size(0), K = durations->size(1), D = x->size(1);
    const auto times = static_cast<float>(_version1_duration_times);
    int64_t total_length = 0;
    for (int32_t i = 0; i < N; ++i) {
      const float frames =
          roundf(durations->data<const float>()[int64_t{i} * K + _version1_duration_dim] * times);
      // A negative count would lower the total and leave frames unwritten.
      KESTO_CHECK(frames >= 0 && frames <= static_cast<float>(INT32_MAX), false);
      total_length += static_cast<int64_t>(frames);
    }
    KESTO_CHECK(total_length == x->size(0), false);
    kesto_copy(make_matrix(y.data(), static_cast<int32_t>(y.rows()), D, y.ld()),
               make_matrix(x->data<const float>(), x->size(0), D));
    int64_t u = 0;
    for (int32_t i = 0; i < N; ++i) {
      const auto g = static_cast<int64_t>(
          roundf(durations->data<const float>()[int64_t{i} * K + _version1_duration_dim] * times));
      for (int64_t w = 1; w <= g; ++w)
        y.row(u + w - 1)[D] = static_cast<float>(static_cast<double>(w) / static_cast<double>(g));
      u += g;
    }
    if (_has_layer_norm && y.rows() > 0)
      layer_norm_rows(y, _inputs[2]->data<const float>(), _inputs[3]->data<const float>());
    return true;
  }

 private:
  std::string _encoding_type = "scorelib";
  bool _has_layer_norm = true;
  bool _beam_layout = false;
  int32_t _out_dim = 0;
  int32_t _col_mode = 0;
  int32_t _version1_duration_times = -1;
  int32_t _version1_duration_dim = -1;
};

}  // namespace

Operator* create_pos_encoding_op(const OperatorConfig&) { return new PosEncodingOp(); }

}  // namespace zur_eredi::mobile
