/*
 * Pins down the type descriptors, the primitive-type codes and the pick factor flags. Descriptors
 * are compared by address, since equal requests must give the same pointer, and their printed
 * names are checked as exact text.
 */
#include "visioninfer/lite/core/type_system.h"

#include <gtest/gtest.h>

#include <exception>
#include <sstream>

namespace varsok::lite {
namespace {

TEST(TypeSystemTest, DescriptorsAreInternedByEveryPlaceField) {
  const Type* a =
      Type::GetTensorTy(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 0);
  // The defaults are float, NCHW and device 0, so this is the same request as the one above.
  EXPECT_EQ(a, Type::GetTensorTy(TargetType::kHost));
  EXPECT_EQ(a->name(), "Tensor<host,float,NCHW,0>");
  // Each entry departs from a in one respect: target, precision, layout, device or kind.
  const Type* others[] = {
      Type::GetTensorTy(TargetType::kX86),
      Type::GetTensorTy(TargetType::kHost, PrecisionType::kInt8),
      Type::GetTensorTy(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNHWC),
      Type::GetTensorTy(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 1),
      Type::GetTensorListTy(TargetType::kHost),
  };
  for (const Type* t : others) EXPECT_NE(t, a) << t->name();
  EXPECT_EQ(
      Type::GetTensorListTy(TargetType::kUnk, PrecisionType::kUnk, DataLayoutType::kUnk, 0)->name(),
      "TensorList<unk,unk,unk,0>");
  EXPECT_EQ(
      Type::GetTensorTy(TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault, 3)
          ->device(),
      3);
}

TEST(TypeSystemTest, FixedDescriptorsKindsAndCasting) {
  const Type* v = Type::GetVoidTy();
  EXPECT_EQ(v, Type::GetVoidTy());
  EXPECT_EQ(v->name(), "Void");
  EXPECT_EQ(v->device(), -1);
  EXPECT_EQ(v->target(), TargetType::kAny);
  EXPECT_EQ(Type::GetUnsupportedTy()->name(), "Unsupported");
  EXPECT_EQ(Type::GetUnsupportedTy()->target(), TargetType::kUnk);
  EXPECT_EQ(Type::Get(DataType::ID::kVoid, TargetType::kX86), v);
  // Get defaults precision and layout to kUnk, whereas GetTensorTy defaults them to float and
  // NCHW, so they are spelled out here to reach the same descriptor.
  EXPECT_EQ(Type::Get(DataType::ID::kTensor, TargetType::kX86, PrecisionType::kFloat,
                      DataLayoutType::kNCHW),
            Type::GetTensorTy(TargetType::kX86));
  // 4 is one past kTensorList, the last valid kind.
  EXPECT_THROW(Type::Get(static_cast<DataType::ID>(4)), std::exception);

  const Type* host = Type::GetTensorTy(TargetType::kHost);
  const Type* cl = Type::GetTensorTy(TargetType::kOpenCL, PrecisionType::kFP16);
  // Target and precision both differ, yet the cast is allowed because only the kind is compared;
  // the tensor list on the same host is refused.
  EXPECT_TRUE(host->TypeCastable(*cl));
  EXPECT_FALSE(host->TypeCastable(*Type::GetTensorListTy(TargetType::kHost)));
  std::ostringstream text;
  text << *host;
  EXPECT_EQ(text.str(), "Tensor<host,float,NCHW,0>");
}

TEST(TypeSystemTest, PrimitiveCodesAndPickFactors) {
  EXPECT_EQ(core::StdTypeToRepr<int32_t>(), core::Type::Int32);
  EXPECT_EQ(core::StdTypeToRepr<int64_t>(), core::Type::Int64);
  EXPECT_EQ(core::StdTypeToRepr<double>(), core::Type::Float64);
  EXPECT_EQ(core::StdTypeToRepr<std::vector<char>>(), core::Type::CharList);
  // Compared as a number, so renumbering the enum fails here even if the names still match.
  EXPECT_EQ(static_cast<int>(core::StdTypeToRepr<std::string>()), 5);

  auto text = [](const core::KernelPickFactor& f) {
    std::ostringstream os;
    os << f;
    return os.str();
  };
  core::KernelPickFactor none;
  EXPECT_EQ(text(none), "00000000");
  core::KernelPickFactor f;
  f.ConsiderTarget().ConsiderDataLayout();
  // Target is 1 and data layout is 4, so together they give 5, or 101 in binary.
  EXPECT_EQ(text(f), "00000101");
  EXPECT_TRUE(f.IsTargetConsidered());
  EXPECT_FALSE(f.IsPrecisionConsidered());
  core::KernelPickFactor d;
  d.ConsiderDevice();
  EXPECT_EQ(text(d), "00001000");
}

}  // namespace
}  // namespace varsok::lite
