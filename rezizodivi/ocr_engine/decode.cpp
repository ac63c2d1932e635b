/*
 * Grows a fixed number of label sequences step by step, keeping the best-scoring ones. init
 * allocates one row of states per step; each step call offers its candidates to update_cur_state,
 * which keeps the current row sorted, and then makes that row the previous one. States point into
 * earlier rows, so rows must stay unchanged until get_beam_path_score has walked the links back.
 * reset has to run before another sequence is decoded in the same rows.
 */
#include "rezizodivi/ocr_engine/decode.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace ocr_engine {

namespace {

// The allocator takes 32-bit sizes.
constexpr uint64_t kMaxAllocation = 0xFFFFFFFFull;

}  // namespace

void State::set(int i, float p, float s, State* from, int from_index, int line) {
  id = i;
  prob = p;
  score = s;
  prev = from;
  prev_index = from_index;
  line_id = line;
}

int cmp_decode_result(const void* a, const void* b) {
  const auto* x = static_cast<const DecodeResult*>(a);
  const auto* y = static_cast<const DecodeResult*>(b);
  return x->score >= y->score ? -1 : 1;
}

int Decode::init(int beam, int score_dim, int eos_id, int max_decode_step, float lp_alpha) {
  if (beam <= 0 || score_dim <= 0 || eos_id < 0 || max_decode_step < 0 || !(lp_alpha > 0)) {
    OCR_LOGE("[OCR][ERROR][%s:81]decode init can't                         beam <=0 || score_dim <= 0 || "
             "eos_id < 0 || max_decode_step < 0 || lp_alpha <= 0");
    return -1;
  }
  // Without a row there is nothing to step into.
  if (max_decode_step == 0) {
    OCR_LOGE("[OCR][ERROR][%s:84]decode init can't max_decode_step == 0");
    return -1;
  }
  // Sizes are multiplied in 64 bits and checked before the casts to unsigned below, which would
  // otherwise cut off the high bits.
  const uint64_t row_bytes = uint64_t(beam) * sizeof(State);
  const uint64_t table_bytes = uint64_t(max_decode_step) * sizeof(State*);
  if (row_bytes > kMaxAllocation || table_bytes > kMaxAllocation) {
    OCR_LOGE("[OCR][ERROR][%s:88]decode init can't hold %d steps of beam %d", max_decode_step, beam);
    return -1;
  }
  // The old rows go first, while max_decode_step_ still holds the count that clear has to walk.
  clear();
  rows_ = static_cast<State**>(ocr_malloc(unsigned(table_bytes)));
  if (!rows_) return -1;
  // Nulling the whole table first lets clear, after a failed row allocation, free the rows
  // obtained and skip the rest.
  for (int r = 0; r < max_decode_step; ++r) rows_[r] = nullptr;
  for (int r = 0; r < max_decode_step; ++r) {
    rows_[r] = static_cast<State*>(ocr_malloc(unsigned(row_bytes)));
    if (!rows_[r]) {
      max_decode_step_ = max_decode_step;
      clear();
      return -1;
    }
    // The allocator returns raw memory, so each State is constructed in place. It has a trivial
    // destructor, which is why clear can simply free the rows.
    for (int i = 0; i < beam; ++i) new (&rows_[r][i]) State();
  }
  beam_ = beam;
  score_dim_ = score_dim;
  eos_id_ = eos_id;
  max_decode_step_ = max_decode_step;
  lp_alpha_ = lp_alpha;
  prev_row_ = cur_row_ = rows_[0];
  step_ = 0;
  end_ = false;
  return 0;
}

// Scores must return to their low starting value, since a new candidate is kept only if it reaches
// the last entry's score.
int Decode::reset() {
  step_ = 0;
  end_ = false;
  if (!rows_) return 0;
  for (int r = 0; r < max_decode_step_; ++r) {
    for (int i = 0; i < beam_; ++i) rows_[r][i].reset();
  }
  prev_row_ = cur_row_ = rows_[0];
  return 0;
}

int Decode::clear() {
  if (rows_) {
    for (int r = 0; r < max_decode_step_; ++r) {
      if (rows_[r]) ocr_free(rows_[r]);
    }
    ocr_free(rows_);
  }
  rows_ = nullptr;
  prev_row_ = cur_row_ = nullptr;
  return 0;
}

// The row is sorted with the highest score first, so only its last entry can be displaced. With
// scores -1, -2, -4, a candidate of -1.5 replaces -4 and moves up once, giving -1, -1.5, -2. A
// probability of 0 has the logarithm minus infinity and is dropped.
int Decode::update_cur_state(int id, float prob, float score, State* prev, int prev_index, int line_id) {
  State& last = cur_row_[beam_ - 1];
  // Written so that a score that is not a number is dropped too.
  if (!(score >= last.score)) return 0;
  last.set(id, prob, score, prev, prev_index, line_id);
  return sort_cur_state();
}

