/*
 * Collects feature values over several calls and turns them into text in one go. init reads the
 * settings first, because the model, the beam search and the step buffers are set up from them.
 * accept_feats then fills feats_, and forward normalises that vector in place, encodes and decodes
 * it, picks the best beam path, repairs it with deal_res and looks the indexes up in dict_. reset
 * belongs between two inputs, since forward leaves feats_ filled.
 */
#include "rezizodivi/ocr_engine/formula_detecter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/decoder_steps.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"
#include "rezizodivi/ocr_engine/util/u16util.h"
#include "rezizodivi/ocr_engine/word_parser.h"

namespace ocr_engine {

namespace {

// Dictionary indexes of the tokens the repair knows.
constexpr int kGroupOpen = 73;
constexpr int kGroupClose = 74;
constexpr int kAfterRoot = 75;
// Both tokens also stand in kOneGroup, so deal_res strips them from the ends before add_arguments
// would give them an empty group there.
constexpr int kDropAtEnds[] = {66, 67};
constexpr int kBracketPairs[][2] = {{77, 78}, {79, 80}, {81, 82}, {83, 84}};
constexpr int kTwoGroups = 85;
constexpr int kOneGroupUnlessRoot = 86;
constexpr int kOneGroup[] = {122, 66, 67};
constexpr int kMarkerOpen = 145;
constexpr int kMarkerClose = 146;
constexpr int kMarkerSeparator = 147;

constexpr int kFeatureDim = 8;
constexpr int kLineUnits = 1024;
// Model ids below this are the model's own (start, end, ...); dictionary index = id - 4.
constexpr int kTokenOffset = 4;

bool contains(const std::vector<int>& v, int token) {
  return std::find(v.begin(), v.end(), token) != v.end();
}

void drop_first(std::vector<int>& v) {
  if (!v.empty()) v.erase(v.begin());
}

void drop_last(std::vector<int>& v) {
  if (!v.empty()) v.pop_back();
}

// Inserts missing group tokens and removes none; h holds the running balance. For 73, 5, 73, 6 the
// second 73 raises h to 2 and the last token is reached with h at 1, so both are marked and the
// result is 73, 5, 74, 73, 6, 74. Nested groups can still leave the counts uneven, which is why
// deal_res runs pair_ch on the result.
std::vector<int> balance_groups(const std::vector<int>& ids) {
  const long opens = std::count(ids.begin(), ids.end(), kGroupOpen);
  const long closes = std::count(ids.begin(), ids.end(), kGroupClose);
  const long s = opens - closes;
  if (s == 0) return ids;
  const size_t n = ids.size();
  std::vector<bool> marked(n, false);
  int h = 0;
  auto count = [&](int token) { h += token == kGroupOpen ? 1 : token == kGroupClose ? -1 : 0; };
  if (s < 0) {
    // Going backwards, h reaches -2 when a second close turns up before the open of the one to its
    // right. Setting h back to -1 counts it as a new group that still wants its open. For 5, 74,
    // 74 indexes 1 and 0 are marked, giving 73, 5, 74, 73, 74.
    for (size_t i = n; i-- > 0;) {
      count(ids[i]);
      if (h == -2 || (i == 0 && h == -1)) {
        marked[i] = true;
        h = -1;
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      count(ids[i]);
      // The second condition catches a group still open at the end. If the last token is itself an
      // open, its close goes after it: 73, 5, 73 becomes 73, 5, 73, 74, and pair_ch later drops
      // the second 73.
      if (h == 2 || (i + 1 == n && h == 1)) {
        marked[i] = true;
        h = 1;
      }
    }
  }
  std::vector<int> out;
  for (size_t i = 0; i < n; ++i) {
    if (!marked[i]) {
      out.push_back(ids[i]);
    } else if (s < 0) {
      if (i == 0) {
        out.push_back(kGroupOpen);
        out.push_back(ids[i]);
      } else {
        // The marked close ends an earlier group, so the new open goes behind it and starts the
        // group whose close lies further right.
        out.push_back(ids[i]);
        out.push_back(kGroupOpen);
      }
    } else if (i + 1 == n) {
      out.push_back(ids[i]);
      out.push_back(kGroupClose);
    } else {
      out.push_back(kGroupClose);
      out.push_back(ids[i]);
    }
  }
  return out;
}

// Only the token directly after is looked at. At the end of the sequence next is -1, which equals
// none of the constants, so a final 85 becomes 85, 73, 74, 73, 74.
std::vector<int> add_arguments(const std::vector<int>& ids) {
  std::vector<int> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    const int token = ids[i];
    const int next = i + 1 < ids.size() ? ids[i + 1] : -1;
    out.push_back(token);
    if (token == kTwoGroups) {
      if (next != kGroupOpen)
        out.insert(out.end(), {kGroupOpen, kGroupClose, kGroupOpen, kGroupClose});
    } else if (token == kOneGroupUnlessRoot) {
      if (next != kGroupOpen && next != kAfterRoot)
        out.insert(out.end(), {kGroupOpen, kGroupClose});
    } else if (std::find(std::begin(kOneGroup), std::end(kOneGroup), token) !=
               std::end(kOneGroup)) {
      if (next != kGroupOpen) out.insert(out.end(), {kGroupOpen, kGroupClose});
    }
  }
  return out;
}

// Mean and deviation of the pooled values; a deviation of about 0 counts as 1.
void standardise(float* values, int count, int step, bool segments, int width) {
  float sum = 0;
  int pooled = 0;
  // The flag is compared exactly, and it must survive the writes of the last loop so that all
  // three loops select the same steps; width therefore has to stay below step.
  auto is_segment = [&](int s) {
    return values[size_t(s) * size_t(step) + size_t(step - 1)] == 1.0f;
  };
  for (int s = 0; s < count; ++s) {
    if (is_segment(s) != segments) continue;
    for (int k = 0; k < width; ++k) sum += values[size_t(s) * size_t(step) + size_t(k)];
    pooled += width;
  }
  // With no step of this kind, or a width of 0, there is nothing to average, and going on would
  // divide by zero.
  if (pooled == 0) return;
  const float mean = sum / float(pooled);
  float squares = 0;
  for (int s = 0; s < count; ++s) {
    if (is_segment(s) != segments) continue;
    for (int k = 0; k < width; ++k) {
      const float d = values[size_t(s) * size_t(step) + size_t(k)] - mean;
      squares += d * d;
    }
  }
  float deviation = std::sqrt(squares / float(pooled));
  // Equal values have no spread, so dividing by 1 turns them all into 0. Otherwise 1 and 3, with
  // mean 2 and deviation 1, become -1 and 1.
  if (std::fabs(deviation) < 1e-9f) deviation = 1.0f;
  for (int s = 0; s < count; ++s) {
    if (is_segment(s) != segments) continue;
    for (int k = 0; k < width; ++k) {
      float& v = values[size_t(s) * size_t(step) + size_t(k)];
      v = (v - mean) / deviation;
    }
  }
}

}  // namespace

int feature_normalization(float* values, int count, int step) {
  if (!values || count <= 0 || step < 1) return 0;
  // The pen flag itself is never pooled, however short the step.
  standardise(values, count, step, true, std::min(5, step - 1));
  // The two calls change disjoint sets of steps, so their order does not matter. A step of 8 gives
  // widths 5 and 3, a step of 4 gives 3 and 3, and a step of 1 gives 0 and changes nothing.
  standardise(values, count, step, false, std::min(3, step - 1));
  return 0;
}

// The first pass marks a close for removal when no open is pending and leaves in depth the number
// of opens without a close.
std::vector<int> FormulaDetecter::pair_ch(const std::vector<int>& ids, int open, int close) {
  enum Mark { kKeep, kOpen, kRemove };
  std::vector<Mark> marks(ids.size(), kKeep);
  int depth = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == open) {
      marks[i] = kOpen;
      ++depth;
    } else if (ids[i] == close) {
      if (depth > 0)
        --depth;
      else
        marks[i] = kRemove;
    }
  }
  // The rightmost opens go, whether or not they were the unmatched ones: 77, 5, 77, 6, 78 becomes
  // 77, 5, 6, 78. The rest still pairs up, because only closes remain behind the first open
  // removed.
  for (size_t i = ids.size(); i-- > 0 && depth > 0;) {
    if (marks[i] == kOpen) {
      marks[i] = kRemove;
      --depth;
    }
  }
  std::vector<int> out;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (marks[i] != kRemove) out.push_back(ids[i]);
  }
  return out;
}

