#pragma once
// Places every recognised character of a part on the strokes: a Viterbi search aligns the
// characters to the part's feature steps, the step ranges become stroke ranges, strokes far
// from the rest are left out as noise, and each character gets a box in stroke coordinates.
#include <cstdint>
#include <utility>
#include <vector>

namespace ocr_engine {

class ResourceParser;

struct AlignState {
  int32_t pos = -1;
  int32_t label = -1;
  int32_t prev = -1;
  float score = -99999.0f;
};

class StrokeAligner {
 public:
  using Strokes = std::vector<std::vector<uint16_t>>;

  int init(ResourceParser* parser);
  int clear() { return 0; }
  int reset() { return 0; }
  int forward(const std::vector<int>& labels, const std::vector<std::vector<float>>& scores, const Strokes& strokes,
              const std::vector<int>& borders, const std::vector<bool>& virtual_flags,
              std::vector<std::vector<uint16_t>>& boxes);
  int viterbi_align(const std::vector<int>& labels, const std::vector<std::vector<float>>& scores,
                    const std::vector<bool>& virtual_flags, bool stroke_bound, std::vector<AlignState>& path);
  int viterbi_align_with_blank(const std::vector<int>& labels, int blank, const std::vector<std::vector<float>>& scores,
                               const std::vector<bool>& virtual_flags, bool unused, std::vector<AlignState>& path);
  int feat_idx_2_stroke_idx(const std::vector<std::pair<int, int>>& frame_ranges, const std::vector<int>& borders,
                            std::vector<std::pair<int, int>>& stroke_ranges);
  int compute_border(const Strokes& strokes, int first, int last, std::vector<uint16_t>& box,
                     std::vector<bool>& is_valid);
  int strokes_deal_noise(const Strokes& strokes, int first, int last, std::vector<bool>& is_valid);

  float mean_strokes_eud_scale() const { return mean_strokes_eud_scale_; }

 private:
  float mean_strokes_eud_scale_ = 4.0f;
};

}  // namespace ocr_engine