int Decode::sort_cur_state() {
  // The strict comparison stops a new entry behind an equal score, so the earlier one keeps its
  // place.
  for (int i = beam_ - 1; i > 0 && cur_row_[i - 1].score < cur_row_[i].score; --i) {
    std::swap(cur_row_[i - 1], cur_row_[i]);
  }
  return 0;
}

int Decode::step(float* probs, const std::vector<int>* line_ids) {
  // Past the last row the current row is the one just read: stepping again would overwrite it.
  if (!rows_ || !probs || step_ >= max_decode_step_) return 0;
  auto line_of = [&](int j) { return line_ids && size_t(j) < line_ids->size() ? (*line_ids)[size_t(j)] : -1; };
  if (step_ == 0) {
    const int line = line_of(0);
    for (int l = 0; l < score_dim_; ++l) update_cur_state(l, probs[l], logf(probs[l]), nullptr, 0, line);
  } else {
    for (int j = 0; j < beam_; ++j) {
      State* from = &prev_row_[j];
      const int line = line_of(j);
      // An ended hypothesis competes with its score unchanged and offers a single candidate, its
      // end label again; its row of probabilities is not read.
      if (from->id == eos_id_) {
        update_cur_state(eos_id_, from->prob, from->score, from, j, line);
        continue;
      }
      const float* row = probs + size_t(j) * size_t(score_dim_);
      for (int l = 0; l < score_dim_; ++l) {
        // Probabilities multiply while their logarithms add: 0.5 followed by 0.4 gives prob 0.2
        // and score -0.693 - 0.916 = -1.609.
        update_cur_state(l, row[l] * from->prob, from->score + logf(row[l]), from, j, line);
      }
    }
  }
  ++step_;
  prev_row_ = cur_row_;
  // With 3 rows, step_ is 3 after the last one, and rows_[3] would lie outside the table.
  if (step_ >= max_decode_step_) {
    end_ = true;
    return 0;
  }
  cur_row_ = rows_[step_];
  return check_states_eos();
}

int Decode::beam_search(float* probs) { return step(probs, nullptr); }

int Decode::beam_search(float* probs, std::vector<int>& line_ids) { return step(probs, &line_ids); }

int Decode::get_cur_beam_result(int* ids, int* prev_indices) {
  if (!prev_row_) return -1;
  for (int i = 0; i < beam_; ++i) {
    ids[i] = prev_row_[i].id;
    prev_indices[i] = prev_row_[i].prev_index;
  }
  return 0;
}

// The search ends only when the whole row carries the end label; an entry never filled has id -1
// and keeps it going.
int Decode::check_states_eos() {
  end_ = true;
  if (!prev_row_) return 0;
  for (int i = 0; i < beam_; ++i) {
    if (prev_row_[i].id != eos_id_) {
      end_ = false;
      break;
    }
  }
  return 0;
}

int Decode::get_beam_path_score(DecodeResult* results) {
  if (beam_ <= 0) return 0;
  if (!prev_row_) {
    OCR_LOGE("[OCR][ERROR][%s:226]state is NULL");
    return -1;
  }
  if (step_ > DECODE_RESULT_MAX_PATH_LEN) {
    OCR_LOGE("[OCR][ERROR][%s:239]step > DECODE_RESULT_MAX_PATH_LEN");
    return -1;
  }
  for (int i = 0; i < beam_; ++i) {
    DecodeResult& r = results[i];
    // A path that starts at a never-filled entry is shorter than the step count.
    for (int k = 0; k < step_; ++k) r.ids[k] = r.line_ids[k] = -1;
    // n is one more than the number of labels that are not the end label, so repeated end labels
    // do not lengthen a path. Six such labels give n = 7; with lp_alpha_ 1 the divisor is 12 / 6 =
    // 2, and a score of -3 becomes -1.5.
    int n = 1;
    int k = 0;
    for (const State* s = &prev_row_[i]; s && k < step_; s = s->prev, ++k) {
      r.ids[step_ - 1 - k] = s->id;
      r.line_ids[step_ - 1 - k] = s->line_id;
      if (s->id != eos_id_) ++n;
    }
    r.len = step_;
    r.prob = prev_row_[i].prob;
    r.score = prev_row_[i].score / float(std::pow((n + 5) / 6.0, double(lp_alpha_)));
  }
  // After sorting, an index in results no longer matches the hypothesis's place in the row.
  std::qsort(results, size_t(beam_), sizeof(DecodeResult), cmp_decode_result);
  return 0;
}

}  // namespace ocr_engine
