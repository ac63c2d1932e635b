// The graph driver of Tacotron synthesis models: the base graph's operators
// are the encoder, run once per utterance; the one decoder operator of the
// model's sub-graph is then stepped once per output frame over caches of its
// inputs. Each step moves the decoder's packed state in from the caller and
// back out, with the step's attention weights, stop values and output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

class TacotronGraph : public Graph {
 public:
  TacotronGraph();
  ~TacotronGraph() override;

  // Builds `graph` (a TacotronGraph); on failure the graph is destroyed.
  static bool create_tacotron_graph(const Model& model, bool option, int32_t unused,
                                    std::unique_ptr<Graph>& graph);

  // Copies the decoder's inputs (the encoder outputs) into the caches from
  // row 0. False after a report when an input has more rows than a cache
  // holds or another width than the cache was made for.
  bool cache_encoder_output();
  // One step: state_in -> the decoder's last state -> state_out; the
  // weights of the step, its stop values and the model's first output.
  bool tacotron_decode(const float* state_in, const float* alignment_in, float* state_out,
                       float* alignment_out, float* stop_out, float* output);
  void get_memory_usage(uint64_t* bytes) const override;

  std::unique_ptr<Operator> _decoder;
  int32_t _max_cache_rows = 1000;
  std::shared_ptr<Buffer> _input0_cache_buffer;
  std::shared_ptr<Tensor> _input0_cache;
  Array<2, float> _input0_view;
  std::shared_ptr<Buffer> _input1_cache_buffer;
  std::shared_ptr<Tensor> _input1_cache;
  Array<2, float> _input1_view;
  int32_t _is_fixed_length = 0;
  std::shared_ptr<Buffer> _input2_cache_buffer;
  std::shared_ptr<Tensor> _input2_cache;
  Array<2, float> _input2_view;
  Array<2, float> _alignment;
  float _stop_value = 0.0f;
  std::vector<float> _stop_values;
  int32_t _decoder_state_size = 0;
  int32_t _state_dim = 0;
  int32_t _lstm_state_offset = 0;
  int32_t _lstm_state_dim = 0;
  float _dropout_rate = 0.0f;
  const float* _alignment_input = nullptr;
};

}  // namespace zur_eredi::mobile
