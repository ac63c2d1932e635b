// The x86 kernel family's pattern on a probe kernel: its place and name,
// its record and context checks, its declared argument types and anchor.
#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

class ProbeCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::ActivationParam>();
    X86ContextOf(this);
    p.output->Resize(p.x->dims());
    ++runs;
  }
  int runs = 0;
};

const bool kProbeArgs =
    RegisterX86Args("x86_family_probe/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
                     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

static KernelRegistrar x86_family_probekX86kFloatkNCHWdef_kernel_registry(
    "x86_family_probe", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    X86Creator<ProbeCompute>("x86_family_probe"));

VISIONINFER_X86_ANCHOR(x86_family_probekX86kFloatkNCHWdef, "x86_family_probe,kX86,kFloat,kNCHW,def")

std::unique_ptr<KernelBase> Probe() {
  auto kernels = KernelFactory::Global().Create("x86_family_probe", TargetType::kX86,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  return std::move(kernels.front());
}

TEST(X86FamilyTest, PlaceNameAndDeclaredTypes) {
  ASSERT_TRUE(kProbeArgs);
  auto kernel = Probe();
  EXPECT_EQ(kernel->name(), "x86_family_probe:x86/float/NCHW");
  EXPECT_EQ(kernel->place(),
            Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 0));
  EXPECT_EQ(kernel->alias(), "def");
  const auto out = ParamTypeRegistry::Global().Retrieve<ParamTypeRegistry::IO::kOutput>(
      kernel->place(), "x86_family_probe/def", "Out");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->type,
            Type::GetTensorTy(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 0));
  // The anchor records its key once, with the first file.
  EXPECT_EQ(touch_x86_family_probekX86kFloatkNCHWdef(), 0);
  EXPECT_EQ(touch_x86_family_probekX86kFloatkNCHWdef(), 0);
  EXPECT_EQ(
      OpKernelInfoCollector::Global().kernel2path().at("x86_family_probe,kX86,kFloat,kNCHW,def"),
      "x86_family_test.cpp");
}

// The base instance comes from the kernel class, not from the key it is
// registered under: neither the alias nor the registered target shows.
TEST(X86FamilyTest, PlacesAndNamesOfBorrowedClasses) {
  struct Case {
    const char* op;
    PrecisionType precision;
    const char* alias;
    Place place;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"gather", PrecisionType::kFloat, "int64int32",
       Place(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 0),
       "gather:host/float/NCHW"},
      {"stack", PrecisionType::kFloat, "def",
       Place(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kAny, 0),
       "stack:host/float/any"},
      {"reshape2", PrecisionType::kInt64, "def",
       Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 0),
       "reshape2:x86/float/NCHW"},
      {"sequence_reverse", PrecisionType::kInt64, "def",
       Place(TargetType::kX86, PrecisionType::kInt64, DataLayoutType::kNCHW, 0),
       "sequence_reverse:x86/int64_t/NCHW"},
  };
  for (const Case& c : cases) {
    auto kernels =
        KernelFactory::Global().Create(c.op, TargetType::kX86, c.precision, DataLayoutType::kNCHW);
    const KernelBase* found = nullptr;
    for (const auto& k : kernels) {
      if (k->alias() == c.alias) found = k.get();
    }
    ASSERT_NE(found, nullptr) << c.op;
    EXPECT_EQ(found->place(), c.place) << c.op;
    EXPECT_EQ(found->name(), c.name) << c.op;
  }
}

TEST(X86FamilyTest, RecordAndContextChecks) {
  TensorLite x, out;
  x.Resize(std::vector<int64_t>{2, 3});
  operators::ActivationParam act;
  act.x = &x;
  act.output = &out;
  // No context yet: the kernel proceeds with a fresh x86 context.
  auto kernel = Probe();
  kernel->SetParam(act);
  EXPECT_NO_THROW(kernel->Run());
  EXPECT_EQ(out.dims(), x.dims());
  EXPECT_TRUE(kernel->mutable_context()->Is<X86Context>());
  // Another op's record fails before any tensor is touched.
  auto other = Probe();
  other->SetParam(operators::PoolParam{});
  EXPECT_THROW(other->Run(), std::exception);
  // Another target's context fails too.
  auto host = Probe();
  host->SetParam(act);
  host->SetContext(ContextScheduler::Global().NewContext(TargetType::kHost));
  EXPECT_THROW(host->Run(), std::exception);
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
