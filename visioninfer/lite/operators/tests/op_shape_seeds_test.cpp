// The seeds of the operator-shape fuzzer start from models that work: every
// operator of every seed attaches, passes its check and infers its shapes,
// so that mutations begin on the paths that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "visioninfer/lite/api/light_api.h"
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/fuzz/declared_shape.h"
#include "visioninfer/lite/fuzz/run_inputs.h"
#include "visioninfer/lite/kernels/x86/tests/gru_reference.h"
#include "visioninfer/lite/model_parser/model_parser.h"

namespace varsok::lite {
namespace {

using Dims = std::vector<int64_t>;

// From the predictor tests' data folder, which need not exist, to the corpora.
const std::filesystem::path kCorpora =
    (std::filesystem::path(VELACORD_TEST_DATA) / "../../../../fuzz/corpus").lexically_normal();
const std::filesystem::path kCorpus = kCorpora / "op_shape";

std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Fuzz inputs that once broke an operator: one of their operators refuses
// them, with no undefined behaviour on the way.
const std::set<std::string> kFaultInputs = {
    "assign_value_shape_past_64_bits.nb",  // a shape whose product passes 64 bits
};

TEST(OpShapeSeedsTest, EveryOperatorOfEverySeedAttachesChecksAndInfers) {
  int seeds = 0, refused_faults = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    const bool fault = kFaultInputs.count(entry.path().filename().string()) > 0;
    auto program = std::make_shared<general::ProgramDesc>();
    Scope scope;
    LoadModelNaiveFromMemory(Read(entry.path()), &scope, program.get());
    fuzzing::DeclareTensors(*program, &scope);
    const auto* block = program->GetBlock<general::BlockDesc>(0);
    for (size_t i = 0; i < block->OpsSize(); ++i) {
      const auto* desc = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
      SCOPED_TRACE(entry.path().filename().string() + ": " + desc->Type());
      auto op = OpLiteFactory::Global().Create(desc->Type());
      op->SetProgramDesc(program);
      bool accepted = false;
      try {
        accepted = op->Attach(*desc, &scope) && op->CheckShape() && op->InferShape();
      } catch (const std::exception&) {
      }
      if (fault) {
        refused_faults += accepted ? 0 : 1;
      } else {
        EXPECT_TRUE(accepted);
      }
    }
    if (!fault) ++seeds;
  }
  EXPECT_GE(seeds, 30);
  EXPECT_GE(refused_faults, static_cast<int>(kFaultInputs.size()));
}

// The model-run seeds of the host kernels build and run on their declared inputs.
TEST(OpShapeSeedsTest, HostKernelModelSeedsRun) {
  for (const char* name : {"flatten_gather_shape.nb", "reduce_all_bool.nb",
                           "unstack_last_axis.nb", "is_empty.nb"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Read(kCorpora / "model" / name);
    LightPredictor predictor(bytes, true);
    TensorLite* input = predictor.GetInput(0);
    if (std::string(name) == "reduce_all_bool.nb") {
      input->Resize(Dims{2, 3, 4});
      bool* x = input->mutable_data<bool>();
      for (int i = 0; i < 24; ++i) x[i] = i != 5;
    } else if (std::string(name) == "unstack_last_axis.nb" || std::string(name) == "is_empty.nb") {
      input->Resize(Dims{2, 3});
      float* x = input->mutable_data<float>();
      for (int i = 0; i < 6; ++i) x[i] = static_cast<float>(i);
    } else {
      input->Resize(Dims{2, 3, 4, 5});
      float* x = input->mutable_data<float>();
      for (int i = 0; i < 120; ++i) x[i] = static_cast<float>(i);
    }
    EXPECT_NO_THROW(predictor.program()->Run());
    EXPECT_GT(predictor.GetOutput(0)->numel(), 0);
  }
}

// The seeds of the comparison, logical, CRF, CTC, pixel shuffle, where_index
// and one-hot kernels run, the integer kernels picked by their kernel type.
TEST(OpShapeSeedsTest, SecondHostKernelSeedsRun) {
  LightPredictor compare(Read(kCorpora / "model" / "compare_logical.nb"), true);
  TensorLite* x = compare.GetInput(0);
  x->Resize(Dims{2, 3});
  for (int i = 0; i < 6; ++i) x->mutable_data<float>()[i] = static_cast<float>(i - 3);
  TensorLite* ids = compare.GetInput(1);
  ids->Resize(Dims{4});
  for (int i = 0; i < 4; ++i) ids->mutable_data<int64_t>()[i] = i - 2;
  compare.program()->Run();
  const TensorLite* neither = compare.GetOutput(0);
  ASSERT_EQ(neither->numel(), 6);
  // x < y holds on the first row only.
  EXPECT_EQ(std::vector<bool>(neither->data<bool>(), neither->data<bool>() + 6),
            (std::vector<bool>{false, false, false, true, true, true}));
  const TensorLite* ge = compare.GetOutput(1);
  ASSERT_EQ(ge->numel(), 4);
  EXPECT_EQ(std::vector<bool>(ge->data<bool>(), ge->data<bool>() + 4),
            (std::vector<bool>{false, false, true, true}));

  LightPredictor crf(Read(kCorpora / "model" / "crf_decoding_padded.nb"), true);
  TensorLite* emission = crf.GetInput(0);
  emission->Resize(Dims{2, 3, 3});
  for (int i = 0; i < 18; ++i) emission->mutable_data<float>()[i] = static_cast<float>(i % 4);
  crf.program()->Run();
  const TensorLite* path = crf.GetOutput(0);
  ASSERT_EQ(path->dims().data(), (Dims{6, 1}));
  const int64_t* tags = path->data<int64_t>();
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(tags[i] >= 0 && tags[i] < 3) << i;
  // Past the second sequence's single row nothing is decoded.
  EXPECT_EQ(tags[4], 0);
  EXPECT_EQ(tags[5], 0);

  LightPredictor ctc(Read(kCorpora / "model" / "ctc_align_padded.nb"), true);
  TensorLite* tokens = ctc.GetInput(0);
  tokens->Resize(Dims{2, 4});
  const int64_t rows[] = {1, 1, 0, 2, 3, 0, 0, 0};
  std::copy(std::begin(rows), std::end(rows), tokens->mutable_data<int64_t>());
  ctc.program()->Run();
  const TensorLite* aligned = ctc.GetOutput(0);
  ASSERT_EQ(aligned->numel(), 8);
  EXPECT_EQ(std::vector<int64_t>(aligned->data<int64_t>(), aligned->data<int64_t>() + 8),
            (std::vector<int64_t>{1, 2, 9, 9, 3, 9, 9, 9}));
  const TensorLite* kept = ctc.GetOutput(1);
  ASSERT_EQ(kept->numel(), 2);
  EXPECT_EQ(kept->data<int64_t>()[0], 2);
  EXPECT_EQ(kept->data<int64_t>()[1], 1);

  LightPredictor shuffle(Read(kCorpora / "model" / "shuffle_where_one_hot.nb"), true);
  TensorLite* image = shuffle.GetInput(0);
  image->Resize(Dims{1, 4, 2, 2});
  for (int i = 0; i < 16; ++i) image->mutable_data<float>()[i] = i % 3 == 0 ? 0.0f : 1.0f;
  shuffle.program()->Run();
  EXPECT_EQ(shuffle.GetOutput(0)->dims().data(), (Dims{1, 1, 4, 4}));
  // Six of the sixteen values are 0.
  EXPECT_EQ(shuffle.GetOutput(1)->dims().data(), (Dims{10, 4}));
  const TensorLite* one_hot = shuffle.GetOutput(2);
  ASSERT_EQ(one_hot->dims().data(), (Dims{3, 3}));
  EXPECT_EQ(std::vector<float>(one_hot->data<float>(), one_hot->data<float>() + 9),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 1, 0}));
}