int FormulaDetecter::deal_res(std::vector<int> ids, std::vector<int>& result) {
  if (ids.empty()) return 0;
  for (const auto& pair : kBracketPairs) {
    if (contains(ids, pair[0]) || contains(ids, pair[1])) ids = pair_ch(ids, pair[0], pair[1]);
  }
  // At most one of each token is taken from each end, in this order: 66, 67, 5 is reduced to 5,
  // while 67, 66, 5 keeps its 66.
  for (const int token : kDropAtEnds) {
    if (!contains(ids, token)) continue;
    if (!ids.empty() && ids.front() == token) drop_first(ids);
    if (!ids.empty() && ids.back() == token) drop_last(ids);
  }
  if (contains(ids, kMarkerOpen) && !contains(ids, kMarkerClose)) {
    if (contains(ids, kMarkerSeparator))
      ids.push_back(kMarkerClose);
    else
      drop_first(ids);
  }
  // The block above leaves either both markers or no close marker, so at most one of the two
  // blocks acts.
  if (contains(ids, kMarkerClose) && !contains(ids, kMarkerOpen)) {
    if (contains(ids, kMarkerSeparator))
      ids.insert(ids.begin(), kMarkerOpen);
    else
      drop_last(ids);
  }
  // Balancing comes first because pair_ch would otherwise delete tokens that could still be
  // completed. The empty groups of add_arguments come last and are already paired.
  ids = pair_ch(balance_groups(ids), kGroupOpen, kGroupClose);
  result = add_arguments(ids);
  return 0;
}

