/*
 * Pins how kernels are named, registered and looked up. A kernel type string carries operator,
 * alias and place; the factories turn an operator name or an exact place into objects, and the
 * parameter registry maps a kernel key, place, direction and argument name to a declared type. The
 * registries are global and outlive a test, so the cases register under names of their own, such
 * as "probe" and "marker", and read the "copy" and "feed" kernels without changing them.
 */
#include "visioninfer/lite/core/kernel.h"

#include <gtest/gtest.h>

#include <exception>
#include <sstream>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tests/test_ops.h"

namespace varsok::lite {
namespace {

// The text form is operator/alias/target/precision/layout with the enums as integers. The device
// is not part of it: x86 has device 3 here, and the string ends after the layout.
TEST(KernelTypeTest, SerializeAndParse) {
  const Place x86(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 3);
  EXPECT_EQ(KernelBase::SerializeKernelType("conv2d", "def", x86), "conv2d/def/2/1/1");
  EXPECT_EQ(KernelBase::SerializeKernelType(
                "feed", "def", Place(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny)),
            "feed/def/1/4/2");

  struct Case {
    const char* text;
    const char* op;
    const char* alias;
    int target, precision, layout;
  };
  // Empty parts between slashes are dropped before counting. Numbers are read leniently: an
  // optional sign, then digits up to the first other character, so "12abc" gives 12, "abc" and "-"
  // give 0, and "0005" gives 5. Values beyond int are clamped, so 2147483648 becomes 2147483647.
  const Case cases[] = {
      {"conv2d/def/2/1/1", "conv2d", "def", 2, 1, 1},
      {"conv2d//def/2/1/1", "conv2d", "def", 2, 1, 1},
      {"/conv2d/def/2/1/1/", "conv2d", "def", 2, 1, 1},
      {"op/a/12abc/abc/-3", "op", "a", 12, 0, -3},
      {"op/a/+7/2147483648/-2147483649", "op", "a", 7, 2147483647, -2147483648},
      {"op/a/12345678901/-99999999999/0005", "op", "a", 2147483647, -2147483648, 5},
      {"op/a/-/+/9x", "op", "a", 0, 0, 9},
  };
  for (const auto& c : cases) {
    std::string op;
    std::string alias;
    Place place(TargetType::kUnk, PrecisionType::kUnk, DataLayoutType::kUnk, 3);
    KernelBase::ParseKernelType(c.text, &op, &alias, &place);
    EXPECT_EQ(op, c.op) << c.text;
    EXPECT_EQ(alias, c.alias) << c.text;
    EXPECT_EQ(static_cast<int>(place.target), c.target) << c.text;
    EXPECT_EQ(static_cast<int>(place.precision), c.precision) << c.text;
    EXPECT_EQ(static_cast<int>(place.layout), c.layout) << c.text;
    EXPECT_EQ(place.device, 3) << c.text;  // left as the caller set it
  }
  // Exactly five non-empty parts are required: these strings have six, four, none, none and seven.
  for (const char* bad : {"conv2d/def/2/1/1/0", "conv2d/def/2/1", "", "/////", "a/b/c/d/e/f/g"}) {
    std::string op;
    std::string alias;
    Place place;
    EXPECT_THROW(KernelBase::ParseKernelType(bad, &op, &alias, &place), std::exception) << bad;
  }
}

// Lookup takes the place literally. kAny in a request is not a wildcard: x86/any/any finds nothing
// although x86/float/NCHW has two kernels, while "feed" is found because it is registered under
// any/any itself. A key without kernels gives an empty list, not an exception.
TEST(KernelRegistryTest, CreatesExactlyTheKeyInRegistrationOrder) {
  auto kernels = KernelFactory::Global().Create("copy", TargetType::kX86, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW);
  ASSERT_EQ(kernels.size(), 2u);
  EXPECT_EQ(kernels[0]->alias(), "def");
  EXPECT_EQ(kernels[1]->alias(), "alt");
  // The summary is the name plus the alias in brackets. The parameter key leaves out the place,
  // which the registry takes separately.
  EXPECT_EQ(kernels[0]->summary(), "copy:x86/float/NCHW(def)");
  EXPECT_EQ(kernels[0]->name(), "copy:x86/float/NCHW");
  EXPECT_EQ(kernels[0]->GenParamTypeKey(), "copy/def");
  EXPECT_TRUE(KernelFactory::Global()
                  .Create("copy", TargetType::kX86, PrecisionType::kAny, DataLayoutType::kAny)
                  .empty());
  EXPECT_TRUE(KernelFactory::Global()
                  .Create("never", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW)
                  .empty());
  auto feed = KernelFactory::Global().Create("feed", TargetType::kHost, PrecisionType::kAny,
                                             DataLayoutType::kAny);
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0]->summary(), "feed:host/any/any(def)");
  EXPECT_FALSE(feed[0]->fp16_support());  // PoCL runs OpenCL in fp32
}

TEST(KernelRegistryTest, OperatorCreatorsAreReplacedAndRequired) {
  // The id shows through DebugString which of the two creators built the operator.
  struct Marker : OpLite {
    explicit Marker(int id) : OpLite("marker"), id(id) {}
    std::string DebugString() const override { return std::to_string(id); }
    void AttachKernel(KernelBase*) override {}
    bool AttachImpl(const general::OpDesc&, Scope*) override { return true; }
    int id;
  };
  OpLiteRegistrar first("marker", [] { return std::make_shared<Marker>(1); });
  OpLiteRegistrar second("marker", [] { return std::make_shared<Marker>(2); });
  EXPECT_EQ(OpLiteFactory::Global().Create("marker")->DebugString(), "2");
  EXPECT_THROW(OpLiteFactory::Global().Create("unregistered"), std::exception);
  // A creator may be registered and still return null; Create throws then, so callers need not
  // test its result.
  OpLiteRegistrar empty("hollow", [] { return std::shared_ptr<OpLite>(); });
  EXPECT_THROW(OpLiteFactory::Global().Create("hollow"), std::exception);
}