TEST(OpShapeSeedsTest, PrintAndUniformRandomSeedRuns) {
  LightPredictor predictor(Read(kCorpora / "model" / "print_uniform_random.nb"), true);
  TensorLite* x = predictor.GetInput(0);
  x->Resize(Dims{2, 3});
  for (int i = 0; i < 6; ++i) x->mutable_data<float>()[i] = static_cast<float>(i);
  std::vector<std::string> texts;
  for (int run = 0; run < 2; ++run) {
    testing::internal::CaptureStdout();
    predictor.program()->Run();
    texts.push_back(testing::internal::GetCapturedStdout());
  }
  EXPECT_EQ(texts[0],
            "Variable: x\n  - message: seed\n  - lod: {}\n  - place: host\n"
            "  - shape: {2,3}\n  - layout: NCHW\n  - dtype: float\n  - data: [0 1 2 3]\n");
  EXPECT_EQ(texts[1], "") << "first_n 1 prints once";
  const TensorLite* copied = predictor.GetOutput(0);
  ASSERT_EQ(copied->numel(), 6);
  EXPECT_EQ(copied->data<float>()[5], 5.0f);
  const TensorLite* drawn = predictor.GetOutput(1);
  ASSERT_EQ(drawn->dims().data(), (Dims{2, 5}));
  std::minstd_rand g(7);
  for (int i = 0; i < 10; ++i) {
    const float u = static_cast<float>(static_cast<int64_t>(g()) - 1) * 0x1p-31f;
    EXPECT_EQ(drawn->data<float>()[i], -1.0f + 2.0f * u) << i;
  }
}

