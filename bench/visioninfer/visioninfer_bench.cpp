// The runtime program's per-instruction cost against bare virtual calls, and
// the image converter against a plain placement loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/program.h"

namespace {

using namespace varsok::lite;

class NoopOp : public OpLite {
 public:
  NoopOp() : OpLite("bench_noop") {}
  std::string DebugString() const override { return "bench_noop"; }
  void AttachKernel(KernelBase*) override {}
  bool AttachImpl(const general::OpDesc&, Scope*) override { return true; }
};

class NoopKernel : public KernelLite<TargetType::kHost, PrecisionType::kFloat> {
 public:
  void Run() override { benchmark::ClobberMemory(); }
};

const OpLiteRegistrar kNoopOp("bench_noop", [] { return std::make_shared<NoopOp>(); });
const KernelRegistrar kNoopKernel("bench_noop", TargetType::kHost, PrecisionType::kFloat,
                                  DataLayoutType::kNCHW, [] {
                                    auto k = std::make_unique<NoopKernel>();
                                    k->set_op_type("bench_noop");
                                    k->set_alias("def");
                                    return std::unique_ptr<KernelBase>(std::move(k));
                                  });

constexpr int kInstructions = 1000;

void BM_RuntimeProgramRun(benchmark::State& state) {
  auto program = std::make_shared<general::ProgramDesc>();
  auto* block = program->AddBlock<general::BlockDesc>();
  for (int i = 0; i < kInstructions; ++i) block->AddOp<general::OpDesc>()->SetType("bench_noop");
  Scope scope;
  RuntimeProgram runtime(program, &scope.NewScope());
  runtime.Run();
  for (auto _ : state) runtime.Run();
  state.SetItemsProcessed(state.iterations() * kInstructions);
}
BENCHMARK(BM_RuntimeProgramRun);

struct Callable {
  virtual ~Callable() = default;
  virtual void Run() = 0;
};
struct NoopCallable : Callable {
  void Run() override { benchmark::ClobberMemory(); }
};

void BM_VirtualCallLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Callable>> calls;
  for (int i = 0; i < kInstructions; ++i) calls.push_back(std::make_unique<NoopCallable>());
  for (auto _ : state) {
    for (auto& c : calls) c->Run();
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
}
BENCHMARK(BM_VirtualCallLoop);

const DDimLite kShape({1, 32, 64, 64});

void BM_NCHWToImageDefault(benchmark::State& state) {
  CLImageConverterDefault converter;
  const DDimLite image_dim = converter.InitImageDimInfoWith(kShape);
  std::vector<float> source(static_cast<size_t>(kShape.production()), 1.5f);
  std::vector<float> image(static_cast<size_t>(image_dim[0] * image_dim[1] * 4));
  for (auto _ : state) {
    converter.NCHWToImage(source.data(), image.data(), kShape);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size() * 4));
}
BENCHMARK(BM_NCHWToImageDefault);

void BM_PlainPlacementLoop(benchmark::State& state) {
  const size_t C = 32;
  const size_t H = 64;
  const size_t W = 64;
  const size_t width = W * ((C + 3) / 4);
  std::vector<float> source(C * H * W, 1.5f);
  std::vector<float> image(width * H * 4);
  for (auto _ : state) {
    const float* in = source.data();
    for (size_t c = 0; c < C; ++c) {
      for (size_t h = 0; h < H; ++h) {
        for (size_t w = 0; w < W; ++w) image[(h * width + (c / 4) * W + w) * 4 + c % 4] = *in++;
      }
    }
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size() * 4));
}
BENCHMARK(BM_PlainPlacementLoop);

}  // namespace
