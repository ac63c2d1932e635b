// Placing recognised characters on the strokes they were written with.
#include "rezizodivi/ocr_engine/stroke_aligner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"

namespace {

using ocr_engine::AlignState;
using ocr_engine::PkgResourceParser;
using ocr_engine::StrokeAligner;
using ocrtest::OcrLogCapture;
using Box = std::vector<uint16_t>;
using Stroke = std::vector<uint16_t>;

constexpr uint16_t kNo = 0xFFFF;

// A horizontal stroke from x0 to x1 at height y, one point every 10 units.
Stroke line(uint16_t x0, uint16_t x1, uint16_t y) {
  Stroke s;
  for (uint16_t x = x0; x <= x1; x = uint16_t(x + 10)) s.insert(s.end(), {x, y});
  s.insert(s.end(), {0xFFFF, 0});
  return s;
}

// Score rows over a vocabulary of 3 labels: row t favours favoured[t].
std::vector<std::vector<float>> rows(const std::vector<int>& favoured) {
  std::vector<std::vector<float>> out;
  for (const int f : favoured) {
    std::vector<float> r(3, -5.f);
    r[size_t(f)] = 0.f;
    out.push_back(r);
  }
  return out;
}

TEST(StrokeAlignerTest, InitReadsItsScale) {
  OcrLogCapture capture;
  const std::string bytes =
      ocrtest::writePackage({{"config", "[STROKEALIGNER]\nmean_strokes_eud_scale=2.5\n"}});
  PkgResourceParser parser;
  ASSERT_EQ(parser.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
  StrokeAligner a;
  EXPECT_FLOAT_EQ(a.mean_strokes_eud_scale(), 4.0f);
  ASSERT_EQ(a.init(&parser), 0);
  EXPECT_FLOAT_EQ(a.mean_strokes_eud_scale(), 2.5f);
  EXPECT_TRUE(capture.has(":24]ConfigParser: has_conf:0 mean_strokes_eud_scale:2.500000"));
  const std::string other = ocrtest::writePackage({{"model", "x"}});
  PkgResourceParser no_config;
  ASSERT_EQ(no_config.init(reinterpret_cast<const unsigned char*>(other.data()), other.size()), 0);
  EXPECT_EQ(a.init(&no_config), -1);
  EXPECT_TRUE(capture.has(":26]get config buff error"));
}

TEST(StrokeAlignerTest, CharactersGetTheBoxesOfTheirStrokes) {
  struct Case {
    std::string name;
    std::vector<int> labels;
    std::vector<int> favoured;  // per step
    std::vector<bool> pen_up;
    std::vector<Stroke> strokes;
    std::vector<int> borders;
    std::vector<Box> boxes;
  };
  const std::vector<Case> cases = {
      {"one character covers all its valid strokes",
       {1},
       {1, 1, 1, 1},
       {false, false, true, false},
       {line(0, 40, 10), line(30, 60, 30)},
       {2, 4},
       {{0, 10, 60, 30}}},
      {"fewer steps than characters share the whole box",
       {0, 1, 2},
       {1, 1},
       {false, false},
       {line(0, 90, 5)},
       {2},
       {{0, 5, 30, 5}, {30, 5, 60, 5}, {60, 5, 90, 5}}},
      {"\"ll\" in separate strokes divides its strokes evenly",
       {1, 1},
       {1, 1, 1, 1, 1, 1},
       {false, false, true, false, true, false},
       {line(0, 20, 0), line(40, 60, 0), line(80, 100, 0)},
       {2, 4, 6},
       {{0, 0, 20, 0}, {40, 0, 60, 0}}},
      {"two characters in one stroke slice it",
       {1, 2},
       {1, 1, 2, 2},
       {false, false, false, false},
       {line(0, 100, 7)},
       {4},
       {{0, 7, 50, 7}, {50, 7, 100, 7}}},
      {"a character on a pen-up step only borrows the next one's left slice",
       {0, 1},
       {0, 1, 1},
       {true, false, false},
       {line(0, 100, 3)},
       {3},
       {{0, 3, 50, 3}, {50, 3, 100, 3}}},
      {"a far dot with fewer points is left out",
       {1},
       {1, 1, 1},
       {false, true, false},
       {line(0, 100, 0), {400, 0, 0xFFFF, 0}},
       {1, 3},
       {{0, 0, 100, 0}}},
      {"with as many strokes as characters a character starts after a pen-up step",
       {1, 2},
       {1, 2, 2, 2, 2},
       {false, false, false, true, false},
       {line(0, 40, 0), line(60, 90, 0)},
       {3, 5},
       {{0, 0, 40, 0}, {60, 0, 90, 0}}},
      // The empty box (0x7FFF, 0x7FFF, 0, 0) is 0x8001 wide in 16 bits: slices of 16384.
      {"fewer steps than characters without a point slice the empty box in 16 bits",
       {0, 1},
       {1},
       {false},
       {{0xFFFF, 0}},
       {1},
       {{32767, 32767, 49151, 0}, {49151, 32767, 65535, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeAligner a;
    std::vector<Box> boxes = {{1, 2, 3, 4}};
    ASSERT_EQ(a.forward(c.labels, rows(c.favoured), c.strokes, c.borders, c.pen_up, boxes), 0);
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST(StrokeAlignerTest, BadInputGivesNoBoxes) {
  OcrLogCapture capture;
  StrokeAligner a;
  std::vector<Box> boxes = {{1, 2, 3, 4}};
  EXPECT_EQ(a.forward({1}, rows({1, 1}), {line(0, 10, 0)}, {2}, {false}, boxes), -1);
  EXPECT_TRUE(capture.has(":48]align_score.size() != virtual_flag.size()"));
  EXPECT_EQ(a.forward({}, rows({1, 1}), {line(0, 10, 0)}, {2}, {false, false}, boxes), 0);
  EXPECT_TRUE(boxes.empty()) << "no characters, no boxes";
  EXPECT_EQ(a.forward({1, 7}, rows({1, 1}), {line(0, 10, 0)}, {2}, {false, false}, boxes), -1);
  EXPECT_TRUE(capture.has(":52]label 7 is outside the 3 alignment scores"));
  // Borders naming more strokes than were passed stay within the strokes.
  EXPECT_EQ(a.forward({1, 2}, rows({1, 1, 2, 2}), {line(0, 10, 0)}, {1, 2, 3, 4},
                      {false, false, false, false}, boxes),
            0);
  ASSERT_EQ(boxes.size(), 2u);
}

// Without a pen-up step no character may start after the first one, so the best path runs back
// through cells no path reaches; the characters it never reaches get no position instead of a range
// read past the ranges found.
TEST(StrokeAlignerTest, CharactersThePathNeverReachesGetNoPosition) {
  StrokeAligner a;
  std::vector<Box> boxes;
  ASSERT_EQ(a.forward({0, 1, 2, 1}, rows({0, 0, 1, 1, 2, 1}),
                      {line(0, 20, 0), line(30, 50, 0), line(60, 80, 0), line(90, 110, 0)},
                      {1, 2, 4, 6}, {false, false, false, false, false, false}, boxes),
            0);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], (Box{0, 0, 50, 0}));
  EXPECT_EQ(boxes[1], (Box{60, 0, 85, 0}));
  EXPECT_EQ(boxes[2], (Box{85, 0, 110, 0}));
  EXPECT_EQ(boxes[3], (Box{kNo, kNo, kNo, kNo}));
}

TEST(StrokeAlignerTest, StepRangesBecomeStrokeRanges) {
  StrokeAligner a;
  std::vector<std::pair<int, int>> out;
  a.feat_idx_2_stroke_idx({{0, 1}, {3, 2}, {2, 5}, {6, 6}, {9, 9}}, {2, 4, 7}, out);
  EXPECT_EQ(out, (std::vector<std::pair<int, int>>{{0, 0}, {-1, -1}, {1, 2}, {2, 2}, {0, 0}}))
      << "an empty range; a range over two strokes; past the last border";
  a.feat_idx_2_stroke_idx({{0, 9}}, {2, 4}, out);
  EXPECT_EQ(out, (std::vector<std::pair<int, int>>{{0, 0}})) << "the end search fails";
  a.feat_idx_2_stroke_idx({{3, 3}, {0, 0}}, {2, 4}, out);
  EXPECT_EQ(out, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}}))
      << "the cursor never moves back";
}

TEST(StrokeAlignerTest, NoiseAndBoxesOfStrokeRanges) {
  OcrLogCapture capture;
  StrokeAligner a;
  const std::vector<Stroke> strokes = {{400, 0, 0xFFFF, 0}, line(0, 100, 0), line(100, 200, 0)};
  std::vector<bool> valid(3, true);
  Box box;
  a.compute_border(strokes, 0, 2, box, valid);
  EXPECT_EQ(valid, std::vector<bool>({false, true, true})) << "the heavier group stays";
  EXPECT_EQ(box, Box({0, 0, 200, 0}));
  a.compute_border(strokes, 2, 1, box, valid);
  EXPECT_EQ(box, Box({0x7FFF, 0x7FFF, 0, 0}));

  std::vector<bool> short_list(2, true);
  EXPECT_EQ(a.strokes_deal_noise(strokes, 0, 2, short_list), -1);
  EXPECT_TRUE(capture.has(":478]is_valid.size() != strokes.size()"));
  std::vector<bool> all(3, true);
  const std::vector<Stroke> tiny = {{5, 5}, line(0, 10, 0), line(20, 30, 0)};
  EXPECT_EQ(a.strokes_deal_noise(tiny, 0, 2, all), -1);
  EXPECT_TRUE(capture.has(":528]pre_stroke_size < 2 || cur_stroke_size < 4"));
  // After the far jump, a two-value stroke joins the first group and then cannot be measured from.
  const std::vector<Stroke> far_then_tiny = {
      line(0, 100, 0), line(900, 1000, 0), {100, 0}, line(110, 200, 0)};
  all.assign(4, true);
  EXPECT_EQ(a.strokes_deal_noise(far_then_tiny, 0, 3, all), -1);
  EXPECT_TRUE(capture.has(":549]pre_stroke_size < 2 || cur_stroke_size < 4"));
  EXPECT_EQ(all, std::vector<bool>(4, true)) << "an error leaves the flags";
}

TEST(StrokeAlignerTest, ViterbiPaths) {
  StrokeAligner a;
  std::vector<AlignState> path;
  auto positions = [&] {
    std::vector<int> p;
    for (const auto& s : path) p.push_back(s.pos);
    return p;
  };
  a.viterbi_align({1, 2}, rows({1, 2, 2, 2}), {false, false, false, false}, false, path);
  EXPECT_EQ(positions(), std::vector<int>({0, 1, 1, 1}));
  a.viterbi_align({1, 2}, rows({1, 2, 2, 2}), {false, false, true, false}, true, path);
  EXPECT_EQ(positions(), std::vector<int>({0, 0, 0, 1})) << "only after the pen-up step";
  EXPECT_FLOAT_EQ(path[3].score, -10.f);
  // The blank takes the pen-up step; a non-blank label holds its position there.
  a.viterbi_align_with_blank({1, 0, 2}, 0, rows({1, 1, 0, 2}), {false, false, true, false}, false,
                             path);
  EXPECT_EQ(positions(), std::vector<int>({0, 0, 1, 2}));
  // A blank without a pen-up step is never reached: the way back from an unreached cell has no
  // position before it, and the path holds the unreached position to the start instead of
  // stepping outside the grid.
  a.viterbi_align_with_blank({1, 0}, 0, rows({1, 0, 0}), {false, false, false}, false, path);
  EXPECT_EQ(positions(), std::vector<int>({-1, -1, -1}));
  EXPECT_FLOAT_EQ(path[0].score, -99999.f);
  // With fewer frames than labels the last position is never reached either: one unreached
  // state per frame.
  a.viterbi_align_with_blank({1, 0, 2}, 0, rows({1, 2}), {false, true}, false, path);
  EXPECT_EQ(positions(), std::vector<int>({-1, -1}));
  a.viterbi_align({1, 2, 1}, rows({1, 2}), {false, false}, false, path);
  EXPECT_TRUE(path.empty()) << "fewer steps than labels";
}

}  // namespace
