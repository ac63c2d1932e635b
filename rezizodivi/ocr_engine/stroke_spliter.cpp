/*
 * Buffers the feature steps of a handwriting stream, runs them through a streaming model in
 * packages and afterwards cuts the stream into parts. accept_feats appends a stroke to feats_ and
 * lets stream_forward run as many packages as the steps allow; their split flags and alignment
 * rows pile up in step order. stream_end pads with zero steps and runs a final package whose
 * results stay separate, so that writing may go on. get_each_part_feats_strokes then joins both
 * sets, moves and filters the flags and deals out the parts, which feats_normalization scales. The
 * step index ties everything together, so flags, rows and feats_ must keep the same order.
 */
#include "rezizodivi/ocr_engine/stroke_spliter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace ocr_engine {

namespace {

// feats_ grows in units of this many steps; with 8 floats per step one block takes 512 x 8 x 4 =
// 16384 bytes.
constexpr int kBlockSteps = 512;
constexpr uint16_t kPenUp = 0xFFFF;

// The allocator takes 32-bit byte counts; anything beyond is refused before it is asked.
bool fits_allocator(long long floats) { return floats > 0 && floats * (long long)sizeof(float) <= UINT_MAX; }

// Both values must match, so a pair of 0xFFFF with another second value still counts as a point
// here. The caller makes sure that i + 1 is inside the stroke.
bool is_end_pair(const std::vector<uint16_t>& s, size_t i) { return s[i] == kPenUp && s[i + 1] == 0; }

}  // namespace

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// OcrInfer, which the header only declares.
StrokeSpliter::StrokeSpliter() = default;

StrokeSpliter::~StrokeSpliter() {
  // The order matters: clear still calls into infer_, so the handle is destroyed after it.
  clear();
  infer_.reset();
}

// Fills the size and threshold members from the STROKESPLITER section and hands the model name
// back. The members are not put back to their header defaults first, and no value is checked here;
// init does that for the sizes.
bool StrokeSpliter::read_config(ResourceParser* parser, std::string& model_name) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  if (text == nullptr || config.init(text, length, "STROKESPLITER") != 0) {
    OCR_LOGE("[OCR][ERROR][%s:146]get config buff error");
    return false;
  }
  // The result of each lookup is only logged, so an absent key does not make this function fail.
  int has = config.get_value("model_name", &model_name);
  OCR_LOGI("[OCR][INFO][%s:102]ConfigParser: has_conf:%d model_name:%s", has, model_name.c_str());
  has = config.get_value("input_num", input_num_);
  OCR_LOGI("[OCR][INFO][%s:105]ConfigParser: has_conf:%d input_num:%d", has, input_num_);
  has = config.get_value("output_num", output_num_);
  OCR_LOGI("[OCR][INFO][%s:108]ConfigParser: has_conf:%d output_num:%d", has, output_num_);
  has = config.get_value("input_dim", input_dim_);
  OCR_LOGI("[OCR][INFO][%s:111]ConfigParser: has_conf:%d input_dim:%d", has, input_dim_);
  has = config.get_value("splite_model_output_dim", splite_model_output_dim_);
  OCR_LOGI("[OCR][INFO][%s:114]ConfigParser: has_conf:%d splite_model_output_dim:%d", has, splite_model_output_dim_);
  has = config.get_value("align_model_output_dim", align_model_output_dim_);
  OCR_LOGI("[OCR][INFO][%s:117]ConfigParser: has_conf:%d align_model_output_dim:%d", has, align_model_output_dim_);
  has = config.get_value("norm_dim", norm_dim_);
  OCR_LOGI("[OCR][INFO][%s:120]ConfigParser: has_conf:%d norm_dim:%d", has, norm_dim_);
  has = config.get_value("norm_max", norm_max_);
  OCR_LOGI("[OCR][INFO][%s:123]ConfigParser: has_conf:%d norm_max:%d", has, norm_max_);
  has = config.get_value("norm_min", norm_min_);
  OCR_LOGI("[OCR][INFO][%s:126]ConfigParser: has_conf:%d norm_min:%d", has, norm_min_);
  has = config.get_value("norm_height", norm_height_);
  OCR_LOGI("[OCR][INFO][%s:129]ConfigParser: has_conf:%d norm_height:%d", has, norm_height_);
  has = config.get_value("norm_scale", norm_scale_);
  OCR_LOGI("[OCR][INFO][%s:132]ConfigParser: has_conf:%d norm_scale:%d", has, norm_scale_);
  has = config.get_value("first_package_min_feats_len", first_package_min_feats_len_);
  OCR_LOGI("[OCR][INFO][%s:135]ConfigParser: has_conf:%d first_package_min_feats_len:%d", has, first_package_min_feats_len_);
  has = config.get_value("infer_step", infer_step_);
  OCR_LOGI("[OCR][INFO][%s:138]ConfigParser: has_conf:%d infer_step:%d", has, infer_step_);
  has = config.get_value("thres", thres_);
  OCR_LOGI("[OCR][INFO][%s:141]ConfigParser: has_conf:%d thres:%f", has, double(thres_));
  has = config.get_value("mean_strokes_eud_scale", mean_strokes_eud_scale_);
  OCR_LOGI("[OCR][INFO][%s:144]ConfigParser: has_conf:%d mean_strokes_eud_scale:%f", has,
           double(mean_strokes_eud_scale_));
  return true;
}

