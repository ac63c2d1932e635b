// Text recognition: the recognition model's two heads (the encoder's single-head scores over a
// vocabulary of whole texts, the decoder's label paths under beam search), their candidate
// lists, the merge into ranked distinct results, and the streamed path that recognises each
// part the splitter cuts and places its characters with the aligner.
#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/decoder_steps.h"
#include "rezizodivi/ocr_engine/detecter.h"
#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/stroke_aligner.h"
#include "rezizodivi/ocr_engine/stroke_spliter.h"
#include "rezizodivi/ocr_engine/text_post_processor.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"
#include "rezizodivi/ocr_engine/util/u16util.h"
#include "rezizodivi/ocr_engine/word_parser.h"

namespace ocr_engine {

namespace {

// Runs the recognition model and turns its scores into ranked texts. Both paths keep one order:
// encoder and decoder, single-head sort, multi-head list, single-head list, merge. Each step reads
// member buffers that an earlier one filled, so the order is fixed. reco_wenzi goes through it
// once for each part of the streamed input and joins the best texts into one result; the V1 calls
// go through it once for all the features and return several candidates. The merge records each
// text it hands out in _returned_texts and skips those already there.
constexpr int kTextUnits = 49;
constexpr int kLineIds = 50;
constexpr int kDim = 8;
// Limit in bytes for each result list, tested before a caller's max_num changes any size.
constexpr uint64_t kMaxAllocation = 0xFFFFFFFFull;

std::u16string text_of(const RecoResult& r) { return std::u16string(r.text, size_t(std::clamp(r.len, 0, kTextUnits))); }

// Cuts to 49 units, which leaves the last of the 50 for the terminator that reco_wenzi_v1 relies
// on when it reads the text back.
void set_text(RecoResult& r, const std::u16string& text) {
  const size_t n = std::min<size_t>(text.size(), kTextUnits);
  std::memcpy(r.text, text.data(), n * sizeof(char16_t));
  r.text[n] = 0;
  r.len = int(n);
}

// Stable, so equal scores keep their merged order.
void sort_results(RecoResult* list, int count) {
  std::stable_sort(list, list + count, [](const RecoResult& a, const RecoResult& b) { return a.score > b.score; });
}

}  // namespace

bool Detecter::add_result(RecoResult* list, int& count, int capacity, const std::u16string& text,
                          const std::vector<int>& line_ids, float score) {
  // A full list refuses the entry just as an empty text does. Callers ignore the return value, so
  // their lists simply stay shorter.
  if (text.empty() || count >= capacity) return false;
  RecoResult& r = list[count++];
  std::memset(&r, 0, sizeof(r));
  set_text(r, text);
  // A path of up to 200 words keeps the line ids of its first 50.
  r.line_id_num = int(std::min<size_t>(line_ids.size(), kLineIds));
  std::copy(line_ids.begin(), line_ids.begin() + r.line_id_num, r.line_ids);
  r.score = score;
  return true;
}

// Serves the streamed path: one encoder pass fills the single-head scores, then the decoder runs
// step by step under beam search, with a line id picked for each hypothesis at each step. The
// paths stay inside _decoder, where process_results_multi_head collects them.
int Detecter::forward(float* feats, int frames, int dim) {
  if (_zur_eredi->ocr_encoder(feats, frames, dim, _single_head_out, _single_head_dim) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:918]ocr encoder error");
    return -1;
  }
  // Each hypothesis starts without a decoder state and with the start label.
  for (int b = 0; b < _beam; ++b) {
    _states_in[b] = _states_out[b] = nullptr;
    _beam_labels[b] = _sos_id;
  }
  // The streamed path reads a line id per step from the second output.
  if (_decoder_head_num != 2) {
    OCR_LOGE("[OCR][ERROR][%s:931]decoder_head_num is %d, not 2", _decoder_head_num);
    return -1;
  }
  const int line_dim = std::max(_line_id_head_dim, 0);
  // The extra element keeps the buffer non-empty when the model has no line scores and line_dim is
  // 0.
  std::vector<float> line_scores(size_t(_beam) * size_t(line_dim) + 1, 0.0f);
  float* outputs[2] = {_multi_head_out, line_scores.data()};
  const long capacities[2] = {long(_beam) * long(_multi_head_dim), long(_beam) * long(line_dim)};
  // With no steps allowed the call still succeeds, and the encoder's single-head scores are in
  // place.
  if (_max_decode_step <= 0) return 0;
  std::vector<int> line_ids(size_t(_beam), 0);
  for (int step = 0; step < _max_decode_step; ++step) {
    if (_zur_eredi->ocr_decode_v2(_states_in, _beam_labels, _states_out, 2, outputs, _beam, capacities) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:954]ocr decode error");
      return -1;
    }
    for (int b = 0; b < _beam; ++b) {
      int best = 0;
      // The line id is the index of the highest score in the hypothesis's row: 0.1, 0.7, 0.2 gives
      // 1, and a tie goes to the lower index. With fewer than two scores there is nothing to
      // choose and the id stays 0.
      if (line_dim >= 2) {
        const float* row = line_scores.data() + size_t(b) * size_t(line_dim);
        best = int(std::max_element(row, row + line_dim) - row);
      }
      line_ids[size_t(b)] = best;
    }
    if (_decoder->beam_search(_multi_head_out, line_ids) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:972]beam search error");
      return -1;
    }
    if (_decoder->get_cur_beam_result(_beam_labels, _beam_parents) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:977]get cur beam result error");
      return -1;
    }
    for (int b = 0; b < _beam; ++b) {
      // A hypothesis the search could not fill has no parent: it goes on as an ended one.
      if (_beam_parents[b] < 0 || _beam_parents[b] >= _beam) {
        _beam_parents[b] = 0;
        _beam_labels[b] = _eos_id;
      }
    }
    // Each hypothesis goes on from the state of the one it grew out of: with parents 0, 0, 2 the
    // first two both take output state 0. This needs a loop of its own after the one above, which
    // has brought every parent into range.
    for (int b = 0; b < _beam; ++b) _states_in[b] = _states_out[_beam_parents[b]];
    if (_decoder->is_end()) break;
  }
  return 0;
}

