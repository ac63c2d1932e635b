#include <cstring>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/las_ops.h"

namespace zur_eredi::mobile {
namespace {

// The pending peak a chunk left: a run that touched its last frame.
struct Pending {
  int32_t flag;
  int32_t frame;
  int32_t label;
};
static_assert(sizeof(Pending) == 3 * sizeof(float));

// The CTC peaks of a LAS model's encoder: frames whose best class other than
// blank (0) and the last class beats both by the threshold. A run of such
// frames with one class is one peak at its last frame; a run reaching the
// end of a streamed chunk waits in the state for the next chunk.
class AlignCtcPeakOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // The peaks go to the LAS driver's lists; no other graph has them.
    _las = dynamic_cast<LasGraph*>(_graph);
    KESTO_CHECK(_las != nullptr, false);
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    const bool ret = add_state(Shape{3}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    _peak_threshold = _attributes->get_single_attribute("peak_threshold", 0.0f);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // Every row is read at blank and at the last class, so it needs one class.
    KESTO_CHECK(x->ndim() >= 2 && x->view_cols() >= 1, false);
    _last_id = x->view_cols() - 1;
    return resize_to(_outputs[0], Shape{1, 1});
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    const int64_t T = x->view_rows();
    const int32_t V = x->view_cols();
    const int32_t offset = _las->_cur_frames;
    Pending pending;
    std::memcpy(&pending, _states[0]->ptr(), sizeof pending);
    std::vector<int32_t> frames, labels;
    if (pending.flag != 0) {
      frames.push_back(pending.frame);
      labels.push_back(pending.label);
      pending.flag = 0;
    }
    for (int64_t i = 0; i < T; ++i) {
      const float* row = x->data<const float>() + i * V;
      float best = -1.1754944e-38f;
      int32_t index = -1;
      for (int32_t j = 0; j < V; ++j) {
        if (j == _blank_id || j == _last_id) continue;
        if (row[j] > best) best = row[j], index = j;
      }
      const float s = best + _peak_threshold;
      if (s > row[_blank_id] && s > row[_last_id]) {
        frames.push_back(offset + static_cast<int32_t>(i));
        labels.push_back(index);
      }
    }
    const int32_t last = offset + static_cast<int32_t>(T) - 1;
    const KestoStreamPos pos = _graph->_stream_pos;
    const bool holds = pos != KestoStreamPos::END && pos != KestoStreamPos::START_END;
    int32_t count = 0;
    for (size_t k = 0; k < frames.size();) {
      size_t e = k;
      while (e + 1 < frames.size() && labels[e + 1] == labels[k] &&
             frames[e + 1] == frames[k] + static_cast<int32_t>(e + 1 - k))
        ++e;
      if (frames[e] == last && holds) {
        pending = {1, frames[e], labels[e]};
      } else {
        _las->_chunk_peak_labels.push_back(labels[e]);
        _las->_chunk_peak_positions.push_back(frames[e]);
        ++count;
      }
      k = e + 1;
    }
    std::memcpy(_states[0]->ptr(), &pending, sizeof pending);
    const Mat y = _outputs[0]->view<float>();
    y.row(0)[0] = static_cast<float>(count);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  LasGraph* _las = nullptr;
  int32_t _blank_id = 0;
  int32_t _last_id = 0;
  float _peak_threshold = 0.0f;
};

}  // namespace

Operator* create_align_ctc_peak_op(const OperatorConfig&) { return new AlignCtcPeakOp; }

}  // namespace zur_eredi::mobile