int StrokeSpliter::init(ResourceParser* parser) {
  // Frees the buffers of an earlier init. From here until the allocations below succeed feats_ is
  // null, and accept_feats and stream_end refuse to work.
  clear();
  std::string model_name;
  if (!read_config(parser, model_name)) return -1;
  // The output buffers hold 2 x first_package_min_feats_len rows, which every package fits only
  // while infer_step stays within that, and an infer_step of none would run packages for ever.
  // A step is copied as input_dim of the 8 floats a recogniser's frame holds, its pen flag the
  // last of them: a wider step would be read past the frames, one of none before them.
  const long long rows = 2LL * first_package_min_feats_len_;
  // With the defaults, rows is 120 and the alignment buffer takes 120 x 27722 x 4 = 13306560
  // bytes. An output width of zero or less is refused by fits_allocator as well.
  if (first_package_min_feats_len_ < 1 || infer_step_ < 1 || infer_step_ > rows || input_dim_ < 1 ||
      input_dim_ > 8 || !fits_allocator(rows * splite_model_output_dim_) ||
      !fits_allocator(rows * align_model_output_dim_)) {
    OCR_LOGE("[OCR][ERROR][%s:149]unusable sizes: first_package_min_feats_len %d infer_step %d input_dim %d "
             "output dims %d %d",
             first_package_min_feats_len_, infer_step_, input_dim_, splite_model_output_dim_,
             align_model_output_dim_);
    return -1;
  }
  infer_ = std::make_unique<OcrInfer>();
  if (infer_->init_v2(parser, model_name, input_num_, output_num_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:153]spliter infer create handle error");
    return -1;
  }
  // Exactly one block, which is what reset at the end of init records in blocks_.
  const unsigned feat_bytes = unsigned(kBlockSteps * input_dim_ * sizeof(float));
  const unsigned split_bytes = unsigned(rows * splite_model_output_dim_ * (long long)sizeof(float));
  const unsigned align_bytes = unsigned(rows * align_model_output_dim_ * (long long)sizeof(float));
  feats_ = static_cast<float*>(ocr_malloc(feat_bytes));
  split_out_ = static_cast<float*>(ocr_malloc(split_bytes));
  align_out_ = static_cast<float*>(ocr_malloc(align_bytes));
  if (!feats_ || !split_out_ || !align_out_) {
    OCR_LOGE("[OCR][ERROR][%s:160]ocr_malloc error");
    clear();
    return -1;
  }
  std::memset(feats_, 0, feat_bytes);
  std::memset(split_out_, 0, split_bytes);
  std::memset(align_out_, 0, align_bytes);
  return reset();
}

// Makes room for the given number of steps, rounded up to whole blocks: 1300 steps need 3 blocks,
// that is 1536 steps. The search starts at the present count, so the block count never falls here.
bool StrokeSpliter::grow_to(long steps) {
  long blocks = blocks_;
  while (blocks * kBlockSteps < steps) ++blocks;
  if (blocks == blocks_ && feats_) return true;
  const long long bytes = (long long)blocks * kBlockSteps * input_dim_ * (long long)sizeof(float);
  if (bytes > UINT_MAX) return false;
  float* grown = static_cast<float*>(ocr_realloc(feats_, unsigned(bytes)));
  if (!grown) return false;
  // Pointer and block count change only after the reallocation succeeded; on failure both still
  // describe the old buffer.
  feats_ = grown;
  blocks_ = int(blocks);
  return true;
}

