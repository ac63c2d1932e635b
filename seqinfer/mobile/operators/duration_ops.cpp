/*
 * Turns a list of phone durations, measured in frames, into per-frame tables: phone scores,
 * distances to phone edges, or repeated embedding rows. In each operator resize sums the durations
 * to fix the frame count R, and run rebuilds the running sums in the graph's workspace and fills R
 * rows from them. The score and distance operators first let the host callback rewrite the
 * durations in place, so resize has to come before run. Both passes add in the same order, so the
 * last running sum agrees with the total that gave R.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// e_k = δ_0 + … + δ_k, left to right in single precision; returns the total.
float cumulative_ends(const float* d, int64_t n, float* e) {
  // Stays in float and in index order to match total_of; a wider or reordered sum could put the
  // last end on the other side of the frame count.
  float sum = 0.0f;
  for (int64_t k = 0; k < n; ++k) e[k] = sum += d[k];
  return sum;
}

float total_of(const Tensor* d) {
  float sum = 0.0f;
  const float* p = d->data<const float>();
  for (int64_t k = 0; k < d->size(); ++k) sum += p[k];
  return sum;
}

// The host may rewrite a Tacotron model's durations before frames are counted.
bool run_duration_callback(Graph* graph, Tensor* d) {
  // Other graphs, and Tacotron graphs with no callback set, keep their durations and succeed.
  if (!dynamic_cast<TacotronGraph*>(graph) || !graph->_duration_call_back) return true;
  float* ptr = d->data<float>();
  const auto height = static_cast<int32_t>(d->size());
  const int32_t width = 1;
  // The callback gets the input's own buffer as N rows of one column, so its changes reach both
  // the frame count and run.
  KESTO_CHECK(graph->_duration_call_back(ptr, height, width, graph->_duration_call_back_arg),
              false);
  return true;
}

// A frame count from a total cut to an integer by `cut` (round, trunc or
// floor): negative, NaN or past int32 is refused, since it would give a
// negative or undefined count.
bool frame_count(float sum, float (*cut)(float), int32_t* frames) {
  // Tested before the cut, so a total of -0.3 is refused although rounding would make it 0; NaN
  // fails the comparison too.
  KESTO_CHECK(sum >= 0, false);
  const float r = cut(sum);
  // 2^31 is exact in single precision while the largest int32 is not, so the strict comparison
  // admits just the values the cast can hold. Infinity fails it as well.
  KESTO_CHECK_AS(r < 2147483648.0f, "sum < 2^31", false);
  *frames = static_cast<int32_t>(r);
  return true;
}

// Relates every frame to every phone: minus the scaled squared distance from
// the phone's centre (v1), a unit Gaussian around it (v2), or the frame's
// overlap with the phone (v3).
class DurationToScoreOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    _scale = _attributes->get_single_attribute<float>("scale", 0.0f);
    // Any value other than v2 and v3 takes the v1 formula in run.
    _version = _attributes->get_single_attribute("version", "v1");
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    // The v1 loop reads the durations again for each frame while it writes scores, so an output
    // laid over the input would spoil the later frames.
    if (!outputs_apart_from_inputs()) return false;
    Tensor* d = _inputs[0];
    if (!run_duration_callback(_graph, d)) return false;
    int32_t R = 0;
    // A total of 5.6 gives 5 frames for v3, which drops the partial last frame, and 6 for the
    // other versions.
    if (!frame_count(total_of(d), _version == "v3" ? truncf : roundf, &R)) return false;
    const auto N = static_cast<int32_t>(d->size());
    if (!resize_to(_outputs[0], Shape{R, N})) return false;
    return grow_scratch(_graph, N);
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const Tensor* d = _inputs[0];
    const float* delta = d->data<const float>();
    const int64_t N = d->size();
    const int32_t R = _outputs[0]->size(0);
    float* e = static_cast<float*>(_graph->_workspace->ptr());
    float* y = _outputs[0]->data<float>();
    if (_version == "v2") {
      // The centres: the earlier durations' sum plus half the phone's own.
      float before = 0.0f;
      // Durations 2 and 4 give centres 1 and 4. Frame 3 is then one frame from the second centre
      // and scores exp(-1) times the scale; the width of the curve does not depend on the
      // duration.
      for (int64_t k = 0; k < N; ++k) {
        e[k] = before + delta[k] * 0.5f;
        before += delta[k];
      }
      for (int32_t t = 0; t < R; ++t)
        for (int64_t k = 0; k < N; ++k) {
          const float dt = static_cast<float>(t) - e[k];
          y[t * N + k] = expf(-(dt * dt)) * _scale;
        }
    } else if (_version == "v3") {
      cumulative_ends(delta, N, e);
      for (int32_t t = 0; t < R; ++t) {
        // Frame t covers the span from t to p = t + 1, and phone k the span from s to e[k].
        const float p = static_cast<float>(t + 1);
        for (int64_t k = 0; k < N; ++k) {
          const float s = k == 0 ? 0.0f : e[k - 1];
          // a is 1 less the part of the frame past the phone's end, b is 1 less the part before
          // its start, both held at 0 or above, so a + b - 1 is the shared length. With durations
          // 1.5 and 1.5, frame 1 gives a = 0.5, b = 1 for the first phone and a = 1, b = 0.5 for
          // the second: 0.5 each.
          const float a = std::fmax(0.0f, 1.0f - std::fmax(0.0f, p - e[k]));
          const float b = std::fmax(0.0f, 1.0f - std::fmax(0.0f, s - p + 1.0f));
          y[t * N + k] = (a + b) - 1.0f;
        }
      }
    } else {
      cumulative_ends(delta, N, e);
      for (int32_t t = 0; t < R; ++t)
        for (int64_t k = 0; k < N; ++k) {
          // z is the frame index minus the phone's centre, e[k] less half the duration. Durations
          // 2 and 4 put the second centre at 6 - 2 = 4, so frame 3 has z = -1 and scores minus the
          // scale.
          const float z = (delta[k] * 0.5f - e[k]) + static_cast<float>(t);
          y[t * N + k] = -((_scale * z) * z);
        }
    }
    const Mat out = make_matrix(y, R, static_cast<int32_t>(N));
    kesto_activation_fwd(_activation, out, out);
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/duration_to_score_op";
  float _scale = 0.0f;
  std::string _version = "v1";
};

// Each frame's distance from every phone's start and from its end.
class DurationToSEOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 2u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0], _outputs[1]}), false);
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    if (!outputs_apart_from_inputs()) return false;
    Tensor* d = _inputs[0];
    if (!run_duration_callback(_graph, d)) return false;
    int32_t R = 0;
    // Rounding down keeps each frame's end within the total, so the distance to the last phone's
    // end is not negative.
    if (!frame_count(total_of(d), floorf, &R)) return false;
    const auto N = static_cast<int32_t>(d->size());
    if (!resize_to(_outputs[0], Shape{R, N}) || !resize_to(_outputs[1], Shape{R, N})) return false;
    return grow_scratch(_graph, N);
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const Tensor* d = _inputs[0];
    const int64_t N = d->size();
    const int32_t R = _outputs[0]->size(0);
    float* e = static_cast<float*>(_graph->_workspace->ptr());
    cumulative_ends(d->data<const float>(), N, e);
    float* from_start = _outputs[0]->data<float>();
    float* to_end = _outputs[1]->data<float>();
    for (int32_t t = 0; t < R; ++t) {
      const float p = static_cast<float>(t + 1);
      for (int64_t k = 0; k < N; ++k) {
        // Both distances are signed and measured from the frame's end p. With durations 1.5 and
        // 1.5, frame 0 has p = 1 and gives 1 and -0.5 from the starts, 0.5 and 2 to the ends; a
        // negative value marks a phone not yet begun or already over.
        from_start[t * N + k] = p - (k == 0 ? 0.0f : e[k - 1]);
        to_end[t * N + k] = e[k] - p;
      }
    }
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/duration_to_se_op";
};

// Each phone's embedding row repeated over the frames its duration covers.
class UpsampleByPhoneDurationOp : public Operator {
 public:
  bool inner_init() override {
    const ScopedReportName named(__FILE__, kReportFile);
    KESTO_CHECK(_inputs.size() == 2u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, kReportFile);
    if (!outputs_apart_from_inputs()) return false;
    const Tensor& duration = *_inputs[0];
    const Tensor& phone_embedding = *_inputs[1];
    // Each duration needs its own embedding row, since run uses one phone index for both tables.
    KESTO_CHECK_AS(duration.view_rows() == phone_embedding.view_rows(),
                   "duration.size(0) == phone_embedding.size(0)", false);
    KESTO_CHECK_AS(duration.view_cols() == 1, "duration.size(1) == 1", false);
    int32_t R = 0;
    if (!frame_count(total_of(&duration), roundf, &R)) return false;
    if (!resize_to(_outputs[0], Shape{R, phone_embedding.view_cols()})) return false;
    return grow_scratch(_graph, duration.size());
  }

  bool run() override {
    const ScopedReportName named(__FILE__, kReportFile);
    const Tensor* d = _inputs[0];
    const int64_t N = d->size();
    const CMat emb = _inputs[1]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    // An embedding of no columns upsamples to frames of none: nothing to copy
    // (and its buffers may be null).
    if (y.cols() == 0) return true;
    float* e = static_cast<float*>(_graph->_workspace->ptr());
    cumulative_ends(d->data<const float>(), N, e);
    // The phone index carries over between frames, because the ends do not decrease when durations
    // are not negative; the whole walk takes at most N - 1 steps. Durations 2, 0, 3 have ends 2,
    // 2, 5: frames 0 and 1 copy row 0, then frame 2 steps past both ends of 2 and copies row 2, so
    // a phone of zero length gets no frame.
    int64_t m = 0;
    for (int32_t j = 0; j < y.rows(); ++j) {
      // j ≤ R − 1 < Σ = e_(N-1), so the walk ends within the table.
      while (m + 1 < N && static_cast<float>(j) >= e[m]) ++m;
      std::memcpy(y.row(j), emb.row(static_cast<int32_t>(m)), sizeof(float) * y.cols());
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  static constexpr const char* kReportFile = "mobile/operators/upsample_by_phone_duration_op";
};

}  // namespace

// The factories ignore the config; the score operator reads its attributes in inner_init, and the
// other two read none.
Operator* create_duration_to_score_op(const OperatorConfig&) { return new DurationToScoreOp; }
Operator* create_duration_to_se_op(const OperatorConfig&) { return new DurationToSEOp; }
Operator* create_upsample_by_phone_duration_op(const OperatorConfig&) {
  return new UpsampleByPhoneDurationOp;
}

}  // namespace zur_eredi::mobile