// The V1 counterpart of forward: the same encoder call, but the steps run in run_decoder_steps and
// no line scores are requested. The run structure only borrows the components and buffers; the
// members keep ownership.
int Detecter::forward_v1(float* feats, int frames, int dim) {
  if (_zur_eredi->ocr_encoder(feats, frames, dim, _single_head_out, _single_head_dim) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:840]ocr encoder error");
    return -1;
  }
  DecoderSteps run;
  run.infer = _zur_eredi.get();
  run.decoder = _decoder.get();
  run.state_in = _states_in;
  run.state_out = _states_out;
  run.labels = _beam_labels;
  run.sources = _beam_parents;
  run.scores = _multi_head_out;
  run.beam = _beam;
  run.score_dim = _multi_head_dim;
  run.sos_id = _sos_id;
  run.eos_id = _eos_id;
  run.max_decode_step = _max_decode_step;
  switch (run_decoder_steps(run)) {
    case DecoderStepFailure::kNone:
      return 0;
    case DecoderStepFailure::kDecode:
      OCR_LOGE("[OCR][ERROR][%s:886]ocr decode error");
      break;
    case DecoderStepFailure::kBeamSearch:
      OCR_LOGE("[OCR][ERROR][%s:892]beam search error");
      break;
    case DecoderStepFailure::kBeamResult:
      OCR_LOGE("[OCR][ERROR][%s:897]get cur beam result error");
      break;
  }
  return -1;
}

// Picks the best entries of the vocabulary without sorting all of it, by keeping a heap no larger
// than the pool whose top is the lowest score kept. With scores 0.2, 0.9, 0.5 and a pool of 2, the
// heap first holds 0.2 and 0.9, then 0.5 replaces 0.2, and the pool ends as label 1, label 2.
int Detecter::sort_single_head_result() {
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  const size_t pool = size_t(std::max(_single_head_pool_size, 0));
  if (pool == 0 || !_single_head_pool) return 0;
  for (int label = 0; label < _single_head_dim; ++label) {
    const float score = _single_head_out[label];
    // A score that only equals the lowest one kept does not enter a full heap.
    if (heap.size() < pool) {
      heap.push({score, label});
    } else if (score > heap.top().first) {
      heap.pop();
      heap.push({score, label});
    }
  }
  // The pool is filled from the front; a pool larger than the vocabulary keeps its tail empty.
  _single_head_pool_num = int(heap.size());
  // The heap gives up its lowest entry first, so filling from the back leaves the highest score at
  // index 0. Among equal scores the higher label comes first, as the pair compares labels too.
  for (int at = _single_head_pool_num - 1; at >= 0; --at) {
    _single_head_pool[at] = {heap.top().first, heap.top().second};
    heap.pop();
  }
  return 0;
}

