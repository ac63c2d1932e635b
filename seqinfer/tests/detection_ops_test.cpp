// Region proposals, position-sensitive pooling and per-class suppression:
// the single-precision references, the Parts' edge cases, the refusals, and
// the chain of all three through the function interface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::Shape;

// The refusal test and the "touching" case edit these attributes by position: thresh is 0,
// pre_nms_topn 1, post_nms_topn 2, and ratios and scales are the last two. Reordering them would
// make those edits hit the wrong attribute.
OpModel proposal_model(const NamedCase& c, float thresh) {
  return OpModel{"proposal",
                 {OpInput::Fed("score"), OpInput::Fed("bbox"), OpInput::Fed("info")},
                 {AttrSpec::Float("thresh", thresh), AttrSpec::Int("pre_nms_topn", c.i("pre")),
                  AttrSpec::Int("post_nms_topn", c.i("post")),
                  AttrSpec::Int("min_size", c.i("min_size")), AttrSpec::Int("stride", c.i("stride")),
                  AttrSpec::Floats("ratios", c.f("ratios")),
                  AttrSpec::Floats("scales", c.f("scales"))}};
}

// Decoding, clipping, the size filter, ordering and suppression; the anchor
// example (stride 16, ratio 0.5, scale 8 is (−84, −40, 99, 55)) with zero
// deltas; two boxes that only touch; no candidate gives (0, 5); a batch of
// two reads the first image.
TEST(ProposalOpTest, MatchesTheReference) {
  for (const auto& c : layer_cases("proposal")) {
    ReportCapture log;
    // The touching case keeps the default threshold.
    OpModel m = proposal_model(c, static_cast<float>(c.d("thresh")));
    if (c.name == "touching") m.attrs.erase(m.attrs.begin());
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("score"), c.ints("score_dims")},
                       {c.f("bbox"), c.ints("bbox_dims")},
                       {c.f("info"), {3}}}))
        << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
  const auto anchor = layer_case("proposal", "anchor_example");
  // Cell (0, 0) of the map clips the anchor at the image's top left.
  const auto y = anchor.a.at("y");
  bool found = false;
  // Looks through the reference rows, to which the loop above has already tied the operator. The
  // anchor counts both end pixels, so it is 99 + 84 + 1 = 184 wide with its centre at -84 + 92 =
  // 8, and decoding gives a right edge of 8 + 92 = 100. The height of 96 gives 8 + 48 = 56
  // likewise, and the negative corners are clipped to 0. Column 0 of a row is the image index.
  for (size_t r = 0; r + 5 <= y.size(); r += 5)
    found = found || (y[r + 1] == 0 && y[r + 2] == 0 && y[r + 3] == 100 && y[r + 4] == 56);
  EXPECT_TRUE(found);
}

