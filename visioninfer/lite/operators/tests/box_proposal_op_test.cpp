// Sampling, box, prior, anchor, region and proposal operators: their checks
// and the shapes known before the kernels run.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class BoxSamplingOpTest : public OpTest {};

// The shape check of this operator throws on a mismatch instead of returning false, so its callers
// cannot rely on the return value alone.
TEST_F(BoxSamplingOpTest, GridSamplerChecksThrow) {
  Shape("x", {2, 3, 8, 8});
  auto desc = Desc("grid_sampler").In("X", {"x"}).In("Grid", {"grid"}).Out("Output", {"out"});
  // The grid must repeat the batch size, height and width of X and end in two coordinates: {2, 3,
  // 8, 8} needs {2, 8, 8, 2}. A smaller grid of 4 by 4 is refused, although sampling as such could
  // produce a smaller output.
  const struct {
    Dims grid;
    Verdict check;
  } cases[] = {{{2, 8, 8, 2}, Verdict::kTrue},
               {{2, 4, 4, 2}, Verdict::kThrows},
               {{1, 8, 8, 2}, Verdict::kThrows},
               {{2, 8, 8}, Verdict::kThrows}};
  for (const auto& c : cases) {
    Shape("grid", c.grid);
    EXPECT_EQ(CheckOf(*Attach(desc)), c.check);
  }
  Shape("grid", {2, 8, 8, 2});
  EXPECT_EQ(Infer(desc, {"out"}), One({2, 3, 8, 8}));
  Probe probe;
  const auto& r = KernelRecord<GridSamplerParam>(Attach(desc).get(), &probe);
  // The description sets no attribute, so these three values are the defaults.
  EXPECT_TRUE(r.align_corners);
  EXPECT_EQ(r.padding_mode, "zeros");
  EXPECT_EQ(r.mode, "bilinear");
  // Attributes are added to a copy, because the builder changes the object it is called on and
  // would leave align_corners set in desc.
  auto unaligned = Attach(Desc(desc).Attr("align_corners", false));
  EXPECT_FALSE(KernelRecord<GridSamplerParam>(unaligned.get(), &probe).align_corners);
}

Desc DecodeBboxes() {
  return Desc("decode_bboxes")
      .In("Loc", {"loc"})
      .In("Prior", {"prior"})
      .Out("Bbox", {"out"})
      .Attr<int32_t>("batch_num", 1)
      .Attr<int32_t>("num_priors", 100)
      .Attr<int32_t>("num_loc_classes", 1)
      .Attr("share_location", true)
      .Attr("variance_encoded_in_target", false)
      .Text("code_type", "center_size");
}

TEST_F(BoxSamplingOpTest, DecodeBboxesAndDensityPriors) {
  // The output takes the shape of Loc, which must have rank 2 here while Prior has rank 3. Adding
  // a batch dimension to Loc, {1, 100, 4}, makes the check throw.
  Shape("loc", {100, 4});
  Shape("prior", {1, 100, 8});
  EXPECT_EQ(Infer(DecodeBboxes(), {"out"}), One({100, 4}));
  Shape("loc", {1, 100, 4});
  EXPECT_EQ(CheckOf(*Attach(DecodeBboxes())), Verdict::kThrows);
  // This description names its inputs and output but carries no attributes, and Attach does not
  // fill them in with defaults.
  Desc no_code("decode_bboxes");
  no_code.In("Loc", {"loc"}).In("Prior", {"prior"}).Out("Bbox", {"out"});
  auto failed = OpLiteFactory::Global().Create("decode_bboxes");
  EXPECT_THROW(failed->Attach(no_code, &scope_), std::exception);

  Shape("feature", {1, 4, 5, 5});
  Shape("image", {1, 3, 40, 40});
  // A marker shape: it is still {7} after inference, which shows that the operator left Boxes
  // alone.
  Shape("boxes", {7});
  auto density = Desc("density_prior_box")
                     .In("Input", {"feature"})
                     .In("Image", {"image"})
                     .Out("Boxes", {"boxes"})
                     .Out("Variances", {"vars"})
                     .Attr("clip", true)
                     .Floats("fixed_sizes", {8})
                     .Floats("fixed_ratios", {1})
                     .Floats("variances", {0.1f, 0.1f, 0.2f, 0.2f})
                     .Attr<float>("offset", 0.5f);
  // The kernel shapes the boxes.
  EXPECT_EQ(Infer(Desc(density).Ints("density_sizes", {4, 2}).Ints("densities", {1}), {"boxes"}),
            One({7}));
  Probe probe;
  const auto& r = KernelRecord<DensityPriorBoxParam>(
      Attach(Desc(density).Ints("density_sizes", {4, 2}).Ints("densities", {1})).get(), &probe);
  // The lists {4, 2} and {1} were given under two attribute names, and the one from densities
  // reaches the kernel. A model that carries both names is therefore read by this one.
  EXPECT_EQ(r.densities, std::vector<int32_t>{1});
  EXPECT_FALSE(r.flip);
  EXPECT_EQ(r.fixed_sizes, std::vector<float>{8});
  // Each pass supplies the other of the two attributes, so that the one named by needed is absent.
  for (const char* needed : {"offset", "clip"}) {
    Desc lacking("density_prior_box");
    lacking.In("Input", {"feature"})
        .In("Image", {"image"})
        .Out("Boxes", {"boxes"})
        .Out("Variances", {"vars"})
        .Floats("fixed_sizes", {8})
        .Floats("fixed_ratios", {1})
        .Floats("variances", {0.1f});
    if (std::string(needed) == "offset") lacking.Attr("clip", true);
    if (std::string(needed) == "clip") lacking.Attr<float>("offset", 0.5f);
    auto op = OpLiteFactory::Global().Create("density_prior_box");
    EXPECT_THROW(op->Attach(lacking, &scope_), std::exception) << needed;
  }
}

