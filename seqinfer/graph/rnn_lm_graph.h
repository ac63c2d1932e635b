// The graph driver of recurrent language models: one step for a beam of
// hypotheses at once. The caller keeps each hypothesis's history (the values
// of every state tensor, in list order); before a step the state tensors are
// stretched to hold all histories stacked, after it they are copied back out.
#pragma once

#include <cstdint>
#include <memory>

#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

class RnnLmGraph : public Graph {
 public:
  RnnLmGraph();
  ~RnnLmGraph() override;

  // Builds `graph` (an RnnLmGraph); on failure the graph is destroyed.
  static bool create_gru_lm_graph(const Model& model, bool option, int32_t unused,
                                  std::unique_ptr<Graph>& graph);

  // One label per hypothesis; the first model output copied whole.
  bool run(const int32_t* labels, const float* const* in_history, float* const* out_history,
           float* scores, int32_t beam);
  // As above, output row j of the first model output into outputs[j].
  bool run(const int32_t* labels, const float* const* in_history, float* const* out_history,
           float* const* outputs, int32_t beam);
  // `height` labels per hypothesis, on a graph that has not run since its
  // last clear_state.
  bool run_with_height(const int32_t* labels, const float* const* in_history,
                       float* const* out_history, float* scores, int32_t beam, int32_t height);
  // Every model input from int32 blocks, every model output copied out.
  bool run_multi(int32_t input_num, const int32_t* ranks, const int32_t* dims,
                 const int32_t* const* inputs, const float* const* in_history,
                 float* const* out_history, int32_t output_num, float* const* outputs,
                 int32_t beam);
  using Graph::run;

  // Floats of one hypothesis's history block.
  int64_t history_size() const;

  void clear_state() override;
  bool store_state() override;
  bool load_state() override;

  int32_t _cur_frames = 0;
  int32_t _last_batch = 1;

 private:
  bool load_histories(const float* const* in_history, int32_t beam);
  void store_histories(float* const* out_history, int32_t beam) const;
  bool run_step_operators();
  // Shapes the first model input [rows, 1] and writes the labels as floats.
  bool set_labels(const int32_t* labels, int32_t rows);
};

}  // namespace zur_eredi::mobile
