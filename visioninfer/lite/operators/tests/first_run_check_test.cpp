// An operator's shapes are checked once, before its first run; later runs
// only infer. Each case passes the check with its first shapes, then gets
// shapes that the check would refuse: the inference takes them as they come,
// unless it would have to read an extent they lack.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

using Shapes = std::vector<std::pair<std::string, Dims>>;

struct Case {
  const char* what;
  Desc desc;
  Shapes first;
  Shapes later;
  std::string output;
  std::optional<Dims> inferred;  // nullopt: the inference refuses (false or a throw)
  std::vector<std::pair<std::string, LoD>> lods = {};  // set with the first shapes
};

Desc AffineChannel() {
  return Desc("affine_channel")
      .In("X", {"x"})
      .In("Scale", {"scale"})
      .In("Bias", {"bias"})
      .Out("Out", {"out"});
}

Desc AffineGrid() {
  return Desc("affine_grid")
      .In("Theta", {"x"})
      .In("OutputShape", {"shape"})
      .Out("Output", {"out"})
      .Ints("output_shape", {1, 3, 8, 6});
}

Desc BoxCoder() {
  return Desc("box_coder")
      .In("PriorBox", {"prior"})
      .In("TargetBox", {"x"})
      .Out("OutputBox", {"out"})
      .Text("code_type", "decode_center_size")
      .Attr("box_normalized", true);
}

Desc Yolo() {
  return Desc("yolo_box")
      .In("X", {"x"})
      .In("ImgSize", {"img"})
      .Out("Boxes", {"out"})
      .Out("Scores", {"scores"})
      .Ints("anchors", {10, 13, 16, 30, 33, 23})
      .Attr<int32_t>("class_num", 80)
      .Attr<float>("conf_thresh", 0.01f)
      .Attr<int32_t>("downsample_ratio", 32);
}

Desc InstanceNorm() {
  return Desc("instance_norm")
      .In("X", {"x"})
      .In("Scale", {"scale"})
      .Out("Y", {"out"})
      .Out("SavedMean", {"mean"})
      .Out("SavedVariance", {"variance"})
      .Attr<float>("epsilon", 1e-5f);
}

Desc BatchSizeLike(int32_t input_dim) {
  return Desc("fill_constant_batch_size_like")
      .In("Input", {"x"})
      .Out("Out", {"out"})
      .Attr<int32_t>("dtype", 5)
      .Ints("shape", {-1, 10})
      .Attr<int32_t>("input_dim_idx", input_dim);
}

Desc Pad3d() {
  return Desc("pad3d")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Text("mode", "constant")
      .Attr<float>("value", 0.0f)
      .Ints("paddings", {1, 1, 2, 2, 3, 3})
      .Text("data_format", "NCDHW");
}

Desc Slice(const std::string& type) {
  Desc d = Desc(type)
               .In("Input", {"x"})
               .Out("Out", {"out"})
               .Ints("axes", {1})
               .Ints("starts", {1})
               .Ints("ends", {2})
               .Ints("infer_flags", {1})
               .Ints("decrease_axis", {1});
  if (type == "strided_slice") d.Ints("strides", {1});
  return d;
}

Desc Lookup(const std::string& type) {
  return Desc(type)
      .In("W", {"w"})
      .In("Ids", {"x"})
      .Out("Out", {"out"})
      .Attr<int64_t>("padding_idx", -1);
}

Desc MaxPoolWithIndex() {
  return Desc("max_pool2d_with_index")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Out("Mask", {"mask"})
      .Ints("ksize", {2, 2})
      .Attr("global_pooling", false)
      .Ints("strides", {2, 2})
      .Ints("paddings", {0, 0});
}

Desc VxuConv() {
  return Desc("__vxu__conv2d")
      .In("Input", {"x"})
      .In("Filter", {"filter"})
      .In("FilterMax", {"filter_max"})
      .Out("Output", {"out"})
      .Out("OutputMax", {"out_max"})
      .Ints("strides", {1, 1})
      .Ints("paddings", {0, 0})
      .Ints("dilations", {1, 1})
      .Attr<int32_t>("groups", 1)
      .Attr<int32_t>("act_type", 1)
      .Attr<float>("act_param", 0.0f)
      .Ints("filter_dims", {})
      .Attr("has_branch", false);
}

Desc VxuFc() {
  return Desc("__vxu__fc")
      .In("Input", {"x"})
      .In("W", {"w"})
      .Out("Out", {"out"})
      .Attr<int32_t>("in_num_col_dims", 1)
      .Attr<float>("w_max", 1.0f);
}

