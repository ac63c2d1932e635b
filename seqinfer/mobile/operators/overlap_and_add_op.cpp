#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {
namespace {

// Joins overlapping frames (one a row, frame t from sample t·S, L samples
// each) into one signal by adding where they overlap; no window. Each frame
// is padded to n·S so that every hop adds whole S-long pieces. In a stream
// a call emits only the hops no later frame can change and keeps the n − 1
// frames the next hops still need; END emits the tail.
class OverlapAndAddOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _frame_length = _attributes->get_single_attribute<int32_t>("frame_length", 0);
    _frame_step = _attributes->get_single_attribute<int32_t>("frame_step", 0);
    KESTO_CHECK(_frame_length >= _frame_step, false);
    KESTO_CHECK(_frame_length > 0, false);
    KESTO_CHECK(_frame_step > 0, false);
    _is_stream = _attributes->get_single_attribute("is_stream", false);
    _pieces = static_cast<int32_t>(
        std::ceil(static_cast<float>(_frame_length) / static_cast<float>(_frame_step)));
    if (_is_stream) {
      bool ret = add_state(Shape{_pieces - 1, _pieces * _frame_step}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
    }
    return true;
  }

  bool resize() override {
    if (!outputs_apart_from_inputs()) return false;
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 2, false);
    KESTO_CHECK(x->size(1) == _frame_length, false);
    const int64_t T = x->size(0), L = _frame_length, S = _frame_step, n = _pieces, P = n * S;
    const KestoStreamPos pos = _graph->_stream_pos;
    int64_t N = L + (T - 1) * S, hops = T + n - 1;
    if (_is_stream) {
      if (!known(pos)) return refuse();
      if (pos != KestoStreamPos::END) {
        N = T * S;
        hops = T;
      }
    }
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(std::max<int64_t>(N, 0)), 1})) return false;
    if (_is_stream && pos == KestoStreamPos::START) _frames_received = 0;
    const int64_t earlier = _is_stream ? std::min<int64_t>(n - 1, _frames_received) : 0;
    return grow_scratch(_graph, (earlier + T) * P + S * hops);
  }

  bool run() override { return _is_stream ? run_stream() : run_whole(); }

 private:
  static bool known(KestoStreamPos pos) {
    return pos == KestoStreamPos::START || pos == KestoStreamPos::MIDDLE || pos == KestoStreamPos::END;
  }

  static bool refuse() {
    KESTO_REPORT("not implemeted, please check it.");
    return false;
  }

  // Rows of frames padded to P, then `hops` hops of S, all zeroed; `rows`
  // rows, the last T of them the input.
  void lay_out(int64_t rows, int64_t hops, float*& frames, float*& hop) const {
    const int64_t S = _frame_step, P = int64_t{_pieces} * S, T = _inputs[0]->size(0);
    frames = static_cast<float*>(_graph->_workspace->ptr());
    hop = frames + rows * P;
    std::fill(frames, hop + hops * S, 0.0f);
    const float* x = _inputs[0]->data<const float>();
    for (int64_t t = 0; t < T; ++t)
      std::memcpy(frames + (rows - T + t) * P, x + t * _frame_length, sizeof(float) * _frame_length);
  }

  // Hop e (stream hop first + e) gathers piece K − k of every frame k that
  // reaches it, latest first; frame k is row k − base.
  void gather(const float* frames, float* hop, int64_t hops, int64_t first, int64_t last_frame,
              int64_t base) const {
    const int64_t S = _frame_step, n = _pieces, P = n * S;
    for (int64_t e = 0; e < hops; ++e) {
      const int64_t K = first + e;
      const Mat h = make_matrix(hop + e * S, 1, static_cast<int32_t>(S));
      for (int64_t k = std::min(K, last_frame); k >= std::max<int64_t>(0, K - (n - 1)); --k)
        kesto_add(CMat(h), make_matrix<const float>(frames + (k - base) * P + (K - k) * S, 1, static_cast<int32_t>(S)),
                  h);
    }
  }

  bool run_whole() {
    const int64_t T = _inputs[0]->size(0), n = _pieces, hops = T + n - 1;
    float *frames = nullptr, *hop = nullptr;
    lay_out(T, hops, frames, hop);
    gather(frames, hop, hops, 0, T - 1, 0);
    std::memcpy(_outputs[0]->data<float>(), hop, sizeof(float) * _outputs[0]->size());
    return true;
  }

  bool run_stream() {
    const KestoStreamPos pos = _graph->_stream_pos;
    if (!known(pos)) return refuse();
    const int64_t T = _inputs[0]->size(0), S = _frame_step, n = _pieces, P = n * S, F = _frames_received;
    const int64_t g = std::min<int64_t>(n - 1, F);
    const int64_t hops = pos == KestoStreamPos::END ? T + n - 1 : T;
    float *frames = nullptr, *hop = nullptr;
    lay_out(g + T, hops, frames, hop);
    float* state = _states[0]->data<float>();
    // The state keeps the latest frames oldest first in its last rows.
    if (g > 0) std::memcpy(frames, state + (n - 1 - g) * P, sizeof(float) * g * P);
    gather(frames, hop, hops, F, F + T - 1, F - g);
    std::memcpy(_outputs[0]->data<float>(), hop, sizeof(float) * _outputs[0]->size());
    if (pos != KestoStreamPos::END) {
      const int64_t C = std::min<int64_t>(n - 1, F + T);
      if (C > 0) std::memcpy(state + (n - 1 - C) * P, frames + (g + T - C) * P, sizeof(float) * C * P);
    }
    _frames_received += static_cast<int32_t>(T);
    return true;
  }

  int32_t _frame_step = 0;
  int32_t _frame_length = 0;
  bool _is_stream = false;
  int32_t _pieces = 0;
  int32_t _frames_received = 0;
};

}  // namespace

Operator* create_overlap_and_add_op(const OperatorConfig&) { return new OverlapAndAddOp; }

}  // namespace zur_eredi::mobile
