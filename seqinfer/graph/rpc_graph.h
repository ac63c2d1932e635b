// The graph driver of handwriting models: the encoder runs as the base graph,
// the `ocr_decoder` operator is held apart and stepped one symbol at a time
// for a beam of hypotheses. The caller's beam search picks which hypothesis
// each new one continues and says so through state references (pointers into
// `_beam_slots`); before each step the decoder's per-step history is
// rearranged to match.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/array.h"
#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

class RpcGraph : public Graph {
 public:
  static constexpr int32_t kMaxBeams = 80;

  RpcGraph();
  ~RpcGraph() override;

  // Builds `graph` (an RpcGraph) from a model of graph type 6; on failure the
  // graph is destroyed (reset), as by the base graph's creation.
  static bool create_rpc_graph(const Model& model, bool option, int32_t unused,
                               std::unique_ptr<Graph>& graph);

  // One decoding step for `beam` hypotheses with labels `labels`. From the
  // second step on, in_refs[i] names the previous hypothesis that hypothesis
  // i continues; out_refs[j] receives the reference of hypothesis j. Writes
  // the scores to outputs[0] and, with two outputs, the split scores to
  // outputs[1]. False after a report; a refused step changes nothing, but
  // one refused for an output larger than capacities[k] (floats, when
  // given) has run, so the caller starts its input again.
  bool decode(const int32_t* labels, void* const* in_refs, void** out_refs, int32_t output_num,
              float* const* outputs, int32_t beam, const int64_t* capacities = nullptr);
  using Graph::decode;

  void clear_state() override;

  int32_t _step = 0;
  int32_t _beam_size = 0;
  int32_t _max_beam_size = 0;
  int32_t _max_step = 0;
  int32_t _tag = 0;
  uint32_t _eval_count = 0;
  int32_t _labels[kMaxBeams] = {};
  int32_t _prev_beams[kMaxBeams] = {};
  int32_t _beam_slots[kMaxBeams] = {};
  std::vector<std::unique_ptr<Tensor>> _key_caches;
  std::vector<std::unique_ptr<Tensor>> _value_caches;
  std::unique_ptr<Tensor> _scratch;
  std::unique_ptr<Operator> _decoder;
  Tensor* _output_softmax = nullptr;
  Tensor* _output_split = nullptr;
};

// Rearranges the first `rows` rows of one decoder state: the row holds
// `blocks` equal blocks side by side, and block j of every such row receives
// block src[j] of the same row, for j < beam. `scratch` (as large as the
// state) keeps the old rows. Gives the block width.
int32_t kesto_update_state(const Array<2, float>& state, const Array<2, float>& scratch,
                           const int32_t* src, int32_t beam, int32_t blocks, int32_t rows);

}  // namespace zur_eredi::mobile