// One call stands for one stroke, since each call adds one entry to stroke_ends_. The steps are
// copied, so the caller's array is not needed afterwards. A stroke of zero steps is accepted and
// repeats the previous end value.
int StrokeSpliter::accept_feats(const float* feats, int steps) {
  if (!infer_ || !feats_ || steps < 0 || (steps > 0 && !feats)) {
    OCR_LOGE("[OCR][ERROR][%s:170]accept_feats before init or without steps");
    return -1;
  }
  if (finished_) {
    // The final package only looked ahead; the stream goes on from the last stroke's state.
    infer_->ocr_stream_load_state();
    // stream_end leaves consumed_ alone, so the steps behind these results will run again in a
    // regular package; keeping the old results would count those steps twice.
    last_split_flags_.clear();
    last_align_rows_.clear();
    finished_ = false;
  }
  if (!grow_to(long(total_steps_) + steps)) {
    OCR_LOGE("[OCR][ERROR][%s:176]ocr_realloc error");
    return -1;
  }
  if (steps > 0) {
    std::memcpy(feats_ + long(total_steps_) * input_dim_, feats, size_t(steps) * size_t(input_dim_) * sizeof(float));
  }
  total_steps_ += steps;
  stroke_ends_.push_back(uint32_t(total_steps_));
  if (stream_forward() != 0) {
    OCR_LOGE("[OCR][ERROR][%s:183]stream_forward error");
    return -1;
  }
  // Saved after the regular packages and before any final one, which gives a later accept_feats a
  // state to return to once stream_end has run.
  infer_->ocr_stream_store_state();
  return 0;
}

// Runs one package starting at step from and files its results. values holds the two output shapes
// one after the other: split rows, split columns, alignment rows, alignment columns. infer_forward
// has checked that all four exist before they are indexed.
int StrokeSpliter::run_package(int from, int stream_flag, bool last) {
  std::vector<int> dims, values;
  if (infer_forward(feats_ + long(from) * input_dim_, stream_flag, dims, values) != 0) return -1;
  if (last) {
    process_part_splited_results_last_package(split_out_, values[0], values[1]);
    process_align_results_last_package(align_out_, values[2], values[3]);
  } else {
    process_part_splited_results(split_out_, values[0], values[1]);
    process_align_results(align_out_, values[2], values[3]);
  }
  return 0;
}

// Runs every package that the buffered steps can fill and leaves the rest waiting. With the
// default sizes 60 and 2, 65 steps give one package of 60 and two of 2; consumed_ ends at 64 and
// step 64 waits. A call without new steps does nothing.
int StrokeSpliter::stream_forward() {
  bool ran_first = false;
  // Zero means that the opening package, the only one run here with flag 0, has not succeeded yet.
  if (consumed_ == 0) {
    if (total_steps_ < first_package_min_feats_len_) return 0;
    if (run_package(0, 0, false) != 0) {
      OCR_LOGE("[OCR][ERROR][%s:248]infer_forward error");
      return -1;
    }
    consumed_ += first_package_min_feats_len_;
    ran_first = true;
  }
  while (total_steps_ - consumed_ >= infer_step_) {
    if (run_package(consumed_, 1, false) != 0) {
      if (ran_first) {
        OCR_LOGE("[OCR][ERROR][%s:267]infer_forward error");
      } else {
        OCR_LOGE("[OCR][ERROR][%s:287]infer_forward error");
      }
      return -1;
    }
    // Moves on only after success, so consumed_ never counts a step whose package failed.
    consumed_ += infer_step_;
  }
  return 0;
}

