// Models whose ops name OpenCL kernels, through CreateVarsokPredictor,
// against the same model on the engine's x86 and host kernels: copies to the
// device and into images, elementwise add, scale and activations, concat on
// the channels, bilinear resize, transpose, reshape and split, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "visioninfer/lite/api/light_api.h"
#include "visioninfer/lite/api/tests/model_builder.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/fuzz/run_inputs.h"
#include "visioninfer/lite/model_parser/model_parser.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::Blocks;

constexpr auto kImage = DataLayoutType::kImageDefault;

// Pins the op to its OpenCL kernel of that alias, precision and layout.
void OnOpenCL(general::OpDesc* op, const std::string& alias,
              PrecisionType precision = PrecisionType::kFP16, DataLayoutType layout = kImage) {
  op->SetAttr<std::string>(kKernelTypeAttr,
                           KernelBase::SerializeKernelType(
                               op->Type(), alias, Place(TargetType::kOpenCL, precision, layout)));
}

class OpenCLModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CLRuntime::Global()->Init()) GTEST_SKIP() << "no OpenCL device";
  }

  // Adds `desc`; on OpenCL pinned to `alias`, else left to the engine or,
  // with `x86`, pinned to its x86 kernel.
  static void Op(Blocks* m, bool opencl, const Desc& desc, const std::string& alias,
                 bool x86 = false) {
    auto* op = m->Op(0, desc);
    if (opencl) {
      OnOpenCL(op, alias);
    } else if (x86) {
      op->SetAttr<std::string>(
          kKernelTypeAttr,
          KernelBase::SerializeKernelType(
              op->Type(), "def", Place(TargetType::kX86, PrecisionType::kFloat,
                                       DataLayoutType::kNCHW)));
    }
  }

  // Fed host tensor `name` as the image `name` + "_i" (on OpenCL) or as is.
  static std::string ToDevice(Blocks* m, bool opencl, const std::string& name) {
    if (!opencl) return name;
    m->Var(name + "_d", VarDataType::FP32);
    m->Var(name + "_i", VarDataType::FP32);
    OnOpenCL(m->Op(0, Desc("io_copy").In("Input", {name}).Out("Out", {name + "_d"})),
             "host_to_device", PrecisionType::kAny, DataLayoutType::kAny);
    OnOpenCL(m->Op(0, Desc("layout").In("Input", {name + "_d"}).Out("Out", {name + "_i"})),
             "NCHW_to_ImageDefault", PrecisionType::kAny, kImage);
    return name + "_i";
  }

  // The image `name` back as the host tensor `name` + "_h", fetched.
  static void ToHost(Blocks* m, bool opencl, const std::string& name) {
    if (!opencl) {
      m->Output(name);
      return;
    }
    m->Var(name + "_b", VarDataType::FP32);
    m->Var(name + "_h", VarDataType::FP32);
    OnOpenCL(m->Op(0, Desc("layout").In("Input", {name}).Out("Out", {name + "_b"})),
             "ImageDefault_to_NCHW", PrecisionType::kAny, DataLayoutType::kNCHW);
    OnOpenCL(m->Op(0, Desc("io_copy").In("Input", {name + "_b"}).Out("Out", {name + "_h"})),
             "device_to_host", PrecisionType::kAny, DataLayoutType::kAny);
    m->Output(name + "_h");
  }

  // Runs the model on `x` and returns every output.
  static std::vector<std::vector<float>> RunModel(const std::function<void(Blocks*, bool)>& build,
                                                  bool opencl, const std::vector<int64_t>& dims,
                                                  const std::vector<float>& x,
                                                  std::vector<std::vector<int64_t>>* shapes) {
    Blocks m(1);
    m.Input("x", VarDataType::FP32);
    build(&m, opencl);
    auto predictor = m.Build();
    EXPECT_TRUE(predictor);
    if (!predictor) return {};
    auto in = predictor->GetInput(0);
    in->Resize(dims);
    std::copy(x.begin(), x.end(), in->mutable_data<float>());
    predictor->Run();
    std::vector<std::vector<float>> outs;
    shapes->clear();
    for (size_t i = 0; i < predictor->GetOutputNames().size(); ++i) {
      auto out = predictor->GetOutput(static_cast<int>(i));
      shapes->push_back(out->shape());
      const float* data = out->data<float>();
      int64_t n = 1;
      for (int64_t d : out->shape()) n *= d;
      outs.emplace_back(data, data + n);
    }
    return outs;
  }

  static std::vector<float> Input(size_t n) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-3, 3);
    std::vector<float> x(n);
    for (float& v : x) v = u(gen);
    return x;
  }

  // `relative` is the step of the device's element type: 1e-4 for float
  // images, one half-float step (2^-10) where a kernel writes half floats.
  static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want,
                         const std::string& what, double relative = 1e-4) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i], want[i], relative * (1 + std::fabs(want[i]))) << what << " at " << i;
    }
  }
};

