// The sequence_unpad host kernel: rows taken from each padded slab, the
// output shape and LoD, an all-empty batch, and the lengths it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;

struct Unpadded {
  Dims dims;
  LoD lod;
  std::vector<float> values;
};

// X holds 0, 1, 2, ... in order; nullopt when the kernel refuses (Out is then
// checked to be as it was).
enum class Ctx { kHost, kNone, kEmpty, kX86 };

std::optional<Unpadded> Unpad(const Dims& x_dims, const std::vector<int64_t>& lengths,
                              Ctx context = Ctx::kHost,
                              PrecisionType declared = PrecisionType::kInt64,
                              bool int32_storage = false, std::optional<Dims> length_dims = {}) {
  TensorLite x, length, out;
  x.Resize(x_dims);
  float* v = x.mutable_data<float>();
  for (int64_t i = 0; i < x.numel(); ++i) v[i] = static_cast<float>(i);
  length.Resize(length_dims.value_or(Dims{static_cast<int64_t>(lengths.size())}));
  if (int32_storage) {
    std::copy(lengths.begin(), lengths.end(), length.mutable_data<int32_t>());
  } else {
    std::copy(lengths.begin(), lengths.end(), length.mutable_data<int64_t>());
  }
  length.set_precision(declared);
  out.Resize(Dims{7});
  out.mutable_data<float>()[0] = -1;
  operators::SequenceUnpadParam param;
  param.X = &x;
  param.Length = &length;
  param.Out = &out;
  auto kernels = KernelFactory::Global().Create("sequence_unpad", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(param);
  if (context == Ctx::kHost) {
    kernels.front()->SetContext(ContextScheduler::Global().NewContext(TargetType::kHost));
  } else if (context == Ctx::kEmpty) {
    kernels.front()->SetContext(std::make_unique<KernelContext>());
  } else if (context == Ctx::kX86) {
    kernels.front()->SetContext(ContextScheduler::Global().NewContext(TargetType::kX86));
  }
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    EXPECT_EQ(out.dims(), DDimLite(Dims{7}));
    EXPECT_TRUE(out.lod().empty());
    EXPECT_EQ(out.data<float>()[0], -1);
    return std::nullopt;
  }
  return Unpadded{out.dims().data(), out.lod(),
                  std::vector<float>(out.data<float>(), out.data<float>() + out.numel())};
}

TEST(SequenceUnpadComputeTest, RowsOfEachSlab) {
  // X (2, 5, 3), lengths {2, 4}: rows 0-1 of slab 0, then rows 0-3 of slab 1.
  auto r = Unpad({2, 5, 3}, {2, 4});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{6, 3}));
  EXPECT_EQ(r->lod, (LoD{{0, 2, 6}}));
  EXPECT_EQ(r->values,
            (std::vector<float>{0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}));
  // Rank 2: one value per step.
  r = Unpad({3, 4}, {1, 0, 4});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{5, 1}));
  EXPECT_EQ(r->lod, (LoD{{0, 1, 1, 5}}));
  EXPECT_EQ(r->values, (std::vector<float>{0, 8, 9, 10, 11}));
  // Every length 0: [0, ...] without dividing by the empty first dimension.
  r = Unpad({2, 5, 3}, {0, 0});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{0, 3}));
  EXPECT_EQ(r->lod, (LoD{{0, 0, 0}}));
  r = Unpad({0, 5, 3}, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{0, 3}));
}

// The batch is Length's first extent, whatever Length's rank and X's first
// extent: Length (2, 1) holds the two lengths, and one length unpads only
// the first slab.
TEST(SequenceUnpadComputeTest, TheBatchIsLengthsFirstExtent) {
  auto r = Unpad({2, 5, 3}, {2, 4}, Ctx::kHost, PrecisionType::kInt64, false, Dims{2, 1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{6, 3}));
  EXPECT_EQ(r->lod, (LoD{{0, 2, 6}}));
  EXPECT_EQ(r->values,
            (std::vector<float>{0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}));
  r = Unpad({2, 5, 3}, {2});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dims, (Dims{2, 3}));
  EXPECT_EQ(r->lod, (LoD{{0, 2}}));
  EXPECT_EQ(r->values, (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

// The lengths are read as 64-bit integers whatever precision Length declares.
TEST(SequenceUnpadComputeTest, ReadsLengthsAsInt64WhateverTheirDeclaredPrecision) {
  for (const PrecisionType declared : {PrecisionType::kInt32, PrecisionType::kUnk}) {
    const auto r = Unpad({2, 5, 3}, {2, 4}, Ctx::kHost, declared);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dims, (Dims{6, 3}));
    EXPECT_EQ(r->lod, (LoD{{0, 2, 6}}));
  }
  // Two int32 lengths are 8 bytes, not the 16 that two int64 reads take.
  EXPECT_EQ(Unpad({2, 5, 3}, {2, 4}, Ctx::kHost, PrecisionType::kInt32, true), std::nullopt);
}

// A length past the padding fails in the unpadding, after Out has been
// shaped [total, ...], given the lengths as its LoD and its buffer.
// More lengths than X has slabs would read slabs it does not hold: that too
// fails in the unpadding.
TEST(SequenceUnpadComputeTest, ALengthPastThePaddingFailsOnceOutIsShaped) {
  const struct {
    Dims x;
    int64_t second;
  } cases[] = {{{2, 5, 3}, 6}, {{1, 5, 3}, 4}};
  for (const auto& c : cases) {
    TensorLite x, length, out;
    x.Resize(c.x);
    x.mutable_data<float>();
    length.Resize(Dims{2});
    length.mutable_data<int64_t>()[0] = 2;
    length.mutable_data<int64_t>()[1] = c.second;
    operators::SequenceUnpadParam param;
    param.X = &x;
    param.Length = &length;
    param.Out = &out;
    auto kernels = KernelFactory::Global().Create("sequence_unpad", TargetType::kHost,
                                                  PrecisionType::kFloat, DataLayoutType::kNCHW);
    ASSERT_EQ(kernels.size(), 1u);
    kernels.front()->SetParam(param);
    kernels.front()->SetContext(ContextScheduler::Global().NewContext(TargetType::kHost));
    EXPECT_THROW(kernels.front()->Run(), std::exception);
    EXPECT_EQ(out.dims(), DDimLite(Dims{2 + c.second, 3}));
    EXPECT_EQ(out.lod(), (LoD{{0, 2, uint64_t(2 + c.second)}}));
    EXPECT_GE(out.memory_size(), (2 + c.second) * 3 * sizeof(float));
  }
}

TEST(SequenceUnpadComputeTest, RefusesLengthsOutsideThePadding) {
  EXPECT_EQ(Unpad({2, 5, 3}, {-1, 2}), std::nullopt);
  EXPECT_EQ(Unpad({2}, {2, 2}), std::nullopt);
  EXPECT_EQ(Unpad({2, 5, 3}, {2, 4}, Ctx::kX86), std::nullopt) << "another target's context";
}

TEST(SequenceUnpadComputeTest, AnEmptyContextHolderBecomesTheHostContext) {
  for (const Ctx context : {Ctx::kNone, Ctx::kEmpty}) {
    const auto r = Unpad({2, 5, 3}, {2, 4}, context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dims, (Dims{6, 3}));
    EXPECT_EQ(r->lod, (LoD{{0, 2, 6}}));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::host
