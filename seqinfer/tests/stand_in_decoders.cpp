#include "stand_in_decoders.h"

#include <atomic>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/graph/rpc_graph.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi::mobile;

std::atomic<int> g_cache_fills{0};

bool shape_output(Tensor* t, Shape s) {
  t->_shape = s;
  t->_dtype = KestoDataType::FLOAT32;
  return t->_buffer->resize(4 * static_cast<uint64_t>(s.count()));
}

class OcrStandIn : public Operator {
 public:
  bool inner_init() override {
    g_ = dynamic_cast<RpcGraph*>(_graph);
    KESTO_CHECK(g_ != nullptr, false);
    blocks_ = _attributes->get_single_attribute<int32_t>("num_blocks", 0);
    split_ = _attributes->get_single_attribute("is_split_line", false);
    width_ = _attributes->get_single_attribute<int32_t>("state_width", 2);
    labels_ = _attributes->get_single_attribute<int32_t>("num_labels", 3);
    for (int32_t b = 0; b < 2 * blocks_; ++b)
      if (!add_state(Shape{g_->_max_step, g_->_max_beam_size * width_}, false,
                     KestoDataType::FLOAT32))
        return false;
    return true;
  }
  bool resize() override {
    KESTO_CHECK(!_outputs.empty(), false);
    if (!shape_output(_outputs[0], Shape{g_->_beam_size, labels_})) return false;
    if (split_) {
      KESTO_CHECK(_outputs.size() >= 2, false);
      if (!shape_output(_outputs[1], Shape{g_->_beam_size, 1})) return false;
    }
    return true;
  }
  bool run() override {
    const int32_t t = g_->_step;
    const Tensor& enc = *_inputs[0];
    if (t == 0) {
      g_cache_fills++;
      for (int32_t b = 0; b < blocks_; ++b) {
        Tensor& k = *g_->_key_caches[b];
        Tensor& v = *g_->_value_caches[b];
        k._shape = v._shape = enc._shape;
        if (!k._buffer->resize(4 * enc.size()) || !v._buffer->resize(4 * enc.size())) return false;
        for (int64_t i = 0; i < enc.size(); ++i) {
          k.data<float>()[i] = enc.data<float>()[i];
          v.data<float>()[i] = 2 * enc.data<float>()[i];
        }
      }
    }
    float* scores = _outputs[0]->data<float>();
    for (int32_t j = 0; j < g_->_beam_size; ++j) {
      float sum = 0;
      for (size_t k = 0; k < _states.size(); ++k) {
        const Tensor& cache = *g_->_key_caches[k / 2];
        float cache_sum = 0;
        for (int64_t i = 0; i < cache.size(); ++i) cache_sum += cache.data<float>()[i];
        float* row = _states[k]->view<float>().row(t) + j * width_;
        const float* prev = t > 0 ? _states[k]->view<float>().row(t - 1) + j * width_ : nullptr;
        for (int32_t e = 0; e < width_; ++e) {
          row[e] = ocr_stand_in_value(prev ? prev[e] : cache_sum, g_->_labels[j],
                                      static_cast<int>(k), e, g_->_tag);
          sum += row[e];
        }
      }
      for (int32_t l = 0; l < labels_; ++l) scores[j * labels_ + l] = sum + l;
      if (split_) _outputs[1]->data<float>()[j] = static_cast<float>(g_->_labels[j] + t);
    }
    return true;
  }

 private:
  RpcGraph* g_ = nullptr;
  int32_t blocks_ = 0, width_ = 2, labels_ = 3;
  bool split_ = false;
};

Operator* create_ocr_stand_in(const OperatorConfig&) { return new OcrStandIn; }

}  // namespace

float ocr_stand_in_value(float prev, int label, int state, int element, int tag) {
  return prev * 0.5f + static_cast<float>(label + state + tag) + 0.1f * element;
}

int ocr_stand_in_cache_fills() { return g_cache_fills.load(); }

void register_stand_in_decoders() { set_operator_factory("ocr_decoder", create_ocr_stand_in); }

}  // namespace seqinfer_test
