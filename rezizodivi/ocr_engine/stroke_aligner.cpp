/*
 * Finds a box for each recognised label in the ink of the input strokes. forward aligns the labels
 * to the score frames with viterbi_align, turns each label's frames into a stroke range with
 * feat_idx_2_stroke_idx and takes the box of those strokes from compute_border, which first drops
 * outlying strokes through strokes_deal_noise. Labels that share strokes, repeat or have no range
 * get a slice of a common box or an even share of the strokes. The is_valid flags are carried
 * through all the box calls of one forward.
 */
#include "rezizodivi/ocr_engine/stroke_aligner.h"

#include <algorithm>
#include <cmath>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine {

namespace {

constexpr uint16_t kNoPosition = 0xFFFF;

std::vector<uint16_t> no_position() { return {kNoPosition, kNoPosition, kNoPosition, kNoPosition}; }

// The width of one of n slices, in the 16-bit arithmetic of the boxes: an empty box (x_min
// 0x7FFF, x_max 0) wraps the same way wherever it is cut.
uint16_t slice_width(uint16_t x_min, uint16_t x_max, int n) {
  return uint16_t(uint16_t(x_max - x_min) / unsigned(n));
}

// Cuts box into n equal vertical slices and gives slice i.
std::vector<uint16_t> slice(const std::vector<uint16_t>& box, int n, int i) {
  // The division drops the remainder: 10..110 cut in three has width 33 and gives 10..43, 43..76
  // and 76..109.
  const uint16_t w = slice_width(box[0], box[2], n);
  const uint16_t x = uint16_t(box[0] + i * w);
  return {x, box[1], uint16_t(x + w), box[3]};
}

// The longer side of the stroke's box. A stroke is a flat list of x, y pairs, and a pair whose x
// is 0xFFFF is a mark, not a point. The added 1 gives a single dot size 1.
float stroke_size(const std::vector<uint16_t>& st) {
  int x_min = 0x7FFF, y_min = 0x7FFF, x_max = 0, y_max = 0;
  for (size_t i = 0; i + 1 < st.size(); i += 2) {
    if (st[i] == 0xFFFF) continue;
    x_min = std::min<int>(x_min, st[i]);
    x_max = std::max<int>(x_max, st[i]);
    y_min = std::min<int>(y_min, st[i + 1]);
    y_max = std::max<int>(y_max, st[i + 1]);
  }
  return float(std::max(x_max - x_min, y_max - y_min) + 1);
}

// Distance from the end of pre to the start of cur. The final pair of pre is passed over and the
// pair before it taken as the end, so pre needs at least 4 values and cur at least 2.
float gap(const std::vector<uint16_t>& pre, const std::vector<uint16_t>& cur) {
  const size_t n = pre.size();
  const double dx = double(pre[n - 4]) - double(cur[0]);
  const double dy = double(pre[n - 3]) - double(cur[1]);
  return float(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

int StrokeAligner::init(ResourceParser* parser) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  if (text == nullptr || config.init(text, length, "STROKEALIGNER") != 0) {
    OCR_LOGE("[OCR][ERROR][%s:26]get config buff error");
    return -1;
  }
  // A missing key does not make init fail; has is only logged.
  const int has = config.get_value("mean_strokes_eud_scale", mean_strokes_eud_scale_);
  OCR_LOGI("[OCR][INFO][%s:24]ConfigParser: has_conf:%d mean_strokes_eud_scale:%f", has,
           double(mean_strokes_eud_scale_));
  return 0;
}

// Finds the best-scoring way to spread the T frames over the L labels in order, where each frame
// stays on its label or moves to the next. Needs at least as many frames as labels; otherwise path
// stays empty and the result is still 0. The label ids index the score rows unchecked, so the
// caller must have tested them.
int StrokeAligner::viterbi_align(const std::vector<int>& labels,
                                 const std::vector<std::vector<float>>& scores,
                                 const std::vector<bool>& virtual_flags, bool stroke_bound,
                                 std::vector<AlignState>& path) {
  const size_t T = scores.size(), L = labels.size();
  path.clear();
  if (T == 0 || L == 0 || T < L) return 0;
  std::vector<AlignState> grid(T * L);
  auto cell = [&](size_t t, size_t j) -> AlignState& { return grid[t * L + j]; };
  auto score = [&](size_t t, size_t j) { return scores[t][size_t(labels[j])]; };
  cell(0, 0) = {0, labels[0], -1, score(0, 0)};
  for (size_t t = 1; t < T; ++t) {
    cell(t, 0) = {0, labels[0], 0, cell(t - 1, 0).score + score(t, 0)};
    // After t frames at most t moves are possible, so cells with j above t are never filled.
    for (size_t j = 1; j <= std::min(t, L - 1); ++j) {
      const float a = cell(t - 1, j - 1).score, b = cell(t - 1, j).score;
      // A tie stays on the same label. With stroke_bound a move is also allowed only right after a
      // frame flagged in virtual_flags, which keeps a label change from falling inside a stroke.
      const bool advance = stroke_bound ? (virtual_flags[t - 1] && a > b) : a > b;
      cell(t, j) = {int32_t(j), labels[j], int32_t(advance ? j - 1 : j),
                    (advance ? a : b) + score(t, j)};
    }
  }
  path.resize(T);
  // The path is read backwards from the last label, so it ends there even if another cell of the
  // last row scores higher.
  size_t j = L - 1;
  for (size_t t = T; t-- > 0;) {
    path[t] = cell(t, j);
    // With stroke_bound a path may hold a cell no path reaches, whose back pointer is -1: the
    // way back goes on from the first position instead of before the grid.
    if (t > 0) j = size_t(std::max(0, path[t].prev));
  }
  return 0;
}

// A variant for label lists with blanks between characters. A blank after the first position can
// only be entered on a pen-up frame and lasts that one frame, while other labels can only stay on
// a pen-up frame and may move on elsewhere.
int StrokeAligner::viterbi_align_with_blank(const std::vector<int>& labels, int blank,
                                            const std::vector<std::vector<float>>& scores,
                                            const std::vector<bool>& virtual_flags, bool,
                                            std::vector<AlignState>& path) {
  const size_t T = scores.size(), L = labels.size();
  path.clear();
  // Without a frame or a label there is no first cell; with fewer frames than labels the last
  // position is never reached, and the path holds it from the end to the start.
  if (T == 0 || L == 0) return 0;
  std::vector<AlignState> grid(T * L);
  auto cell = [&](size_t t, size_t j) -> AlignState& { return grid[t * L + j]; };
  cell(0, 0) = {0, labels[0], -1, scores[0][size_t(labels[0])]};
  for (size_t t = 1; t < T; ++t) {
    cell(t, 0) = {0, labels[0], 0, cell(t - 1, 0).score + scores[t][size_t(labels[0])]};
    const bool pen_up = virtual_flags[t];
    for (size_t j = 1; j <= std::min(t, L - 1); ++j) {
      const float a = cell(t - 1, j - 1).score, b = cell(t - 1, j).score;
      // A blank on a frame that is not pen-up is left unwritten and so counts as unreached.
      if (labels[j] == blank) {
        if (pen_up)
          cell(t, j) = {int32_t(j), labels[j], int32_t(j - 1), a + scores[t][size_t(blank)]};
      } else if (pen_up) {
        cell(t, j) = {int32_t(j), labels[j], int32_t(j), b + scores[t][size_t(labels[j])]};
      } else {
        const bool advance = a > b;
        cell(t, j) = {int32_t(j), labels[j], int32_t(advance ? j - 1 : j),
                      (advance ? a : b) + scores[t][size_t(labels[j])]};
      }
    }
  }
  path.resize(T);
  size_t j = L - 1;
  for (size_t t = T; t-- > 0;) {
    path[t] = cell(t, j);
    // An unreached cell has no way back; the path goes on along the same position.
    if (t > 0 && path[t].prev >= 0) j = size_t(path[t].prev);
  }
  return 0;
}

// borders[i] is the frame just after stroke i. With borders 5, 9, 14 the frames 5..8 give stroke 1
// alone and 3..10 give strokes 0 to 2. An empty frame range gives (-1, -1).
int StrokeAligner::feat_idx_2_stroke_idx(const std::vector<std::pair<int, int>>& frame_ranges,
                                         const std::vector<int>& borders,
                                         std::vector<std::pair<int, int>>& stroke_ranges) {
  stroke_ranges.clear();
  // Never moves back, so the frame ranges have to come in ascending order.
  size_t cursor = 0;
  for (const auto& [f, l] : frame_ranges) {
    if (l < f) {
      stroke_ranges.emplace_back(-1, -1);
      continue;
    }
    size_t d = cursor;
    while (d < borders.size() && !(f < borders[d])) ++d;
    int first = 0, last = 0;
    if (d < borders.size()) {
      first = int(d);
      size_t e = d;
      while (e < borders.size() && !(l < borders[e])) ++e;
      if (e < borders.size()) {
        last = int(e);
        // Set to e and not e + 1, because the next range may begin inside the same stroke.
        cursor = e;
      } else {
        cursor = borders.size();
      }
    } else {
      cursor = borders.size();
    }
    if (last < first) {
      stroke_ranges.emplace_back(-1, -1);
    } else {
      stroke_ranges.emplace_back(first, last);
    }
  }
  return 0;
}

// Splits the strokes first..last into two groups at wide gaps and keeps the heavier one. The flags
// are written only at the end, so a failed call leaves is_valid unchanged, as does a range without
// a wide gap.
int StrokeAligner::strokes_deal_noise(const Strokes& strokes, int first, int last,
                                      std::vector<bool>& is_valid) {
  if (is_valid.size() != strokes.size()) {
    OCR_LOGE("[OCR][ERROR][%s:478]is_valid.size() != strokes.size()");
    return -1;
  }
  // Ranges come from step borders that may name more strokes than were passed.
  first = std::max(first, 0);
  last = std::min(last, int(strokes.size()) - 1);
  if (last < first) return 0;
  float sum = 0;
  for (int s = first; s <= last; ++s) sum += stroke_size(strokes[size_t(s)]);
  // The limit follows the size of the writing: with a mean stroke size of 20 and a scale of 1.5,
  // gaps above 30 split the range.
  const float limit = mean_strokes_eud_scale_ * (sum / float(last - first + 1));
  std::vector<int> a, b;
  for (int i = first; i < last; ++i) {
    const auto& next = strokes[size_t(i + 1)];
    // Until the first wide gap each stroke is compared with the one before it. That gap puts
    // everything so far into a and the next stroke into b.
    if (a.empty()) {
      const auto& pre = strokes[size_t(i)];
      if (pre.size() < 4 || next.size() < 2) {
        OCR_LOGE("[OCR][ERROR][%s:528]pre_stroke_size < 2 || cur_stroke_size < 4");
        return -1;
      }
      if (gap(pre, next) > limit) {
        for (int s = first; s <= i; ++s) a.push_back(s);
        b.push_back(i + 1);
      }
    } else {
      // From then on the comparison is with the last stroke of a, so strokes that return to the
      // first group after a stray one still join it.
      const auto& pre = strokes[size_t(a.back())];
      if (pre.size() < 4 || next.size() < 2) {
        OCR_LOGE("[OCR][ERROR][%s:549]pre_stroke_size < 2 || cur_stroke_size < 4");
        return -1;
      }
      (gap(pre, next) <= limit ? a : b).push_back(i + 1);
    }
  }
  if (a.empty()) return 0;
  auto weight = [&](const std::vector<int>& g) {
    long w = 0;
    // Counts coordinate values without the final pair: a stroke of 22 values weighs 20. On equal
    // weights the first group wins.
    for (const int s : g) w += long(strokes[size_t(s)].size()) - 2;
    return w;
  };
  const bool keep_a = weight(a) >= weight(b);
  for (const int s : a) is_valid[size_t(s)] = keep_a;
  for (const int s : b) is_valid[size_t(s)] = !keep_a;
  return 0;
}

int StrokeAligner::compute_border(const Strokes& strokes, int first, int last,
                                  std::vector<uint16_t>& box, std::vector<bool>& is_valid) {
  // The result is ignored: if the noise step fails, the box is built with the flags as they stood.
  strokes_deal_noise(strokes, first, last, is_valid);
  uint16_t x0 = 0x7FFF, y0 = 0x7FFF, x1 = 0, y1 = 0;
  bool any = false;
  const int end = std::min(last, int(strokes.size()) - 1);
  for (int s = std::max(first, 0); s <= end; ++s) {
    if (size_t(s) >= is_valid.size() || !is_valid[size_t(s)]) continue;
    const auto& st = strokes[size_t(s)];
    for (size_t i = 0; i + 1 < st.size(); i += 2) {
      if (st[i] == 0xFFFF) continue;
      any = true;
      x0 = std::min(x0, st[i]);
      x1 = std::max(x1, st[i]);
      y0 = std::min(y0, st[i + 1]);
      y1 = std::max(y1, st[i + 1]);
    }
  }
  // Without a usable point, as for the range (-1, -1), the result is the empty box, whose minimum
  // lies above its maximum.
  box = any ? std::vector<uint16_t>{x0, y0, x1, y1} : std::vector<uint16_t>{0x7FFF, 0x7FFF, 0, 0};
  return 0;
}

// Gives one box of x_min, y_min, x_max, y_max per label. A size mismatch returns before boxes is
// touched, while a bad label id returns with boxes already emptied.
int StrokeAligner::forward(const std::vector<int>& labels,
                           const std::vector<std::vector<float>>& scores, const Strokes& strokes,
                           const std::vector<int>& borders, const std::vector<bool>& virtual_flags,
                           std::vector<std::vector<uint16_t>>& boxes) {
  if (scores.size() != virtual_flags.size()) {
    OCR_LOGW("[OCR][WARN][%s:48]align_score.size() != virtual_flag.size()");
    return -1;
  }
  boxes.clear();
  const int L = int(labels.size());
  const int T = int(scores.size());
  if (L == 0) return 0;
  // A label outside a score row would be read past it.
  for (const auto& row : scores) {
    for (const int id : labels) {
      if (id < 0 || size_t(id) >= row.size()) {
        OCR_LOGE("[OCR][ERROR][%s:52]label %d is outside the %d alignment scores", id,
                 int(row.size()));
        return -1;
      }
    }
  }
  std::vector<bool> is_valid(strokes.size(), true);
  // Too few frames to give each label one: the box of all strokes is cut into equal slices in
  // label order.
  if (T < L) {
    std::vector<uint16_t> whole;
    compute_border(strokes, 0, int(strokes.size()) - 1, whole, is_valid);
    for (int k = 0; k < L; ++k) boxes.push_back(slice(whole, L, k));
    return 0;
  }
  std::vector<AlignState> path;
  // Label changes are tied to pen-up frames only when there are enough strokes for each label to
  // have its own.
  viterbi_align(labels, scores, virtual_flags, int(strokes.size()) >= L, path);
  auto v = [&](int x) { return virtual_flags[size_t(x)] ? 1 : 0; };
  std::vector<std::pair<int, int>> steps;
  int s = 0;
  for (int i = 0; i + 1 < T; ++i) {
    if (path[size_t(i)].pos != path[size_t(i + 1)].pos) {
      // Trims a flagged frame at either end, since it belongs to no stroke. A label holding only
      // the flagged frame 4 becomes (5, 3), an empty range that later maps to (-1, -1).
      steps.emplace_back(s + v(s), i - v(i));
      s = i + 1;
    }
  }
  steps.emplace_back(s, T - 1);
  std::vector<std::pair<int, int>> r;
  feat_idx_2_stroke_idx(steps, borders, r);
  // A path that runs back through cells no path reaches changes position fewer times than there are
  // characters; the characters left without a range get no position.
  r.resize(size_t(L), {-1, -1});

  // How each label gets its box: 0 from its own strokes, 1 shares strokes with the next label, 2
  // is followed by the same label on separate strokes, 3 has no strokes.
  std::vector<int> code(size_t(L), 0);
  for (int k = 0; k < L; ++k) {
    if (r[size_t(k)].first == -1 && r[size_t(k)].second == -1) {
      code[size_t(k)] = 3;
      // The label before was given 1, because its last stroke is not below -1. Resetting it to 0
      // keeps a run from reaching into a label without strokes.
      if (k > 0 && code[size_t(k - 1)] != 3) code[size_t(k - 1)] = 0;
    } else if (k < L - 1) {
      if (r[size_t(k)].second < r[size_t(k + 1)].first) {
        // Equal labels have equal scores in every frame, so the alignment cannot tell where one
        // ends and the next begins; their strokes are shared out evenly instead.
        code[size_t(k)] = labels[size_t(k)] == labels[size_t(k + 1)] ? 2 : 0;
      } else {
        code[size_t(k)] = 1;
      }
    } else {
      code[size_t(k)] = 0;
    }
  }
  boxes.assign(size_t(L), no_position());
  for (int k = 0; k < L;) {
    const int c = code[size_t(k)];
    if (c == 0) {
      compute_border(strokes, r[size_t(k)].first, r[size_t(k)].second, boxes[size_t(k)], is_valid);
      ++k;
    } else if (c == 2 || c == 1) {
      // A run includes the label after the last 1 or 2, so codes 2, 2, 0 form one run of three.
      // Code L - 1 is never 1 or 2, so k + 1 is a valid index.
      int m = k + 1;
      if (c == 2) {
        while (m < L - 1 && code[size_t(m)] == 2) ++m;
      } else {
        while (m < L - 1 && (code[size_t(m)] == 1 || code[size_t(m)] == 2)) ++m;
      }
      m = std::min(m, L - 1);
      const int n = m - k + 1;
      if (c == 2) {
        const int start = r[size_t(k)].first;
        // Strokes 2..7 for three labels give e = 2 and the ranges 2..3, 4..5 and 6..7. Each label
        // of the run has at least one stroke, so e is at least 1.
        const int e = (r[size_t(m)].second - start + 1) / n;
        for (int i = 0; i < n; ++i) {
          compute_border(strokes, start + i * e, start + i * e + e - 1, boxes[size_t(k + i)],
                         is_valid);
        }
      } else {
        std::vector<uint16_t> u;
        // One stroke can carry several characters here, so their common box is cut by width
        // instead of by stroke.
        compute_border(strokes, r[size_t(k)].first, r[size_t(m)].second, u, is_valid);
        for (int i = 0; i < n; ++i) boxes[size_t(k + i)] = slice(u, n, i);
      }
      k = m + 1;
    } else {
      ++k;
    }
  }
  // Labels without strokes take their place from the next label that has some: its box is divided
  // among them. Such labels at the very end have no label after them and keep the no-position box.
  for (int i = 0; i < L; ++i) {
    if (code[size_t(i)] == 3) continue;
    int d = i;
    while (d > 0 && code[size_t(d - 1)] == 3) --d;
    if (d == i) continue;
    // A copy, because the first round of the loop below overwrites boxes[i].
    const auto b = boxes[size_t(i)];
    const int n = i - d + 1;
    const uint16_t w = slice_width(b[0], b[2], n);
    for (int q = 0; q < n; ++q) {
      // Slices are laid from the right edge: 10..110 for three labels gives 77..110 to label i,
      // then 44..77 and 11..44 to the two before it.
      const uint16_t right = uint16_t(b[2] - q * w);
      boxes[size_t(i - q)] = {uint16_t(right - w), b[1], right, b[3]};
    }
  }
  return 0;
}

}  // namespace ocr_engine
