/*
 * Multiplies a float tensor by a random mask of zeros and ones, scales the result and applies the
 * activation. inner_init settles the rate, the mode and the source of the stream offsets, resize
 * sizes the output and the mask buffer, and run draws the mask row by row. Generator and mask
 * buffer belong to the graph, but the saved generator state belongs to the operator, so stream
 * chunks must run in order.
 */
#include <random>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/history_ops.h"

namespace zur_eredi::mobile {
namespace {

// Inverted dropout at inference with the graph's generator. In "stream"
// mode the generator is saved after the first frame the next chunk repeats
// and restored there, so a frame seen twice keeps its mask.
class DropoutOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 1u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    KESTO_CHECK(_dropout_rate >= 0, false);
    _mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    KESTO_CHECK(_mode == "normal" || _mode == "stream", false);
    if (_mode == "stream") {
      // A graph-wide context takes precedence: the offsets then follow from each chunk's row count
      // in run, and the operator's own two offsets are not read.
      if (_graph->_attributes && _graph->_attributes->has_attribute("context")) {
        _context = _graph->_attributes->get_single_attribute<int32_t>("context", 0);
        KESTO_CHECK(_context > 0, false);
      } else {
        _first_offset = _attributes->get_single_attribute<int32_t>("first_offset", 0);
        _mid_offset = _attributes->get_single_attribute<int32_t>("mid_offset", 0);
        KESTO_CHECK(_first_offset > 0, false);
        KESTO_CHECK(_mid_offset > 0, false);
      }
    }
    // Values are read as floats; checked after the model's own checks.
    KESTO_CHECK(holds_floats({_inputs[0], _outputs[0]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    if (!resize_to(_outputs[0], x->shape())) return false;
    return _graph->_dropout_mask->resize(sizeof(float) * static_cast<uint64_t>(x->size()));
  }

  bool run() override {
    const Tensor& input = *_inputs[0];
    const auto pos = static_cast<KestoStreamPos>(stream_pos());
    const bool stream = _mode == "stream";
    const auto R = static_cast<int32_t>(input.view_rows());
    const int32_t C = input.view_cols();
    if (stream) KESTO_CHECK(pos != KestoStreamPos::NONE, false);
    const bool positioned = pos <= KestoStreamPos::END;
    if (stream && positioned && _context > 0) {
      // With R = 10 and a context of 4 the offset is 7, so the state is saved after row 6 and the
      // next chunk's row 0 draws what row 7 draws here. A chunk with fewer rows than the context
      // is refused.
      _first_offset = _mid_offset = R - _context + 1;
      KESTO_CHECK(_first_offset > 0, false);
    }
    std::mt19937& g = _graph->_random_engine;
    int32_t save_after = -1;  // the row after which the generator is saved
    if (stream && positioned) {
      if (pos == KestoStreamPos::START) {
        KESTO_CHECK(input.size(0) > _first_offset, false);
        save_after = _first_offset - 1;
      } else if (pos == KestoStreamPos::MIDDLE) {
        KESTO_CHECK(input.size(0) > _mid_offset, false);
        // g refers to the graph's engine, so this rewinds it for whatever draws next as well.
        g = _saved;
        save_after = _mid_offset - 1;
      } else {
        g = _saved;
      }
    }
    float* mask = static_cast<float*>(_graph->_dropout_mask->ptr());
    for (int32_t r = 0; r < R; ++r) {
      for (int32_t c = 0; c < C; ++c)
        mask[int64_t{r} * C + c] = _graph->_uniform(g) < _dropout_rate ? 0.0f : 1.0f;
      // Saved only once the whole row is drawn, so the state lies on a row boundary; a save_after
      // of -1 matches no row.
      if (r == save_after) _saved = g;
    }
    const Mat y = _outputs[0]->view<float>();
    kesto_mul(input.view<const float>(), make_matrix<const float>(mask, R, C), y);
    // At a rate of 0.2 the kept elements grow by 1.25, which keeps the expected value of each
    // element unchanged.
    kesto_scale(y, y, 1.0f / (1.0f - _dropout_rate));
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  float _dropout_rate = 0.0f;
  int32_t _first_offset = 0;
  int32_t _mid_offset = 0;
  int32_t _context = 0;
  std::string _mode = "normal";
  std::mt19937 _saved{5489u};
};

}  // namespace

Operator* create_dropout_op(const OperatorConfig&) { return new DropoutOp(); }

}  // namespace zur_eredi::mobile