// Split has no host kernel: on OpenCL the reshaped tensor is also split, and
// the parts are compared with the host's unsplit tensor.
TEST_F(OpenCLModelsTest, AddConcatResizeTransposeReshapeSplit) {
  const auto build = [](Blocks* m, bool cl) {
    for (const char* v : {"s", "a", "r6", "c", "b", "t", "ts", "r", "rs", "s0", "s1"}) {
      m->Var(v, VarDataType::FP32);
    }
    const std::string x = ToDevice(m, cl, "x");
    Op(m, cl,
       Desc("scale")
           .In("X", {x})
           .Out("Out", {"s"})
           .Attr<float>("scale", 0.5f)
           .Attr<float>("bias", 1.0f)
           .Attr("bias_after_scale", false),
       "def");
    Op(m, cl,
       Desc("elementwise_add")
           .In("X", {x})
           .In("Y", {"s"})
           .Out("Out", {"a"})
           .Attr<int32_t>("axis", -1),
       "def");
    Op(m, cl, Desc("relu6").In("X", {"a"}).Out("Out", {"r6"}).Attr<float>("threshold", 6),
       "ImageDefault");
    Op(m, cl, Desc("concat").In("X", {"a", "s", "r6"}).Out("Out", {"c"}).Attr<int32_t>("axis", 1),
       "ImageDefault");
    Op(m, cl,
       Desc("bilinear_interp")
           .In("X", {"c"})
           .Out("Out", {"b"})
           .Attr<int32_t>("out_h", 6)
           .Attr<int32_t>("out_w", 9)
           .Attr("align_corners", false)
           .Attr<int32_t>("align_mode", 1)
           .Text("interp_method", "bilinear"),
       "ImageDefault");
    Op(m, cl,
       Desc("transpose2")
           .In("X", {"b"})
           .Out("Out", {"t"})
           .Out("XShape", {"ts"})
           .Ints("axis", {0, 2, 3, 1}),
       "image2d");
    Op(m, cl,
       Desc("reshape2")
           .In("X", {"t"})
           .Out("Out", {"r"})
           .Out("XShape", {"rs"})
           .Ints("shape", {1, 18, 3, 9}),
       "image2d");
    ToHost(m, cl, "r");
    if (!cl) return;
    Op(m, cl,
       Desc("split")
           .In("X", {"r"})
           .Out("Out", {"s0", "s1"})
           .Attr<int32_t>("axis", 1)
           .Attr<int32_t>("num", 0)
           .Ints("sections", {5, 13}),
       "def");
    ToHost(m, cl, "s0");
    ToHost(m, cl, "s1");
  };
  const std::vector<int64_t> dims{1, 3, 4, 6};
  const auto x = Input(72);
  std::vector<std::vector<int64_t>> host_shapes, cl_shapes;
  const auto host = RunModel(build, false, dims, x, &host_shapes);
  const auto cl = RunModel(build, true, dims, x, &cl_shapes);
  ASSERT_EQ(host.size(), 1u);
  ASSERT_EQ(cl.size(), 3u);
  EXPECT_EQ(cl_shapes[0], host_shapes[0]);
  ExpectNear(cl[0], host[0], "reshaped");
  EXPECT_EQ(cl_shapes[1], (std::vector<int64_t>{1, 5, 3, 9}));
  EXPECT_EQ(cl_shapes[2], (std::vector<int64_t>{1, 13, 3, 9}));
  // The split only moves data: its parts are the device's tensor exactly.
  EXPECT_EQ(cl[1], std::vector<float>(cl[0].begin(), cl[0].begin() + 5 * 27));
  EXPECT_EQ(cl[2], std::vector<float>(cl[0].begin() + 5 * 27, cl[0].end()));
}