TEST(ParamTypeRegistryTest, DeclaredTypesAndVersions) {
  auto kernels = KernelFactory::Global().Create("copy", TargetType::kHost, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW);
  ASSERT_EQ(kernels.size(), 1u);
  // Inputs and outputs are declared separately, so asking for "Out" as an input throws even though
  // it exists as an output.
  EXPECT_EQ(kernels[0]->GetInputDeclType("X"), Type::GetTensorTy(TargetType::kHost));
  EXPECT_THROW(kernels[0]->GetInputDeclType("Out"), std::exception);  // only an output
  EXPECT_THROW(kernels[0]->GetOutputDeclType("Y"), std::exception);

  auto& registry = ParamTypeRegistry::Global();
  const Place place(TargetType::kARM, PrecisionType::kInt8, DataLayoutType::kNHWC);
  registry.Register<ParamTypeRegistry::IO::kInput>("probe/def", place, "X",
                                                   ParamType{Type::GetTensorTy(TargetType::kARM)});
  // Registering the same key again replaces the declared type: the tensor list overrides the plain
  // tensor.
  registry.Register<ParamTypeRegistry::IO::kInput>(
      "probe/def", place, "X", ParamType{Type::GetTensorListTy(TargetType::kARM)});
  auto kept = registry.Retrieve<ParamTypeRegistry::IO::kInput>(place, "probe/def", "X");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->type, Type::GetTensorListTy(TargetType::kARM));
  // Direction and device belong to the key: "X" is not found as an output, nor as an input on
  // device 1.
  EXPECT_FALSE(registry.Retrieve<ParamTypeRegistry::IO::kOutput>(place, "probe/def", "X"));
  EXPECT_FALSE(registry.Retrieve<ParamTypeRegistry::IO::kInput>(
      Place(TargetType::kARM, PrecisionType::kInt8, DataLayoutType::kNHWC, 1), "probe/def", "X"));

  // Binding the same version twice is harmless, but a different version for the same operator,
  // kernel and place throws. "other" can hold version 5 on the same kernel because versions are
  // kept per operator name.
  registry.BindVarsokOpVersion("probe", 1, "probe/def", place);
  registry.BindVarsokOpVersion("probe", 1, "probe/def", place);
  EXPECT_THROW(registry.BindVarsokOpVersion("probe", 2, "probe/def", place), std::exception);
  registry.BindVarsokOpVersion("other", 5, "probe/def", place);
  EXPECT_EQ(registry.BoundVersion("probe", "probe/def", place), 1);
  EXPECT_EQ(registry.BoundVersion("other", "probe/def", place), 5);
}

TEST(ParamTypeRegistryTest, KeysPrintAndCompareByHashThenFields) {
  // The third field is the direction: 1 prints as "in", and 2, set on the copy below, as "out".
  ParamTypeRegistry::KernelIdTy key{
      "feed/def", Place(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny), 1, "X"};
  std::ostringstream text;
  text << key;
  EXPECT_EQ(text.str(), "feed/def:X:in:host/any/any");
  ParamTypeRegistry::KernelIdTy out = key;
  out.io = 2;
  std::ostringstream out_text;
  out_text << out;
  EXPECT_EQ(out_text.str(), "feed/def:X:out:host/any/any");

  ParamTypeRegistry::KeyCmp less;
  // A map needs a strict order: no key is less than itself, and of two distinct keys exactly one
  // is less than the other.
  EXPECT_FALSE(less(key, key));
  EXPECT_NE(less(key, out), less(out, key));  // distinct keys are ordered one way
  // Recomputes the hash by hand. The kernel key's string hash is the seed, then place, direction
  // and argument name are mixed in; each step depends on the one before, so another order would
  // give another value.
  auto step = [](uint64_t h, uint64_t v) { return h ^ (v + 0x9E3779B9ull + (h << 6) + (h >> 2)); };
  uint64_t expected = std::hash<std::string>()("feed/def");
  expected = step(expected, key.place.hash());
  expected = step(expected, 1);
  expected = step(expected, std::hash<std::string>()("X"));
  EXPECT_EQ(key.hash(), expected);
}

TEST(OpKernelInfoCollectorTest, RecordsFileNamesOnce) {
  // The collector lives for the process: each pass of this case records
  // names no earlier pass did.
  static int pass = 0;
  const std::string op = "k" + std::to_string(pass++);
  const std::string kernel = op + ",host,float,NCHW,def";
  auto& collector = OpKernelInfoCollector::Global();
  // A path without a slash records nothing, so the next path can still fill the entry. From then
  // on the first name stays: "other.cc" does not replace "k_compute.cc", and only the part after
  // the last slash is kept.
  collector.AddKernel2path(kernel, "no_slash.cc");
  EXPECT_EQ(collector.kernel2path().count(kernel), 0u);
  collector.AddKernel2path(kernel, "lite/kernels/host/k_compute.cc");
  collector.AddKernel2path(kernel, "lite/kernels/x86/other.cc");
  EXPECT_EQ(collector.kernel2path().at(kernel), "k_compute.cc");
  collector.AddOp2path(op, "lite/operators/k_op.cc");
  collector.AddOp2path(op, "lite/operators/other_op.cc");
  EXPECT_EQ(collector.op2path().at(op), "k_op.cc");
}

}  // namespace
}  // namespace varsok::lite
