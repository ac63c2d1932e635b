#include "visioninfer/lite/api/varsok_api.h"

#include <gtest/gtest.h>

#include "platform/mkl/mkl_service.h"
#include "visioninfer/lite/api/tests/test_models.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite_api {
namespace {

using lite::testing::ReadFile;
using lite::testing::SaveModel;
using lite::testing::TempDir;

std::shared_ptr<VarsokPredictor> FromFile(const std::string& path) {
  MobileConfig config;
  config.set_model_from_file(path);
  return CreateVarsokPredictor(config);
}

TEST(VarsokPredictorTest, RunsSingleFileModelsFromFilesAndBuffers) {
  TempDir dir;
  lite::Scope scope;
  lite::testing::PutWeight(&scope);
  for (int meta : {0, 1, 2}) {
    const std::string path = SaveModel(lite::testing::TwoInputProgram(), scope, dir, meta);
    MobileConfig from_buffer;
    from_buffer.set_model_from_buffer(ReadFile(path));
    for (const auto& predictor : {FromFile(path), CreateVarsokPredictor(from_buffer)}) {
      EXPECT_EQ(predictor->GetInputNames(), (std::vector<std::string>{"a", "b"})) << meta;
      auto input = predictor->GetInput(1);
      input->Resize({2, 2});
      float* data = input->mutable_data<float>();
      for (int i = 0; i < 4; ++i) data[i] = static_cast<float>(i) - 1.5f;
      predictor->Run();
      auto output = predictor->GetOutput(1);
      EXPECT_EQ(output->shape(), (std::vector<int64_t>{2, 2}));
      std::vector<float> out(4);
      output->CopyToCpu(out.data());
      EXPECT_EQ(out, (std::vector<float>{-1.5f, -0.5f, 0.5f, 1.5f}));
      EXPECT_THROW(predictor->GetInput(-1), std::exception);
      EXPECT_THROW(predictor->GetOutput(2), std::exception);
      EXPECT_EQ(predictor->GetVersion(), lite::version());
      std::vector<float> w(2);
      predictor->GetTensor("w")->CopyToCpu(w.data());
      EXPECT_EQ(w, (std::vector<float>{0.5f, 4.0f}));
      EXPECT_THROW(predictor->GetTensor("missing"), std::exception);
      EXPECT_THROW(predictor->Clone(), std::exception);
      EXPECT_THROW(predictor->GetParamNames(), std::exception);
      EXPECT_THROW(predictor->GetMutableTensor("a"), std::exception);
    }
  }
}

TEST(VarsokPredictorTest, RunsAReshapeBetweenFeedAndFetch) {
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  lite::testing::AddVar(block, "feed", lite::VarDataType::FEED_MINIBATCH, true);
  for (const char* name : {"x", "y", "xshape"}) {
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, false);
  }
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  lite::testing::AddBoundaryOp(block, "feed", "x", 0);
  auto* reshape = block->AddOp<lite::general::OpDesc>();
  reshape->SetType("reshape2");
  reshape->SetInput("X", {"x"});
  reshape->SetOutput("Out", {"y"});
  reshape->SetOutput("XShape", {"xshape"});
  reshape->SetAttr<std::vector<int32_t>>("shape", {0, -1});
  lite::testing::AddBoundaryOp(block, "fetch", "y", 0);
  TempDir dir;
  lite::Scope scope;
  auto predictor = FromFile(SaveModel(program, scope, dir, 2));
  auto input = predictor->GetInput(0);
  input->Resize({2, 3, 4});
  float* data = input->mutable_data<float>();
  for (int i = 0; i < 24; ++i) data[i] = static_cast<float>(i * i);
  for (int run = 0; run < 2; ++run) {
    predictor->Run();
    auto output = predictor->GetOutput(0);
    ASSERT_EQ(output->shape(), (std::vector<int64_t>{2, 12}));
    // Out[i][j] is X's element i * 12 + j.
    const float* out = output->data<float>();
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 12; ++j) EXPECT_EQ(out[i * 12 + j], data[i * 12 + j]);
    }
    data[0] = 42;  // the copy does not follow X
    EXPECT_EQ(out[0], run == 0 ? 0 : 42);
  }
}