// The whole chain as one model: copy and layout in, conv 3×3 with bias and
// ReLU, pool, add, concat of three on the channels, bilinear resize,
// transpose to NHWC, reshape to a batch of three per image, split, layout
// and copy out; the reference runs every op on its x86 kernel, and the split
// (x86 has none) is the reference's reshaped tensor cut in double loops.
TEST_F(OpenCLModelsTest, TheWholeChainMatchesTheX86Model) {
  constexpr int64_t kC = 3, kM = 4;
  const auto build = [&](Blocks* m, bool cl) {
    for (const char* v : {"conv", "pool", "a", "c", "b", "t", "ts", "r", "rs", "s0", "s1"}) {
      m->Var(v, VarDataType::FP32);
    }
    m->Weight<float>("w", {kM, kC, 3, 3}, Input(kM * kC * 9));
    m->Weight<float>("bias", {kM}, {0.5f, -0.25f, 1.0f, -1.5f});
    m->Weight<float>("k", {kM}, {-1.0f, 0.5f, 2.0f, 0.125f});
    const std::string x = ToDevice(m, cl, "x");
    Op(m, cl,
       Desc("conv2d")
           .In("Input", {x})
           .In("Filter", {"w"})
           .In("Bias", {"bias"})
           .Out("Output", {"conv"})
           .Ints("strides", {1, 1})
           .Ints("paddings", {1, 1})
           .Ints("dilations", {1, 1})
           .Attr<int32_t>("groups", 1)
           .Attr("with_act", true)
           .Text("act_type", "relu"),
       "image2d_pc", true);
    Op(m, cl,
       Desc("pool2d")
           .In("X", {"conv"})
           .Out("Out", {"pool"})
           .Text("pooling_type", "max")
           .Ints("ksize", {2, 2})
           .Attr("global_pooling", false)
           .Ints("strides", {2, 2})
           .Ints("paddings", {0, 0}),
       "image2d", true);
    Op(m, cl,
       Desc("elementwise_add")
           .In("X", {"pool"})
           .In("Y", {"k"})
           .Out("Out", {"a"})
           .Attr<int32_t>("axis", 1),
       "def", true);
    Op(m, cl,
       Desc("concat").In("X", {"a", "pool", "a"}).Out("Out", {"c"}).Attr<int32_t>("axis", 1),
       "ImageDefault", true);
    Op(m, cl,
       Desc("bilinear_interp")
           .In("X", {"c"})
           .Out("Out", {"b"})
           .Attr<int32_t>("out_h", 7)
           .Attr<int32_t>("out_w", 9)
           .Attr("align_corners", false)
           .Attr<int32_t>("align_mode", 0)
           .Text("interp_method", "bilinear"),
       "ImageDefault", true);
    Op(m, cl,
       Desc("transpose2")
           .In("X", {"b"})
           .Out("Out", {"t"})
           .Out("XShape", {"ts"})
           .Ints("axis", {0, 2, 3, 1}),
       "image2d", true);
    Op(m, cl,
       Desc("reshape2")
           .In("X", {"t"})
           .Out("Out", {"r"})
           .Out("XShape", {"rs"})
           .Ints("shape", {-1, 7, 4, 9}),
       "image2d", true);
    ToHost(m, cl, "r");
    if (!cl) return;
    Op(m, cl,
       Desc("split")
           .In("X", {"r"})
           .Out("Out", {"s0", "s1"})
           .Attr<int32_t>("axis", 1)
           .Attr<int32_t>("num", 0)
           .Ints("sections", {2, 5}),
       "def");
    ToHost(m, cl, "s0");
    ToHost(m, cl, "s1");
  };
  // A batch of two also runs every image of the batch through each kernel.
  for (int64_t n : {1, 2}) {
    SCOPED_TRACE(n);
    const std::vector<int64_t> dims{n, kC, 8, 10};
    const auto x = Input(static_cast<size_t>(n * kC * 80));
    std::vector<std::vector<int64_t>> x86_shapes, cl_shapes;
    const auto x86 = RunModel(build, false, dims, x, &x86_shapes);
    const auto cl = RunModel(build, true, dims, x, &cl_shapes);
    ASSERT_EQ(x86.size(), 1u);
    ASSERT_EQ(cl.size(), 3u);
    const int64_t rows = 3 * n;  // 7·9·12 values per image, reshaped to 3×7×4×9
    ASSERT_EQ(x86_shapes[0], (std::vector<int64_t>{rows, 7, 4, 9}));
    EXPECT_EQ(cl_shapes[0], x86_shapes[0]);
    ExpectNear(cl[0], x86[0], "reshaped");
    EXPECT_EQ(cl_shapes[1], (std::vector<int64_t>{rows, 2, 4, 9}));
    EXPECT_EQ(cl_shapes[2], (std::vector<int64_t>{rows, 5, 4, 9}));
    const auto cut = [&](const std::vector<float>& r, int64_t from, int64_t count) {
      std::vector<float> part;
      for (int64_t b = 0; b < rows; ++b) {
        for (int64_t c = from; c < from + count; ++c) {
          for (int64_t i = 0; i < 36; ++i) part.push_back(r[static_cast<size_t>((b * 7 + c) * 36 + i)]);
        }
      }
      return part;
    };
    ExpectNear(cl[1], cut(x86[0], 0, 2), "first part");
    ExpectNear(cl[2], cut(x86[0], 2, 5), "second part");
    // The split only moves data: its parts are the device's tensor exactly.
    EXPECT_EQ(cl[1], cut(cl[0], 0, 2));
    EXPECT_EQ(cl[2], cut(cl[0], 2, 5));
  }
}

