// The graph driver of streaming listen-attend-spell models. The encoder (with
// its CTC peak alignment) runs chunk by chunk as the base graph; after each
// chunk its output rows go into a fixed encoder cache and its peaks into
// running lists. The attention decoder is held apart and stepped once per
// output token for up to four hypotheses over the cached rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seqinfer/graph/graph.h"

namespace zur_eredi::mobile {

// The type keys of the listen-attend-spell decoder operators.
bool is_las_decoder(const std::string& type);

class LasGraph : public Graph {
 public:
  enum InnerFeatType : int32_t { V1 = 0, V2 = 1, V3 = 2, V4 = 3, V5 = 4 };
  // A hypothesis's decoder state as `decode` hands it out: `ref` names one
  // of the decoder's per-hypothesis rows; `value` is not read.
  struct StateRef {
    int64_t ref = 0;
    int32_t value = 0;
  };
  static constexpr int32_t kMaxBeams = 4;

  LasGraph();
  ~LasGraph() override;

  // Builds `graph` (a LasGraph); on failure the graph is destroyed (reset).
  static bool create_las_graph(const Model& model, bool option, int32_t unused,
                               std::unique_ptr<Graph>& graph);

  // Appends the decoder's input 0 (the last chunk's encoder rows) to the
  // cache from row `_cur_frames` and the chunk's peaks to the running lists;
  // skipped while a snapshot is held. False after a report when the chunk's
  // width is not the cache's or its rows do not fit (the caller tests only
  // its input frames against the cache). `_cur_frames` is the caller's to
  // advance.
  bool cache_peak_and_encoder_output();
  // Rows of the decoder's input 0 as the last chunk left it.
  int64_t chunk_rows() const;
  bool set_inner_feat_dim(InnerFeatType type);

  void clear_state() override;
  bool store_state() override;
  bool load_state() override;
  // One step for `beam` hypotheses (1 to 4). From the second step on,
  // in_states[i] names the record that hypothesis i continues (entries of
  // `_state_refs` among them). Writes the scores and one attended frame per
  // hypothesis; out_states[i] receives hypothesis i's record.
  bool decode(const int32_t* labels, void** in_states, void** out_states, float* scores,
              int32_t* peaks, int32_t beam) override;
  void get_memory_usage(uint64_t* bytes) const override;

  std::unique_ptr<Operator> _decoder;
  std::shared_ptr<Buffer> _encoder_cache_buffer;
  std::shared_ptr<Tensor> _encoder_cache;
  std::shared_ptr<Tensor> _decoder_output;
  std::shared_ptr<Tensor> _prior;
  std::vector<std::unique_ptr<Tensor>> _decoder_states;
  StateRef _state_refs[kMaxBeams];
  int32_t _max_beam_size = kMaxBeams;
  int32_t _labels[kMaxBeams] = {};
  int32_t _beam_size = 0;
  std::vector<int32_t> _peak_positions;
  std::vector<int32_t> _peak_labels;
  std::vector<int32_t> _chunk_peak_positions;
  std::vector<int32_t> _chunk_peak_labels;
  bool _is_store_states = false;
  int32_t _cur_frames = 0;
  int32_t _stored_cur_frames = 0;
  int32_t _decode_step = 0;
  int32_t _max_cache_frames = 2200;
  std::vector<int32_t> _attention_peaks;
  InnerFeatType _feat_type = V1;
  std::vector<int32_t> _inner_feat_dim_vec = std::vector<int32_t>(6, 0);
  std::shared_ptr<Buffer> _inner_feat_buffer;
  std::shared_ptr<Tensor> _inner_feat;
  int32_t _inner_feat_dim = 0;
};

}  // namespace zur_eredi::mobile