// Runs the model on steps and leaves its results in split_out_ and align_out_, overwriting those
// of the package before. The flag fixes how many rows are read: 0 opens the stream, 1 continues
// it, 2 ends it, and 3 handles a stream too short for an opening package in one go.
int StrokeSpliter::infer_forward(float* steps, int stream_flag, std::vector<int>& out_dims,
                                 std::vector<int>& out_dim_values) {
  int rows = 0;
  switch (stream_flag) {
    case 0: rows = first_package_min_feats_len_; break;
    case 1:
    case 2: rows = infer_step_; break;
    // The whole short stream plus one zero step, which stream_end has written behind the last real
    // one.
    case 3: rows = total_steps_ + 1; break;
    default:
      OCR_LOGE("[OCR][ERROR][%s:203]stream_flag error");
      return -1;
  }
  std::vector<float*> inputs = {steps};
  std::vector<int> input_dims = {2};
  std::vector<int> input_values = {rows, input_dim_};
  std::vector<float*> outputs = {split_out_, align_out_};
  // The same row count that init allocated with, expressed below in floats; the two places must
  // change together.
  const long capacity_rows = 2L * first_package_min_feats_len_;
  const std::vector<long> capacities = {capacity_rows * splite_model_output_dim_,
                                        capacity_rows * align_model_output_dim_};
  int count = 0;
  if (infer_->ocr_stream_classify(stream_flag, 1, inputs, input_dims, input_values, count, outputs, out_dims,
                                  out_dim_values, capacities) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:211]ocr_stream_classify error");
    return -1;
  }
  // Two outputs of rank 2, with the configured widths.
  if (count < 2 || out_dims.size() < 2 || out_dims[0] != 2 || out_dims[1] != 2 || out_dim_values.size() < 4 ||
      out_dim_values[1] != splite_model_output_dim_ || out_dim_values[3] != align_model_output_dim_) {
    OCR_LOGE("[OCR][ERROR][%s:215]output_shapes_values[1] != _splite_model_output_dim || "
             "output_shapes_values[3] != _align_model_output_dim");
    return -1;
  }
  return 0;
}

// Adds one flag per value, not per row, so flag index and step index agree only while the split
// output is one column wide. A value equal to thres_ counts as marked.
void StrokeSpliter::process_part_splited_results(const float* values, int rows, int cols) {
  if (cols <= 0) return;
  for (long i = 0; i < long(rows) * cols; ++i) split_flags_.push_back(values[i] >= thres_);
}

void StrokeSpliter::process_part_splited_results_last_package(const float* values, int rows, int cols) {
  if (cols <= 0) return;
  for (long i = 0; i < long(rows) * cols; ++i) last_split_flags_.push_back(values[i] >= thres_);
}

// The rows are copied out because the next package overwrites align_out_. At the default width a
// row takes 27722 x 4 = 110888 bytes, so memory grows by about 111 MB per 1000 rows.
void StrokeSpliter::process_align_results(const float* values, int rows, int cols) {
  for (int r = 0; r < rows; ++r) align_rows_.emplace_back(values + long(r) * cols, values + long(r + 1) * cols);
}

void StrokeSpliter::process_align_results_last_package(const float* values, int rows, int cols) {
  for (int r = 0; r < rows; ++r) last_align_rows_.emplace_back(values + long(r) * cols, values + long(r + 1) * cols);
}

// Flushes the steps that no regular package has covered. Fewer than infer_step_ of them are left
// once consumed_ is above zero, so one package of that size reaches them all and at least one zero
// step.
int StrokeSpliter::stream_end() {
  if (finished_) {
    OCR_LOGE("[OCR][ERROR][%s:308]stream_end can't double use");
    return -1;
  }
  if (!infer_ || !feats_ || !grow_to(long(total_steps_) + infer_step_)) {
    OCR_LOGE("[OCR][ERROR][%s:336]infer_forward error");
    return -1;
  }
  // The room behind the last step may still hold features of an earlier stream, because reset does
  // not wipe the buffer.
  std::memset(feats_ + long(total_steps_) * input_dim_, 0, size_t(infer_step_) * size_t(input_dim_) * sizeof(float));
  // Set before the package runs, so even a failed one ends the stream: a second call is refused
  // until accept_feats or reset clears the flag.
  finished_ = true;
  const int rc = consumed_ > 0 ? run_package(consumed_, 2, true) : run_package(0, 3, true);
  if (rc != 0) {
    OCR_LOGE("[OCR][ERROR][%s:336]infer_forward error");
    return -1;
  }
  // The zero steps' results describe no written step.
  const size_t keep_flags = size_t(std::max<long>(0, long(total_steps_) - long(split_flags_.size())));
  // With 61 steps and 60 flags already held, keep_flags is 1 and a final package of two flags
  // loses its second one.
  if (last_split_flags_.size() > keep_flags) last_split_flags_.resize(keep_flags);
  const size_t keep_rows = size_t(std::max<long>(0, long(total_steps_) - long(align_rows_.size())));
  if (last_align_rows_.size() > keep_rows) last_align_rows_.resize(keep_rows);
  return 0;
}

