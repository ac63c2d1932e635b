/*
 * Raises the frame rate of a [T, D] float matrix in one of three ways picked by an attribute, and
 * supplies the row interpolation kernel that one of them uses. Settings are checked at init, the
 * projection weight is re-laid, and `resize` then fixes the output shape and the scratch that
 * `run` divides up. Streaming interpolation is the exception: its output is sized again inside
 * `run`, because the frame count depends on the chunk's position, and its last two frames stay in
 * a state for the next call.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

void kesto_upsample_linear(const Array<2, const float>& in, const Array<2, float>& out,
                           int32_t step) {
  const int32_t L = in.cols();
  // Distances are counted from the middle of a frame's group, so with an even step no output lands
  // exactly on x[k]. Step 2 gives a centre of 0.5 and distances −0.5 and 0.5; step 3 gives −1, 0
  // and 1.
  const float s = static_cast<float>(step), centre = static_cast<float>(step - 1) * 0.5f;
  for (int32_t r = 0; r < in.rows(); ++r) {
    const float* x = in.row(r);
    float* y = out.row(r);
    for (int32_t k = 0; k < L; ++k) {
      // The ends are held flat.
      const float left = (x[k] - x[k > 0 ? k - 1 : 0]) / s;
      // Both slopes are per output step, and at an end the index falls back to k itself, which
      // makes the slope 0. The row [0, 4] with step 2 has right slope 2 at k = 0 and left slope 2
      // at k = 1, so it becomes 0, 1, 3, 4.
      const float right = (x[k + 1 < L ? k + 1 : L - 1] - x[k]) / s;
      for (int32_t j = 0; j < step; ++j) {
        const float dist = static_cast<float>(j) - centre;
        y[int64_t{k} * step + j] = x[k] + dist * (dist < 0.0f ? left : right);
      }
    }
  }
}

namespace {

// Raises the frame rate: projected frames repeated ("score"), linear
// interpolation on half-sample centres, whole or chunk by chunk ("linear"),
// or each frame repeated for its duration ("version1").
class UpsampleOp : public Operator {
 public:
  bool inner_init() override {
    _upsample_type = _attributes->get_single_attribute("upsample_type", "score");
    const size_t input_num = _inputs.size();
    KESTO_CHECK_AS(
        (input_num == 2u && _upsample_type == "score") ||
            (input_num == 1u && _upsample_type == "linear") ||
            (input_num == 2u && _upsample_type == "version1"),
        "(input_num == 2u && _upsample_type == \"score\") || (input_num == 1u && _upsample_type == "
        "\"linear\") || (input_num == 2u && _upsample_type == \"version1\")",
        false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    if (_upsample_type == "score") {
      // A missing attribute reads as 0 and fails the check below, so the factor has to be given by
      // the model.
      _upsample = _attributes->get_single_attribute<int32_t>("upsample", 0);
      KESTO_CHECK(_upsample > 0, false);
    } else if (_upsample_type == "linear") {
      _scale_factor = _attributes->get_single_attribute<int32_t>("scale_factor", 0);
      _is_stream = _attributes->get_single_attribute("is_stream", false);
      KESTO_CHECK(_scale_factor > 0, false);
      if (_is_stream) {
        // The state needs its width now, before `resize` sees a chunk, so it is taken from the
        // output's declared second dimension; `resize` then holds every chunk's D to it.
        KESTO_CHECK_AS(_outputs[0]->ndim() >= 2 && _outputs[0]->size(1) > 0,
                       "_outputs[0]->size(1) > 0", false);
        KESTO_CHECK_AS(add_state(Shape{2, _outputs[0]->size(1)}, false, KestoDataType::FLOAT32),
                       "add_state(Shape{2, _outputs[0]->size(1)}, false, KestoDataType::FLOAT32)",
                       false);
      }
    } else {
      _version1_duration_times =
          _attributes->get_single_attribute<int32_t>("version1_duration_times", -1);
      _version1_duration_dim =
          _attributes->get_single_attribute<int32_t>("version1_duration_dim", -1);
      KESTO_CHECK(_version1_duration_times > 0, false);
      KESTO_CHECK_AS(_inputs[1]->data_type() == KestoDataType::FLOAT32, "d is FLOAT32", false);
    }
    // Values are read as floats; checked after the model's own checks.
    KESTO_CHECK_AS(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                       _outputs[0]->data_type() == KestoDataType::FLOAT32,
                   "x and the output are FLOAT32", false);
    return true;
  }

  bool optimizatize() override {
    // Only the projection weight needs re-laying. `resize` and `run` rely on it: they read size(0)
    // of w as the output width and size(1) as the width of x.
    return _upsample_type != "score" || transpose_tensor(_inputs[1], false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() == 2, "x is [T, D]", false);
    const int32_t T = x->size(0), D = x->size(1);
    if (_upsample_type == "score") {
      const Tensor* w = _inputs[1];
      // The int8 product takes its extents from w's two-dimensional view.
      KESTO_CHECK_AS(relaid_view_holds(w), "w's view holds its sizes", false);
      KESTO_CHECK_AS(int64_t{T} * _upsample <= INT32_MAX, "T * _upsample fits in int32", false);
      if (!resize_to(_outputs[0], Shape{T * _upsample, w->size(0)})) return false;
      // Scratch for one projected row per input frame; the product is computed once per frame and
      // the repetition is plain copying.
      if (!grow_scratch(_graph, int64_t{T} * w->size(0))) return false;
      KESTO_CHECK(w->size(1) == x->size(1), false);
      return true;
    }
    if (_upsample_type == "linear") {
      if (_is_stream) KESTO_CHECK_AS(D == _states[0]->size(1), "x->size(1) == state width", false);
      // A chunk after the first is processed with two carried frames in front, so both the limit
      // and the scratch allow for T + 2.
      const int64_t L = _is_stream ? int64_t{T} + 2 : T;
      // Streams size their output by position in `run`, from at most T + 1
      // frames; both counts index rows in int32.
      KESTO_CHECK_AS(L * _scale_factor <= INT32_MAX, "T * _scale_factor fits in int32", false);
      if (!resize_to(_outputs[0], Shape{T * _scale_factor, D})) return false;
      // Two matrices share the scratch, the D × L series and its D × L·step result, hence the
      // factor step + 1. With D = 80, T = 10 and step 4, not streaming, that is 80 · 10 · 5 = 4000
      // floats.
      return grow_scratch(_graph, int64_t{D} * L * (int64_t{_scale_factor} + 1));
    }
    const Tensor* d = _inputs[1];
    KESTO_CHECK(x->size(0) == d->size(0), false);
    KESTO_CHECK(_version1_duration_dim >= 0 && _version1_duration_dim < _inputs[1]->size(1), false);
    // Each row of d's two-dimensional view repeats the x row of its index:
    // a view of more rows than x has frames would be read past x.
    KESTO_CHECK_AS(d->view_rows() <= x->size(0), "d has no more rows than x", false);
    int64_t frames = 0;
    // `run_version1` walks the same rows with the same `repeats`, so it writes exactly this many
    // rows; the two loops must change together. A term is at most 2^31 and the row index is int32,
    // so the int64 sum cannot overflow.
    for (int32_t i = 0; i < duration_rows(); ++i) frames += repeats(i);
    // A sum past int32 gives no shape; huge or NaN durations are refused.
    KESTO_CHECK_AS(frames <= INT32_MAX, "the repeated frames fit in int32", false);
    return resize_to(_outputs[0], Shape{static_cast<int32_t>(frames), D});
  }

  bool run() override {
    if (_upsample_type == "linear") return run_linear();
    if (_upsample_type == "version1") return run_version1();
    const CMat x = _inputs[0]->view<const float>();
    const Tensor* w = _inputs[1];
    const Mat p = make_matrix(static_cast<float*>(_graph->_workspace->ptr()), x.rows(), w->size(0));
    const bool ret =
        kesto_gemm_wrapper(x, false, w, true, p, 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    const Mat y = _outputs[0]->view<float>();
    // Rows of no value copy nothing (from no workspace).
    if (p.cols() > 0) {
      for (int32_t m = 0; m < x.rows(); ++m)
        for (int32_t i = 0; i < _upsample; ++i)
          std::memcpy(y.row(m * _upsample + i), p.row(m), sizeof(float) * p.cols());
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

  bool run_linear() {
    if (_is_stream) return run_linear_stream();
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), D = x.cols(), s = _scale_factor;
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    // The kernel works along rows while x has time running down its columns, so each channel is
    // first turned into a row. The result lies directly behind the series in the workspace.
    const Mat series = make_matrix(ws, D, T), up = make_matrix(ws + int64_t{D} * T, D, T * s);
    if (T > 0) {
      kesto_transpose(x, series);
      kesto_upsample_linear(CMat(series), up, s);
    }
    const Mat y = _outputs[0]->view<float>();
    if (T > 0) kesto_transpose(CMat(up), y);
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

  bool run_linear_stream() {
    const auto pos = static_cast<KestoStreamPos>(stream_pos());
    if (pos != KestoStreamPos::START && pos != KestoStreamPos::MIDDLE &&
        pos != KestoStreamPos::END) {
      KESTO_REPORT("Stream pos should be one of [START|MID|END]!");
      return false;
    }
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), D = x.cols(), s = _scale_factor;
    const bool start = pos == KestoStreamPos::START;
    // The carried frames go in front of the chunk, so one kernel call
    // gives the first new frame its true left neighbour.
    const int32_t carried = start ? 0 : 2, L = T + carried;
    const int32_t first = start ? 0 : 1;
    // A frame is written only once both its neighbours are known. START holds back its last frame,
    // MIDDLE begins with the frame held back before and holds back its own last, and END writes
    // everything left. Chunks of 3, 3 and 3 frames give 2, 3 and 4 groups, 9 in all.
    const int32_t last = start ? T - 2 : pos == KestoStreamPos::MIDDLE ? T : T + 1;
    const int32_t groups = std::max(0, last - first + 1);
    // Replaces the shape set by `resize`, so the output's view may be taken only after this. A
    // START chunk of one frame gives no rows at all.
    if (!resize_to(_outputs[0], Shape{groups * s, D})) return false;
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    const Mat series = make_matrix(ws, D, L), up = make_matrix(ws + int64_t{D} * L, D, L * s);
    float* state = _states[0]->data<float>();
    for (int32_t c = 0; c < D; ++c) {
      float* row = series.row(c);
      if (!start) {
        // The older carried frame is in the state's first D values, the newer in the next D. They
        // are copied out here, before the state is overwritten further down.
        row[0] = state[c];
        row[1] = state[D + c];
      }
      for (int32_t t = 0; t < T; ++t) row[carried + t] = x.row(t)[c];
    }
    if (L > 0) kesto_upsample_linear(CMat(series), up, s);
    const Mat y = _outputs[0]->view<float>();
    for (int32_t g = 0; g < groups; ++g)
      for (int32_t j = 0; j < s; ++j) {
        float* out = y.row(g * s + j);
        // The kernel also computed groups for the oldest carried frame and for a held-back last
        // frame; starting at `first` and stopping after `groups` leaves them out.
        for (int32_t c = 0; c < D; ++c) out[c] = up.row(c)[int64_t{first + g} * s + j];
      }
    // The last two frames of the sequence, a lone frame twice.
    if (pos != KestoStreamPos::END && L > 0) {
      // END saves nothing and START reads nothing, so the state needs no clearing between
      // sequences.
      for (int32_t c = 0; c < D; ++c) {
        const float* row = series.row(c);
        // When START brings a single frame, storing it twice makes the next chunk see a left slope
        // of 0, the same flat start a whole sequence has.
        state[c] = row[L >= 2 ? L - 2 : 0];
        state[D + c] = row[L - 1];
      }
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

  bool run_version1() {
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    int32_t at = 0;
    // `at` runs on across all rows, so a row with no repeats simply leaves no trace. No activation
    // is applied in this mode.
    for (int32_t i = 0; i < duration_rows(); ++i) {
      const int64_t n = repeats(i);
      for (int64_t k = 0; k < n; ++k) std::memcpy(y.row(at++), x.row(i), sizeof(float) * x.cols());
    }
    return true;
  }

 private:
  int32_t duration_rows() const { return static_cast<int32_t>(_inputs[1]->view_rows()); }

  // Row i's rounded duration; none for 0, negative or NaN, and past int32
  // for anything too large to count.
  int64_t repeats(int32_t i) const {
    const Tensor* d = _inputs[1];
    const float v = d->data<const float>()[int64_t{i} * d->view_cols() + _version1_duration_dim] *
                    static_cast<float>(_version1_duration_times);
    // Halves round away from zero: a duration of 0.5 times 5 is 2.5 and gives 3 repeats.
    const float n = std::round(v);
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    if (!(n > 0.0f)) return 0;
    // The bound is 2^31, which a float holds exactly, unlike INT32_MAX. Larger values return one
    // more than INT32_MAX, enough on its own to make `resize` refuse the sum, and the cast never
    // sees a value out of range.
    return n < 2147483648.0f ? static_cast<int64_t>(n) : int64_t{INT32_MAX} + 1;
  }

  int32_t _upsample = 0;
  std::string _upsample_type = "score";
  int32_t _scale_factor = 0;
  int32_t _version1_duration_dim = -1;
  int32_t _version1_duration_times = -1;
  bool _is_stream = false;
};

}  // namespace

Operator* create_upsample_op(const OperatorConfig&) { return new UpsampleOp; }

}  // namespace zur_eredi::mobile