// Turns each decoder path into one text by joining its words. Empty texts are dropped, so
// _multi_head_num can end below _beam, and list positions need not match beam numbers.
int Detecter::process_results_multi_head() {
  // A path longer than the decoder can trace leaves the results zeroed: no multi-head result.
  _decoder->get_beam_path_score(_decode_results);
  _multi_head_num = 0;
  for (int b = 0; b < _beam; ++b) {
    DecodeResult& path = _decode_results[b];
    std::vector<std::u16string> words;
    std::vector<int> word_line_ids;
    const int len = std::clamp(path.len, 0, DECODE_RESULT_MAX_PATH_LEN);
    const int ret = _word_parser->ids_wubi_word_line_id(path.ids, len, words, path.line_ids, word_line_ids);
    if (ret == -1 || words.size() != word_line_ids.size()) {
      OCR_LOGE("[OCR][ERROR][%s:1443]ret == -1 || multi_head_word.size() != multi_head_word_line_id.size()");
      return -1;
    }
    std::u16string text;
    for (const auto& w : words) text += w;
    // The post-processor may change the joined text, while the line ids still belong to the words
    // as decoded.
    if (_text_post_processor && _text_post_processor->process(text) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1453]text_postprocess failed");
      return -1;
    }
    add_result(_multi_head_results, _multi_head_num, _beam, text, word_line_ids, path.prob);
  }
  return 0;
}

// Walks the pool from the best score down until the list is full. Entries whose text comes out
// empty take no place, which is why the pool can be larger than the list: with a base of 5 and
// max_num 10, 15 entries stand by for 10 places. Each text gets the single line id 0.
int Detecter::process_results_single_head() {
  _single_head_num = 0;
  for (int at = 0; at < _single_head_pool_num && _single_head_num < _max_results_num; ++at) {
    std::u16string text;
    if (_word_parser->id_word(_single_head_pool[at].label, text) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1496]id to word error");
      return -1;
    }
    if (_text_post_processor && _text_post_processor->process(text) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1503]text_postprocess failed");
      return -1;
    }
    add_result(_single_head_results, _single_head_num, _max_results_num, text, {0}, _single_head_pool[at].score);
  }
  return 0;
}

