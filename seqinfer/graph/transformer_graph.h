// The graph driver of streamed translation models: the base graph's
// operators are the encoder, whose output of every chunk of the utterance is
// kept in a 512-frame cache; one decoder operator is stepped per label for up
// to three hypotheses of the caller's beam search.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

class TransformerGraph : public Graph {
 public:
  static constexpr int32_t kMaxBeams = 3;

  TransformerGraph();
  ~TransformerGraph() override;

  // Builds `graph` (a TransformerGraph); on failure the graph is destroyed.
  static bool create_transformer_graph(const Model& model, bool option, int32_t unused,
                                       std::unique_ptr<Graph>& graph);

  bool set_input_data(int32_t count, const char* const* names, const void* const* datas,
                      const int32_t* types, const int32_t* ranks, const int32_t* dims) override;
  bool set_encoder_operators_cur_frames(int32_t n);
  bool cache_encoder_output();
  // One step for n (1 to 3) hypotheses. From the second step, in_refs[i]
  // points to the slot hypothesis i continues; out_refs[i] receives the
  // address of slot i. Writes the step's scores. False after a report.
  bool decode(const int32_t* labels, void* const* in_refs, void** out_refs, float* scores,
              int32_t n);
  using Graph::decode;
  void clear_state() override;
  void get_memory_usage(uint64_t* bytes) const override;

  std::shared_ptr<Buffer> _encoder_cache_buffer;
  std::shared_ptr<Tensor> _encoder_cache;
  std::unique_ptr<Operator> _decoder;
  std::shared_ptr<Tensor> _decoder_output;
  int32_t _labels[kMaxBeams] = {};
  int32_t _beam_size = 0;
  int32_t _decode_step = 0;
  int32_t _encoder_frames = 0;
  int32_t _max_cache_frames = 512;
  int32_t _state_slots[kMaxBeams] = {};
};

}  // namespace zur_eredi::mobile
