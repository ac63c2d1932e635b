// Writes the seed corpus of visioninfer_op_shape_fuzzer: one single-file model
// per operator family, with declared shapes, shape tensors among the weights
// and the attributes each family reads. Run by hand with the corpus folder:
//   visioninfer_op_shape_seeds visioninfer/lite/fuzz/corpus/op_shape
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

namespace {

using namespace varsok::lite;

class Seed {
 public:
  Seed() { block_ = program_.AddBlock<general::BlockDesc>(); }

  // A variable of the block with its declared shape.
  void Var(const std::string& name, const std::vector<int64_t>& shape,
           VarDataType type = VarDataType::FP32) {
    auto* var = block_->AddVar<general::VarDesc>();
    var->SetName(name);
    var->SetType(VarDataType::LOD_TENSOR);
    var->SetDataType(type);
    var->SetShape(shape);
  }
  template <typename T>
  void Weight(const std::string& name, const std::vector<int64_t>& shape,
              const std::vector<T>& values) {
    Var(name, shape, std::is_same_v<T, int32_t> ? VarDataType::INT32 : VarDataType::FP32);
    block_->GetVar<general::VarDesc>(static_cast<int32_t>(block_->VarsSize() - 1))
        ->SetPersistable(true);
    auto* t = scope_.Var(name)->GetMutable<TensorLite>();
    t->Resize(shape);
    T* data = t->mutable_data<T>();
    for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
  }
  general::OpDesc* Op(const std::string& type,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& in,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& out) {
    auto* op = block_->AddOp<general::OpDesc>();
    op->SetType(type);
    for (const auto& [arg, names] : in) op->SetInput(arg, names);
    for (const auto& [arg, names] : out) op->SetOutput(arg, names);
    return op;
  }
  void Save(const std::string& path) const { SaveModelNaive(path, scope_, program_); }