// Lays both head lists one after the other in _merged_results, which therefore needs room for
// _beam plus _max_results_num entries. The settings decide whether that order stands or the scores
// do, and the distinct texts go to out. Returns how many were written, or -1.
int Detecter::process_results_mix_single_multi_head(RecoResult* out, unsigned int& max_num) {
  RecoResult* merged = _merged_results;
  int count = 0;
  bool sort = false;
  // In this type the multi-head results lead, and scores reorder the lists only when the first one
  // is short: one character in sort mode 0, one vocabulary word below the offset in mode 1. With
  // an offset of 5000, ids 1200 alone lead to sorting, while 1200 and 31 keep the multi-head
  // results in front.
  if (_reco_type == 1) {
    for (int i = 0; i < _multi_head_num; ++i) merged[count++] = _multi_head_results[i];
    for (int i = 0; i < _single_head_num; ++i) merged[count++] = _single_head_results[i];
    if (_result_sort_mode == 0) {
      sort = _multi_head_num > 0 && u16util::u16char_count(text_of(_multi_head_results[0])) == 1;
    } else if (_result_sort_mode == 1 && _extra_word_id_offset >= 0 && _multi_head_num > 0) {
      std::vector<int> ids;
      if (_word_parser->get_word_ids(text_of(_multi_head_results[0]), ids) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:1555]_word_parser->get_words_id error");
        reset();
        return -1;
      }
      sort = ids.size() == 1 && ids[0] < _extra_word_id_offset;
    }
  } else if (_reco_type == 2) {
    // Collect mode 1 leaves out texts that are not exactly one character long; mode 0 shortens
    // texts of two or more characters. As r is a reference, the shortening also changes the entry
    // in the multi-head list.
    for (int i = 0; i < _multi_head_num; ++i) {
      RecoResult& r = _multi_head_results[i];
      const std::u16string text = text_of(r);
      const int chars = u16util::u16char_count(text);
      if (_multi_result_collect_mode == 1 && chars != 1) continue;
      if (_multi_result_collect_mode == 0 && chars >= 2) set_text(r, u16util::u16char_at(text, 1));
      merged[count++] = r;
    }
    for (int i = 0; i < _single_head_num; ++i) merged[count++] = _single_head_results[i];
    // Mode 0 sorts here without a condition. Mode 1 looks at the first word id of the first merged
    // entry alone, and unlike the type above does not ask for it to be the only one.
    if (_result_sort_mode == 0) {
      sort = true;
    } else if (_result_sort_mode == 1 && _extra_word_id_offset >= 0 && count > 0) {
      std::vector<int> ids;
      if (_word_parser->get_word_ids(text_of(merged[0]), ids) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:1620]_word_parser->get_words_id error");
        reset();
        return -1;
      }
      sort = !ids.empty() && ids[0] < _extra_word_id_offset;
    }
  } else {
    return -1;
  }
  if (sort) sort_results(merged, count);
  unsigned int written = 0;
  // Duplicates go after the ordering, so the first occurrence wins: A 0.9, B 0.8, A 0.7 gives A
  // and B and returns 2. Since written never passes i, compacting in place overwrites no entry
  // that is still to be read.
  for (int i = 0; i < count && written < max_num; ++i) {
    const std::u16string text = text_of(merged[i]);
    if (!_returned_texts.insert(text).second) continue;
    // out may be the merged list itself, which then compacts in place.
    if (&out[written] != &merged[i]) out[written] = merged[i];
    ++written;
  }
  return int(written);
}

// Renumbers line ids in place to 0, 1, 2 and so on in ascending order, and returns how many
// distinct ones there are: 7, 3, 7 becomes 1, 0, 1 and returns 2. No ids give 0.
int Detecter::process_line_results_id(int* ids, int count) {
  std::vector<int> distinct(ids, ids + std::max(count, 0));
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (int i = 0; i < count; ++i)
    ids[i] = int(std::lower_bound(distinct.begin(), distinct.end(), ids[i]) - distinct.begin());
  return int(distinct.size());
}