FormulaDetecter::FormulaDetecter() = default;

FormulaDetecter::~FormulaDetecter() { clear(); }

// A missing key is not a failure: has is only logged. False means that the config block is absent
// or could not be parsed.
bool FormulaDetecter::read_config(ResourceParser* parser, const std::string& section,
                                  std::string& dict_name) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  if (text == nullptr || config.init(text, length, section.c_str()) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:143]get config buff error");
    return false;
  }
  int has = config.get_value("dict_name", &dict_name);
  OCR_LOGI("[OCR][INFO][%s:116]ConfigParser: has_conf:%d dict_name:%s", has, dict_name.c_str());
  has = config.get_value("infer_type", infer_type_);
  OCR_LOGI("[OCR][INFO][%s:119]ConfigParser: has_conf:%d infer_type:%d", has, infer_type_);
  has = config.get_value("beam", beam_);
  OCR_LOGI("[OCR][INFO][%s:122]ConfigParser: has_conf:%d beam:%d", has, beam_);
  has = config.get_value("max_decode_step", max_decode_step_);
  OCR_LOGI("[OCR][INFO][%s:125]ConfigParser: has_conf:%d max_decode_step:%d", has,
           max_decode_step_);
  has = config.get_value("encoder_head_dim", encoder_head_dim_);
  OCR_LOGI("[OCR][INFO][%s:128]ConfigParser: has_conf:%d encoder_head_dim:%d", has,
           encoder_head_dim_);
  has = config.get_value("decoder_head_dim", decoder_head_dim_);
  OCR_LOGI("[OCR][INFO][%s:131]ConfigParser: has_conf:%d decoder_head_dim:%d", has,
           decoder_head_dim_);
  has = config.get_value("sos_id", sos_id_);
  OCR_LOGI("[OCR][INFO][%s:134]ConfigParser: has_conf:%d sos_id:%d", has, sos_id_);
  has = config.get_value("eos_id", eos_id_);
  OCR_LOGI("[OCR][INFO][%s:137]ConfigParser: has_conf:%d eos_id:%d", has, eos_id_);
  has = config.get_value("lp_alpha", lp_alpha_);
  OCR_LOGI("[OCR][INFO][%s:140]ConfigParser: has_conf:%d lp_alpha:%f", has, double(lp_alpha_));
  return true;
}