// Dropout at inference and box decoding, the priors and their variances
// weights brought to the device, against the same model on x86.
TEST_F(OpenCLModelsTest, DropoutAndBoxDecodingMatchTheX86Model) {
  std::vector<float> prior, var;
  for (int i = 0; i < 3; ++i) {
    const float x0 = 0.1f * static_cast<float>(i);
    prior.insert(prior.end(), {x0, 0.2f, x0 + 0.4f, 0.5f + x0});
    var.insert(var.end(), {0.1f, 0.1f, 0.2f, 0.2f});
  }
  const auto build = [&](Blocks* m, bool cl) {
    for (const char* v : {"d", "mask", "box"}) m->Var(v, VarDataType::FP32);
    m->Weight<float>("pb", {3, 4}, prior);
    m->Weight<float>("pv", {3, 4}, var);
    const std::string x = ToDevice(m, cl, "x");
    const std::string pb = ToDevice(m, cl, "pb");
    const std::string pv = ToDevice(m, cl, "pv");
    auto* dropout = m->Op(0, Desc("dropout")
                                 .In("X", {x})
                                 .Out("Out", {"d"})
                                 .Out("Mask", {"mask"})
                                 .Attr<float>("dropout_prob", 0.3f)
                                 .Attr("is_test", true)
                                 .Attr("fix_seed", false)
                                 .Attr<int32_t>("seed", 0)
                                 .Text("dropout_implementation", "downgrade_in_infer"));
    if (cl) {
      OnOpenCL(dropout, "image2d");
    } else {
      dropout->SetAttr<std::string>(
          kKernelTypeAttr,
          KernelBase::SerializeKernelType("dropout", "def",
                                          Place(TargetType::kX86, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW)));
    }
    Op(m, cl,
       Desc("box_coder")
           .In("PriorBox", {pb})
           .In("PriorBoxVar", {pv})
           .In("TargetBox", {"d"})
           .Out("OutputBox", {"box"})
           .Text("code_type", "decode_center_size")
           .Attr("box_normalized", true)
           .Attr<int32_t>("axis", 0),
       "ImageDefault", true);
    ToHost(m, cl, "box");
  };
  const std::vector<int64_t> dims{5, 3, 4};
  const auto x = Input(60);
  std::vector<std::vector<int64_t>> x86_shapes, cl_shapes;
  const auto x86 = RunModel(build, false, dims, x, &x86_shapes);
  const auto cl = RunModel(build, true, dims, x, &cl_shapes);
  ASSERT_EQ(cl.size(), 1u);
  ASSERT_EQ(x86.size(), 1u);
  EXPECT_EQ(cl_shapes[0], (std::vector<int64_t>{5, 3, 4}));
  EXPECT_EQ(cl_shapes[0], x86_shapes[0]);
  // The box coder's output image holds half floats.
  ExpectNear(cl[0], x86[0], "decoded boxes", 1.0 / 1024);
}