// Returns how many strokes end before the given step, provided that the step is the first one of a
// stroke. With ends {10, 25}, step 10 gives 1 and step 25 gives 2, while step 12 gives -1. That
// number is also the index of the stroke starting there.
int StrokeSpliter::virtual_feat_idx_to_actual_stroke_idx(int step) {
  for (size_t i = 0; i < stroke_ends_.size(); ++i) {
    if (step >= 0 && stroke_ends_[i] == uint32_t(step)) return int(i) + 1;
  }
  OCR_LOGE("[OCR][ERROR][%s:732]virtaul_feat_idx not find");
  return -1;
}

// Decides whether the gap in front of the stroke starting at step is wide enough for a cut: 1 to
// cut, 0 to keep the strokes together, -1 on error. The gap is measured against the mean size of
// all strokes before it, not just those of the current part.
int StrokeSpliter::stroke_strategy(int step, const std::vector<std::vector<uint16_t>>& strokes) {
  const int c = virtual_feat_idx_to_actual_stroke_idx(step);
  if (c < 0) {
    OCR_LOGE("[OCR][ERROR][%s:628]virtual_feat_idx_to_stroke_idx error");
    return -1;
  }
  // The stream may know more strokes than the caller passed; those cannot be measured.
  if (size_t(c) >= strokes.size()) {
    OCR_LOGE("[OCR][ERROR][%s:631]stroke %d is beyond the %d strokes", c, int(strokes.size()));
    return -1;
  }
  float sum = 0;
  for (int s = 0; s < c; ++s) {
    const auto& st = strokes[size_t(s)];
    int x_min = 0x7FFF, y_min = 0x7FFF, x_max = 0, y_max = 0;
    for (size_t i = 0; i + 1 < st.size(); i += 2) {
      if (is_end_pair(st, i)) continue;
      x_min = std::min<int>(x_min, st[i]);
      x_max = std::max<int>(x_max, st[i]);
      y_min = std::min<int>(y_min, st[i + 1]);
      y_max = std::max<int>(y_max, st[i + 1]);
    }
    // A stroke's size is the longer side of its bounding box plus one, so a single dot counts as 1
    // and the mean does not drop to zero for it.
    sum += float(std::max(x_max - x_min, y_max - y_min) + 1);
  }
  const float mean = sum / float(c);
  const auto& pre = strokes[size_t(c - 1)];
  const auto& cur = strokes[size_t(c)];
  if (pre.size() < 4 || cur.size() < 2) {
    OCR_LOGE("[OCR][ERROR][%s:666]pre_stroke_size < 4 || cur_stroke_size < 2");
    return -1;
  }
  const size_t n = pre.size();
  // Offset n - 4 is the second to last pair, the final point of a stroke whose last pair is the
  // end marker.
  const double dx = double(pre[n - 4]) - double(cur[0]);
  const double dy = double(pre[n - 3]) - double(cur[1]);
  const float d = float(std::sqrt(dx * dx + dy * dy));
  // Earlier strokes of 40 x 20 and 10 x 30 have sizes 41 and 31, mean 36; at a scale of 1.0 a gap
  // of 36 or more cuts.
  return d >= mean * mean_strokes_eud_scale_ ? 1 : 0;
}