TEST(VarsokPredictorTest, RunsReshapeThenExpand) {
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  lite::testing::AddVar(block, "feed", lite::VarDataType::FEED_MINIBATCH, true);
  for (const char* name : {"x", "y", "xshape", "z"}) {
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, false);
  }
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  lite::testing::AddBoundaryOp(block, "feed", "x", 0);
  auto* reshape = block->AddOp<lite::general::OpDesc>();
  reshape->SetType("reshape2");
  reshape->SetInput("X", {"x"});
  reshape->SetOutput("Out", {"y"});
  reshape->SetOutput("XShape", {"xshape"});
  reshape->SetAttr<std::vector<int32_t>>("shape", {3, -1});
  auto* expand = block->AddOp<lite::general::OpDesc>();
  expand->SetType("expand");
  expand->SetInput("X", {"y"});
  expand->SetOutput("Out", {"z"});
  expand->SetAttr<std::vector<int32_t>>("expand_times", {2, 3});
  lite::testing::AddBoundaryOp(block, "fetch", "z", 0);
  TempDir dir;
  lite::Scope scope;
  auto predictor = FromFile(SaveModel(program, scope, dir, 2));
  auto input = predictor->GetInput(0);
  input->Resize({2, 3});
  float* x = input->mutable_data<float>();
  for (int i = 0; i < 6; ++i) x[i] = static_cast<float>(10 + i);
  predictor->Run();
  auto output = predictor->GetOutput(0);
  ASSERT_EQ(output->shape(), (std::vector<int64_t>{6, 6}));
  // Out[i][j] = Y[i mod 3][j mod 2], Y[r][c] = X element r * 2 + c.
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(output->data<float>()[i * 6 + j], x[(i % 3) * 2 + (j % 2)]) << i << "," << j;
    }
  }
}

TEST(VarsokPredictorTest, RunsUnsqueezeThenStack) {
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  lite::testing::AddVar(block, "feed", lite::VarDataType::FEED_MINIBATCH, true);
  for (const char* name : {"a", "b", "ua", "ub", "sa", "sb", "y"}) {
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, false);
  }
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  lite::testing::AddBoundaryOp(block, "feed", "a", 0);
  lite::testing::AddBoundaryOp(block, "feed", "b", 1);
  for (const char* in : {"a", "b"}) {
    auto* op = block->AddOp<lite::general::OpDesc>();
    op->SetType("unsqueeze2");
    op->SetInput("X", {in});
    op->SetOutput("Out", {std::string("u") + in});
    op->SetOutput("XShape", {std::string("s") + in});
    op->SetAttr<std::vector<int32_t>>("axes", {1});
  }
  auto* stack = block->AddOp<lite::general::OpDesc>();
  stack->SetType("stack");
  stack->SetInput("X", {"ua", "ub"});
  stack->SetOutput("Y", {"y"});
  stack->SetAttr<int32_t>("axis", -1);
  lite::testing::AddBoundaryOp(block, "fetch", "y", 0);
  TempDir dir;
  lite::Scope scope;
  auto predictor = FromFile(SaveModel(program, scope, dir, 2));
  for (int i = 0; i < 2; ++i) {
    auto input = predictor->GetInput(i);
    input->Resize({3});
    float* data = input->mutable_data<float>();
    for (int j = 0; j < 3; ++j) data[j] = static_cast<float>(10 * i + j);
  }
  predictor->Run();
  auto output = predictor->GetOutput(0);
  ASSERT_EQ(output->shape(), (std::vector<int64_t>{3, 1, 2}));
  // Y[j][0][k] = input k element j.
  std::vector<float> y(6);
  output->CopyToCpu(y.data());
  EXPECT_EQ(y, (std::vector<float>{0, 10, 1, 11, 2, 12}));
}