// The seeds of the detection, window, array and conditional kernels run on
// their declared inputs and give the values their models mean.
TEST(OpShapeSeedsTest, ThirdHostKernelSeedsRun) {
  LightPredictor detection(Read(kCorpora / "model" / "detection_host.nb"), true);
  TensorLite* deltas = detection.GetInput(0);
  deltas->Resize(Dims{1, 4, 4});
  std::fill_n(deltas->mutable_data<float>(), 16, 0.0f);
  TensorLite* scores = detection.GetInput(1);
  scores->Resize(Dims{1, 2, 4});
  const float s[] = {0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f};
  std::copy(std::begin(s), std::end(s), scores->mutable_data<float>());
  detection.program()->Run();
  // Zero deltas decode to the priors: class 0 keeps prior 0, class 1 prior 2.
  const TensorLite* nms = detection.GetOutput(0);
  ASSERT_EQ(nms->dims().data(), (Dims{2, 6}));
  EXPECT_EQ(std::vector<float>(nms->data<float>(), nms->data<float>() + 12),
            (std::vector<float>{0, 0.9f, 0, 0, 9, 9, 1, 0.5f, 20, 0, 29, 9}));
  EXPECT_EQ(detection.GetOutput(1)->data<int32_t>()[1], 2);
  EXPECT_GT(detection.GetOutput(2)->dims()[0], 0);
  EXPECT_EQ(detection.GetOutput(2)->data<float>()[0], 1.0f) << "1-based labels";

  LightPredictor windows(Read(kCorpora / "model" / "slice_pad_expand.nb"), true);
  TensorLite* x = windows.GetInput(0);
  x->Resize(Dims{1, 1, 2, 3, 4});
  for (int i = 0; i < 24; ++i) x->mutable_data<float>()[i] = static_cast<float>(i);
  TensorLite* ids = windows.GetInput(1);
  ids->Resize(Dims{6});
  for (int i = 0; i < 6; ++i) ids->mutable_data<int64_t>()[i] = int64_t{10} * i;
  TensorLite* seq = windows.GetInput(2);
  seq->Resize(Dims{2, 5, 3});
  for (int i = 0; i < 30; ++i) seq->mutable_data<float>()[i] = static_cast<float>(i);
  windows.program()->Run();
  EXPECT_EQ(windows.GetOutput(0)->dims().data(), (Dims{1, 1, 3, 4, 7}));
  const TensorLite* sliced = windows.GetOutput(1);
  // From 5 back to −1 by 2, gathered from one past the end: 4, 2, 0 mirrored.
  ASSERT_EQ(sliced->numel(), 3);
  EXPECT_EQ(std::vector<int64_t>(sliced->data<int64_t>(), sliced->data<int64_t>() + 3),
            (std::vector<int64_t>{40, 20, 0}));
  const TensorLite* cropped = windows.GetOutput(2);
  ASSERT_EQ(cropped->dims().data(), (Dims{1, 1, 2, 2, 2}));
  EXPECT_EQ(cropped->data<float>()[0], 5.0f);
  const TensorLite* broadcast = windows.GetOutput(3);
  ASSERT_EQ(broadcast->numel(), 24);
  EXPECT_EQ(broadcast->data<int32_t>()[23], 3);
  EXPECT_EQ(windows.GetOutput(4)->dims().data(), (Dims{6, 3}));
  EXPECT_EQ(windows.GetOutput(5)->dims().data(), (Dims{1, 2, 4, 4}));

  LightPredictor arrays(Read(kCorpora / "model" / "arrays_conditional.nb"), true);
  TensorLite* a = arrays.GetInput(0);
  a->Resize(Dims{2, 3});
  for (int i = 0; i < 6; ++i) a->mutable_data<float>()[i] = static_cast<float>(i + 1);
  arrays.program()->Run();
  EXPECT_EQ(arrays.GetOutput(0)->data<float>()[5], 6.0f) << "the sub-block ran";
  EXPECT_EQ(arrays.GetOutput(1)->data<float>()[0], 1.0f);
  EXPECT_EQ(arrays.GetOutput(2)->dims().data(), (Dims{2, 2, 3}));
}