// Streamed recognition: each part gets its own model run, its best text and the boxes of its
// characters. Text, boxes and line ids are appended to result, so whatever it already holds stays
// in front; the score is overwritten at the end.
bool Detecter::reco_wenzi(RecoHzItem* result) {
  if (result == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:1049]result == NULL");
    reset();
    return false;
  }
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:1054]ocr is unenable");
    reset();
    return false;
  }
  if (_engine_mode != WORDRECO) {
    OCR_LOGE("[OCR][ERROR][%s:1059]_engine_mode != WORDRECO");
    return false;
  }
  if (!_stroke_spliter || !_stroke_aligner) {
    OCR_LOGE("[OCR][ERROR][%s:1065]stroke spliter is NULL || _stroke_aligner is NULL");
    return false;
  }
  std::vector<std::vector<float>> part_feats;
  std::vector<std::vector<int>> part_borders;
  std::vector<std::vector<bool>> part_virtual_flags;
  std::vector<std::vector<std::vector<float>>> part_align_rows;
  std::vector<std::vector<std::vector<uint16_t>>> part_strokes;
  // The end of the stream has to be announced before the parts are fetched.
  _stroke_spliter->stream_end();
  if (_stroke_spliter->get_each_part_feats_strokes(_strokes, part_feats, part_borders, part_virtual_flags,
                                                   part_align_rows, part_strokes) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:1145]stroke spliter compute_part_border error");
    reset();
    return false;
  }
  const size_t parts = part_feats.size();
  // No parts is a success that leaves result as it was, and it keeps the mean below from dividing
  // by zero.
  if (parts == 0) {
    reset();
    return true;
  }
  auto fail = [this](bool with_reset) {
    if (with_reset) reset();
    return false;
  };
  float score_sum = 0;
  int line_count = 0;
  for (size_t l = 0; l < parts; ++l) {
    std::vector<float>& feats = part_feats[l];
    if (feats.size() % kDim != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1154]part_feats[l].size() error");
      return fail(true);
    }
    const int frames = int(feats.size() / kDim);
    // A setting of -1, the member's initial value, normalises here too, whereas
    // reco_wenzi_v1_process does so only for 1.
    if ((_feat_normalization_type == 1 || _feat_normalization_type == -1) &&
        feature_normalization(feats.data(), frames, kDim) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1163]feature_normalization error");
      return fail(true);
    }
    if (forward(feats.data(), frames, kDim) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1188]forward error");
      return fail(true);
    }
    sort_single_head_result();
    if (process_results_multi_head() == -1) {
      OCR_LOGE("[OCR][ERROR][%s:1202]process results multi head error");
      return fail(true);
    }
    if (process_results_single_head() != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1208]process results single head error");
      return fail(true);
    }
    RecoResult top{};
    unsigned int one = 1;
    const int got = process_results_mix_single_multi_head(&top, one);
    if (got < 0) {
      OCR_LOGE("[OCR][ERROR][%s:1215]process results mix single multi head error");
      return fail(true);
    }
    // Nothing is written when neither head has a text or the candidates were all returned before.
    // The part then adds empty text and a score of 0 but still counts in the mean.
    if (got == 0) top = RecoResult{};
    const std::u16string text = text_of(top);
    std::vector<int> word_ids;
    // The aligner works on vocabulary ids, so the merged text is turned back into ids first.
    if (_word_parser->get_word_ids(text, word_ids) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1223]_word_parser->get_words_id error");
      return fail(true);
    }
    std::vector<std::vector<uint16_t>> boxes;
    if (_stroke_aligner->forward(word_ids, part_align_rows[l], part_strokes[l], part_borders[l],
                                 part_virtual_flags[l], boxes) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1247]_stroke_aligner->forward error");
      return fail(false);
    }
    const int lines = process_line_results_id(top.line_ids, top.line_id_num);
    result->text += text;
    for (int j = 0; j < top.line_id_num; ++j) {
      // The aligner gives one box per character; a word without one has no position.
      HwRecorIntface::Border border{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
      if (size_t(j) < boxes.size() && boxes[size_t(j)].size() == 4) {
        const auto& b = boxes[size_t(j)];
        border = {b[0], b[1], b[2], b[3]};
      }
      result->borders.push_back(border);
      result->line_ids.push_back(top.line_ids[j] + line_count);
    }
    score_sum += top.score;
    line_count += lines;
    // The next part runs on the same decoder, buffers and lists, so the state is reset in between.
    reset();
  }
  // The result's score is the plain mean over the parts, whatever their length: 0.9 and 0.7 give
  // 0.8.
  result->score = score_sum / float(parts);
  reset();
  return true;
}