TEST_F(BoxSamplingOpTest, AnchorGeneratorShapes) {
  auto desc = Desc("anchor_generator")
                  .In("Input", {"x"})
                  .Out("Anchors", {"anchors"})
                  .Out("Variances", {"vars"})
                  .Floats("anchor_sizes", {32, 64, 128, 256, 512})
                  .Floats("aspect_ratios", {0.5f, 1, 2})
                  .Floats("stride", {16, 16});
  // Five sizes and three aspect ratios make 15 anchors for each cell, giving {height, width, 15,
  // 4}. The batch size and the channels of X do not appear: {2, 8, 1, 1} gives {1, 1, 15, 4}.
  // Variances has the same shape as Anchors.
  const struct {
    Dims x;
    std::optional<Dims> out;
  } cases[] = {{{1, 256, 38, 50}, Dims{38, 50, 15, 4}},
               {{2, 8, 1, 1}, Dims{1, 1, 15, 4}},
               {{1, 256, 38}, std::nullopt}};
  for (const auto& c : cases) {
    Shape("x", c.x);
    auto got = Infer(desc, {"anchors", "vars"});
    if (c.out) {
      EXPECT_EQ(got, (std::vector<Dims>{*c.out, *c.out}));
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
  Shape("x", {1, 2, 3, 4});
  Probe probe;
  const auto& r = KernelRecord<AnchorGeneratorParam>(Attach(desc).get(), &probe);
  // Neither the variances nor the offset is in the description, so both come from the defaults.
  EXPECT_EQ(r.variances, (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f}));
  EXPECT_EQ(r.offset, 0.5f);
}

TEST_F(BoxSamplingOpTest, BoxClipShapes) {
  auto desc = Desc("box_clip").In("Input", {"x"}).In("ImInfo", {"info"}).Out("Output", {"out"});
  // Boxes may have rank 2 or 3 but must end in four coordinates, and the image information must be
  // a matrix with three columns. A mismatch makes this check return false; it does not throw as
  // the grid sampler's does.
  const struct {
    Dims x, info;
    bool check;
  } cases[] = {{{5, 4}, {1, 3}, true},  {{2, 5, 4}, {2, 3}, true}, {{5, 4}, {1, 4}, false},
               {{5, 6}, {1, 3}, false}, {{}, {1, 3}, false},       {{5, 4}, {3}, false}};
  for (const auto& c : cases) {
    Shape("x", c.x)->set_lod({{0, 2, 5}});
    Shape("info", c.info);
    EXPECT_EQ(Attach(desc)->CheckShape(), c.check);
  }
  Shape("x", {5, 4})->set_lod({{0, 2, 5}});
  Shape("info", {1, 3});
  EXPECT_EQ(Infer(desc, {"out"}), One({5, 4}));
  // Clipping changes coordinates but not the number of boxes, so the grouping {0, 2, 5} over five
  // boxes stays valid and is passed on.
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2, 5}}));
  EXPECT_EQ(Attach(desc)->DebugString(), "box clip");
}

Desc RoiAlign(float scale, int32_t height, int32_t width) {
  return Desc("roi_align")
      .In("X", {"x"})
      .In("ROIs", {"rois"})
      .Out("Out", {"out"})
      .Attr<float>("spatial_scale", scale)
      .Attr<int32_t>("pooled_height", height)
      .Attr<int32_t>("pooled_width", width)
      .Attr<int32_t>("sampling_ratio", 2);
}