TEST(OpShapeSeedsTest, X86KernelSeedRuns) {
  LightPredictor model(Read(kCorpora / "model" / "x86_elementwise_cast.nb"), true);
  TensorLite* x = model.GetInput(0);
  x->Resize(Dims{2, 3, 4});
  std::fill_n(x->mutable_data<float>(), 24, 1.0f);
  model.program()->Run();
  // 2 · (1 + 0.5) survives the half trip; four sigmoids of it and four relu6
  // of 1, each weighted 0.125, then leaky_relu with alpha 2 doubles it.
  const TensorLite* out = model.GetOutput(0);
  ASSERT_EQ(out->dims().data(), (Dims{2, 3, 5}));
  const double y = 0.125 * (4 / (1 + std::exp(-3.0)) + 4);
  EXPECT_NEAR(out->data<float>()[29], 2 * y, 1e-5);
  const double th = std::tanh(1.0);
  const double gelu = 0.5 * th * (1 + std::erf(th / std::sqrt(2.0)));
  EXPECT_NEAR(model.GetOutput(1)->data<float>()[23], gelu / (gelu + 1), 1e-6);
}

TEST(OpShapeSeedsTest, X86ConvolutionAndReductionSeedsRun) {
  LightPredictor conv(Read(kCorpora / "model" / "x86_conv_pool.nb"), true);
  TensorLite* x = conv.GetInput(0);
  x->Resize(Dims{1, 3, 8, 8});
  for (int i = 0; i < 192; ++i) x->mutable_data<float>()[i] = 0.01f * static_cast<float>(i % 17);
  conv.program()->Run();
  const TensorLite* probs = conv.GetOutput(0);
  ASSERT_EQ(probs->dims().data(), (Dims{1, 8}));
  double total = 0;
  for (int i = 0; i < 8; ++i) total += probs->data<float>()[i];
  EXPECT_NEAR(total, 1.0, 1e-5);
  EXPECT_EQ(conv.GetOutput(1)->dims().data(), (Dims{1, 12, 2, 4}));

  LightPredictor reduce(Read(kCorpora / "model" / "x86_reduce_transpose.nb"), true);
  TensorLite* r = reduce.GetInput(0);
  r->Resize(Dims{2, 3, 4});
  for (int i = 0; i < 24; ++i) r->mutable_data<float>()[i] = 0.1f * static_cast<float>(i);
  reduce.program()->Run();
  // Each softmax group of 3 sums to 1, so every mean over it and the
  // transposed axis is a third.
  const TensorLite* mean = reduce.GetOutput(0);
  ASSERT_EQ(mean->dims().data(), (Dims{1, 2, 1}));
  EXPECT_NEAR(mean->data<float>()[0], 1.0 / 3, 1e-6);
  EXPECT_NEAR(mean->data<float>()[1], 1.0 / 3, 1e-6);
  const TensorLite* inference = reduce.GetOutput(2);
  ASSERT_EQ(inference->dims().data(), (Dims{4, 3}));
  EXPECT_EQ(reduce.GetOutput(1)->dims().data(), (Dims{4, 3}));
}