TEST(VarsokPredictorTest, RunsArgMax) {
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  lite::testing::AddVar(block, "feed", lite::VarDataType::FEED_MINIBATCH, true);
  lite::testing::AddVar(block, "x", lite::VarDataType::LOD_TENSOR, false);
  lite::testing::AddVar(block, "idx", lite::VarDataType::LOD_TENSOR, false);
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  lite::testing::AddBoundaryOp(block, "feed", "x", 0);
  auto* op = block->AddOp<lite::general::OpDesc>();
  op->SetType("arg_max");
  op->SetInput("X", {"x"});
  op->SetOutput("Out", {"idx"});
  op->SetAttr<int64_t>("axis", -1);
  op->SetAttr<int32_t>("dtype", 2);
  lite::testing::AddBoundaryOp(block, "fetch", "idx", 0);
  TempDir dir;
  lite::Scope scope;
  auto predictor = FromFile(SaveModel(program, scope, dir, 2));
  auto input = predictor->GetInput(0);
  input->Resize({3, 4});
  const std::vector<float> x = {0, 5, 5, 1, 9, 2, 3, 4, -1, -3, -2, -1};
  std::copy(x.begin(), x.end(), input->mutable_data<float>());
  predictor->Run();
  auto output = predictor->GetOutput(0);
  ASSERT_EQ(output->shape(), (std::vector<int64_t>{3}));
  std::vector<int> idx(3);
  output->CopyToCpu(idx.data());
  EXPECT_EQ(idx, (std::vector<int>{2, 0, 3}));
}

TEST(VarsokPredictorTest, RunsFillConstantAndRange) {
  lite::general::ProgramDesc program;
  auto* block = program.AddBlock<lite::general::BlockDesc>();
  for (const char* name : {"start", "end", "step"}) {
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, true);
  }
  for (const char* name : {"filled", "seq"}) {
    lite::testing::AddVar(block, name, lite::VarDataType::LOD_TENSOR, false);
  }
  lite::testing::AddVar(block, "fetch", lite::VarDataType::FETCH_LIST, true);
  auto* fill = block->AddOp<lite::general::OpDesc>();
  fill->SetType("fill_constant");
  fill->SetOutput("Out", {"filled"});
  fill->SetAttr<int32_t>("dtype", 21);
  fill->SetAttr<float>("value", 200);
  fill->SetAttr<bool>("force_cpu", false);
  fill->SetAttr<std::vector<int64_t>>("shape", {2, 3});
  auto* range = block->AddOp<lite::general::OpDesc>();
  range->SetType("range");
  range->SetInput("Start", {"start"});
  range->SetInput("End", {"end"});
  range->SetInput("Step", {"step"});
  range->SetOutput("Out", {"seq"});
  lite::testing::AddBoundaryOp(block, "fetch", "filled", 0);
  lite::testing::AddBoundaryOp(block, "fetch", "seq", 1);
  lite::Scope scope;
  lite::testing::PutTensor<float>(&scope, "start", {1}, {0});
  lite::testing::PutTensor<float>(&scope, "end", {1}, {1});
  lite::testing::PutTensor<float>(&scope, "step", {1}, {0.3f});
  TempDir dir;
  auto predictor = FromFile(SaveModel(program, scope, dir, 2));
  predictor->Run();
  auto filled = predictor->GetOutput(0);
  EXPECT_EQ(filled->shape(), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(std::vector<int8_t>(filled->data<int8_t>(), filled->data<int8_t>() + 6),
            std::vector<int8_t>(6, -56));
  auto seq = predictor->GetOutput(1);
  ASSERT_EQ(seq->shape(), (std::vector<int64_t>{4}));
  // Accumulated: each element is the previous plus the step in float.
  float v = 0;
  for (int i = 0; i < 4; ++i, v += 0.3f) EXPECT_EQ(seq->data<float>()[i], v);
}

TEST(VarsokPredictorTest, BrokenModelsFailCreation) {
  TempDir dir;
  lite::testing::WriteFile(dir / "bad.nb", std::string(30, '\x03'));
  EXPECT_THROW(FromFile(dir / "bad.nb"), std::exception);
  EXPECT_THROW(FromFile(dir / "missing.nb"), std::exception);
  MobileConfig from_buffer;
  from_buffer.set_model_from_buffer("");
  EXPECT_THROW(CreateVarsokPredictor(from_buffer), std::exception);
}

