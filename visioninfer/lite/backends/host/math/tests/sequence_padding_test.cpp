#include "visioninfer/lite/backends/host/math/sequence_padding.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace varsok::lite::host::math {
namespace {

template <typename T>
TensorLite Make(std::vector<int64_t> dims, const std::vector<T>& values, LoD lod = {}) {
  TensorLite t;
  t.Resize(dims);
  std::copy(values.begin(), values.end(), t.mutable_data<T>());
  t.set_lod(lod);
  return t;
}

template <typename T>
std::vector<T> Values(const TensorLite& t) {
  return std::vector<T>(t.data<T>(), t.data<T>() + t.numel());
}

// Pads `seq` into a tensor of `pad_dims` pre-filled with a marker, so that
// elements the functor leaves alone show; nullopt when it throws.
template <typename T>
std::optional<std::vector<T>> Pad(const TensorLite& seq, std::vector<int64_t> pad_dims,
                                  const std::vector<T>& pad_value, int pad_seq_len,
                                  PadLayout layout, bool norm = false, int lod_level = 0,
                                  std::vector<T>* partial = nullptr) {
  TensorLite padded;
  padded.Resize(pad_dims);
  std::fill_n(padded.mutable_data<T>(), padded.numel(), T(-99));
  const TensorLite value = Make<T>({static_cast<int64_t>(pad_value.size())}, pad_value);
  try {
    PaddingLoDTensorFunctor<TargetType::kHost, T>()(HostContext(), seq, &padded, value, pad_seq_len,
                                                    lod_level, norm, layout);
  } catch (const std::exception&) {
    if (partial) *partial = Values<T>(padded);
    return std::nullopt;
  }
  return Values<T>(padded);
}

using F = std::vector<float>;

TEST(SequencePaddingTest, PadsBothLayouts) {
  // a0 a1 | b0 b1 b2, one pad value.
  const TensorLite seq = Make<float>({5, 1}, {1, 2, 11, 12, 13}, {{0, 2, 5}});
  EXPECT_EQ(Pad<float>(seq, {2, 3, 1}, {0}, -1, PadLayout::kBatchFirst), F({1, 2, 0, 11, 12, 13}));
  EXPECT_EQ(Pad<float>(seq, {3, 2, 1}, {0}, -1, PadLayout::kLengthFirst), F({1, 11, 2, 12, 0, 13}));
  // An explicit longer slot length leaves more padding.
  EXPECT_EQ(Pad<float>(seq, {2, 4, 1}, {7}, 4, PadLayout::kBatchFirst),
            F({1, 2, 7, 7, 11, 12, 13, 7}));
}

TEST(SequencePaddingTest, EmptySequenceAndPadVectors) {
  // Lengths 2, 0, 3: the longest is 3 and the empty slot is all padding.
  const TensorLite seq = Make<float>({5}, {1, 2, 11, 12, 13}, {{0, 2, 2, 5}});
  EXPECT_EQ(Pad<float>(seq, {3, 3}, {0}, -1, PadLayout::kBatchFirst),
            F({1, 2, 0, 0, 0, 0, 11, 12, 13}));
  // Steps of two elements with a pad vector [p0, p1], in both layouts.
  const TensorLite wide = Make<float>({3, 2}, {1, 2, 3, 4, 5, 6}, {{0, 1, 3}});
  EXPECT_EQ(Pad<float>(wide, {2, 2, 2}, {-1, -2}, -1, PadLayout::kBatchFirst),
            F({1, 2, -1, -2, 3, 4, 5, 6}));
  EXPECT_EQ(Pad<float>(wide, {2, 2, 2}, {-1, -2}, -1, PadLayout::kLengthFirst),
            F({1, 2, 3, 4, -1, -2, 5, 6}));
}

TEST(SequencePaddingTest, NormalisesByLengthPerElementType) {
  // 5 and -5 in a sequence of length 2: integers truncate toward zero.
  const TensorLite ints = Make<int32_t>({3}, {5, -5, 9}, {{0, 2, 3}});
  EXPECT_EQ(Pad<int32_t>(ints, {2, 2}, {0}, -1, PadLayout::kBatchFirst, true),
            (std::vector<int32_t>{2, -2, 9, 0}));
  const TensorLite longs = Make<int64_t>({2}, {7, -7}, {{0, 2}});
  EXPECT_EQ(Pad<int64_t>(longs, {1, 2}, {0}, -1, PadLayout::kBatchFirst, true),
            (std::vector<int64_t>{3, -3}));
  const TensorLite floats = Make<float>({3}, {5, -5, 9}, {{0, 2, 3}});
  EXPECT_EQ(Pad<float>(floats, {2, 2}, {1}, -1, PadLayout::kBatchFirst, true),
            F({2.5f, -2.5f, 9, 1}));
  // Double widens the single-precision scale 1/3.
  const TensorLite doubles = Make<double>({3}, {3, 3, 3}, {{0, 3}});
  const auto padded = Pad<double>(doubles, {1, 3}, {0}, -1, PadLayout::kBatchFirst, true);
  ASSERT_TRUE(padded);
  EXPECT_EQ((*padded)[0], 3.0 * static_cast<double>(1.0f / 3.0f));
}

TEST(SequencePaddingTest, MultiLevelLoDTurnsIntoRowOffsets) {
  // Level 0 indexes level 1: {[0, 2, 3], [0, 2, 5, 9]} describes 5 and 4 rows.
  std::vector<float> rows(9);
  for (int i = 0; i < 9; ++i) rows[i] = static_cast<float>(i);
  const TensorLite seq = Make<float>({9}, rows, {{0, 2, 3}, {0, 2, 5, 9}});
  EXPECT_EQ(Pad<float>(seq, {2, 5}, {-1}, -1, PadLayout::kBatchFirst),
            F({0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
  // Level 1 still gives its own three sequences.
  EXPECT_EQ(Pad<float>(seq, {3, 4}, {-1}, -1, PadLayout::kBatchFirst, false, 1),
            F({0, 1, -1, -1, 2, 3, 4, -1, 5, 6, 7, 8}));
  // An index into a level that has no such entry is refused.
  const TensorLite bad = Make<float>({9}, rows, {{0, 2, 7}, {0, 2, 5, 9}});
  EXPECT_FALSE(Pad<float>(bad, {2, 5}, {-1}, -1, PadLayout::kBatchFirst));
}

TEST(SequencePaddingTest, RefusesBeforeWritingAndStopsAtALongSequence) {
  const TensorLite seq = Make<float>({5, 1}, {1, 2, 11, 12, 13}, {{0, 2, 5}});
  struct Case {
    const char* what;
    TensorLite seq;
    std::vector<int64_t> pad_dims;
    std::vector<float> pad_value;
    int lod_level;
  };
  const Case refused[] = {
      {"last offset is not the row count",
       Make<float>({4, 1}, {1, 2, 3, 4}, {{0, 2, 5}}),
       {2, 3, 1},
       {0},
       0},
      {"rank two more", seq, {2, 3, 1, 1}, {0}, 0},
      {"rank one less", seq, {6}, {0}, 0},
      {"pad value of 2 for a step of 1", seq, {2, 3, 1}, {0, 0}, 0},
      {"padded tensor too small for its slots", seq, {2, 2, 1}, {0}, 0},
      {"no such LoD level", seq, {2, 3, 1}, {0}, 1},
      {"no LoD", Make<float>({2, 1}, {1, 2}), {1, 2, 1}, {0}, 0},
      {"offsets going back", Make<float>({3, 1}, {1, 2, 3}, {{0, 3, 1, 3}}), {3, 3, 1}, {0}, 0},
      {"no rows", Make<float>({0, 1}, {}, {{0}}), {0, 0, 1}, {0}, 0},
  };
  for (const Case& c : refused) {
    std::vector<float> left;
    EXPECT_FALSE(Pad<float>(c.seq, c.pad_dims, c.pad_value, -1, PadLayout::kBatchFirst, false,
                            c.lod_level, &left))
        << c.what;
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == -99; })) << c.what;
  }
  // A slot shorter than the second sequence: the first is copied, the rest
  // is padding.
  std::vector<float> left;
  EXPECT_FALSE(Pad<float>(seq, {2, 2, 1}, {0}, 2, PadLayout::kBatchFirst, false, 0, &left));
  EXPECT_EQ(left, F({1, 2, 0, 0}));
  // -2 is a length, not "the longest": it fails at the first sequence even
  // when that one is empty.
  const TensorLite empty_first = Make<float>({1}, {1}, {{0, 0, 1}});
  EXPECT_FALSE(Pad<float>(empty_first, {2, 1}, {0}, -2, PadLayout::kBatchFirst, false, 0, &left));
  EXPECT_EQ(left, F({0, 0}));
}

TEST(SequencePaddingTest, SlotsBeyondSixtyFourBitsAreRefused) {
  // 2^16 sequences, the last one step of 2^17 elements, in slots of 2^31 - 1
  // steps: N x L x W passes 2^63, so no padded tensor holds them.
  constexpr int64_t kWidth = int64_t{1} << 17;
  TensorLite seq;
  seq.Resize(std::vector<int64_t>{1, kWidth});
  std::fill_n(seq.mutable_data<float>(), kWidth, 1.0f);
  std::vector<uint64_t> offsets((size_t{1} << 16) + 1, 0);
  offsets.back() = 1;
  seq.set_lod({offsets});
  std::vector<float> left;
  EXPECT_FALSE(Pad<float>(seq, {1, 1}, {0}, std::numeric_limits<int32_t>::max(),
                          PadLayout::kBatchFirst, false, 0, &left));
  EXPECT_EQ(left, F({-99}));
}

TEST(SequencePaddingTest, UnpaddingRoundTripsAndScales) {
  const TensorLite seq = Make<float>({5, 2}, {1, 2, 3, 4, 11, 12, 13, 14, 15, 16}, {{0, 2, 5}});
  for (const PadLayout layout : {PadLayout::kBatchFirst, PadLayout::kLengthFirst}) {
    const auto padded = Pad<float>(seq, {2, 3, 2}, {-1}, -1, layout);
    ASSERT_TRUE(padded);
    const TensorLite pad = Make<float>({2, 3, 2}, *padded);
    TensorLite back;
    back.Resize(std::vector<int64_t>{5, 2});
    back.set_lod(seq.lod());
    UnpaddingLoDTensorFunctor<TargetType::kHost, float>()(HostContext(), pad, &back, -1, 0, false,
                                                          layout);
    EXPECT_EQ(Values<float>(back), Values<float>(seq));
    UnpaddingLoDTensorFunctor<TargetType::kHost, float>()(HostContext(), pad, &back, -1, 0, true,
                                                          layout);
    const F scaled = Values<float>(back);
    const F raw = Values<float>(seq);
    ASSERT_EQ(scaled.size(), raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
      EXPECT_EQ(scaled[k], raw[k] * (k < 4 ? 0.5f : 1.0f / 3.0f)) << k;
    }
  }
  // A padded tensor that cannot hold the slots is refused, nothing read.
  TensorLite small = Make<float>({2, 2, 2}, F(8, 0));
  TensorLite out;
  out.Resize(std::vector<int64_t>{5, 2});
  out.set_lod(seq.lod());
  EXPECT_ANY_THROW((UnpaddingLoDTensorFunctor<TargetType::kHost, float>()(
      HostContext(), small, &out, -1, 0, false, PadLayout::kBatchFirst)));
}

TEST(SequencePaddingTest, PaddedTensorsPastThirtyTwoBitCountsAreUsed) {
  using Unpad = UnpaddingLoDTensorFunctor<TargetType::kHost, float>;
  // Two one-step sequences in slots of 2^30 steps: the padded tensor holds
  // 2^31 elements (untouched but for the two read), the second slot starting
  // at element 2^30.
  constexpr int64_t kSlot = int64_t{1} << 30;
  TensorLite pad;
  pad.Resize(std::vector<int64_t>{2, kSlot, 1});
  float* slots = pad.mutable_data<float>();
  slots[0] = 5;
  slots[kSlot] = 7;
  TensorLite seq;
  seq.Resize(std::vector<int64_t>{2, 1});
  seq.set_lod({{0, 1, 2}});
  Unpad()(HostContext(), pad, &seq, static_cast<int>(kSlot), 0, false, PadLayout::kBatchFirst);
  EXPECT_EQ(Values<float>(seq), F({5, 7}));

  // A sequence tensor past 32-bit counts, here one step of 2^31 elements
  // that the 32-bit step width cannot hold, is refused before it is written
  // rather than left unwritten by a copy of a wrapped width.
  TensorLite wide;
  wide.Resize(std::vector<int64_t>{1, int64_t{1} << 31});
  wide.set_lod({{0, 1}});
  EXPECT_ANY_THROW(Unpad()(HostContext(), pad, &wide, -1, 0, false, PadLayout::kBatchFirst));
  EXPECT_EQ(wide.memory_size(), 0u);

  // A padded tensor whose block cannot be allocated fails there, claiming no
  // memory.
  const TensorLite one = Make<float>({1}, {3}, {{0, 1}});
  const TensorLite value = Make<float>({1}, {0});
  TensorLite huge;
  huge.Resize(std::vector<int64_t>{1, int64_t{1} << 46});
  EXPECT_ANY_THROW((PaddingLoDTensorFunctor<TargetType::kHost, float>()(
      HostContext(), one, &huge, value, -1, 0, false, PadLayout::kBatchFirst)));
  EXPECT_EQ(huge.memory_size(), 0u);
}

TEST(SequencePaddingTest, StepWidthZeroCopiesNothing) {
  TensorLite seq;
  seq.Resize(std::vector<int64_t>{3, 0});
  seq.mutable_data<float>();
  seq.set_lod({{0, 1, 3}});
  EXPECT_EQ(Pad<float>(seq, {2, 2, 0}, {}, -1, PadLayout::kBatchFirst), F());
  // A padded tensor with elements but no pad vector to repeat is refused.
  EXPECT_FALSE(Pad<float>(seq, {2, 2, 1}, {}, -1, PadLayout::kBatchFirst));
}

}  // namespace
}  // namespace varsok::lite::host::math