 private:
  general::ProgramDesc program_;
  general::BlockDesc* block_;
  Scope scope_;
};

using Ints = std::vector<int32_t>;
using Floats = std::vector<float>;

void Conv(Seed& s) {
  s.Var("x", {1, 2, 7, 7});
  s.Var("y", {});
  s.Var("z", {});
  s.Var("t", {});
  s.Weight<float>("w", {4, 2, 3, 3}, Floats(72, 0.5f));
  s.Weight<float>("b", {4}, Floats(4, 1));
  s.Weight<float>("wt", {4, 2, 3, 3}, Floats(72, 0.5f));
  s.Weight<float>("wd", {2, 1, 3, 3}, Floats(18, 0.5f));
  auto* conv =
      s.Op("conv2d", {{"Input", {"x"}}, {"Filter", {"w"}}, {"Bias", {"b"}}}, {{"Output", {"y"}}});
  conv->SetAttr<Ints>("strides", {2, 2});
  conv->SetAttr<Ints>("paddings", {1, 1});
  conv->SetAttr<Ints>("dilations", {2, 2});
  conv->SetAttr<int32_t>("groups", 1);
  conv->SetAttr<std::string>("padding_algorithm", "SAME");
  conv->SetAttr<bool>("with_act", true);
  conv->SetAttr<std::string>("act_type", "relu6");
  conv->SetAttr<float>("fuse_brelu_threshold", 6);
  auto* depthwise =
      s.Op("depthwise_conv2d", {{"Input", {"x"}}, {"Filter", {"wd"}}}, {{"Output", {"z"}}});
  depthwise->SetAttr<Ints>("strides", {1, 1});
  depthwise->SetAttr<Ints>("paddings", {0, 0, 1, 1});
  depthwise->SetAttr<Ints>("dilations", {1, 1});
  depthwise->SetAttr<int32_t>("groups", 2);
  auto* transpose =
      s.Op("conv2d_transpose", {{"Input", {"y"}}, {"Filter", {"wt"}}}, {{"Output", {"t"}}});
  transpose->SetAttr<Ints>("strides", {2, 2});
  transpose->SetAttr<Ints>("paddings", {1, 1});
  transpose->SetAttr<Ints>("dilations", {1, 1});
  transpose->SetAttr<int32_t>("groups", 1);
  transpose->SetAttr<Ints>("output_size", {8, 8});
  transpose->SetAttr<Ints>("output_padding", {1, 0});
}

void Pool(Seed& s) {
  s.Var("x", {1, 3, 7, 7});
  for (const char* out : {"a", "b", "c"}) s.Var(out, {});
  const struct {
    const char* out;
    bool global, adaptive, ceil;
    const char* algorithm;
  } pools[] = {{"a", false, false, true, "SAME"},
               {"b", true, false, false, ""},
               {"c", false, true, false, "VALID"}};
  for (const auto& p : pools) {
    auto* op = s.Op("pool2d", {{"X", {"x"}}}, {{"Out", {p.out}}});
    op->SetAttr<std::string>("pooling_type", "avg");
    op->SetAttr<Ints>("ksize", {3, 3});
    op->SetAttr<bool>("global_pooling", p.global);
    op->SetAttr<Ints>("strides", {2, 2});
    op->SetAttr<Ints>("paddings", {1, 1});
    op->SetAttr<bool>("adaptive", p.adaptive);
    op->SetAttr<bool>("ceil_mode", p.ceil);
    op->SetAttr<std::string>("padding_algorithm", p.algorithm);
  }
}

void Dense(Seed& s) {
  s.Var("x", {2, 3, 4});
  for (const char* out : {"fc", "mul", "mm"}) s.Var(out, {});
  s.Weight<float>("w", {4, 5}, Floats(20, 1));
  s.Weight<float>("b", {5}, Floats(5, 1));
  s.Weight<float>("y", {2, 4, 3}, Floats(24, 1));
  auto* fc = s.Op("fc", {{"Input", {"x"}}, {"W", {"w"}}, {"Bias", {"b"}}}, {{"Out", {"fc"}}});
  fc->SetAttr<int32_t>("in_num_col_dims", 2);
  fc->SetAttr<std::string>("activation_type", "relu");
  auto* mul = s.Op("mul", {{"X", {"x"}}, {"Y", {"w"}}}, {{"Out", {"mul"}}});
  mul->SetAttr<int32_t>("x_num_col_dims", 2);
  mul->SetAttr<int32_t>("y_num_col_dims", 1);
  auto* mm = s.Op("matmul", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"mm"}}});
  mm->SetAttr<bool>("transpose_X", false);
  mm->SetAttr<bool>("transpose_Y", false);
  mm->SetAttr<float>("alpha", 1);
}

void Pointwise(Seed& s) {
  s.Var("x", {2, 3, 4});
  for (const char* out : {"s", "p", "d", "m", "r", "q", "c", "f"}) s.Var(out, {});
  s.Weight<float>("alpha", {3}, Floats(3, 0.1f));
  auto* scale = s.Op("scale", {{"X", {"x"}}}, {{"Out", {"s"}}});
  scale->SetAttr<float>("scale", 2);
  scale->SetAttr<float>("bias", 1);
  scale->SetAttr<bool>("bias_after_scale", true);
  scale->SetAttr<std::string>("activation_type", "leaky_relu");
  scale->SetAttr<float>("alpha", 0.1f);
  s.Op("softmax", {{"X", {"s"}}}, {{"Out", {"p"}}})->SetAttr<int32_t>("axis", 1);
  auto* dropout = s.Op("dropout", {{"X", {"p"}}}, {{"Out", {"d"}}, {"Mask", {"m"}}});
  dropout->SetAttr<float>("dropout_prob", 0.5f);
  dropout->SetAttr<int32_t>("is_test", 0);
  dropout->SetAttr<bool>("fix_seed", true);
  dropout->SetAttr<int32_t>("seed", 1);
  s.Op("relu6", {{"X", {"d"}}}, {{"Out", {"r"}}})->SetAttr<float>("threshold", 6);
  auto* prelu = s.Op("prelu", {{"X", {"r"}}, {"Alpha", {"alpha"}}}, {{"Out", {"q"}}});
  prelu->SetAttr<std::string>("mode", "channel");
  s.Op("calib", {{"Input", {"q"}}}, {{"Out", {"c"}}})->SetAttr<float>("scale", 0.5f);
  auto* fake = s.Op("fake_quantize_moving_average_abs_max", {{"X", {"c"}}, {"InScale", {"alpha"}}},
                    {{"Out", {"f"}}, {"OutScale", {"m"}}});
  fake->SetAttr<int32_t>("bit_length", 8);
}