TEST(OpShapeSeedsTest, X86MatMulResizeAndBoxSeedRuns) {
  LightPredictor model(Read(kCorpora / "model" / "x86_matmul_resize_boxes.nb"), true);
  TensorLite* x = model.GetInput(0);
  x->Resize(Dims{1, 2, 3, 4});
  for (int i = 0; i < 24; ++i) x->mutable_data<float>()[i] = 0.1f * static_cast<float>(i);
  model.program()->Run();
  EXPECT_EQ(model.GetOutput(0)->dims().data(), (Dims{2, 3, 5}));
  EXPECT_EQ(model.GetOutput(1)->dims().data(), (Dims{1, 2, 5, 6}));
  EXPECT_EQ(model.GetOutput(2)->dims().data(), (Dims{1, 2, 6, 8}));
  // Two sizes, two ratios, densities 2 and 1: (4 + 1) · 2 priors a cell.
  const TensorLite* priors = model.GetOutput(3);
  ASSERT_EQ(priors->dims().data(), (Dims{3, 4, 10, 4}));
  for (int64_t i = 0; i < priors->numel(); ++i) {
    ASSERT_GE(priors->data<float>()[i], 0.0f);
    ASSERT_LE(priors->data<float>()[i], 1.0f);
  }
  EXPECT_EQ(model.GetOutput(4)->dims().data(), (Dims{3, 5, 4}));
  EXPECT_EQ(model.GetOutput(5)->dims().data(), (Dims{3, 5, 4}));
}


// A seed as the model-run fuzzer runs it: fed the fuzzer's way, with the LoD
// its own tail gives. Returns whether the run got to the end.
bool RunAsTheFuzzerDoes(const std::string& bytes, std::unique_ptr<LightPredictor>* out) {
  general::ProgramDesc program;
  Scope scope;
  LoadModelNaiveFromMemory(bytes, &scope, &program);
  auto predictor = std::make_unique<LightPredictor>(bytes, true);
  fuzzing::FeedRunInputs(program, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                         predictor.get());
  bool finished = true;
  try {
    predictor->program()->Run();
  } catch (const std::exception&) {
    finished = false;
  }
  *out = std::move(predictor);
  return finished;
}

const TensorLite& VarTensor(LightPredictor& predictor, const std::string& name) {
  Variable* var = predictor.program()->exec_scope()->FindVar(name);
  if (var == nullptr) var = predictor.scope()->FindVar(name);
  EXPECT_NE(var, nullptr) << name;
  return *var->GetMutable<TensorLite>();
}

// Parameters keep no LoD, so the seeds feed their sequences and carry the
// fed LoDs in their tails: run as the fuzzer runs them, every kernel works
// on real sequences.
TEST(OpShapeSeedsTest, X86GruSeedReachesTheKernelInTheRunFuzzer) {
  std::unique_ptr<LightPredictor> run;
  EXPECT_TRUE(RunAsTheFuzzerDoes(Read(kCorpora / "model" / "x86_gru_sequence_pool.nb"), &run));
  ASSERT_EQ(VarTensor(*run, "proj").lod(), (LoD{{0, 3, 4}}));
  // The GRU's states are the reference recurrence of the fed projections.
  std::vector<float> proj(96);
  for (int j = 0; j < 96; ++j) proj[j] = static_cast<float>(j % 7) - 3;
  const kernels::x86::testing::GruCase c{{0, 3, 4}, 8, true, true, true, true, "sigmoid", "tanh"};
  const auto want = kernels::x86::testing::GruReference(
      c, proj, std::vector<float>(192, 0.01f), std::vector<float>(24, 0.1f),
      std::vector<float>(16, 0.2f));
  const TensorLite& hidden = VarTensor(*run, "hidden");
  ASSERT_EQ(hidden.dims().data(), (Dims{4, 8}));
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(hidden.data<float>()[i], want[i], 1e-5) << i;
  const TensorLite& sum = VarTensor(*run, "sum");
  ASSERT_EQ(sum.dims().data(), (Dims{2, 8}));
  EXPECT_NEAR(sum.data<float>()[0], want[0] + want[8] + want[16], 1e-5);
}