TEST(ProposalOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("proposal", "post_one");  // A 2, H 2, W 3
  OpModel no_ratio = proposal_model(c, 0.5f);
  // Two pops take off scales and ratios, and scales alone goes back on, so the refusal must come
  // from the missing ratios.
  no_ratio.attrs.pop_back();
  no_ratio.attrs.pop_back();
  no_ratio.attrs.push_back(AttrSpec::Floats("scales", {1}));
  OpModel no_pre = proposal_model(c, 0.5f);
  no_pre.attrs[1] = AttrSpec::Int("pre_nms_topn", 0);
  OpModel no_post = proposal_model(c, 0.5f);
  no_post.attrs[2] = AttrSpec::Int("post_nms_topn", -1);
  OpModel with_act = proposal_model(c, 0.5f);
  with_act.activation = 1;
  OpModel two_inputs = proposal_model(c, 0.5f);
  two_inputs.inputs.pop_back();
  const auto v = [](int n) { return std::vector<float>(n, 0.5f); };
  // With two anchors the score map needs 2 * 2 = 4 channels and the delta map 4 * 2 = 8, which
  // over 2 x 3 cells makes 24 and 48 values.
  const std::vector<Fed> good = {{v(24), {1, 4, 2, 3}}, {v(48), {1, 8, 2, 3}}, {v(3), {3}}};
  // Rows that feed nothing break the model's own configuration; the others take a valid model and
  // spoil one input. The order of checks shows in the last score rows: (4, 2, 3) has size 3 at
  // dimension 2 where the deltas have 2, so the size check reports it first, while (1, 4, 2, 3, 1)
  // agrees in both sizes and gets as far as the rank check.
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {two_inputs, {}, "_inputs.size() == 3u"},
      {with_act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {no_ratio, {}, "(!_ratios.empty()) && (!_scales.empty())"},
      {no_pre, {}, "_pre_nms_topn > 0"},
      {no_post, {}, "_post_nms_topn > 0"},
      {proposal_model(c, 0.5f),
       {{v(24), {1, 4, 2, 3}}, {v(64), {1, 8, 2, 4}}, {v(3), {3}}},
       "score->size(2) == bbox->size(2) && score->size(3) == bbox->size(3)"},
      {proposal_model(c, 0.5f),
       {{v(36), {1, 6, 2, 3}}, {v(48), {1, 8, 2, 3}}, {v(3), {3}}},
       "score->size(1) / 2 == num_anchors"},
      {proposal_model(c, 0.5f),
       {{v(24), {1, 4, 2, 3}}, {v(24), {1, 4, 2, 3}}, {v(3), {3}}},
       "bbox->size(1) / 4 == num_anchors"},
      // The maps' sizes are held against each other before their ranks.
      {proposal_model(c, 0.5f), {{v(24), {4, 2, 3}}, good[1], good[2]},
       "score->size(2) == bbox->size(2) && score->size(3) == bbox->size(3)"},
      {proposal_model(c, 0.5f), {{v(24), {1, 4, 2, 3, 1}}, good[1], good[2]},
       "score->ndim() == 4 && bbox->ndim() == 4"},
      {proposal_model(c, 0.5f), {good[0], good[1], {v(2), {2}}}, "info->size() >= 3"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
}

// Maps of another rank pass the sizing and are refused by the run.
TEST(ProposalOpTest, MapsOfAnotherRankAreRefusedByTheRun) {
  const auto c = layer_case("proposal", "post_one");
  OpGraph g(proposal_model(c, 0.5f));
  ASSERT_NE(g.graph, nullptr);
  zur_eredi::mobile::Operator& op = *g.graph->_operators[0];
  // Shapes are written straight into the operator's inputs, with no values fed, so resize can be
  // called apart from run and seen to accept a rank that run later refuses.
  op._inputs[0]->_shape = zur_eredi::mobile::Shape{4, 2, 3};
  EXPECT_TRUE(op.resize());
  ReportCapture log;
  op._inputs[0]->_shape = zur_eredi::mobile::Shape{1, 4, 2, 3, 1};
  op._inputs[1]->_shape = zur_eredi::mobile::Shape{1, 8, 2, 3};
  // The info tensor gets its three values' worth of shape, and the sizes of both maps agree, so
  // the rank is what is left for run to refuse.
  op._inputs[2]->_shape = zur_eredi::mobile::Shape{3};
  EXPECT_TRUE(op.resize());
  EXPECT_FALSE(op.run());
  EXPECT_TRUE(log.contains("score->ndim() == 4 && bbox->ndim() == 4 was not true.")) << log.all();
}

// output_dim and group_size must stay at positions 0 and 1, where the refusal test erases and
// replaces them.
OpModel psroi_model(const NamedCase& c) {
  return OpModel{"psroi_pool",
                 {OpInput::Fed("x"), OpInput::Fed("rois")},
                 {AttrSpec::Int("output_dim", c.i("output_dim")),
                  AttrSpec::Int("group_size", c.i("G")),
                  AttrSpec::Float("spatial_scale", static_cast<float>(c.d("scale")))}};
}

// Grid cells, a single pixel, regions outside the map, a flat region (the
// 0.1 extent), halves rounded away from zero, and no region at all.
TEST(PsroiPoolOpTest, MatchesTheReference) {
  for (const auto& c : layer_cases("psroi_pool")) {
    ReportCapture log;
    OpGraph g(psroi_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    const int32_t R = c.i("R");
    if (R == 0) {
      // The interface feeds no empty tensor: run the operator on one.
      ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}, {std::vector<float>(5, 0), {1, 5}}}));
      // The run above, on one region of zeros, leaves the graph with its tensors set up. The
      // region count is then cut to 0 on tensor 1, the rois, and eval is called on the operator
      // directly; the output shape must follow and start with 0. There are no values to compare,
      // hence the continue.
      g.graph->_tensors[1]->_shape = Shape{0, 5};
      ASSERT_TRUE(g.graph->_operators[0]->eval(0)) << log.all();
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{0, c.i("output_dim"), c.i("G"), c.i("G")}));
      continue;
    }
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}, {c.f("rois"), {R, 5}}}))
        << c.name << log.all();
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{R, c.i("output_dim"), c.i("G"), c.i("G")}));
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// The pooling reads the maps of output_dim · G² channels, the first five
// values of each region's row: further channels, region values and an
// extent 1 past the map's four are taken.
TEST(PsroiPoolOpTest, FurtherChannelsAndRegionValuesAreTaken) {
  const auto c = layer_case("psroi_pool", "grid_2");
  const std::vector<int32_t> d = c.ints("x_dims");
  const int32_t R = c.i("R"), more = d[1] + 2;
  std::vector<float> x = c.f("x");
  // There is one image and the channels are the outermost dimension after it, so values appended
  // at the end become two whole new channels. At 1000 they would shift any average that took them
  // in.
  x.insert(x.end(), int64_t{2} * d[2] * d[3], 1000.0f);
  std::vector<float> rois;
  for (int32_t r = 0; r < R; ++r) {
    const std::vector<float> row = c.f("rois");
    // Copies the five values of region r and then adds two more, which makes the rows 7 wide; a
    // reader that stepped by 5 would go wrong from the second region on.
    rois.insert(rois.end(), row.begin() + 5 * r, row.begin() + 5 * r + 5);
    rois.insert(rois.end(), {-7.0f, 7.0f});
  }
  // Each run widens one thing and leaves the other input as it was, and the expected values are
  // those of the plain case.
  const struct {
    const char* name;
    Fed x, rois;
  } runs[] = {
      {"channels", {x, {1, more, d[2], d[3]}}, {c.f("rois"), {R, 5}}},
      {"region values", {c.f("x"), d}, {rois, {R, 7}}},
      {"fifth extent", {c.f("x"), {d[0], d[1], d[2], d[3], 1}}, {c.f("rois"), {R, 5}}},
  };
  for (const auto& k : runs) {
    ReportCapture log;
    OpGraph g(psroi_model(c));
    ASSERT_TRUE(g.run({k.x, k.rois})) << k.name << log.all();
    expect_all_near(g.y(), c.a.at("y"), k.name);
  }
}