void Elementwise(Seed& s) {
  s.Var("x", {2, 3, 4, 5});
  s.Var("y", {3, 4});
  s.Var("a", {});
  s.Var("b", {});
  s.Op("elementwise_add", {{"X", {"x"}}, {"Y", {"y"}}}, {{"Out", {"a"}}})
      ->SetAttr<int32_t>("axis", 1);
  auto* fused =
      s.Op("fusion_elementwise_mul_activation", {{"X", {"a"}}, {"Y", {"y"}}}, {{"Out", {"b"}}});
  fused->SetAttr<int32_t>("axis", 1);
  fused->SetAttr<std::string>("act_type", "relu");
}

void Spatial(Seed& s) {
  s.Var("x", {1, 2, 4, 6});
  for (const char* out : {"t", "xs", "p", "v", "i1", "i2", "sh", "g"}) s.Var(out, {});
  s.Var("theta", {2, 2, 3});
  s.Weight<int32_t>("pads", {1, 1, 1, 4}, {1, 0, 2, 1});
  s.Weight<int32_t>("size", {2}, {5, 7});
  s.Weight<int32_t>("h", {1}, {3});
  s.Weight<int32_t>("w", {1}, {9});
  s.Weight<float>("factor", {1}, {1.5f});
  s.Weight<int32_t>("grid", {4}, {2, 2, 5, 6});
  auto* t = s.Op("transpose2", {{"X", {"x"}}}, {{"Out", {"t"}}, {"XShape", {"xs"}}});
  t->SetAttr<Ints>("axis", {0, 1, 3, 2});
  for (const auto& [in, out] : {std::pair{"x", "p"}, {"t", "v"}}) {
    auto* pad = s.Op("pad2d", {{"X", {in}}, {"Paddings", {"pads"}}}, {{"Out", {out}}});
    pad->SetAttr<Ints>("paddings", {1, 1, 2, 2});
    pad->SetAttr<std::string>("mode", "reflect");
    pad->SetAttr<float>("pad_value", 0);
    pad->SetAttr<std::string>("data_format", "NCHW");
    pad->SetAttr<bool>("variable_paddings", std::string(in) == "t");
  }
  auto* v1 = s.Op("bilinear_interp", {{"X", {"x"}}, {"OutSize", {"size"}}, {"Scale", {"factor"}}},
                  {{"Out", {"i1"}}});
  v1->SetAttr<float>("scale", 2);
  v1->SetAttr<bool>("align_corners", false);
  v1->SetAttr<int32_t>("align_mode", 0);
  v1->SetAttr<std::string>("interp_method", "Bilinear");
  auto* v2 =
      s.Op("nearest_interp_v2", {{"X", {"p"}}, {"SizeTensor", {"h", "w"}}}, {{"Out", {"i2"}}});
  v2->SetAttr<Floats>("scale", {2, 3});
  v2->SetAttr<bool>("align_corners", true);
  v2->SetAttr<std::string>("interp_method", "Nearest");
  s.Op("shuffle_channel", {{"X", {"x"}}}, {{"Out", {"sh"}}})->SetAttr<int32_t>("group", 2);
  auto* grid =
      s.Op("affine_grid", {{"Theta", {"theta"}}, {"OutputShape", {"grid"}}}, {{"Output", {"g"}}});
  grid->SetAttr<Ints>("output_shape", {});
}