TEST(OpShapeSeedsTest, X86SequenceAndSearchSeedsRunTheirKernels) {
  std::unique_ptr<LightPredictor> run;
  EXPECT_TRUE(RunAsTheFuzzerDoes(Read(kCorpora / "model" / "x86_sequence_kernels.nb"), &run));
  EXPECT_EQ(VarTensor(*run, "rev").data<float>()[0], VarTensor(*run, "seq").data<float>()[4]);
  EXPECT_EQ(VarTensor(*run, "expanded").dims().data(), (Dims{6, 4}));
  EXPECT_EQ(VarTensor(*run, "conv").dims().data(), (Dims{6, 3}));
  EXPECT_EQ(VarTensor(*run, "emb").dims().data(), (Dims{8, 4}));
  EXPECT_EQ(VarTensor(*run, "padding").data<float>()[3], 3.0f);
  EXPECT_EQ(VarTensor(*run, "padding").data<float>()[7], 0.0f);
  EXPECT_EQ(VarTensor(*run, "reshaped").lod(), (LoD{{0, 1, 3}}));
  EXPECT_EQ(VarTensor(*run, "joined").lod(), (LoD{{0, 3, 12}}));
  EXPECT_EQ(VarTensor(*run, "rev_x").lod(), (LoD{{0, 1, 6}}));

  EXPECT_TRUE(RunAsTheFuzzerDoes(Read(kCorpora / "model" / "x86_search.nb"), &run));
  EXPECT_EQ(VarTensor(*run, "mm").lod(), (LoD{{0, 12, 18}, {0, 2, 5}, {0, 3, 4}}));
  EXPECT_EQ(VarTensor(*run, "conv").numel(), 18);
  EXPECT_EQ(VarTensor(*run, "pool").dims().data(), (Dims{5, 4}));
  EXPECT_EQ(VarTensor(*run, "seq_fc").dims().data(), (Dims{5, 3}));
  EXPECT_EQ(VarTensor(*run, "grnn").dims().data(), (Dims{5, 3}));
  // Fed keys [-3, -2] and [-1, 0]: the second pads from column 1.
  EXPECT_EQ(VarTensor(*run, "masked").data<float>()[4], 1.0f);
  EXPECT_EQ(VarTensor(*run, "masked").data<float>()[5], -1000.0f);
  EXPECT_EQ(VarTensor(*run, "aligned").dims().data(), (Dims{6, 5}));
  EXPECT_EQ(VarTensor(*run, "depadded").dims().data(), (Dims{5, 2}));
  EXPECT_EQ(VarTensor(*run, "mm_x").lod()[0], (std::vector<uint64_t>{0, 6, 14}));
  EXPECT_EQ(VarTensor(*run, "grnn_x").dims().data(), (Dims{5, 3}));
}


// One operation of a seed with one of its outputs renamed to one of its
// inputs, as a model may name them.
struct Alias {
  std::string seed;
  size_t op;
  std::string param;
  size_t index;
  std::string input;
};