// Turns the flags into parts and appends one entry per part to each output vector, which it does
// not empty first. It needs stream_end before it: otherwise the steps not yet run have no flag and
// end up in no part. Errors return before the first part is added.
int StrokeSpliter::get_each_part_feats_strokes(const std::vector<std::vector<uint16_t>>& strokes,
                                               std::vector<std::vector<float>>& part_feats,
                                               std::vector<std::vector<int>>& part_borders,
                                               std::vector<std::vector<bool>>& part_virtual_flags,
                                               std::vector<std::vector<std::vector<float>>>& part_align_rows,
                                               std::vector<std::vector<std::vector<uint16_t>>>& part_strokes) {
  std::vector<bool> flags = split_flags_;
  flags.insert(flags.end(), last_split_flags_.begin(), last_split_flags_.end());
  // Flags past the accepted steps have no features to read.
  const long n = std::min<long>(long(flags.size()), total_steps_);
  // The last float of a step is its pen value; 0 marks the pen-up steps at which a cut is
  // possible.
  auto pen = [&](long k) { return feats_[(k + 1) * input_dim_ - 1]; };
  std::vector<long> virtuals;
  for (long k = 0; k < n; ++k) {
    if (pen(k) == 0) virtuals.push_back(k);
  }
  for (long k = 0; k < n; ++k) {
    // A mark on a written step moves to the nearest pen-up step. With pen-up steps at 10 and 20, a
    // mark at 16 goes to 20; one at 15 is equally far from both and goes to 10, because only a
    // smaller distance replaces best. Without any pen-up step the mark is dropped.
    if (!flags[size_t(k)] || int(pen(k)) != 1) continue;
    flags[size_t(k)] = false;
    long best = -1;
    for (const long v : virtuals) {
      if (best < 0 || std::labs(k - v) < std::labs(k - best)) best = v;
    }
    if (best >= 0) flags[size_t(best)] = true;
  }
  for (long k = 0; k < n; ++k) {
    if (!flags[size_t(k)]) continue;
    const int r = stroke_strategy(int(k), strokes);
    if (r < 0) {
      OCR_LOGE("[OCR][ERROR][%s:445]stroke_strategy error");
      return -1;
    }
    // Flags left standing have passed stroke_strategy, so the stroke lookup in the cutting loop
    // below cannot fail for them.
    if (r == 0) flags[size_t(k)] = false;
  }
  // Treats the regular and the final rows as one list: with 60 regular rows, step 61 is final row
  // 1. A step beyond both lists gets null and adds no row to its part.
  auto align_row = [&](long k) -> const std::vector<float>* {
    if (size_t(k) < align_rows_.size()) return &align_rows_[size_t(k)];
    const size_t j = size_t(k) - align_rows_.size();
    return j < last_align_rows_.size() ? &last_align_rows_[j] : nullptr;
  };
  std::vector<float> feats;
  std::vector<int> borders;
  std::vector<bool> virtual_flags;
  std::vector<std::vector<float>> rows;
  size_t first_stroke = 0;
  auto emit = [&](size_t stroke_end) {
    // Closes the part's last stroke; the other borders come from the pen-up steps. A part of 12
    // steps with pen-up steps at 4 and 9 gets {4, 9, 12}.
    borders.push_back(int(virtual_flags.size()));
    part_feats.push_back(std::move(feats));
    part_borders.push_back(std::move(borders));
    part_virtual_flags.push_back(std::move(virtual_flags));
    part_align_rows.push_back(std::move(rows));
    const size_t end = std::min(stroke_end, strokes.size());
    part_strokes.emplace_back(strokes.begin() + long(std::min(first_stroke, end)), strokes.begin() + long(end));
    first_stroke = std::max(first_stroke, end);
    // A moved-from vector is valid but its contents are unspecified; clearing makes sure that the
    // next part starts empty.
    feats.clear();
    borders.clear();
    virtual_flags.clear();
    rows.clear();
  };
  for (long k = 0; k < n; ++k) {
    // The cut step itself goes into neither part, and the part before it receives the strokes up
    // to the one that starts here.
    if (flags[size_t(k)]) {
      emit(size_t(virtual_feat_idx_to_actual_stroke_idx(int(k))));
      continue;
    }
    const float* step = feats_ + k * input_dim_;
    feats.insert(feats.end(), step, step + input_dim_);
    // Positions count from the start of the part, which is why they use virtual_flags.size() and
    // not k.
    if (pen(k) == 0) borders.push_back(int(virtual_flags.size()));
    virtual_flags.push_back(pen(k) == 0);
    if (const auto* row = align_row(k)) rows.push_back(*row);
  }
  // The last part takes all remaining strokes. Nothing is added when the final step was itself a
  // cut.
  if (!virtual_flags.empty()) emit(strokes.size());
  return 0;
}