TEST(VarsokPredictorTest, CreationSetsTheMathThreadCount) {
  TempDir dir;
  lite::Scope scope;
  lite::testing::PutWeight(&scope);
  MobileConfig config;
  config.set_model_from_file(SaveModel(lite::testing::TwoInputProgram(), scope, dir, 2));
  config.set_x86_math_num_threads(3);
  CreateVarsokPredictor(config);
  EXPECT_EQ(MKL_Get_Max_Threads(), 3);
  config.set_x86_math_num_threads(0);
  CreateVarsokPredictor(config);
  EXPECT_EQ(MKL_Get_Max_Threads(), 1);
}

TEST(ConfigTest, SettersAndTheirLimits) {
  MobileConfig config;
  config.set_threads(8);
  config.set_power_mode(LITE_POWER_HIGH);
  EXPECT_EQ(config.threads(), 1);
  EXPECT_EQ(config.power_mode(), LITE_POWER_NO_BIND);
  config.set_model_from_buffer("bytes");
  config.set_model_from_file("path");
  EXPECT_TRUE(config.is_model_from_memory());
  EXPECT_EQ(config.lite_model_file(), "path");
  config.set_subgraph_model_cache_buffers("k", {'a'}, {'b'});
  EXPECT_THROW(config.set_subgraph_model_cache_buffers("k", {'a'}, {'b'}), std::exception);
  EXPECT_THROW(config.set_subgraph_model_cache_buffers("", {'a'}, {'b'}), std::exception);
  EXPECT_THROW(config.set_subgraph_model_cache_buffers("j", {}, {'b'}), std::exception);
  CxxConfig cxx;
  EXPECT_THROW(cxx.get_model_buffer(), std::exception);
}

TEST(ConfigTest, OpenClPrecisionFollowsTheDevice) {
  MobileConfig config;
  if (!IsOpenCLBackendValid(false)) {
    config.set_opencl_precision(CL_PRECISION_FP16);  // no device: nothing happens
    EXPECT_EQ(config.opencl_precision(), CL_PRECISION_AUTO);
    return;
  }
  const bool half = lite::CLRuntime::Global()->OpenCLAvaliableForDevice(true);
  config.set_opencl_precision(CL_PRECISION_AUTO);
  EXPECT_EQ(lite::CLRuntime::Global()->precision_, half ? CL_PRECISION_FP16 : CL_PRECISION_FP32);
  if (!half) EXPECT_THROW(config.set_opencl_precision(CL_PRECISION_FP16), std::exception);
  EXPECT_THROW(config.set_opencl_precision(static_cast<CLPrecisionType>(3)), std::exception);
  config.set_opencl_precision(CL_PRECISION_FP32);
  EXPECT_EQ(lite::CLRuntime::Global()->precision_, CL_PRECISION_FP32);
}

TEST(TensorHandleTest, CopiesAndSharedMemory) {
  lite::TensorLite engine;
  Tensor handle(static_cast<void*>(&engine));
  EXPECT_THROW(handle.precision(), std::exception);
  // No shape set: one element.
  const int one = 7;
  handle.CopyFromCpu<int, TargetType::kHost>(&one);
  EXPECT_EQ(*handle.data<int>(), 7);
  EXPECT_EQ(handle.precision(), PrecisionType::kInt32);
  handle.Resize({2, 0});
  EXPECT_THROW((handle.CopyFromCpu<int, TargetType::kHost>(&one)), std::exception);
  EXPECT_THROW((handle.CopyFromCpu<float, TargetType::kCUDA>(nullptr)), std::exception);
  int untouched = 3;
  handle.CopyToCpu(&untouched);  // no elements: nothing copied, whatever the target
  EXPECT_EQ(untouched, 3);
  handle.Resize({2});
  engine.set_target(TargetType::kX86);
  float out[2];
  EXPECT_THROW(handle.CopyToCpu(out), std::exception);

  lite::TensorLite fresh;
  Tensor shared(static_cast<void*>(&fresh));
  std::vector<float> memory(100, 2.5f);
  shared.ShareExternalMemory(memory.data(), 400, TargetType::kHost);
  shared.Resize({100});
  EXPECT_EQ(shared.data<float>(), memory.data());
  lite::TensorLite sized;
  Tensor big(static_cast<void*>(&sized));
  big.Resize({400});
  big.mutable_data<float>();
  EXPECT_THROW(big.ShareExternalMemory(memory.data(), 400, TargetType::kHost), std::exception);
}

}  // namespace
}  // namespace varsok::lite_api