// Every such renaming of every operation of the seeds in a folder.
std::vector<Alias> EveryAlias(const std::filesystem::path& folder, bool skip_feed_fetch) {
  std::vector<Alias> aliases;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    general::ProgramDesc program;
    Scope scope;
    LoadModelNaiveFromMemory(Read(entry.path()), &scope, &program);
    const auto* block = program.GetBlock<general::BlockDesc>(0);
    for (size_t i = 0; i < block->OpsSize(); ++i) {
      const auto* desc = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
      if (skip_feed_fetch && (desc->Type() == "feed" || desc->Type() == "fetch")) continue;
      std::set<std::string> inputs;
      for (const auto& [param, names] : desc->inputs()) inputs.insert(names.begin(), names.end());
      for (const auto& [param, names] : desc->outputs()) {
        for (size_t j = 0; j < names.size(); ++j) {
          for (const auto& input : inputs) {
            if (names[j] != input) {
              aliases.push_back({entry.path().filename().string(), i, param, j, input});
            }
          }
        }
      }
    }
  }
  return aliases;
}

std::string Describe(const Alias& a) {
  return a.seed + " op " + std::to_string(a.op) + ": " + a.param + "[" + std::to_string(a.index) +
         "] = " + a.input;
}

// Attaches, checks and infers one operation of a seed as the fuzzer does.
// With `copy`, the renamed output is left as it was and given a copy of the
// input first, so that it starts as the renamed one would. The shapes of the
// outputs in order, or nothing when the operation refuses.
std::optional<std::vector<Dims>> InferOutputs(const std::string& bytes, const Alias& a, bool copy) {
  auto program = std::make_shared<general::ProgramDesc>();
  Scope scope;
  LoadModelNaiveFromMemory(bytes, &scope, program.get());
  fuzzing::DeclareTensors(*program, &scope);
  general::OpDesc desc =
      *program->GetBlock<general::BlockDesc>(0)->GetOp<general::OpDesc>(static_cast<int32_t>(a.op));
  if (copy) {
    Variable* input = scope.FindVar(a.input);
    Variable* output = scope.FindVar(desc.Output(a.param)[a.index]);
    if (input == nullptr || !input->IsType<TensorLite>() || output == nullptr ||
        !output->IsType<TensorLite>()) {
      return std::nullopt;
    }
    output->GetMutable<TensorLite>()->CopyDataFrom(input->Get<TensorLite>());
  } else {
    std::vector<std::string> names = desc.Output(a.param);
    names[a.index] = a.input;
    desc.SetOutput(a.param, names);
  }
  auto op = OpLiteFactory::Global().Create(desc.Type());
  op->SetProgramDesc(program);
  try {
    if (!op->Attach(desc, &scope) || !op->CheckShape() || !op->InferShape()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::vector<Dims> shapes;
  for (const auto& [param, names] : desc.outputs()) {
    for (const auto& name : names) {
      Variable* var = scope.FindVar(name);
      shapes.push_back(var != nullptr && var->IsType<TensorLite>()
                           ? var->Get<TensorLite>().dims().data()
                           : Dims{});
    }
  }
  return shapes;
}

// Renamings that once changed an input's shape under a reference before the
// operation had read all of it (or read past its end): each must still be
// among those the sweep below tries.
const std::vector<Alias> kOnceReadAfterWritten = {
    {"norms.nb", 0, "MeanOut", 0, "x"},                          // batch_norm
    {"norms.nb", 0, "SavedVariance", 0, "x"},                    // batch_norm
    {"activations_norms.nb", 9, "SavedMean", 0, "x"},            // group_norm
    {"sequences.nb", 12, "Out_emb_padding", 0, "seq"},           // search_group_padding
    {"lod_lstm_deformable.nb", 2, "Hidden", 0, "x"},             // lstm
    {"lod_lstm_deformable.nb", 2, "BatchCellPreAct", 0, "x"},    // lstm
    {"spatial.nb", 0, "Out", 0, "x"},                            // transpose2
    {"search_match.nb", 6, "pad_begin", 0, "att"},               // attention_padding_mask
    {"search_match.nb", 7, "pad_begin", 0, "att"},               // search_attention_padding_mask
    {"reshape_gather.nb", 1, "Out", 0, "x"},                     // flatten2
    {"reshape_gather.nb", 2, "Out", 0, "x"},                     // flatten_contiguous_range
    {"recurrent.nb", 0, "Out", 0, "pre"},                        // rnn
};

// Renamings whose definition reads the input's shape after sizing that
// output, by its own order of steps: group_norm gives Y X's dimensions once
// the statistics are sized, so X named as one of them gives Y their shape.
const std::vector<Alias> kReadAfterWrittenByOrder = {
    {"activations_norms.nb", 9, "SavedMean", 0, "x"},
    {"activations_norms.nb", 9, "SavedVariance", 0, "x"},
};

// A model may name one tensor as an operation's input and output. Shape
// inference then gives every output the shape it gives when the output is a
// separate copy of that input, or refuses; it never reads an input's shape
// after it changed it (nor past its end), unless its steps say so.
TEST(OpShapeSeedsTest, AnOutputNamedAsAnInputInfersAsFromACopy) {
  const std::vector<Alias> aliases = EveryAlias(kCorpus, false);
  for (const Alias& once : kOnceReadAfterWritten) {
    EXPECT_TRUE(std::any_of(aliases.begin(), aliases.end(), [&](const Alias& a) {
      return Describe(a) == Describe(once);
    })) << Describe(once);
  }
  int compared = 0;
  for (const Alias& a : aliases) {
    SCOPED_TRACE(Describe(a));
    const std::string bytes = Read(kCorpus / a.seed);
    const auto aliased = InferOutputs(bytes, a, false);
    const auto copied = InferOutputs(bytes, a, true);
    if (!aliased || !copied) continue;
    ++compared;
    if (std::any_of(kReadAfterWrittenByOrder.begin(), kReadAfterWrittenByOrder.end(),
                    [&](const Alias& o) { return Describe(a) == Describe(o); })) {
      EXPECT_EQ(aliased->back(), aliased->front());
      continue;
    }
    EXPECT_EQ(*aliased, *copied);
  }
  EXPECT_GE(compared, 300);
}

// The same renamings in the models of a fuzzer's corpus, run as the
// model-run fuzzer runs them: a kernel works in place or refuses; it never
// reads an input whose memory it replaced by writing the output. The count of
// renamed models that were built and run.
int RunEveryAlias(const std::filesystem::path& folder) {
  const std::vector<Alias> aliases = EveryAlias(folder, true);
  const std::string file = ::testing::TempDir() + "alias_model";
  int ran = 0;
  for (const Alias& a : aliases) {
    SCOPED_TRACE(Describe(a));
    const std::string bytes = Read(folder / a.seed);
    general::ProgramDesc program;
    Scope scope;
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    auto* desc =
        program.GetBlock<general::BlockDesc>(0)->GetOp<general::OpDesc>(static_cast<int32_t>(a.op));
    std::vector<std::string> names = desc->Output(a.param);
    names[a.index] = a.input;
    desc->SetOutput(a.param, names);
    try {
      // A seed whose parameters the writer cannot write back is left out.
      SaveModelNaive(file, scope, program);
    } catch (const std::exception&) {
      continue;
    }
    // The fed LoDs come from the seed's tail.
    const std::string model =
        Read(file + ".nb") + bytes.substr(bytes.size() - std::min<size_t>(64, bytes.size()));
    // Building may refuse the model; once built, its kernels run or throw.
    std::unique_ptr<LightPredictor> run;
    try {
      RunAsTheFuzzerDoes(model, &run);
    } catch (const std::exception&) {
    }
    if (run != nullptr) ++ran;
  }
  std::filesystem::remove(file + ".nb");
  return ran;
}

TEST(OpShapeSeedsTest, AnOutputNamedAsAnInputRunsOrIsRefusedByHostKernels) {
  EXPECT_GE(RunEveryAlias(kCorpora / "model"), 100);
}

TEST(OpShapeSeedsTest, AnOutputNamedAsAnInputRunsOrIsRefusedByOpenCLKernels) {
  EXPECT_GE(RunEveryAlias(kCorpora / "opencl_model"), 40);
}

}  // namespace
}  // namespace varsok::lite