Desc SfaHead() {
  return Desc("__vxu__sfa_head")
      .In("Input", {"x"})
      .Out("Output", {"out"})
      .Text("op_type", "moment");
}

Desc AnchorGenerator() {
  return Desc("anchor_generator")
      .In("Input", {"x"})
      .Out("Anchors", {"out"})
      .Out("Variances", {"variances"})
      .Floats("anchor_sizes", {16, 32})
      .Floats("aspect_ratios", {0.5f, 1, 2})
      .Floats("stride", {16, 16});
}

Desc ArgMax(int64_t axis) { return Unary("arg_max").Attr<int64_t>("axis", axis); }

std::vector<Case> Cases() {
  return {
      {"affine_channel, X of rank 3",
       AffineChannel(),
       {{"x", {1, 3, 4, 4}}, {"scale", {3}}, {"bias", {3}}},
       {{"x", {3, 4, 4}}},
       "out",
       Dims{3, 4, 4}},
      {"affine_grid, Theta of another matrix shape",
       AffineGrid(),
       {{"x", {4, 2, 3}}, {"shape", {4}}},
       {{"x", {5, 3, 2}}},
       "out",
       Dims{5, 8, 6, 2}},
      {"affine_grid, Theta without a batch dimension",
       AffineGrid(),
       {{"x", {4, 2, 3}}, {"shape", {4}}},
       {{"x", {}}},
       "out",
       std::nullopt},
      {"box_coder, priors of five values",
       BoxCoder(),
       {{"prior", {100, 4}}, {"x", {8, 100, 4}}},
       {{"prior", {100, 5}}, {"x", {8, 100, 5}}},
       "out",
       Dims{8, 100, 5}},
      {"box_coder, priors of rank 1",
       BoxCoder(),
       {{"prior", {100, 4}}, {"x", {8, 100, 4}}},
       {{"prior", {100}}},
       "out",
       std::nullopt},
      {"softmax, axis beyond the rank",
       Unary("softmax").Attr<int32_t>("axis", 2),
       {{"x", {2, 3, 4}}},
       {{"x", {6}}},
       "out",
       Dims{6}},
      {"transpose, X of another rank",
       Unary("transpose").Ints("axis", {0, 2, 1}),
       {{"x", {2, 3, 4}}},
       {{"x", {2, 3, 4, 5}}},
       "out",
       Dims{2, 4, 3, 5}},
      {"transpose2, X of another rank",
       Unary("transpose2").Ints("axis", {0, 2, 1}),
       {{"x", {2, 3, 4}}},
       {{"x", {5, 6, 7, 8}}},
       "out",
       Dims{5, 7, 6, 8}},
      {"transpose, X without an axis named",
       Unary("transpose").Ints("axis", {0, 2, 1}),
       {{"x", {2, 3, 4}}},
       {{"x", {2, 3}}},
       "out",
       std::nullopt},
      {"transpose2, X without an axis named",
       Unary("transpose2").Ints("axis", {0, 2, 1}),
       {{"x", {2, 3, 4}}},
       {{"x", {2, 3}}},
       "out",
       std::nullopt},
      {"yolo_box, channels and batch apart from the anchors and images",
       Yolo(),
       {{"x", {1, 255, 13, 13}}, {"img", {1, 2}}},
       {{"x", {2, 100, 4, 5}}},
       "out",
       Dims{2, 60, 4}},
      {"yolo_box, X of rank 3",
       Yolo(),
       {{"x", {1, 255, 13, 13}}, {"img", {1, 2}}},
       {{"x", {1, 255, 13}}},
       "out",
       std::nullopt},
      {"instance_norm, channels apart from the scale",
       InstanceNorm(),
       {{"x", {2, 3, 8, 8}}, {"scale", {3}}},
       {{"x", {2, 4, 8, 8}}},
       "mean",
       Dims{8}},
      {"instance_norm, X without channels",
       InstanceNorm(),
       {{"x", {2, 3, 8, 8}}, {"scale", {3}}},
       {{"x", {2}}},
       "out",
       std::nullopt},
      // The batch size is read from the dimension that the index names.
      {"fill_constant_batch_size_like, Input without the batch dimension",
       BatchSizeLike(1),
       {{"x", {8, 3}}},
       {{"x", {8}}},
       "out",
       std::nullopt},
      // Out takes X's first five dimensions.
      {"pad3d, X of rank 6",
       Pad3d(),
       {{"x", {1, 2, 3, 4, 5}}},
       {{"x", {1, 2, 3, 4, 5, 6}}},
       "out",
       Dims{1, 2, 9, 8, 7}},
      {"pad3d, X of rank 4",
       Pad3d(),
       {{"x", {1, 2, 3, 4, 5}}},
       {{"x", {1, 2, 3, 4}}},
       "out",
       std::nullopt},
      {"slice, Input of rank 7",
       Slice("slice"),
       {{"x", {2, 3, 4}}},
       {{"x", {2, 3, 4, 1, 1, 1, 5}}},
       "out",
       Dims{2, 4, 1, 1, 1, 5}},
      {"strided_slice, Input of rank 7",
       Slice("strided_slice"),
       {{"x", {2, 3, 4}}},
       {{"x", {2, 3, 4, 1, 1, 1, 5}}},
       "out",
       Dims{2, 4, 1, 1, 1, 5}},
      // A decreased axis must still be there.
      {"slice, Input without the decreased axis",
       Slice("slice"),
       {{"x", {2, 3, 4}}},
       {{"x", {2}}},
       "out",
       std::nullopt},
      {"strided_slice, Input without the decreased axis",
       Slice("strided_slice"),
       {{"x", {2, 3, 4}}},
       {{"x", {2}}},
       "out",
       std::nullopt},
      // The ids' last dimension is replaced whatever it holds; the table must
      // still have its rows' width.
      {"lookup_table, ids of another last dimension",
       Lookup("lookup_table"),
       {{"w", {100, 16}}, {"x", {5, 1}}},
       {{"x", {5, 3}}},
       "out",
       Dims{5, 16}},
      {"lookup_table_dequant, ids of another last dimension",
       Lookup("lookup_table_dequant"),
       {{"w", {100, 10}}, {"x", {5, 1}}},
       {{"x", {5, 3}}},
       "out",
       Dims{5, 32}},
      {"lookup_table, table of rank 1",
       Lookup("lookup_table"),
       {{"w", {100, 16}}, {"x", {5, 1}}},
       {{"w", {100}}},
       "out",
       std::nullopt},
      {"lookup_table_v2, table of rank 1",
       Lookup("lookup_table_v2"),
       {{"w", {100, 16}}, {"x", {5}}},
       {{"w", {100}}},
       "out",
       std::nullopt},
      {"lookup_table, ids of rank 0",
       Lookup("lookup_table"),
       {{"w", {100, 16}}, {"x", {5, 1}}},
       {{"x", {}}},
       "out",
       std::nullopt},
      {"max_pool2d_with_index, X of rank 5",
       MaxPoolWithIndex(),
       {{"x", {1, 3, 8, 8}}},
       {{"x", {1, 3, 8, 8, 8}}},
       "out",
       Dims{1, 3, 4, 4}},
      {"max_pool2d_with_index, X of rank 3",
       MaxPoolWithIndex(),
       {{"x", {1, 3, 8, 8}}},
       {{"x", {1, 3, 8}}},
       "out",
       std::nullopt},
      // The channels are divided as they come: 6 / 4.
      {"pixel_shuffle, channels not a multiple of the square",
       Unary("pixel_shuffle").Attr<int32_t>("upscale_factor", 2),
       {{"x", {1, 8, 3, 3}}},
       {{"x", {1, 6, 3, 3}}},
       "out",
       Dims{1, 1, 6, 6}},
      {"pixel_shuffle, X of rank 3",
       Unary("pixel_shuffle").Attr<int32_t>("upscale_factor", 2),
       {{"x", {1, 8, 3, 3}}},
       {{"x", {8, 3, 3}}},
       "out",
       std::nullopt},
      {"__vxu__conv2d, Input of rank 5 and other channels",
       VxuConv(),
       {{"x", {1, 3, 5, 5}}, {"filter", {8, 3, 3, 3}}, {"filter_max", {4}}},
       {{"x", {1, 4, 5, 5, 2}}},
       "out",
       Dims{1, 8, 3, 3}},
      {"__vxu__conv2d, Input of rank 3",
       VxuConv(),
       {{"x", {1, 3, 5, 5}}, {"filter", {8, 3, 3, 3}}, {"filter_max", {4}}},
       {{"x", {1, 3, 5}}},
       "out",
       std::nullopt},
      {"__vxu__embedding_with_eltwise_add, ids of another last dimension",
       Desc("__vxu__embedding_with_eltwise_add")
           .In("Ids", {"x"})
           .In("Tables", {"w"})
           .Out("Output", {"out"})
           .Attr<int64_t>("padding_idx", -1),
       {{"x", {4, 1}}, {"w", {100, 8}}},
       {{"x", {4, 3}}},
       "out",
       Dims{4, 8}},
      {"__vxu__fc, Input of another width",
       VxuFc(),
       {{"x", {2, 4}}, {"w", {4, 5}}},
       {{"x", {2, 3}}},
       "out",
       Dims{2, 5}},
      {"__vxu__fc, Input without the split dimension",
       VxuFc(),
       {{"x", {2, 4}}, {"w", {4, 5}}},
       {{"x", {}}},
       "out",
       std::nullopt},
      {"__vxu__softmax_topk, axis beyond the rank",
       Unary("__vxu__softmax_topk")
           .Out("Indices", {"idx"})
           .Attr<int32_t>("k", 2)
           .Attr<int32_t>("axis", 2),
       {{"x", {3, 4, 10}}},
       {{"x", {10}}},
       "out",
       Dims{2}},
      // Dimensions 0 and 1 are read.
      {"__vxu__sfa_head, Input of rank 2",
       SfaHead(),
       {{"x", {2, 16, 50}}},
       {{"x", {2, 16}}},
       "out",
       Dims{2, 64}},
      {"__vxu__sfa_head, Input of rank 1",
       SfaHead(),
       {{"x", {2, 16, 50}}},
       {{"x", {2}}},
       "out",
       std::nullopt},
      {"anchor_generator, Input of rank 5",
       AnchorGenerator(),
       {{"x", {1, 256, 38, 50}}},
       {{"x", {1, 256, 19, 25, 2}}},
       "out",
       Dims{19, 25, 6, 4}},
      {"anchor_generator, Input of rank 3",
       AnchorGenerator(),
       {{"x", {1, 256, 38, 50}}},
       {{"x", {1, 256, 38}}},
       "out",
       std::nullopt},
      // (2·3 + 3·1) · 2 pairs; Tmp holds 5 · 2 · 4 values, X's third
      // dimension not being read.
      {"match_matrix_tensor, X of rank 3",
       Desc("match_matrix_tensor")
           .In("X", {"x"})
           .In("W", {"w"})
           .In("Y", {"y"})
           .Out("Out", {"out"})
           .Out("Tmp", {"tmp"})
           .Attr<int32_t>("dim_t", 2),
       {{"x", {5, 4}}, {"y", {4, 6}}, {"w", {4, 2, 6}}},
       {{"x", {5, 4, 3}}},
       "out",
       Dims{18, 1},
       {{"x", {{0, 2, 5}}}, {"y", {{0, 3, 4}}}}},
      {"search_seq_depadding, Pad of rank 3",
       Desc("search_seq_depadding").In("Pad", {"x"}).In("Src", {"src"}).Out("Out", {"out"}),
       {{"x", {12, 8}}, {"src", {7, 8}}},
       {{"x", {12, 8, 2}}},
       "out",
       Dims{-1, 8},
       {{"x", {{0, 6, 12}}}, {"src", {{0, 3, 7}}}}},
      // The axis names the extent that Out drops: X must still have it.
      {"arg_max, axis beyond the rank",
       ArgMax(2),
       {{"x", {2, 3, 4}}},
       {{"x", {6, 2}}},
       "out",
       std::nullopt},
      {"arg_max, negative axis beyond the rank",
       ArgMax(-3),
       {{"x", {2, 3, 4}}},
       {{"x", {6, 2}}},
       "out",
       std::nullopt},
  };
}

class FirstRunCheckTest : public OpTest {};

TEST_F(FirstRunCheckTest, LaterRunsInferWithoutTheCheck) {
  for (const Case& c : Cases()) {
    for (const auto& [name, dims] : c.first) Shape(name, dims);
    for (const auto& [name, lod] : c.lods) Get(name)->set_lod(lod);
    auto op = Attach(c.desc);
    EXPECT_EQ(CheckOf(*op), Verdict::kTrue) << c.what;
    for (const auto& [name, dims] : c.later) Shape(name, dims);
    EXPECT_NE(CheckOf(*op), Verdict::kTrue) << c.what;
    bool inferred = false;
    try {
      inferred = op->InferShape();
    } catch (const std::exception&) {
    }
    if (!c.inferred) {
      EXPECT_FALSE(inferred) << c.what;
      continue;
    }
    EXPECT_TRUE(inferred) << c.what;
    if (inferred) EXPECT_EQ(Get(c.output)->dims(), DDimLite(*c.inferred)) << c.what;
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
