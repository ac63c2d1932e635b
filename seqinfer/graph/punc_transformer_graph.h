// The graph driver of streamed punctuation models: the base graph's
// operators are the encoder, whose output of every chunk of the utterance is
// kept in a 512-frame cache; the decoder operators of the model's sub-graph
// run over a whole block of labels at once.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

// Whether a label, truncated toward zero, is one of `ids`; labels that are
// no integer's (NaN, beyond int32) are none.
inline bool is_punc_id(const std::set<int32_t>& ids, float label) {
  if (!(std::fabs(label) < 2147483648.0f)) return false;
  return ids.count(static_cast<int32_t>(label)) > 0;
}

class PuncTransformerGraph : public Graph {
 public:
  PuncTransformerGraph();
  ~PuncTransformerGraph() override;

  // Builds `graph` (a PuncTransformerGraph); on failure the graph is
  // destroyed.
  static bool create_punc_transformer_graph(const Model& model, bool option, int32_t unused,
                                            std::unique_ptr<Graph>& graph);

  bool set_input_data(int32_t count, const char* const* names, const void* const* datas,
                      const int32_t* types, const int32_t* ranks, const int32_t* dims) override;
  bool set_encoder_operators_cur_frames(int32_t n);
  bool set_decoder_operators_cur_frames(int32_t n);
  bool cache_encoder_output();
  // Runs the decoder operators over count x width labels and copies the
  // model's first output into `output`. False after a report.
  bool punc_decode(const float* labels, int32_t count, int32_t width, float* output);
  // Runs the encoder. Only the encoder's input must be set: the labels input
  // is the decoder's, fed by punc_decode.
  bool run() override;
  using Graph::run;
  bool store_state() override;
  bool load_state() override;
  void get_memory_usage(uint64_t* bytes) const override;

  std::vector<std::unique_ptr<Operator>> _decoder_ops;
  std::shared_ptr<Buffer> _encoder_cache_buffer;
  std::shared_ptr<Tensor> _encoder_cache;
  std::set<int32_t> _punc_labels = {1, 2, 3, 4};
  int32_t _decoded_frames = 0;
  int32_t _encoder_frames = 0;
  int32_t _punc_count = 0;
  int32_t _stored_decoded_frames = 0;
  int32_t _stored_encoder_frames = 0;
  int32_t _stored_punc_count = 0;
};

}  // namespace zur_eredi::mobile
