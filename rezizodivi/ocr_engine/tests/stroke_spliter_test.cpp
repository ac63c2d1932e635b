// The stroke splitter on a real streaming model written for the test: it passes feature 0 of
// every step through as the split score and features 0..3 as the alignment row, so a test
// chooses where the model asks for a cut and can tell the steps apart by feature 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/stroke_spliter.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"
#include "rezizodivi/ocr_engine/tests/package_writer.h"
#include "rezizodivi/ocr_engine/tests/spliter_model.h"

namespace {

using ocr_engine::PkgResourceParser;
using ocr_engine::StrokeSpliter;
using ocrtest::OcrLogCapture;

// Width of an alignment row, used to build the test model. It has to agree with the default "4" in
// section(), because init accepts a differing number and the mismatch shows up only when the model
// first runs.
constexpr int kAlignDim = 4;

// Sizes are passed as text so that a test can also write values init must refuse, such as "0".
// Whatever is not in extra keeps the splitter's defaults, which the log lines in the first test
// show as infer_step 2 and mean_strokes_eud_scale 1.
std::string section(const std::string& extra, const std::string& first = "6", const std::string& align = "4") {
  return "[STROKESPLITER]\nmodel_name=spliter\nalign_model_output_dim=" + align +
         "\nfirst_package_min_feats_len=" + first + "\n" + extra;
}

struct Package {
  std::string bytes;
  PkgResourceParser parser;
  // Without the model the config still names "spliter", but the package has no such entry, so the
  // parser starts normally and the failure is left to the splitter's init.
  explicit Package(const std::string& config, bool with_model = true) {
    std::vector<ocrtest::PackageEntry> entries = {{"config", config}};
    if (with_model) entries.push_back({"spliter", ocrtest::passThroughSpliterModel(kAlignDim)});
    bytes = ocrtest::writePackage(entries);
    EXPECT_EQ(parser.init(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 0);
  }
};

// One stroke of the stream: its feature steps (a pen-up step first, but for the first stroke)
// and its raw points. Scores are per step, the pen-up step's first.
struct Writing {
  // Eight floats per step, one vector per stroke, so that feed can send the writing stroke by
  // stroke.
  std::vector<std::vector<float>> stroke_feats;
  std::vector<std::vector<uint16_t>> strokes;
  // Runs on across strokes and is written into feature 1, which makes the step numbers unique
  // within one Writing.
  int steps = 0;

  // Scores {0, 0} and then {0.95, 0} give steps 0 to 3: step 2 is the second stroke's pen-up step
  // (feature 7 is 0) and carries the 0.95. The raw stroke is two opposite corners of a square, so
  // strokes at x 0 and 100 with the default width lie 80 apart, and at x 0 and 25 only 5 apart.
  void stroke(const std::vector<float>& scores, uint16_t x, uint16_t y, uint16_t width = 20) {
    std::vector<float> f;
    for (size_t i = 0; i < scores.size(); ++i) {
      // Reads strokes before this stroke is added below; adding it earlier would give the first
      // stroke a pen-up step as well.
      const bool pen_up = !strokes.empty() && i == 0;
      f.insert(f.end(), {scores[i], float(steps++), 0, 0, 0, 0, 0, pen_up ? 0.f : 1.f});
    }
    stroke_feats.push_back(f);
    strokes.push_back({x, y, uint16_t(x + width), uint16_t(y + width), 0xFFFF, 0});
  }
  // The splitter keeps its steps between calls, so a test that adds strokes passes the index of
  // the first new one in from; starting at 0 again would send the old steps twice.
  int feed(StrokeSpliter& s, size_t from = 0) const {
    for (size_t i = from; i < stroke_feats.size(); ++i) {
      if (s.accept_feats(stroke_feats[i].data(), int(stroke_feats[i].size() / 8)) != 0) return -1;
    }
    return 0;
  }
};

// What one cut returns; the same index in all five vectors means the same part. borders holds
// positions counted from the part's own first step: its pen-up steps, then the part's length.
// virtual_flags has one entry per step, true at the pen-up steps.
struct Parts {
  std::vector<std::vector<float>> feats;
  std::vector<std::vector<int>> borders;
  std::vector<std::vector<bool>> virtual_flags;
  std::vector<std::vector<std::vector<float>>> rows;
  std::vector<std::vector<std::vector<uint16_t>>> strokes;