// PReLU and hard swish have no host kernels: they are checked against their
// formulas, the rest against the host model.
TEST_F(OpenCLModelsTest, ScaleAndActivationChains) {
  const std::vector<float> alpha{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  const auto build = [&](Blocks* m, bool cl) {
    for (const char* v : {"s", "r6", "s2", "p", "hs"}) m->Var(v, VarDataType::FP32);
    m->Weight<float>("alpha", {5}, alpha);
    const std::string x = ToDevice(m, cl, "x");
    Op(m, cl,
       Desc("scale")
           .In("X", {x})
           .Out("Out", {"s"})
           .Attr<float>("scale", 1.5f)
           .Attr<float>("bias", -0.5f)
           .Attr("bias_after_scale", true),
       "def");
    Op(m, cl, Desc("relu6").In("X", {"s"}).Out("Out", {"r6"}).Attr<float>("threshold", 6),
       "ImageDefault");
    Op(m, cl,
       Desc("scale")
           .In("X", {"r6"})
           .Out("Out", {"s2"})
           .Attr<float>("scale", -2.0f)
           .Attr<float>("bias", 0.25f)
           .Attr("bias_after_scale", false),
       "def");
    ToHost(m, cl, "s2");
    if (!cl) return;
    Op(m, cl,
       Desc("prelu").In("X", {x}).In("Alpha", {"alpha"}).Out("Out", {"p"}).Text("mode", "channel"),
       "def");
    Op(m, cl,
       Desc("hard_swish")
           .In("X", {"p"})
           .Out("Out", {"hs"})
           .Attr<float>("threshold", 6)
           .Attr<float>("scale", 6)
           .Attr<float>("offset", 3),
       "def");
    ToHost(m, cl, "hs");
  };
  const std::vector<int64_t> dims{2, 5, 3, 4};
  const auto x = Input(120);
  std::vector<std::vector<int64_t>> host_shapes, cl_shapes;
  const auto host = RunModel(build, false, dims, x, &host_shapes);
  const auto cl = RunModel(build, true, dims, x, &cl_shapes);
  ASSERT_EQ(host.size(), 1u);
  ASSERT_EQ(cl.size(), 2u);
  ExpectNear(cl[0], host[0], "scale, relu6, scale");
  std::vector<float> want;
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = x[i];
    const double p = v >= 0 ? v : alpha[i / 12 % 5] * v;
    want.push_back(static_cast<float>(p * std::min(6.0, std::max(0.0, p + 3)) / 6));
  }
  ExpectNear(cl[1], want, "prelu, hard swish");
}