TEST_F(BoxSamplingOpTest, RoiAlignShapes) {
  // The output is {regions, channels, pooled height, pooled width}: 300 regions on 256 channels
  // pooled to 7 by 7 give {300, 256, 7, 7}. The case with 2 and 3 would reveal swapped height and
  // width. A scale of zero or below, a pooled width of zero, regions of five values and an X of
  // rank 3 are refused.
  const struct {
    Dims x, rois;
    float scale;
    int32_t height, width;
    std::optional<Dims> out;
  } cases[] = {
      {{1, 256, 50, 50}, {300, 4}, 0.25f, 7, 7, Dims{300, 256, 7, 7}},
      {{1, 8, 5, 5}, {3, 4}, 1, 2, 3, Dims{3, 8, 2, 3}},
      {{1, 256, 50, 50}, {300, 4}, 0.0f, 7, 7, std::nullopt},
      {{1, 256, 50, 50}, {300, 4}, -1.0f, 7, 7, std::nullopt},
      {{1, 256, 50, 50}, {300, 4}, 0.25f, 7, 0, std::nullopt},
      {{1, 256, 50, 50}, {300, 5}, 0.25f, 7, 7, std::nullopt},
      {{256, 50, 50}, {300, 4}, 0.25f, 7, 7, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    Shape("rois", c.rois);
    auto got = Infer(RoiAlign(c.scale, c.height, c.width), {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out));
    } else {
      EXPECT_EQ(got, std::nullopt) << c.scale << " " << c.width;
    }
  }
  Shape("x", {1, 8, 5, 5});
  Shape("rois", {3, 4});
  // An input named with an empty argument list counts as not given: the optional RoisNum stays
  // null and Attach succeeds.
  auto op = Attach(RoiAlign(1, 2, 2).In("RoisNum", {}));
  Probe probe;
  EXPECT_EQ(KernelRecord<RoiAlignParam>(op.get(), &probe).RoisNum, nullptr);
}

// The name of the image input is a parameter because the two proposal types differ in it;
// everything else in their descriptions is the same.
Desc Proposals(const std::string& type, const std::string& image_arg) {
  return Desc(type)
      .In("Scores", {"scores"})
      .In("BboxDeltas", {"deltas"})
      .In(image_arg, {"info"})
      .In("Anchors", {"anchors"})
      .In("Variances", {"vars"})
      .Out("RpnRois", {"rois"})
      .Out("RpnRoiProbs", {"probs"})
      .Attr<int32_t>("pre_nms_topN", 6000)
      .Attr<int32_t>("post_nms_topN", 1000)
      .Attr<float>("nms_thresh", 0.7f)
      .Attr<float>("min_size", 0.1f)
      .Attr<float>("eta", 1);
}

TEST_F(BoxSamplingOpTest, ProposalChecksAndShapes) {
  struct Case {
    Dims scores, deltas, anchors, vars;
    bool check;
  };
  // With 15 anchors for each cell, the deltas need 15 · 4 = 60 channels, so 59 fails. Anchors of 9
  // fail although their variances agree with them, because the scores still have 15 channels. The
  // variances must have the full shape of the anchors, including the last 4.
  const Case cases[] = {
      {{1, 15, 38, 50}, {1, 60, 38, 50}, {38, 50, 15, 4}, {38, 50, 15, 4}, true},
      {{1, 15, 38, 50}, {1, 59, 38, 50}, {38, 50, 15, 4}, {38, 50, 15, 4}, false},
      {{1, 15, 38, 50}, {1, 60, 38, 50}, {38, 50, 9, 4}, {38, 50, 9, 4}, false},
      {{1, 15, 38, 50}, {1, 60, 38, 50}, {38, 50, 15, 4}, {38, 50, 15}, false},
      {{1, 15, 38, 50}, {1, 60, 38, 50}, {38, 50, 15, 4}, {38, 50, 15, 2}, false},
      // Too few dimensions to compare.
      {{15}, {1, 60, 38, 50}, {38, 50, 15, 4}, {38, 50, 15, 4}, false},
      {{1, 15, 38, 50}, {1, 60, 38, 50}, {38, 50}, {38, 50}, false},
  };
  for (const auto& [type, image] :
       {std::pair{"generate_proposals", "ImInfo"}, std::pair{"generate_proposals_v2", "ImShape"}}) {
    Shape("info", {1, 3});
    for (const auto& c : cases) {
      Shape("scores", c.scores);
      Shape("deltas", c.deltas);
      Shape("anchors", c.anchors);
      Shape("vars", c.vars);
      auto op = Attach(Proposals(type, image));
      EXPECT_EQ(op->CheckShape(), c.check) << type;
      if (c.check) {
        // How many proposals survive is known only after the kernel has run, so the row count is
        // -1 here. Code that reads these dimensions before then must not use them as a size.
        EXPECT_EQ(Infer(Proposals(type, image), {"rois", "probs"}),
                  (std::vector<Dims>{{-1, 4}, {-1, 1}}));
      }
    }
    // RpnRoisLod with an empty argument list is accepted by Attach, so this output is optional.
    auto op = Attach(Proposals(type, image).Out("RpnRoisLod", {}));
    EXPECT_EQ(op->DebugString(), type);
    // The other type's name of the image input is no name at all.
    const char* other = std::string(image) == "ImInfo" ? "ImShape" : "ImInfo";
    auto failed = OpLiteFactory::Global().Create(type);
    EXPECT_THROW(failed->Attach(Proposals(type, other), &scope_), std::exception) << type;
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
