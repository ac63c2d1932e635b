/*
 * Keeps one handwriting stream at a time, together with the model state and the raw buffers it
 * needs. init comes first, one accept_feats per stroke follows, and stream_end completes the
 * results that the part functions read. reset begins another stream with the same model, while
 * clear gives up the buffers until the next init.
 */
#pragma once
// Cuts a handwriting stream into separately recognised parts. A streaming model gives, per
// feature step, a split score and a row of alignment scores; parts are cut only at pen-up
// steps that the model marks and that lie far enough from the strokes before them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ocr_engine {

class OcrInfer;
class ResourceParser;

class StrokeSpliter {
 public:
  StrokeSpliter();
  // Copying is ruled out because clear frees raw pointers; two objects sharing them would free
  // them twice.
  StrokeSpliter(const StrokeSpliter&) = delete;
  StrokeSpliter& operator=(const StrokeSpliter&) = delete;
  ~StrokeSpliter();

  int init(ResourceParser* parser);
  int accept_feats(const float* feats, int steps);
  int stream_forward();
  int infer_forward(float* steps, int stream_flag, std::vector<int>& out_dims, std::vector<int>& out_dim_values);
  void process_part_splited_results(const float* values, int rows, int cols);
  void process_part_splited_results_last_package(const float* values, int rows, int cols);
  void process_align_results(const float* values, int rows, int cols);
  void process_align_results_last_package(const float* values, int rows, int cols);
  int stream_end();
  int get_each_part_feats_strokes(const std::vector<std::vector<uint16_t>>& strokes,
                                  std::vector<std::vector<float>>& part_feats,
                                  std::vector<std::vector<int>>& part_borders,
                                  std::vector<std::vector<bool>>& part_virtual_flags,
                                  std::vector<std::vector<std::vector<float>>>& part_align_rows,
                                  std::vector<std::vector<std::vector<uint16_t>>>& part_strokes);
  int stroke_strategy(int step, const std::vector<std::vector<uint16_t>>& strokes);
  int virtual_feat_idx_to_actual_stroke_idx(int step);
  int feats_normalization(std::vector<std::vector<float>>& part_feats,
                          const std::vector<std::vector<std::vector<uint16_t>>>& part_strokes);
  int compute_part_border(const std::vector<std::vector<uint16_t>>& strokes, std::vector<std::vector<uint16_t>>& boxes);
  int reset();
  int clear();

  int total_steps() const { return total_steps_; }
  int consumed() const { return consumed_; }
  bool finished() const { return finished_; }

 private:
  bool read_config(ResourceParser* parser, std::string& model_name);
  bool grow_to(long steps);
  int run_package(int from, int stream_flag, bool last);

  std::unique_ptr<OcrInfer> infer_;
  int input_num_ = 1;
  int output_num_ = 2;
  int input_dim_ = 8;
  int splite_model_output_dim_ = 1;
  int align_model_output_dim_ = 27722;
  int norm_dim_ = 5;
  int norm_max_ = 1;
  int norm_min_ = -1;
  int norm_height_ = 64;
  int norm_scale_ = 128;
  int first_package_min_feats_len_ = 60;
  // Null before init and after clear, otherwise room for at least blocks_ blocks; the stream's
  // steps lie at the front.
  float* feats_ = nullptr;
  int total_steps_ = 0;
  int blocks_ = 1;
  float* split_out_ = nullptr;
  float* align_out_ = nullptr;
  // Steps already covered by regular packages; those from here to total_steps_ wait for more input
  // or for stream_end.
  int consumed_ = 0;
  int infer_step_ = 2;
  bool finished_ = false;
  // Entry i is the step count right after stroke i, so strokes of 10 and 15 steps give {10, 25}.
  std::vector<uint32_t> stroke_ends_;
  std::vector<bool> split_flags_;
  // Results of the final package, held apart so that accept_feats can discard them when writing
  // goes on.
  std::vector<bool> last_split_flags_;
  float thres_ = 0.9f;
  float mean_strokes_eud_scale_ = 1.0f;
  std::vector<std::vector<float>> align_rows_;
  // Continues align_rows_: its first row belongs to the step after the last regular row.
  std::vector<std::vector<float>> last_align_rows_;
};

}  // namespace ocr_engine