// Pixel shuffle, shuffle channel, expand, batch norm, mean reduction, sin
// and cos on images against the same model on the host and x86 kernels.
TEST_F(OpenCLModelsTest, RearrangeNormaliseReduceAndTrigonometry) {
  const auto build = [](Blocks* m, bool cl) {
    for (const char* v : {"ps", "sc", "ex", "bn", "rm", "si", "co"}) m->Var(v, VarDataType::FP32);
    m->Weight<float>("scale", {8}, {0.5f, 1, 1.5f, 2, -1, 0.25f, 3, 1});
    m->Weight<float>("bias", {8}, {0, 1, -1, 0.5f, 2, -2, 0.25f, 1});
    m->Weight<float>("mean", {8}, {0.1f, -0.2f, 0.3f, 0, 0.5f, -1, 0.2f, 0});
    m->Weight<float>("var", {8}, {1, 0.5f, 2, 0.25f, 1.5f, 3, 0.75f, 1});
    const std::string x = ToDevice(m, cl, "x");
    Op(m, cl,
       Desc("pixel_shuffle").In("X", {x}).Out("Out", {"ps"}).Attr<int32_t>("upscale_factor", 2),
       "image2d");
    Op(m, cl, Desc("shuffle_channel").In("X", {x}).Out("Out", {"sc"}).Attr<int32_t>("group", 4),
       "def");
    Op(m, cl, Desc("expand").In("X", {"ps"}).Out("Out", {"ex"}).Ints("expand_times", {2, 1, 1, 3}),
       "image2d");
    Op(m, cl,
       Desc("batch_norm")
           .In("X", {"sc"})
           .In("Scale", {"scale"})
           .In("Bias", {"bias"})
           .In("Mean", {"mean"})
           .In("Variance", {"var"})
           .Out("Y", {"bn"})
           .Attr<float>("epsilon", 1e-5f)
           .Attr<float>("momentum", 0.9f)
           .Text("data_layout", "NCHW")
           .Attr("is_test", true)
           .Attr("use_global_stats", true),
       "def");
    Op(m, cl,
       Desc("reduce_mean")
           .In("X", {"bn"})
           .Out("Out", {"rm"})
           .Ints("dim", {2})
           .Attr("keep_dim", true),
       "def");
    Op(m, cl, Desc("sin").In("X", {"ex"}).Out("Out", {"si"}), "image2d");
    Op(m, cl, Desc("cos").In("X", {"bn"}).Out("Out", {"co"}), "image2d");
    for (const char* out : {"sc", "rm", "si", "co"}) ToHost(m, cl, out);
  };
  const std::vector<int64_t> dims{1, 8, 3, 4};
  const auto x = Input(96);
  std::vector<std::vector<int64_t>> host_shapes, cl_shapes;
  const auto host = RunModel(build, false, dims, x, &host_shapes);
  const auto cl = RunModel(build, true, dims, x, &cl_shapes);
  ASSERT_EQ(host.size(), 4u);
  ASSERT_EQ(cl.size(), 4u);
  const char* const what[] = {"shuffle_channel", "batch_norm, reduce_mean",
                              "pixel_shuffle, expand, sin", "batch_norm, cos"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cl_shapes[i], host_shapes[i]) << what[i];
    // The device's native sin and cos are looser than its arithmetic.
    for (size_t j = 0; j < cl[i].size() && j < host[i].size(); ++j) {
      EXPECT_NEAR(cl[i][j], host[i][j], 1e-3 * (1 + std::fabs(host[i][j]))) << what[i] << " " << j;
    }
    EXPECT_EQ(cl[i].size(), host[i].size()) << what[i];
  }
}

// Slice on float device buffers against the x86 slice of the same model.
TEST_F(OpenCLModelsTest, SliceOnDeviceBuffers) {
  const auto build = [](Blocks* m, bool cl) {
    m->Var("sl", VarDataType::FP32);
    std::string x = "x";
    if (cl) {
      m->Var("x_d", VarDataType::FP32);
      m->Var("sl_h", VarDataType::FP32);
      OnOpenCL(m->Op(0, Desc("io_copy").In("Input", {"x"}).Out("Out", {"x_d"})), "host_to_device",
               PrecisionType::kAny, DataLayoutType::kAny);
      x = "x_d";
    }
    auto* slice = m->Op(0, Desc("slice")
                               .In("Input", {x})
                               .Out("Out", {"sl"})
                               .Ints("axes", {1, 3})
                               .Ints("starts", {-2, 1})
                               .Ints("ends", {2147483647, 5})
                               .Ints("decrease_axis", {})
                               .Ints("infer_flags", {1, 1}));
    if (!cl) {
      m->Output("sl");
      return;
    }
    OnOpenCL(slice, "def", PrecisionType::kFloat, DataLayoutType::kNCHW);
    OnOpenCL(m->Op(0, Desc("io_copy").In("Input", {"sl"}).Out("Out", {"sl_h"})), "device_to_host",
             PrecisionType::kAny, DataLayoutType::kAny);
    m->Output("sl_h");
  };
  const std::vector<int64_t> dims{2, 5, 3, 6};
  const auto x = Input(180);
  std::vector<std::vector<int64_t>> host_shapes, cl_shapes;
  const auto host = RunModel(build, false, dims, x, &host_shapes);
  const auto cl = RunModel(build, true, dims, x, &cl_shapes);
  ASSERT_EQ(cl.size(), 1u);
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(cl_shapes[0], (std::vector<int64_t>{2, 2, 3, 4}));
  EXPECT_EQ(cl_shapes[0], host_shapes[0]);
  EXPECT_EQ(cl[0], host[0]);
}

