#pragma once
// Beam search over the per-step label probabilities of a sequence model. One row of `beam`
// hypotheses is kept per step, allocated once by init; each hypothesis links to the one it
// extends, and tracing follows the links back from the last row into length-normalised
// results. Scores are sums of natural logarithms in single precision.
#include <vector>

namespace ocr_engine {

constexpr int DECODE_RESULT_MAX_PATH_LEN = 200;

struct State {
  int id;
  float prob;
  float score;
  State* prev;
  int prev_index;
  int line_id;

  State() { reset(); }
  void reset() { set(-1, 0.0f, -99999.0f, nullptr, -1, -1); }
  void set(int id, float prob, float score, State* prev, int prev_index, int line_id);
};

struct DecodeResult {
  int ids[DECODE_RESULT_MAX_PATH_LEN];
  int len;
  int line_ids[DECODE_RESULT_MAX_PATH_LEN];
  float prob;
  float score;
};

// For qsort: highest score first.
int cmp_decode_result(const void* a, const void* b);

class Decode {
 public:
  Decode() = default;
  Decode(const Decode&) = delete;
  Decode& operator=(const Decode&) = delete;
  ~Decode() { clear(); }

  // -1 for a beam, label count or step count below 1, a negative eos_id, a non-positive
  // lp_alpha, or rows too large for the allocator.
  int init(int beam, int score_dim, int eos_id, int max_decode_step, float lp_alpha);
  int reset();
  int clear();
  // One step over beam x score_dim probabilities (only the first row at the first step).
  // Nothing happens once max_decode_step steps are done.
  int beam_search(float* probs);
  // The same, each new hypothesis carrying line_ids[j] of the hypothesis j it extends; -1
  // when line_ids has no entry for a hypothesis.
  int beam_search(float* probs, std::vector<int>& line_ids);
  // ids and prev_indices of the last filled row, beam of each.
  int get_cur_beam_result(int* ids, int* prev_indices);
  bool is_end() const { return end_; }
  int check_states_eos();
  int update_cur_state(int id, float prob, float score, State* prev, int prev_index, int line_id);
  int sort_cur_state();
  // Traces every hypothesis of the last filled row into results (beam of them), sorted.
  int get_beam_path_score(DecodeResult* results);

  int steps() const { return step_; }
  const State* last_row() const { return prev_row_; }

 private:
  int step(float* probs, const std::vector<int>* line_ids);

  State* prev_row_ = nullptr;
  State* cur_row_ = nullptr;
  State** rows_ = nullptr;
  int beam_ = -1;
  int score_dim_ = -1;
  int step_ = 0;
  int eos_id_ = -1;
  int max_decode_step_ = 0;
  float lp_alpha_ = 0.0f;
  bool end_ = false;
};

}  // namespace ocr_engine