int FormulaDetecter::init(ResourceParser* parser, const std::string& section) {
  // The old buffers must go before read_config can change beam_ and decoder_head_dim_, which reset
  // uses as their sizes. It also leaves scores_ null, so infer_forward refuses to run after a
  // failed setup.
  clear();
  std::string dict_name;
  if (!read_config(parser, section, dict_name)) return -1;

  infer_ = std::make_unique<OcrInfer>();
  std::string model_tag = "formula_model";
  if (infer_->init(parser, model_tag, beam_, max_decode_step_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:151]graph infer create handle error");
    return -1;
  }
  if (infer_->set_tag(infer_type_ - 1) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:156]set tag error");
    return -1;
  }
  decoder_ = std::make_unique<Decode>();
  if (decoder_->init(beam_, decoder_head_dim_, eos_id_, max_decode_step_, lp_alpha_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:163]decode init error");
    return -1;
  }
  lines_ = std::make_unique<WordParser>();
  // load_dict appends and clear keeps dict_, so without this a second init would shift every new
  // index.
  dict_.clear();
  if (load_dict(parser, dict_name) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:170]load_dict error");
    return -1;
  }
  if (!allocate_beam_buffers(beam_, decoder_head_dim_, scores_, state_in_, state_out_, tokens_,
                             beam_src_)) {
    OCR_LOGE("[OCR][ERROR][%s:175]ocr_malloc error");
    // All five pointers return to null together, which lets later code test scores_ alone.
    free_buffers();
    return -1;
  }
  return reset();
}

int FormulaDetecter::load_dict(ResourceParser* parser, const std::string& dict_name) {
  long length = 0;
  const char* block = parser ? parser->get_buff_by_tag(dict_name.c_str(), length) : nullptr;
  if (block == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:187]get %s buff error", dict_name.c_str());
    return -1;
  }
  const std::u16string units = u16util::utf16le_entry_text(block, length);
  const char16_t* cursor = units.data();
  long remaining = long(units.size());
  char16_t buffer[kLineUnits];
  while (WordParser::read_mem_line(cursor, remaining, buffer, kLineUnits)) {
    std::u16string line(buffer);
    WordParser::trim(line);
    // The position in dict_ is the token index, so a line that is empty after trimming is still
    // stored; skipping it would shift the words behind it.
    dict_.push_back(std::move(line));
  }
  return 0;
}

// The step count is not used; forward derives it from the total size, so a step may even be split
// over two calls.
int FormulaDetecter::accept_feats(const std::vector<float>& feats, int /*steps*/) {
  feats_.insert(feats_.end(), feats.begin(), feats.end());
  return 0;
}

int FormulaDetecter::infer_forward(float* feats, int steps, int dim, float* encoder_out,
                                   long encoder_capacity) {
  if (!infer_ || !decoder_ || !scores_) {
    OCR_LOGE("[OCR][ERROR][%s:213]ocr encoder error");
    return -1;
  }
  if (infer_->ocr_encoder(feats, steps, dim, encoder_out, encoder_capacity) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:213]ocr encoder error");
    return -1;
  }
  // The struct borrows the members' pointers. The finished hypotheses are read afterwards from
  // decoder_, by forward.
  DecoderSteps steps_run;
  steps_run.infer = infer_.get();
  steps_run.decoder = decoder_.get();
  steps_run.state_in = state_in_;
  steps_run.state_out = state_out_;
  steps_run.labels = tokens_;
  steps_run.sources = beam_src_;
  steps_run.scores = scores_;
  steps_run.beam = beam_;
  steps_run.score_dim = decoder_head_dim_;
  steps_run.sos_id = sos_id_;
  steps_run.eos_id = eos_id_;
  steps_run.max_decode_step = max_decode_step_;
  switch (run_decoder_steps(steps_run)) {
    case DecoderStepFailure::kNone:
      return 0;
    case DecoderStepFailure::kDecode:
      OCR_LOGE("[OCR][ERROR][%s:257]ocr decode error");
      break;
    case DecoderStepFailure::kBeamSearch:
      OCR_LOGE("[OCR][ERROR][%s:263]beam search error");
      break;
    case DecoderStepFailure::kBeamResult:
      OCR_LOGE("[OCR][ERROR][%s:268]get cur beam result error");
      break;
  }
  return -1;
}