// Scales the leading features of each part by the part's height, in place, so a second call would
// scale them again. Features and strokes are matched by index.
int StrokeSpliter::feats_normalization(std::vector<std::vector<float>>& part_feats,
                                       const std::vector<std::vector<std::vector<uint16_t>>>& part_strokes) {
  if (part_feats.size() != part_strokes.size()) {
    OCR_LOGE("[OCR][ERROR][%s:684]each_part_feats.size() != each_part_strokes.size()");
    return -1;
  }
  for (size_t p = 0; p < part_feats.size(); ++p) {
    int y_min = 0x7FFF, y_max = 0;
    for (const auto& st : part_strokes[p]) {
      for (size_t i = 0; i + 1 < st.size(); i += 2) {
        if (is_end_pair(st, i)) continue;
        y_min = std::min<int>(y_min, st[i + 1]);
        y_max = std::max<int>(y_max, st[i + 1]);
      }
    }
    // norm_height_ is a lower limit that stops flat parts from being blown up, and it also applies
    // to a part without points, where the difference is negative.
    const float h = float(std::max(y_max - y_min, norm_height_));
    auto& f = part_feats[p];
    // Keeps the loop within one step even if norm_dim_ is configured larger than input_dim_.
    const int dims = std::min(norm_dim_, input_dim_);
    for (size_t s = 0; s + size_t(input_dim_) <= f.size(); s += size_t(input_dim_)) {
      for (int d = 0; d < dims; ++d) {
        // With scale 128 and minimum height 64, a part 256 high halves its values; one 20 high
        // uses 64, so 0.4 becomes 0.8 and 0.6 becomes 1.2, cut to 1.
        const float v = f[s + size_t(d)] * float(norm_scale_) / h;
        f[s + size_t(d)] = std::clamp(v, float(norm_min_), float(norm_max_));
      }
    }
  }
  return 0;
}

// Gives one box per stroke as left, top, right, bottom, replacing what boxes held. A stroke
// without points keeps an empty box, so the indices still match.
int StrokeSpliter::compute_part_border(const std::vector<std::vector<uint16_t>>& strokes,
                                       std::vector<std::vector<uint16_t>>& boxes) {
  boxes.assign(strokes.size(), {});
  for (size_t s = 0; s < strokes.size(); ++s) {
    const auto& st = strokes[s];
    bool any = false;
    uint16_t x0 = 0xFFFF, y0 = 0xFFFF, x1 = 0, y1 = 0;
    for (size_t i = 0; i + 1 < st.size(); i += 2) {
      // Skips by the first value alone, unlike is_end_pair, which also looks at the second.
      if (st[i] == kPenUp) continue;
      any = true;
      x0 = std::min(x0, st[i]);
      x1 = std::max(x1, st[i]);
      y0 = std::min(y0, st[i + 1]);
      y1 = std::max(y1, st[i + 1]);
    }
    if (any) boxes[s] = {x0, y0, x1, y1};
  }
  return 0;
}

// Starts a new stream while keeping the model, the configuration and the buffers.
int StrokeSpliter::reset() {
  if (infer_) infer_->reset();
  split_flags_.clear();
  last_split_flags_.clear();
  align_rows_.clear();
  last_align_rows_.clear();
  stroke_ends_.clear();
  total_steps_ = 0;
  // The buffer may really be larger after a long stream; the lower count only leads to another
  // reallocation when 512 steps are passed again.
  blocks_ = 1;
  consumed_ = 0;
  finished_ = false;
  return 0;
}

// Releases the buffers but leaves counters and results as they are; init puts those right through
// reset.
int StrokeSpliter::clear() {
  if (infer_) infer_->clear();
  ocr_free(feats_);
  ocr_free(split_out_);
  ocr_free(align_out_);
  // The null pointers make a repeated clear harmless to the old buffers, which are not passed to
  // ocr_free twice.
  feats_ = nullptr;
  split_out_ = nullptr;
  align_out_ = nullptr;
  return 0;
}

}  // namespace ocr_engine