// A mean without its kept axes gives Out a lower rank; the next kernel and
// the way back read it in the layout of that shape.
TEST_F(OpenCLModelsTest, AMeanWithoutKeptAxesFeedsTheNextKernel) {
  const auto build = [](Blocks* m, bool cl) {
    for (const char* v : {"mc", "mr", "mh"}) m->Var(v, VarDataType::FP32);
    const std::string x = ToDevice(m, cl, "x");
    Op(m, cl,
       Desc("reduce_mean").In("X", {x}).Out("Out", {"mc"}).Ints("dim", {1}).Attr("keep_dim", false),
       "def");
    Op(m, cl, Desc("relu").In("X", {"mc"}).Out("Out", {"mr"}), "ImageDefault");
    Op(m, cl,
       Desc("reduce_mean").In("X", {x}).Out("Out", {"mh"}).Ints("dim", {2}).Attr("keep_dim", false),
       "def");
    for (const char* out : {"mr", "mh"}) ToHost(m, cl, out);
  };
  const std::vector<int64_t> dims{2, 7, 3, 4};
  const auto x = Input(168);
  std::vector<std::vector<int64_t>> host_shapes, cl_shapes;
  const auto host = RunModel(build, false, dims, x, &host_shapes);
  const auto cl = RunModel(build, true, dims, x, &cl_shapes);
  ASSERT_EQ(host.size(), 2u);
  ASSERT_EQ(cl.size(), 2u);
  EXPECT_EQ(host_shapes[0], (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(host_shapes[1], (std::vector<int64_t>{2, 7, 4}));
  EXPECT_EQ(cl_shapes, host_shapes);
  ExpectNear(cl[0], host[0], "reduce_mean over C, relu");
  ExpectNear(cl[1], host[1], "reduce_mean over H");
}

// The OpenCL fuzzer's seeds, fed as it feeds them, run to the end; the inputs
// that once broke the engine are refused.
TEST_F(OpenCLModelsTest, TheFuzzerSeedsRunToTheEnd) {
  // A host kernel handed a tensor left on the device; a convolution handed a
  // buffer where it reads an image; a layout kernel handed host memory.
  const std::set<std::string> refused = {"opencl_slice_on_host.nb", "conv_input_holding_a_buffer",
                                         "layout_input_left_on_the_host"};
  const std::filesystem::path corpus =
      (std::filesystem::path(VELACORD_TEST_DATA) / "../../../../fuzz/corpus/opencl_model")
          .lexically_normal();
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    const std::string bytes = read.str();
    general::ProgramDesc program;
    Scope scope;
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    LightPredictor predictor(bytes, true);
    fuzzing::FeedRunInputs(program, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           &predictor);
    if (refused.count(entry.path().filename().string())) {
      EXPECT_THROW(predictor.program()->Run(), std::exception) << entry.path().filename();
    } else {
      EXPECT_NO_THROW(predictor.program()->Run()) << entry.path().filename();
    }
    ++seeds;
  }
  EXPECT_EQ(seeds, 11);
}

}  // namespace
}  // namespace varsok::lite