// Does the work of both V1 calls and leaves the ranked texts at the front of _merged_results,
// where the caller must copy them before it resets. Returns their number; failures give 0, except
// for normalisation, which gives -1.
int Detecter::reco_wenzi_v1_process(unsigned int max_num) {
  // The lists are rebuilt only when the requested count changes. Comparing in 64 bits matters: as
  // unsigned 32-bit values, an unset count of -1 would equal a max_num of 4294967295.
  if (int64_t(max_num) != int64_t(_max_results_num)) {
    const int64_t pool = int64_t(max_num) + _single_head_pool_size_base;
    // The merged list takes the whole beam plus max_num entries: a beam of 5 and max_num 10 need
    // 15.
    const uint64_t merged = (uint64_t(std::max(_beam, 0)) + max_num) * sizeof(RecoResult);
    if (max_num > 0x7FFFFFFFu || pool < 0 || pool > 0x7FFFFFFF || merged > kMaxAllocation ||
        uint64_t(pool) * sizeof(ScoreLabel) > kMaxAllocation) {
      OCR_LOGE("[OCR][ERROR][%s:1270]max_num %u is not a usable size", max_num);
      reset();
      return 0;
    }
    _max_results_num = int(max_num);
    _single_head_pool_size = int(pool);
    if (!reallocate_result_lists(_max_results_num)) {
      OCR_LOGE("[OCR][ERROR][%s:1276]result lists allocation error");
      reset();
      return 0;
    }
  }
  const unsigned frames = _feater->seqlen();
  // One spare frame keeps the buffer non-empty when there are no points.
  std::vector<float> feats(size_t(frames) * kDim + kDim, 0.0f);
  // The later steps use the number of frames actually written, not the number announced by seqlen.
  const int used = int(_feater->output_feats(feats.data()));
  if (_feat_normalization_type == 1) {
    const int r = feature_normalization(feats.data(), used, kDim);
    if (r != 0) {
      OCR_LOGE("[OCR][ERROR][%s:1302]feature_normalization failed, ret=%d", r);
      reset();
      return -1;
    }
  }
  const int run = forward_v1(feats.data(), used, kDim);
  feats.clear();
  if (run != 0) {
    OCR_LOGE("[OCR][ERROR][%s:1313]forward error");
    reset();
    return 0;
  }
  sort_single_head_result();
  if (process_results_multi_head() != 0) {
    OCR_LOGE("[OCR][ERROR][%s:1326]process results multi head error");
    reset();
    return 0;
  }
  if (process_results_single_head() != 0) {
    OCR_LOGE("[OCR][ERROR][%s:1332]process results single head error");
    reset();
    return 0;
  }
  // Input and output are the same list here, so the distinct texts move to its front.
  const int n = process_results_mix_single_multi_head(_merged_results, max_num);
  if (n < 0) {
    OCR_LOGE("[OCR][ERROR][%s:1338]process results mix single multi head error");
    reset();
    return 0;
  }
  return n;
}

// The results array must hold max_num entries, as up to that many are written. A count of -1 skips
// the copy loop and is returned as it is.
int Detecter::reco_wenzi_v1(RecoHzItem* results, unsigned int max_num) {
  if (results == nullptr || max_num == 0) {
    OCR_LOGE("[OCR][ERROR][%s:1348]results == NULL || max_res_num <= 0");
    reset();
    return 0;
  }
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:1353]ocr is unenable");
    reset();
    return 0;
  }
  // A package without a text model loads for shapes and formulas only.
  if (!_zur_eredi) {
    OCR_LOGE("[OCR][ERROR][%s:1355]_zur_eredi is not valid!");
    reset();
    return 0;
  }
  const int n = reco_wenzi_v1_process(max_num);
  if (n == 0) {
    OCR_LOGE("[OCR][ERROR][%s:1360]detect result is empty");
    reset();
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    results[i].text = std::u16string(_merged_results[i].text);
    results[i].score = _merged_results[i].score;
    // This path computes no positions, so boxes and line ids from an earlier use of the item are
    // removed.
    results[i].borders.clear();
    results[i].line_ids.clear();
  }
  reset();
  return n;
}

// Same flow as reco_wenzi_v1, but into plain structures: the text is copied by length into a fixed
// buffer, which needs room for 49 units and the terminator.
int Detecter::reco_wenzi_v1_c(HwRecoResult* results, unsigned int max_num) {
  if (results == nullptr || max_num == 0) {
    OCR_LOGE("[OCR][ERROR][%s:1378]results == NULL || max_res_num <= 0");
    reset();
    return 0;
  }
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:1383]ocr is unenable");
    reset();
    return 0;
  }
  // A package without a text model loads for shapes and formulas only.
  if (!_zur_eredi) {
    OCR_LOGE("[OCR][ERROR][%s:1385]_zur_eredi is not valid!");
    reset();
    return 0;
  }
  const int n = reco_wenzi_v1_process(max_num);
  if (n == 0) {
    OCR_LOGE("[OCR][ERROR][%s:1390]detect result is empty");
    reset();
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    const RecoResult& r = _merged_results[i];
    const int len = std::clamp(r.len, 0, kTextUnits);
    std::memcpy(results[i].text, r.text, size_t(len) * sizeof(char16_t));
    results[i].text[len] = 0;
    results[i].len = len;
    results[i].score = r.score;
  }
  reset();
  return n;
}

}  // namespace ocr_engine
