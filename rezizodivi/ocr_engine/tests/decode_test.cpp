// Beam search: row order and insertion, end labels carried along, the step limits, tracing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/tests/ocr_log_capture.h"

namespace {

using ocr_engine::Decode;
using ocr_engine::DecodeResult;
using ocrtest::OcrLogCapture;

// Each case changes one thing in a valid set of arguments, and a refusal has to come with at least
// one log line. With 1 << 30 entries in a row, init must answer -1 and not let a failed allocation
// escape.
TEST(DecodeTest, InitRefusesWhatCannotBeDecoded) {
  OcrLogCapture capture;
  struct Case {
    std::string name;
    // In the order of init's parameters: beam width, number of labels, end label, step limit.
    int beam, dim, eos, steps;
    float alpha;
    int want;
  };
  const std::vector<Case> cases = {
      {"valid", 2, 3, 1, 10, 1.0f, 0},      {"eos 0", 2, 3, 0, 10, 0.5f, 0},
      {"beam 0", 0, 3, 1, 10, 1.0f, -1},    {"no labels", 2, 0, 1, 10, 1.0f, -1},
      {"eos -1", 2, 3, -1, 10, 1.0f, -1},   {"steps -1", 2, 3, 1, -1, 1.0f, -1},
      {"lp_alpha 0", 2, 3, 1, 10, 0.0f, -1}, {"lp_alpha nan", 2, 3, 1, 10, NAN, -1},
      {"no step", 2, 3, 1, 0, 1.0f, -1},    {"rows past the allocator", 1 << 30, 3, 1, 2, 1.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture is shared by all cases, so lines of the one before must go first or the check
    // for silence would fail.
    capture.clear();
    Decode d;
    EXPECT_EQ(d.init(c.beam, c.dim, c.eos, c.steps, c.alpha), c.want);
    if (c.want == 0) EXPECT_TRUE(capture.lines().empty());
    else EXPECT_FALSE(capture.lines().empty());
  }
  capture.clear();
  Decode d;
  d.init(2, 3, -1, 10, 1.0f);
  EXPECT_TRUE(capture.has("[OCR][ERROR][decode.cpp:81]decode init can't                         beam <=0 || "
                          "score_dim <= 0 || eos_id < 0 || max_decode_step < 0 || lp_alpha <= 0"));
}

// Follows two steps by hand, then looks at ties and at entries that were never filled.
TEST(DecodeTest, RowsKeepTheBestHypothesesInOrder) {
  Decode d;
  ASSERT_EQ(d.init(2, 3, 0, 10, 1.0f), 0);
  // The first step has a single hypothesis to extend, so it reads one row of 3 probabilities;
  // later steps read one row per hypothesis, here 2 x 3.
  std::vector<float> first = {0.2f, 0.5f, 0.3f};
  d.beam_search(first.data());
  int ids[2], prev[2];
  d.get_cur_beam_result(ids, prev);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(prev[0], 0);
  // The score is the sum of the logarithms of the probabilities, so it falls with each step, and
  // larger is better.
  EXPECT_FLOAT_EQ(d.last_row()[0].score, std::log(0.5f));
  EXPECT_FLOAT_EQ(d.last_row()[1].score, std::log(0.3f));
  EXPECT_FALSE(d.is_end());

  // Second step: hypothesis 0 (p 0.5) spreads 0.2/0.2/0.6, hypothesis 1 (p 0.3) puts 0.9 on 2.
  std::vector<float> second = {0.2f, 0.2f, 0.6f, 0.05f, 0.05f, 0.9f};
  // Hypothesis 0 offers 0.10, 0.10 and 0.30, hypothesis 1 offers 0.015, 0.015 and 0.27. The two
  // best, 0.30 and 0.27, stay.
  d.beam_search(second.data());
  d.get_cur_beam_result(ids, prev);
  EXPECT_EQ(ids[0], 2);  // 0.5 * 0.6 = 0.30
  EXPECT_EQ(prev[0], 0);
  EXPECT_EQ(ids[1], 2);  // 0.3 * 0.9 = 0.27, offered later but kept over 0.5 * 0.2
  EXPECT_EQ(prev[1], 1);
  EXPECT_NEAR(d.last_row()[0].prob, 0.30f, 1e-6);
  EXPECT_NEAR(d.last_row()[1].prob, 0.27f, 1e-6);
  EXPECT_FLOAT_EQ(d.last_row()[1].score, std::log(0.3f) + std::log(0.9f));

  // Equal scores: the earlier offer stays above; an offer equal to the lowest replaces it.
  struct Tie {
    std::string name;
    std::vector<float> first;
    std::vector<int> row;
  };
  // Labels are offered in rising order. In the last case label 1 takes the second place with 0.1,
  // then label 2 offers the same 0.1 and replaces it.
  const std::vector<Tie> ties = {
      {"equal offers keep their order", {0.4f, 0.4f, 0.1f, 0.1f}, {0, 1}},
      {"a later equal best stays second", {0.1f, 0.4f, 0.4f, 0.1f}, {1, 2}},
      {"an offer equal to the lowest replaces it", {0.4f, 0.1f, 0.1f, 0.0f}, {0, 2}},
  };
  Decode t;
  ASSERT_EQ(t.init(2, 4, 3, 5, 1.0f), 0);
  for (const auto& c : ties) {
    SCOPED_TRACE(c.name);
    std::vector<float> first = c.first;
    // Brings the decoder back to its first step without another init, so it reads a single row
    // again.
    t.reset();
    t.beam_search(first.data());
    t.get_cur_beam_result(ids, prev);
    EXPECT_EQ(std::vector<int>(ids, ids + 2), c.row);
  }
  // A zero probability never enters, so an untouched entry stays behind.
  Decode z;
  ASSERT_EQ(z.init(3, 2, 1, 5, 1.0f), 0);
  std::vector<float> zero = {0.0f, 1.0f};
  z.beam_search(zero.data());
  EXPECT_EQ(z.last_row()[0].id, 1);
  // Label 0 has probability 0, so only one of the three entries is filled. An unused one has id -1
  // and score -99999, which code reading a row has to expect.
  EXPECT_EQ(z.last_row()[1].id, -1);
  EXPECT_FLOAT_EQ(z.last_row()[1].score, -99999.0f);
}

TEST(DecodeTest, EndLabelsAreCarriedAndEndTheSearch) {
  // eos 0, beam 2, three labels.
  Decode d;
  ASSERT_EQ(d.init(2, 3, 0, 10, 1.0f), 0);
  // The end label 0 takes the first place with 0.6 and the open label 1 the second with 0.3.
  std::vector<float> first = {0.6f, 0.3f, 0.1f};
  d.beam_search(first.data());
  EXPECT_FALSE(d.is_end()) << "label 1 is still open";
  // The first three values belong to the ended hypothesis and must not count: multiplied in, 0.9
  // would turn its 0.6 into 0.54. The open one offers 0.3 * 0.5 = 0.15, 0.12 and 0.03.
  std::vector<float> second = {0.9f, 0.9f, 0.9f, 0.5f, 0.4f, 0.1f};
  d.beam_search(second.data());
  // Row: the carried end (0.6, score unchanged) and 1 -> 0 (0.15).
  EXPECT_EQ(d.last_row()[0].id, 0);
  EXPECT_FLOAT_EQ(d.last_row()[0].score, std::log(0.6f));
  EXPECT_EQ(d.last_row()[0].prev_index, 0);
  EXPECT_EQ(d.last_row()[1].id, 0);
  EXPECT_NEAR(d.last_row()[1].prob, 0.15f, 1e-6);
  EXPECT_TRUE(d.is_end()) << "every hypothesis ended before the step limit";
  EXPECT_EQ(d.steps(), 2);

  // One result for each place in the beam; the tracing fills them all.
  std::vector<DecodeResult> results(2);
  ASSERT_EQ(d.get_beam_path_score(results.data()), 0);
  // 0,0: n = 1; 1,0: n = 2, score / ((2 + 5) / 6).
  EXPECT_EQ(results[0].len, 2);
  EXPECT_EQ(results[0].ids[0], 0);
  EXPECT_EQ(results[0].ids[1], 0);
  // With n = 1 the divisor is (1 + 5) / 6 = 1, so a path that ends at once keeps its plain score.
  EXPECT_FLOAT_EQ(results[0].score, std::log(0.6f));
  EXPECT_EQ(results[1].ids[0], 1);
  EXPECT_EQ(results[1].ids[1], 0);
  // In numbers: ln 0.15 is about -1.897, and divided by 7/6 it gives about -1.626.
  EXPECT_FLOAT_EQ(results[1].score, (std::log(0.3f) + std::log(0.5f)) / float(7.0 / 6.0));

  // lp_alpha weighs the length: with 2 the same path is divided by (7/6)^2.
  Decode a;
  // The divisor is raised to lp_alpha: (7/6)^2 is about 1.361, so the same path rises to about
  // -1.394. The path with n = 1 would not change under any value.
  ASSERT_EQ(a.init(2, 3, 0, 10, 2.0f), 0);
  a.beam_search(first.data());
  a.beam_search(second.data());
  ASSERT_EQ(a.get_beam_path_score(results.data()), 0);
  EXPECT_FLOAT_EQ(results[1].score, (std::log(0.3f) + std::log(0.5f)) / float(std::pow(7.0 / 6.0, 2.0)));
}

TEST(DecodeTest, StepLimitsAndTracingLengths) {
  OcrLogCapture capture;
  std::vector<float> flat = {0.5f, 0.5f, 0.5f, 0.5f};
  // The end label 0 is carried at 0.4 while label 1 repeats: the row never ends early.
  std::vector<float> open = {0.4f, 0.6f, 0.4f, 0.6f};
  // 200 steps can still be traced back and 201 cannot, although the search itself runs with both
  // limits.
  for (const int steps : {200, 201}) {
    SCOPED_TRACE(steps);
    Decode d;
    ASSERT_EQ(d.init(2, 2, 0, steps, 1.0f), 0);
    for (int i = 0; i < steps; ++i) {
      ASSERT_FALSE(d.is_end()) << i;
      d.beam_search(open.data());
    }
    // Label 1 is still open, so only the step limit can have ended this search.
    EXPECT_TRUE(d.is_end());
    EXPECT_EQ(d.steps(), steps);
    // A step after the end has to be ignored, so a caller that runs once too often does no harm to
    // the row.
    d.beam_search(open.data());
    EXPECT_EQ(d.steps(), steps) << "no step past the limit";
    std::vector<DecodeResult> results(2);
    capture.clear();
    if (steps == 200) {
      ASSERT_EQ(d.get_beam_path_score(results.data()), 0);
      // The early end (n = 1) beats 200 steps of label 1 (n = 201).
      EXPECT_EQ(results[0].len, 200);
      EXPECT_EQ(results[0].ids[0], 0);
      EXPECT_EQ(results[0].ids[199], 0);
      EXPECT_FLOAT_EQ(results[0].score, std::log(0.4f));
      EXPECT_EQ(results[1].ids[0], 1);
      EXPECT_EQ(results[1].ids[199], 1);
      // 200 * ln 0.6 is about -102.2; divided by 206 / 6 it gives about -2.98, against about -0.92
      // for the path that ended first.
      EXPECT_NEAR(results[1].score, 200 * std::log(0.6) / (206.0 / 6), 1e-3);
    } else {
      EXPECT_EQ(d.get_beam_path_score(results.data()), -1);
      EXPECT_TRUE(capture.has(":239]step > DECODE_RESULT_MAX_PATH_LEN"));
    }
  }
  // Line ids follow the hypothesis they extend.
  Decode l;
  ASSERT_EQ(l.init(2, 2, 0, 5, 1.0f), 0);
  std::vector<int> lines = {7, 9};
  l.beam_search(flat.data(), lines);
  // Both entries of the first step extend the one starting hypothesis, so both take lines[0], and
  // 9 is not used yet.
  EXPECT_EQ(l.last_row()[0].line_id, 7);
  EXPECT_EQ(l.last_row()[1].line_id, 7);
  l.beam_search(open.data(), lines);
  // The id is looked up by the place of the predecessor in the row before, not by the entry's own
  // place.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(l.last_row()[i].line_id, lines[size_t(l.last_row()[i].prev_index)]);
  // A cleared decoder has no row to trace.
  capture.clear();
  // Unlike reset, clear leaves nothing to go on with, so tracing is refused.
  l.clear();
  std::vector<DecodeResult> results(2);
  EXPECT_EQ(l.get_beam_path_score(results.data()), -1);
  EXPECT_TRUE(capture.has(":226]state is NULL"));
}

}  // namespace