void Boxes(Seed& s) {
  s.Var("target", {8, 10, 4});
  s.Var("head", {1, 18, 5, 5});
  s.Var("feature", {1, 4, 5, 5});
  s.Var("image", {1, 3, 40, 40});
  for (const char* out : {"decoded", "boxes", "scores", "priors", "variances"}) s.Var(out, {});
  s.Weight<float>("prior", {10, 4}, Floats(40, 1));
  s.Weight<float>("prior_var", {10, 4}, Floats(40, 0.1f));
  s.Weight<int32_t>("img_size", {1, 2}, {40, 40});
  auto* coder =
      s.Op("box_coder",
           {{"PriorBox", {"prior"}}, {"PriorBoxVar", {"prior_var"}}, {"TargetBox", {"target"}}},
           {{"OutputBox", {"decoded"}}});
  coder->SetAttr<std::string>("code_type", "decode_center_size");
  coder->SetAttr<bool>("box_normalized", true);
  coder->SetAttr<int32_t>("axis", 0);
  auto* yolo = s.Op("yolo_box", {{"X", {"head"}}, {"ImgSize", {"img_size"}}},
                    {{"Boxes", {"boxes"}}, {"Scores", {"scores"}}});
  yolo->SetAttr<Ints>("anchors", {10, 13, 16, 30});
  yolo->SetAttr<int32_t>("class_num", 4);
  yolo->SetAttr<float>("conf_thresh", 0.01f);
  yolo->SetAttr<int32_t>("downsample_ratio", 8);
  auto* prior = s.Op("prior_box", {{"Input", {"feature"}}, {"Image", {"image"}}},
                     {{"Boxes", {"priors"}}, {"Variances", {"variances"}}});
  prior->SetAttr<bool>("clip", true);
  prior->SetAttr<Floats>("min_sizes", {8});
  prior->SetAttr<Floats>("max_sizes", {16});
  prior->SetAttr<Floats>("aspect_ratios", {1, 2});
  prior->SetAttr<Floats>("variances", {0.1f, 0.1f, 0.2f, 0.2f});
  prior->SetAttr<float>("offset", 0.5f);
}

void Norms(Seed& s) {
  s.Var("x", {2, 3, 4, 4});
  for (const char* out : {"y", "mo", "vo", "sm", "sv", "i", "ism", "isv", "a"}) s.Var(out, {});
  for (const char* stat : {"scale", "bias", "mean", "var"})
    s.Weight<float>(stat, {3}, Floats(3, 1));
  auto* bn = s.Op("batch_norm",
                  {{"X", {"x"}},
                   {"Scale", {"scale"}},
                   {"Bias", {"bias"}},
                   {"Mean", {"mean"}},
                   {"Variance", {"var"}}},
                  {{"Y", {"y"}},
                   {"MeanOut", {"mo"}},
                   {"VarianceOut", {"vo"}},
                   {"SavedMean", {"sm"}},
                   {"SavedVariance", {"sv"}}});
  bn->SetAttr<bool>("is_test", false);
  bn->SetAttr<float>("epsilon", 1e-5f);
  bn->SetAttr<float>("momentum", 0.9f);
  bn->SetAttr<std::string>("data_layout", "NCHW");
  auto* in = s.Op("instance_norm", {{"X", {"y"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}}},
                  {{"Y", {"i"}}, {"SavedMean", {"ism"}}, {"SavedVariance", {"isv"}}});
  in->SetAttr<float>("epsilon", 1e-5f);
  in->SetAttr<std::string>("activation_type", "relu");
  auto* affine = s.Op("affine_channel", {{"X", {"i"}}, {"Scale", {"scale"}}, {"Bias", {"bias"}}},
                      {{"Out", {"a"}}});
  affine->SetAttr<std::string>("data_layout", "NCHW");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::vector<std::pair<const char*, std::function<void(Seed&)>>> families = {
      {"conv", Conv},
      {"pool", Pool},
      {"dense", Dense},
      {"pointwise", Pointwise},
      {"elementwise", Elementwise},
      {"spatial", Spatial},
      {"boxes", Boxes},
      {"norms", Norms}};
  for (const auto& [name, build] : families) {
    Seed seed;
    build(seed);
    seed.Save(std::string(argv[1]) + "/" + name);
  }
  return 0;
}