int FormulaDetecter::forward(std::u16string& out) {
  // Integer division leaves out an incomplete last step: 20 floats make 2 steps. Normalisation
  // overwrites feats_, so raw features added later without a reset would be pooled with normalised
  // ones.
  const int steps = int(feats_.size() / kFeatureDim);
  if (feature_normalization(feats_.data(), steps, kFeatureDim) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:289]feature_normalization error");
    return -1;
  }
  std::vector<float> encoder_out;
  if (!size_encoder_output(steps, encoder_head_dim_, encoder_out)) {
    OCR_LOGE("[OCR][ERROR][%s:308]encoder output of %d steps of width %d cannot be allocated",
             steps, encoder_head_dim_);
    return -1;
  }
  if (infer_forward(feats_.data(), steps, kFeatureDim,
                    encoder_out.empty() ? nullptr : encoder_out.data(),
                    long(encoder_out.size())) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:310]infer_forward error");
    return -1;
  }
  std::vector<DecodeResult> results(static_cast<size_t>(beam_));
  std::memset(results.data(), 0, results.size() * sizeof(DecodeResult));
  if (decoder_->get_beam_path_score(results.data()) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:317]_decode->get_beam_path_score error");
    return -1;
  }
  const DecodeResult* best = &results[0];
  // The comparison is strict, so on equal scores the earlier entry wins.
  for (const DecodeResult& r : results)
    if (r.score > best->score) best = &r;
  // Every label of the path, the end labels too: each is an entry of the text, with no word.
  std::vector<int> ids;
  for (int k = 0; k < best->len && k < DECODE_RESULT_MAX_PATH_LEN; ++k)
    ids.push_back(best->ids[k] - kTokenOffset);
  std::vector<int> result;
  deal_res(ids, result);
  // The repair can remove everything, for example a lone 73; the unrepaired labels are used then.
  if (result.empty()) result = ids;
  for (size_t i = 0; i < result.size(); ++i) {
    const int k = result[i];
    // Labels below the offset are negative here and add no word, but their separator stays: model
    // ids 9 and 3 become 5 and -1, which yields the word at index 5 followed by a space.
    if (k >= 0 && size_t(k) < dict_.size()) out += dict_[size_t(k)];
    if (i + 1 < result.size()) out += u' ';
  }
  return 0;
}

int FormulaDetecter::reset() {
  int result = 0;
  // A model failure is remembered rather than returned at once, so the remaining state is cleared
  // in any case.
  if (infer_ && infer_->created() && infer_->reset() != 0) result = -1;
  if (lines_) lines_->clear();
  if (decoder_) decoder_->reset();
  if (scores_) {
    const size_t beam = size_t(beam_);
    std::memset(scores_, 0, beam * size_t(decoder_head_dim_) * sizeof(float));
    std::memset(state_in_, 0, beam * sizeof(void*));
    std::memset(state_out_, 0, beam * sizeof(void*));
    std::memset(tokens_, 0, beam * sizeof(int));
    std::memset(beam_src_, 0, beam * sizeof(int));
  }
  feats_.clear();
  return result;
}

void FormulaDetecter::free_buffers() {
  ocr_free(scores_);
  ocr_free(state_in_);
  ocr_free(state_out_);
  ocr_free(tokens_);
  ocr_free(beam_src_);
  // Nulling the pointers keeps a repeated clear, such as the destructor's, from freeing the same
  // memory twice.
  scores_ = nullptr;
  state_in_ = state_out_ = nullptr;
  tokens_ = beam_src_ = nullptr;
}

// The helper objects and dict_ stay, but with scores_ null forward fails until init has run again.
int FormulaDetecter::clear() {
  if (infer_) infer_->clear();
  if (lines_) lines_->clear();
  if (decoder_) decoder_->clear();
  free_buffers();
  feats_.clear();
  return 0;
}

}  // namespace ocr_engine