  // The step numbers of each part, read back from feature 1.
  std::vector<std::vector<int>> steps() const {
    std::vector<std::vector<int>> out;
    for (const auto& f : feats) {
      out.emplace_back();
      for (size_t i = 1; i < f.size(); i += 8) out.back().push_back(int(f[i]));
    }
    return out;
  }
  std::vector<size_t> stroke_counts() const {
    std::vector<size_t> out;
    for (const auto& s : strokes) out.push_back(s.size());
    return out;
  }
};

int cut(StrokeSpliter& s, const Writing& w, Parts& p) {
  return s.get_each_part_feats_strokes(w.strokes, p.feats, p.borders, p.virtual_flags, p.rows, p.strokes);
}

// The numbers in the expected log lines are source lines of the splitter, so moving a log
// statement there means changing them here. has_conf is 0 for a key found in the section and -1
// where the default was taken.
TEST(StrokeSpliterTest, InitReadsItsSectionAndRefusesUnusableSizes) {
  OcrLogCapture capture;
  {
    Package pkg(section("thres=0.5\n"));
    StrokeSpliter s;
    ASSERT_EQ(s.init(&pkg.parser), 0);
    EXPECT_TRUE(capture.has(":102]ConfigParser: has_conf:0 model_name:spliter"));
    EXPECT_TRUE(capture.has(":135]ConfigParser: has_conf:0 first_package_min_feats_len:6"));
    EXPECT_TRUE(capture.has(":138]ConfigParser: has_conf:-1 infer_step:2"));
    EXPECT_TRUE(capture.has(":141]ConfigParser: has_conf:0 thres:0.500000"));
    EXPECT_TRUE(capture.has(":144]ConfigParser: has_conf:-1 mean_strokes_eud_scale:1.000000"));
    EXPECT_EQ(s.init(&pkg.parser), 0) << "a second init starts afresh";
    // Steps narrower than a frame take its first values.
    Package narrow(section("input_dim=7\n"));
    StrokeSpliter seven;
    EXPECT_EQ(seven.init(&narrow.parser), 0);
  }
  struct Refusal {
    std::string name;
    std::string config;
    bool with_model;
    std::string line;
  };
  const std::vector<Refusal> refusals = {
      {"no section", "[OTHER]\na=1\n", true, ":146]get config buff error"},
      {"no model", section(""), false, ":153]spliter infer create handle error"},
      {"infer_step 0", section("infer_step=0\n"), true, ":149]unusable sizes"},
      {"infer_step beyond the buffers", section("infer_step=13\n"), true, ":149]unusable sizes"},
      {"first package of no steps", section("", "0"), true, ":149]unusable sizes"},
      {"input_dim beyond a frame", section("input_dim=9\n"), true, ":149]unusable sizes"},
      {"input_dim of none", section("input_dim=0\n"), true, ":149]unusable sizes"},
      {"alignment rows too wide for the allocator", section("", "6", "2000000000"), true,
       ":149]unusable sizes"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    capture.clear();
    // The package itself must parse in each case, since its constructor expects 0; the refusal
    // therefore comes from the splitter.
    Package pkg(r.config, r.with_model);
    StrokeSpliter s;
    EXPECT_EQ(s.init(&pkg.parser), -1);
    EXPECT_TRUE(capture.has(r.line));
    // A failed init has to leave the splitter refusing steps as well, not only report -1 once.
    const float step[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(s.accept_feats(step, 1), -1);
  }
  capture.clear();
  // Width 5 passes init because the model's real output width is compared only after a run. Six
  // steps are sent since that is the smallest number that fills the first package and makes the
  // model run.
  Package bad_width(section("", "6", "5"));
  StrokeSpliter s;
  ASSERT_EQ(s.init(&bad_width.parser), 0);
  std::vector<float> steps(6 * 8, 0.f);
  EXPECT_EQ(s.accept_feats(steps.data(), 6), -1) << "the model's rows are 4 wide, not 5";
  EXPECT_TRUE(capture.has(":215]output_shapes_values[1] != _splite_model_output_dim"));
  EXPECT_TRUE(capture.has(":248]infer_forward error"));
}

// The first package waits for 6 steps, later ones take 2 each, and stream_end runs whatever is
// left. Strokes are fed one call at a time, so packages start in the middle of strokes.
TEST(StrokeSpliterTest, PackagesRunAsTheStreamGrowsAndTheFinalOneOnlyLooksAhead) {
  Package pkg(section(""));
  StrokeSpliter s;
  ASSERT_EQ(s.init(&pkg.parser), 0);
  OcrLogCapture capture;

  // Under the first package's 6 steps nothing runs until the end, which then takes every step.
  Writing w;
  w.stroke({0, 0, 0}, 0, 0);
  w.stroke({0.95f, 0, 0}, 100, 0);
  ASSERT_EQ(w.feed(s), 0);
  EXPECT_EQ(s.total_steps(), 6);
  EXPECT_EQ(s.consumed(), 6) << "6 steps fill the first package";
  // Reuses the splitter for a new stream; the counts checked below start from zero again.
  s.reset();
  Writing short_w;
  short_w.stroke({0, 0}, 0, 0);
  short_w.stroke({0.95f, 0}, 100, 0);
  ASSERT_EQ(short_w.feed(s), 0);
  EXPECT_EQ(s.consumed(), 0);
  Parts none;
  // Cutting before anything has run is a success with no parts, so a caller may ask at any time
  // during the writing.
  ASSERT_EQ(cut(s, short_w, none), 0);
  EXPECT_TRUE(none.steps().empty()) << "no step has run through the model yet";
  // Runs the 4 waiting steps although they do not fill a first package. Step 2 is flagged and is
  // itself a pen-up step, so it becomes the cut and belongs to neither part: {0, 1} and {3}.
  ASSERT_EQ(s.stream_end(), 0);
  Parts p;
  ASSERT_EQ(cut(s, short_w, p), 0);
  EXPECT_EQ(p.steps(), std::vector<std::vector<int>>({{0, 1}, {3}})) << "the final package's zero step is dropped";
  EXPECT_EQ(p.stroke_counts(), std::vector<size_t>({1, 1}));

  capture.clear();
  // No step has arrived since the last stream_end, so there is nothing new to finish and the call
  // is refused.
  EXPECT_EQ(s.stream_end(), -1);
  EXPECT_TRUE(capture.has(":308]stream_end can't double use"));

  // Writing goes on: the look-ahead's flags are gone, and regular packages run from the 6th step.
  short_w.stroke({0, 0, 0}, 200, 0);
  short_w.stroke({0, 0}, 300, 0);
  // Strokes 0 and 1 are already in the splitter, so only the two new ones are sent: 4 + 3 = 7
  // steps let the first package of 6 run, and 7 + 2 = 9 steps allow one more package of 2. The
  // ninth step waits.
  ASSERT_EQ(short_w.feed(s, 2), 0);
  EXPECT_FALSE(s.finished());
  EXPECT_EQ(s.total_steps(), 9);
  EXPECT_EQ(s.consumed(), 8) << "the first package, then one of 2 steps";
  Parts going;
  ASSERT_EQ(cut(s, short_w, going), 0);
  EXPECT_EQ(going.steps(), std::vector<std::vector<int>>({{0, 1}, {3, 4, 5, 6, 7}}))
      << "step 2 was flagged by the first package; step 8 has not run";
  // Allowed again because steps were accepted after the previous stream_end; it runs the waiting
  // step 8, which then joins the last part.
  ASSERT_EQ(s.stream_end(), 0);
  Parts ended;
  ASSERT_EQ(cut(s, short_w, ended), 0);
  EXPECT_EQ(ended.steps(), std::vector<std::vector<int>>({{0, 1}, {3, 4, 5, 6, 7, 8}}));
  ASSERT_EQ(ended.rows.size(), 2u);
  ASSERT_EQ(ended.rows[1].size(), 6u) << "regular rows, then the final package's";
  // The model copies features 0 to 3, so the row of step 8 reads score 0, step number 8 and two
  // zeros.
  EXPECT_EQ(ended.rows[1][5], std::vector<float>({0, 8, 0, 0}));
  // The second part starts at step 3, so the pen-up steps 4 and 7 are at positions 1 and 4, and 6
  // is the part's length. The first part has no pen-up step left and lists only its length, 2.
  EXPECT_EQ(ended.borders, std::vector<std::vector<int>>({{2}, {1, 4, 6}}));
  EXPECT_EQ(ended.virtual_flags[1], std::vector<bool>({false, true, false, false, true, false}));
}

// Each case is a whole stream: fed, ended and cut once. The step lists show where the cut fell,
// since the pen-up step it used is missing from them.
TEST(StrokeSpliterTest, FlagsSnapToPenUpStepsAndFarStrokesAreCut) {
  struct Case {
    std::string name;
    std::string extra;
    Writing writing;
    std::vector<std::vector<int>> steps;
    std::vector<size_t> strokes;
  };
  // All strokes start at y 0 and have the same size, so only the x values decide how far apart
  // they are.
  auto writing = [](std::vector<std::vector<float>> scores, std::vector<uint16_t> xs) {
    Writing w;
    for (size_t i = 0; i < scores.size(); ++i) w.stroke(scores[i], xs[i], 0);
    return w;
  };
  // 0.5 is exact in a float, so the first case really tests equality. In the snapping case the
  // flag is on step 4 between pen-up steps 3 and 6, and 3 is nearer. In the tie the flag on step 4
  // is 2 away from both 2 and 6, and 2 is taken. The last two cases use the same strokes 5 apart:
  // the default scale keeps them together, scale 0 cuts them.
  const std::vector<Case> cases = {
      {"a score equal to thres cuts", "thres=0.5\n", writing({{0, 0}, {0.5f, 0}}, {0, 100}), {{0, 1}, {3}}, {1, 1}},
      {"just under thres does not", "thres=0.5\n", writing({{0, 0}, {0.49f, 0}}, {0, 100}), {{0, 1, 2, 3}}, {2}},
      {"a segment's flag moves to the nearest pen-up step", "",
       writing({{0, 0, 0}, {0, 0.95f, 0}, {0, 0, 0}}, {0, 100, 200}), {{0, 1, 2}, {4, 5, 6, 7, 8}}, {1, 2}},
      {"equal distances snap to the earlier pen-up step", "",
       writing({{0, 0}, {0, 0, 0.95f, 0}, {0, 0}}, {0, 100, 200}), {{0, 1}, {3, 4, 5, 6, 7}}, {1, 2}},
      {"no pen-up step: the flag is lost", "", writing({{0, 0.95f, 0, 0}}, {0}), {{0, 1, 2, 3}}, {1}},
      {"close strokes are not cut", "", writing({{0, 0}, {0.95f, 0}}, {0, 25}), {{0, 1, 2, 3}}, {2}},
      {"mean scale 0 cuts even close strokes", "mean_strokes_eud_scale=0\n", writing({{0, 0}, {0.95f, 0}}, {0, 25}),
       {{0, 1}, {3}}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package pkg(section(c.extra));
    StrokeSpliter s;
    ASSERT_EQ(s.init(&pkg.parser), 0);
    ASSERT_EQ(c.writing.feed(s), 0);
    // Needed for the cases of 4 steps, which stay under the first package's 6 and would otherwise
    // never reach the model.
    ASSERT_EQ(s.stream_end(), 0);
    Parts p;
    ASSERT_EQ(cut(s, c.writing, p), 0);
    EXPECT_EQ(p.steps(), c.steps);
    EXPECT_EQ(p.stroke_counts(), c.strokes);
    EXPECT_EQ(p.borders.size(), p.feats.size());
    EXPECT_EQ(p.rows.size(), p.feats.size());
    // One alignment row per step of 8 floats: the dropped pen-up step must lose its row too, or
    // rows and steps would shift against each other.
    for (size_t i = 0; i < p.rows.size(); ++i) EXPECT_EQ(p.rows[i].size() * 8, p.feats[i].size());
  }

  // With no cut, one part holds every step and stroke, and lists every pen-up step.
  Package pkg(section(""));
  StrokeSpliter s;
  ASSERT_EQ(s.init(&pkg.parser), 0);
  Writing w = writing({{0, 0}, {0, 0, 0}, {0, 0}}, {0, 100, 200});
  ASSERT_EQ(w.feed(s), 0);
  ASSERT_EQ(s.stream_end(), 0);
  Parts p;
  ASSERT_EQ(cut(s, w, p), 0);
  // Pen-up steps 2 and 5, then the total of 7 steps.
  EXPECT_EQ(p.borders, std::vector<std::vector<int>>({{2, 5, 7}}));
  EXPECT_EQ(p.stroke_counts(), std::vector<size_t>({3}));
}

// The strokes passed to a cut must be the ones whose steps were fed. The stream is flagged at step
// 2, between strokes 0 and 1, and the same ended stream is then cut with lists that do not fit it.
TEST(StrokeSpliterTest, StrokesTheCallerDidNotPassAreAnError) {
  Package pkg(section(""));
  StrokeSpliter s;
  ASSERT_EQ(s.init(&pkg.parser), 0);
  Writing w;
  w.stroke({0, 0}, 0, 0);
  w.stroke({0.95f, 0}, 100, 0);
  ASSERT_EQ(w.feed(s), 0);
  ASSERT_EQ(s.stream_end(), 0);
  OcrLogCapture capture;
  Parts p;
  Writing fewer = w;
  fewer.strokes.pop_back();
  EXPECT_EQ(cut(s, fewer, p), -1);
  EXPECT_TRUE(capture.has(":631]stroke 1 is beyond the 1 strokes"));
  EXPECT_TRUE(capture.has(":445]stroke_strategy error"));

  Writing empty_first = w;
  // Sizes are counted in values, not points: a stroke before a cut needs at least one point and
  // the end pair, 4 values, and this one has only the end pair.
  empty_first.strokes[0] = {0xFFFF, 0};
  capture.clear();
  EXPECT_EQ(cut(s, empty_first, p), -1);
  EXPECT_TRUE(capture.has(":666]pre_stroke_size < 4 || cur_stroke_size < 2"));

  capture.clear();
  // Calls the strategy directly with a step that is no pen-up step; the only one in this stream is
  // step 2.
  EXPECT_EQ(s.stroke_strategy(1, w.strokes), -1) << "step 1 ends no stroke";
  EXPECT_TRUE(capture.has(":732]virtaul_feat_idx not find"));
  EXPECT_TRUE(capture.has(":628]virtual_feat_idx_to_stroke_idx error"));
}

// Both methods work on the data passed in, so an init is enough and no steps are fed.
TEST(StrokeSpliterTest, PartHeightsAndStrokeBoxes) {
  Package pkg(section("norm_height=50\n"));
  StrokeSpliter s;
  ASSERT_EQ(s.init(&pkg.parser), 0);
  std::vector<std::vector<float>> feats = {{0.5f, -0.5f, 0.1f, 0, 0, 7, 7, 1}, {0.5f, 0, 0, 0, 0, 0, 0, 1}};
  const std::vector<std::vector<std::vector<uint16_t>>> strokes = {
      {{10, 10, 12, 110, 0xFFFF, 0}},  // 100 high
      {{0, 5, 0xFFFF, 0}},             // under norm_height
  };
  // Scales feats in place by 128 over the part's height. The first part is 100 high, so 0.5
  // becomes 0.64; the second has a single point and uses norm_height 50 instead of its height 0.
  ASSERT_EQ(s.feats_normalization(feats, strokes), 0);
  EXPECT_FLOAT_EQ(feats[0][0], 0.64f);
  EXPECT_FLOAT_EQ(feats[0][1], -0.64f);
  EXPECT_FLOAT_EQ(feats[0][5], 7) << "only the first norm_dim values";
  EXPECT_FLOAT_EQ(feats[1][0], 1) << "128 / 50 x 0.5 is clamped to norm_max";
  OcrLogCapture capture;
  // Two parts of features against one part of strokes.
  EXPECT_EQ(s.feats_normalization(feats, {strokes[0]}), -1);
  EXPECT_TRUE(capture.has(":684]each_part_feats.size() != each_part_strokes.size()"));

  std::vector<std::vector<uint16_t>> boxes;
  // The corners come in any order and are sorted into x min, y min, x max, y max. A stroke without
  // points gives an empty box instead of being skipped, so boxes keep the indices of their
  // strokes.
  EXPECT_EQ(s.compute_part_border({{30, 40, 10, 90, 0xFFFF, 0}, {0xFFFF, 0}}, boxes), 0);
  EXPECT_EQ(boxes, std::vector<std::vector<uint16_t>>({{10, 40, 30, 90}, {}}));
}

}  // namespace