TEST(PsroiPoolOpTest, RefusedModelsAndInputs) {
  // The eight channels are exactly output_dim * G * G = 2 * 2 * 2, so the six channels of a case
  // below are too few.
  const auto c = layer_case("psroi_pool", "grid_2");  // (1, 8, 6, 7), output_dim 2, G 2
  OpModel no_dim = psroi_model(c);
  no_dim.attrs.erase(no_dim.attrs.begin());
  OpModel no_group = psroi_model(c);
  no_group.attrs[1] = AttrSpec::Int("group_size", 0);
  OpModel one_input = psroi_model(c);
  one_input.inputs.pop_back();
  // 336 is 8 * 6 * 7, and also 6 * 8 * 7 and 8 * 42, so one buffer serves the good map and both
  // misshapen ones. The region begins with its image index, 0, followed by its corners; the case
  // with a leading 1 asks for an image the map does not have.
  const std::vector<float> x(336, 1.0f), roi = {0, 1, 1, 3, 3};
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {no_dim, {}, "_output_dim > 0"},
      {no_group, {}, "_group_size > 0"},
      {one_input, {}, "_inputs.size() == 2u"},
      {psroi_model(c),
       {{std::vector<float>(672, 1), {2, 8, 6, 7}}, {roi, {1, 5}}},
       "in.size(0) == 1"},
      {psroi_model(c),
       {{x, {1, 6, 8, 7}}, {roi, {1, 5}}},
       "in.size(1) >= int64_t{_output_dim} * G * G"},
      {psroi_model(c), {{x, {1, 8, 42}}, {roi, {1, 5}}}, "in.ndim() >= 4"},
      {psroi_model(c),
       {{x, {1, 8, 6, 7}}, {{0, 1, 1, 3}, {1, 4}}},
       "R == 0 || rois.view_cols() >= 5"},
      {psroi_model(c),
       {{x, {1, 8, 6, 7}}, {{1, 1, 1, 3, 3}, {1, 5}}},
       "region 0 reads image 1; the map holds image 0 only"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  // Regions an earlier layer declares, never set: 65537 x 65536 of them,
  // which int32 would wrap to 65536.
  OpModel many = psroi_model(c);
  // Declaring the shape is enough, as no region values exist: the count is 2^32 + 65536, and the
  // operator must refuse it from the sizes before it reads a region.
  many.inputs[1] = OpInput::Unset("rois", {65537, 65536, 5});
  expect_fed_refused(many, {{x, {1, 8, 6, 7}}}, "R <= INT32_MAX was not true.");
}

// has_background is attribute 0, and means and stds, where present, are 1 and 2; the refusal test
// replaces them by these positions.
OpModel restore_model(const NamedCase& c) {
  OpModel m{"restore_nms",
            {OpInput::Fed("bbox"), OpInput::Fed("score"), OpInput::Fed("props"),
             OpInput::Fed("info")},
            {AttrSpec::Int("has_background", c.i("has_background"))}};
  // A case without means gives neither attribute. The operator accepts that, as its checks ask for
  // two lists of equal length that are empty or hold four values.
  if (!c.a.at("means").empty()) {
    m.attrs.push_back(AttrSpec::Floats("means", c.f("means")));
    m.attrs.push_back(AttrSpec::Floats("stds", c.f("stds")));
  }
  return m;
}

std::vector<Fed> restore_inputs(const NamedCase& c, bool rank4 = false) {
  // The deltas have K groups of four, and a background group counts among them if has_background
  // is 1. The scores have a background column in either case, hence Fc + 1. For
  // "two_classes_normalised", K is 3 with a background group, so the deltas are (8, 12) and the
  // scores (8, 3).
  const int32_t R = c.i("R"), K = c.i("K"), Fc = K - c.i("has_background");
  std::vector<int32_t> bd = {R, 4 * K}, sd = {R, Fc + 1};
  if (rank4) {
    // The rank 4 form holds the same values with two trailing sizes of 1, as global pooling would
    // deliver them. Both tensors change together because the operator refuses differing ranks.
    bd.insert(bd.end(), {1, 1});
    sd.insert(sd.end(), {1, 1});
  }
  return {{c.f("bbox"), bd}, {c.f("score"), sd}, {c.f("props"), {R, 5}}, {c.f("info"), {3}}};
}

// One class (five columns), two (six, numbered from 1), no background
// group, normalised deltas written back into the input, and the rows that
// stand for no detection.
TEST(RestoreNmsOpTest, MatchesTheReference) {
  for (const auto& c : layer_cases("restore_nms")) {
    for (bool rank4 : {false, true}) {
      ReportCapture log;
      // A new graph for each pass, so that deltas rewritten by one run cannot leak into the next.
      OpGraph g(restore_model(c));
      ASSERT_NE(g.graph, nullptr) << c.name << log.all();
      ASSERT_TRUE(g.run(restore_inputs(c, rank4))) << c.name << log.all();
      EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
      expect_all_near(g.y(), c.a.at("y"), c.name);
      // Reads the input after the run, not the output: with means and stds the operator overwrites
      // the deltas with their restored values, and whoever reads that tensor afterwards sees the
      // new ones.
      const auto& bbox = g.input(0);
      const std::vector<float> deltas(bbox.data<const float>(),
                                      bbox.data<const float>() + bbox.size());
      expect_all_near(deltas, c.a.at("deltas"), c.name + " deltas");
    }
  }
}

TEST(RestoreNmsOpTest, NoProposalsGiveTheNoDetectionRow) {
  for (const char* name : {"one_class", "two_classes_normalised"}) {
    const auto c = layer_case("restore_nms", name);
    OpGraph g(restore_model(c));
    // An ordinary run comes first so that the tensors are set up; the row counts are then cut to 0
    // by hand and the operator is evaluated on its own.
    ASSERT_TRUE(g.run(restore_inputs(c)));
    auto& t = g.graph->_tensors;
    const int32_t width = t[1]->size(1);
    // The column counts are kept while the rows go to 0, because the class count is still read
    // from them.
    t[0]->_shape = Shape{0, t[0]->size(1)};
    t[1]->_shape = Shape{0, width};
    t[2]->_shape = Shape{0, 5};
    ASSERT_TRUE(g.graph->_operators[0]->eval(0)) << name;
    // Two score columns mean background and one class, whose rows are a box and its score. With
    // more classes a sixth column holds the class number. The score of -1, and the class of -1
    // where there is one, mark the row as no detection.
    if (width == 2) {
      EXPECT_EQ(g.y(), (std::vector<float>{0, 0, 0, 0, -1})) << name;
    } else {
      EXPECT_EQ(g.y(), (std::vector<float>{0, 0, 0, 0, -1, -1})) << name;
    }
  }
}

TEST(RestoreNmsOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("restore_nms", "two_classes_normalised");  // R 8, K 3
  OpModel uneven = restore_model(c);
  // Two stds against four means trips the comparison of lengths; the next model has three of both,
  // so its lengths agree and the check for four values has to catch it.
  uneven.attrs.back() = AttrSpec::Floats("stds", {1, 1});
  OpModel three = restore_model(c);
  three.attrs[1] = AttrSpec::Floats("means", {0, 0, 0});
  three.attrs[2] = AttrSpec::Floats("stds", {1, 1, 1});
  OpModel with_act = restore_model(c);
  with_act.activation = 2;
  const auto in = restore_inputs(c);
  // Copies the valid inputs and replaces input i, counted as deltas 0, scores 1, proposals 2 and
  // info 3.
  const auto with = [&](int i, Fed f) {
    auto v = in;
    v[i] = std::move(f);
    return v;
  };
  const std::vector<float> v24(24, 0.5f);
  // Several rows keep the values and change just the shape: the 96 deltas as (12, 8) or (8, 4, 3),
  // or 24 scores as (12, 2). What is refused there is the shape, not the amount of data.
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {with_act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {uneven, {}, "_means.size() == _stds.size()"},
      {three, {}, "_means.empty() || _means.size() == 4u"},
      {restore_model(c), with(0, {c.f("bbox"), {12, 8}}), "bbox->size(0) == proposal_size"},
      {restore_model(c), with(1, {v24, {12, 2}}), "score->size(0) == proposal_size"},
      {restore_model(c), with(1, {c.f("score"), {8, 3, 1, 1}}), "bbox->ndim() == score->ndim()"},
      {restore_model(c),
       with(0, {c.f("bbox"), {8, 4, 3}}),
       "bbox->ndim() == score->ndim()"},
      {restore_model(c), with(1, {std::vector<float>(16, 0.5f), {8, 2}}),
       "score->size(1) == num_class + 1"},
      {restore_model(c), with(2, {std::vector<float>(32, 1), {8, 4}}),
       "proposal->ndim() == 2 && proposal->size(1) >= 5"},
      {restore_model(c), with(3, {{1, 1}, {2}}), "info->size() >= 3"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  // A refused run leaves the deltas as they were.
  ReportCapture log;
  OpGraph g(restore_model(c));
  // This case has means and stds, so a run that succeeded would rewrite the deltas. The info
  // tensor is the last input, yet its check has to come before the first write; otherwise a second
  // attempt on the same tensor would apply the stds and means twice.
  ASSERT_FALSE(g.run(with(3, {{1, 1}, {2}})));
  const auto& bbox = g.input(0);
  EXPECT_EQ(std::vector<float>(bbox.data<const float>(), bbox.data<const float>() + bbox.size()),
            c.f("bbox"));
}

// A two-stage detector through the function interface: image_conv maps for
// the scores, deltas and position-sensitive features, proposal, psroi_pool
// and global average pooling per region, then restore_nms. The last stage,
// run alone on the tensors the chain handed it, gives the same rows.
TEST(DetectionChainTest, RunsThroughTheInterface) {
  ModelWriter w;
  int32_t seed = 0;
  // seed runs on from one call to the next, so the four convolutions get different weights that
  // are the same in each test run.
  const auto weights = [&](int32_t n) {
    std::vector<float> v(n);
    for (auto& e : v) e = 0.4f * std::sin(0.53f * static_cast<float>(++seed));
    return w.add_inline_buffer(float_bytes(v));
  };
  // The map counts follow from the later stages: one anchor needs 2 scores and 4 deltas, and
  // pooling on a 2 x 2 grid needs 4 maps per output, so 2 * 4 = 8 for the scores and 8 * 4 = 32
  // for the boxes.
  struct Conv {
    const char* name;
    int32_t maps;
  } convs[] = {{"cls", 2}, {"box", 4}, {"ps_cls", 8}, {"ps_box", 32}};
  std::vector<int32_t> wid;
  // A map has 3 input channels * 3 * 3 filter values = 27 weights.
  for (const auto& c : convs) wid.push_back(weights(c.maps * 27));
  // The next free buffer index. The weights have taken 0 to 3, and the lambda below adds one empty
  // buffer per tensor and counts on by one, so the two steps must stay together and no weight
  // buffer may be added after this point.
  int32_t buffers = static_cast<int32_t>(wid.size());
  std::vector<int32_t> w_tensors;
  for (size_t i = 0; i < wid.size(); ++i)
    w_tensors.push_back(w.add_tensor(std::string("w_") + convs[i].name, {convs[i].maps, 27}, 1,
                                     static_cast<int32_t>(i)));
  const auto tensor = [&](const char* name) {
    w.add_empty_buffer();
    return w.add_tensor(name, {1}, 1, buffers++);
  };
  const int x = tensor("x"), info = tensor("info");
  std::vector<int32_t> maps;
  // Padding of 1 around a 3 x 3 filter keeps the 8 x 8 size of the image at a step of 1, so the
  // scores and deltas cover the same cells, as the proposal operator demands.
  for (size_t i = 0; i < wid.size(); ++i) {
    maps.push_back(tensor(convs[i].name));
    w.add_operator(std::string("conv_") + convs[i].name, "image_conv", {x, w_tensors[i]},
                   {maps.back()}, 0,
                   {AttrSpec::Int("output_maps", convs[i].maps), AttrSpec::Int("filter_height", 3),
                    AttrSpec::Int("filter_width", 3), AttrSpec::Int("padding_height", 1),
                    AttrSpec::Int("padding_width", 1)});
  }
  const int rois = tensor("rois"), pc = tensor("pc"), pb = tensor("pb"), sc = tensor("sc"),
            bx = tensor("bx"), det = tensor("det");
  // At stride 4 the 8 x 8 cells span the 32 x 32 image given in im_info. One ratio and one scale
  // make a single anchor per cell, and at most 6 regions go on to the pooling.
  w.add_operator("proposal", "proposal", {maps[0], maps[1], info}, {rois}, 0,
                 {AttrSpec::Float("thresh", 0.5f), AttrSpec::Int("pre_nms_topn", 20),
                  AttrSpec::Int("post_nms_topn", 6), AttrSpec::Int("stride", 4),
                  AttrSpec::Floats("ratios", {1.0f}), AttrSpec::Floats("scales", {2.0f})});
  w.add_operator("pool_cls", "psroi_pool", {maps[2], rois}, {pc}, 0,
                 {AttrSpec::Int("output_dim", 2), AttrSpec::Int("group_size", 2)});
  w.add_operator("pool_box", "psroi_pool", {maps[3], rois}, {pb}, 0,
                 {AttrSpec::Int("output_dim", 8), AttrSpec::Int("group_size", 2)});
  // Averaging turns the 2 x 2 grid of a region into a single value, which gives (R, 2, 1, 1)
  // scores and (R, 8, 1, 1) deltas, the rank 4 form that restore_nms accepts.
  for (const auto& [from, to] : {std::pair{pc, sc}, std::pair{pb, bx}})
    w.add_operator("average", "image_pool", {from}, {to}, 0,
                   {AttrSpec::Int("global_pooling", 1)});
  w.add_operator("restore", "restore_nms", {bx, sc, rois, info}, {det});
  w.set_inputs({x, info});
  w.set_outputs({det});
  KestoInstance in(w.build());
  ASSERT_NE(in.handle, nullptr);
  std::vector<float> image(3 * 8 * 8);
  for (size_t k = 0; k < image.size(); ++k) image[k] = std::cos(0.21f * static_cast<float>(k));
  const std::vector<float> im_info = {32, 32, 2};
  const char* names[] = {"x", "info"};
  const void* datas[] = {image.data(), im_info.data()};
  const int32_t types[] = {zur_eredi::kKestoFloat32, zur_eredi::kKestoFloat32};
  // The two shapes lie back to back: the first four sizes are those of x and the last is that of
  // info.
  const int32_t ranks[] = {4, 1}, dims[] = {1, 3, 8, 8, 3};
  ReportCapture log;
  ASSERT_EQ(zur_eredi::kesto_inference(in.handle, 2, names, datas, types, ranks, dims),
            zur_eredi::KESTO_SUCCESS)
      << log.all();
  // The results are fetched in steps: the rank, then the sizes, then the values into a buffer made
  // from those sizes. The rank must be confirmed as 2 before the sizes are read, because shape has
  // room for two.
  int32_t rank = 0;
  ASSERT_EQ(zur_eredi::kesto_get_output_dims(in.handle, 1, &rank), zur_eredi::KESTO_SUCCESS);
  ASSERT_EQ(rank, 2);
  int32_t shape[2];
  ASSERT_EQ(zur_eredi::kesto_get_output_dim_values(in.handle, 1, shape), zur_eredi::KESTO_SUCCESS);
  EXPECT_EQ(shape[1], 5);  // one foreground class
  std::vector<float> rows(shape[0] * shape[1]);
  void* outs[] = {rows.data()};
  const char* out_names[] = {"det"};
  ASSERT_EQ(zur_eredi::kesto_get_output_data(in.handle, 1, out_names, outs, types, &rank, shape),
            zur_eredi::KESTO_SUCCESS);
  const auto& g = *static_cast<zur_eredi::mobile::Graph*>(in.handle);
  const auto& proposals = *g._tensors[rois];
  ASSERT_EQ(proposals.ndim(), 2);
  // Guards against a chain that passes emptily: without a region the later stages would have
  // nothing to pool.
  EXPECT_GT(proposals.size(0), 0);
  EXPECT_EQ(g._tensors[sc]->shape(), (Shape{proposals.size(0), 2, 1, 1}));
  const auto values = [&g](int id) {
    const auto& t = *g._tensors[id];
    return Fed{std::vector<float>(t.data<const float>(), t.data<const float>() + t.size()),
               std::vector<int32_t>(t.shape()._dims, t.shape()._dims + t.ndim())};
  };
  // Has no attributes, like the restore_nms in the chain, so both run on the same defaults.
  OpGraph last(OpModel{"restore_nms",
                       {OpInput::Fed("bbox"), OpInput::Fed("score"), OpInput::Fed("props"),
                        OpInput::Fed("info")}});
  // The chain's restore_nms has already run on bx by now. It was given no means or stds, so it had
  // no restored deltas to write back; with them, bx would hold changed values and this second pass
  // would start from the wrong input.
  ASSERT_TRUE(last.run({values(bx), values(sc), values(rois), {im_info, {3}}}));
  EXPECT_EQ(last.y(), rows);
  ASSERT_GT(rows[4], 0.05f);  // a detection, not the row that stands for none
  // Boxes are clipped to the 32 x 32 image, then divided by its scale 2.
  for (size_t r = 0; r + 5 <= rows.size(); r += 5)
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(rows[r + k], 0) << r;
      // The last pixel of a side of 32 is 31, and 31 / 2 = 15.5 is the largest coordinate a
      // clipped and rescaled box can have.
      EXPECT_LE(rows[r + k], 15.5f) << r;
    }
}

}  // namespace
}  // namespace seqinfer_test
