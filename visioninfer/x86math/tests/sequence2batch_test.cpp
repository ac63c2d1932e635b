// Sequence rows to time-major batches and back: the batch LoD of known
// offsets in both directions, the round trip, and the LoDs and indexes that
// would reach past the rows.
#include "visioninfer/x86math/sequence2batch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

constexpr TargetType kX86 = TargetType::kX86;
constexpr int64_t kWidth = 3;
using ToBatch = LoDTensor2BatchFunctor<kX86, float>;
using ToSequences = Batch2LoDTensorFunctor<kX86, float>;
using CopyRows = CopyMatrixRowsFunctor<kX86, float>;

// Row r holds r·10 + column, so every copied row names its source.
void Rows(TensorLite* t, int64_t rows, float base = 0) {
  t->Resize({rows, kWidth});
  float* d = t->mutable_data<float>();
  for (int64_t r = 0; r < rows; ++r) {
    for (int64_t c = 0; c < kWidth; ++c) d[r * kWidth + c] = base + static_cast<float>(r * 10 + c);
  }
}

std::vector<float> Data(const TensorLite& t) {
  return std::vector<float>(t.data<float>(), t.data<float>() + t.numel());
}

TEST(Sequence2BatchTest, BatchLodOfTheOffsetsBothWays) {
  const struct {
    std::vector<uint64_t> offsets;
    bool reverse;
    LoD want;
  } cases[] = {
      {{0, 2, 5, 6}, false, {{0, 3, 5, 6}, {2, 0, 5, 3, 1, 4}, {1, 0, 2}}},
      {{0, 2, 5, 6}, true, {{0, 3, 5, 6}, {4, 1, 5, 3, 0, 2}, {1, 0, 2}}},
      // Equal lengths keep their order.
      {{0, 2, 4, 5}, false, {{0, 3, 5}, {0, 2, 4, 1, 3}, {0, 1, 2}}},
      {{0, 4}, true, {{0, 1, 2, 3, 4}, {3, 2, 1, 0}, {0}}},
      // An empty sequence sorts last and takes no batch row.
      {{0, 0, 2}, false, {{0, 1, 2}, {0, 1}, {1, 0}}},
  };
  const Context<kX86> context;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reverse " << c.reverse << " ends " << c.offsets.back());
    const int64_t rows = static_cast<int64_t>(c.offsets.back());
    TensorLite seq, batch, back;
    Rows(&seq, rows);
    seq.set_lod({c.offsets});
    Rows(&batch, rows, 1000);
    batch.set_lod({{7}, {7}, {7}, {7}});  // replaced whole
    ToBatch()(context, seq, &batch, true, c.reverse);
    ASSERT_EQ(batch.lod(), c.want);
    const auto in = Data(seq), out = Data(batch);
    for (int64_t k = 0; k < rows; ++k) {
      for (int64_t col = 0; col < kWidth; ++col) {
        EXPECT_EQ(out[k * kWidth + col], in[c.want[1][k] * kWidth + col]) << k;
      }
    }
    // The stored LoD gathers the same rows again.
    TensorLite again;
    Rows(&again, rows, 1000);
    again.set_lod(batch.lod());
    ToBatch()(context, seq, &again, false);
    EXPECT_EQ(Data(again), out);
    Rows(&back, rows, 1000);
    ToSequences()(context, batch, &back);
    EXPECT_EQ(Data(back), in);
  }
}

TEST(Sequence2BatchTest, RowCopiesByIndexBothWays) {
  const Context<kX86> context;
  TensorLite src, dst;
  Rows(&src, 4);
  Rows(&dst, 2, 1000);
  CopyRows()(context, src, {3, 1, 0}, &dst, true);
  EXPECT_EQ(Data(dst), (std::vector<float>{30, 31, 32, 10, 11, 12}));
  Rows(&dst, 3, 1000);
  CopyRows()(context, src, {2, 0, 1}, &dst, false);
  EXPECT_EQ(Data(dst), (std::vector<float>{10, 11, 12, 20, 21, 22, 0, 1, 2}));
  TensorLite dsrc, ddst;
  dsrc.Resize({2, 2});
  double* s = dsrc.mutable_data<double>();
  for (int i = 0; i < 4; ++i) s[i] = 0.5 * i;
  ddst.Resize({2, 2});
  CopyMatrixRowsFunctor<kX86, double>()(context, dsrc, {1, 0}, &ddst, true);
  EXPECT_EQ(ddst.data<double>()[0], 1.0);
  EXPECT_EQ(ddst.data<double>()[3], 0.5);
}

// Offsets need neither start at 0 nor reach the last row: level 1 takes the
// rows they name and keeps source row 0 past them.
TEST(Sequence2BatchTest, OffsetsInsideTheRowsNeedNotCoverThem) {
  const Context<kX86> context;
  const struct {
    const char* name;
    std::vector<uint64_t> offsets;
    LoD want;
  } cases[] = {
      {"short of the rows", {0, 2}, {{0, 1, 2}, {0, 1, 0}, {0}}},
      {"not from 0", {1, 3}, {{0, 1, 2}, {1, 2, 0}, {0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite seq, batch;
    Rows(&seq, 3);
    seq.set_lod({c.offsets});
    Rows(&batch, 3, 1000);
    ToBatch()(context, seq, &batch, true, false);
    EXPECT_EQ(batch.lod(), c.want);
    std::vector<float> want;
    for (uint64_t row : c.want[1]) {
      for (int64_t col = 0; col < kWidth; ++col) want.push_back(static_cast<float>(row * 10 + col));
    }
    EXPECT_EQ(Data(batch), want);
  }
  // A level without any offset fails as sizing the sequence list would.
  TensorLite seq, batch;
  Rows(&seq, 3);
  seq.set_lod({{}});
  Rows(&batch, 3, 1000);
  EXPECT_THROW(ToBatch()(context, seq, &batch, true), std::length_error);
}

// Every refusal comes before a row is written or the batch LoD replaced.
TEST(Sequence2BatchTest, RefusesLodsAndIndexesOutsideTheRows) {
  const Context<kX86> context;
  const struct {
    const char* name;
    LoD lod;
    int64_t rows;
  } to_batch[] = {
      {"no level", {}, 3},
      {"two levels", {{0, 3}, {0, 1, 3}}, 3},
      {"no sequence", {{0}}, 0},
      {"a single offset", {{3}}, 3},
      {"decreasing", {{0, 2, 1, 3}}, 3},
      {"past the rows", {{0, 2, 4}}, 3},
  };
  for (const auto& c : to_batch) {
    SCOPED_TRACE(c.name);
    TensorLite seq, batch;
    Rows(&seq, c.rows);
    seq.set_lod(c.lod);
    Rows(&batch, c.rows, 1000);
    const auto before = Data(batch);
    EXPECT_ANY_THROW(ToBatch()(context, seq, &batch, true));
    EXPECT_EQ(Data(batch), before);
    EXPECT_TRUE(batch.lod().empty());
  }

  {
    // The batch LoD is written before the gather, which refuses a batch of
    // another width.
    TensorLite seq, batch;
    Rows(&seq, 6);
    seq.set_lod({{0, 2, 5, 6}});
    batch.Resize({6, kWidth - 1});
    EXPECT_ANY_THROW(ToBatch()(context, seq, &batch, true));
    EXPECT_EQ(batch.lod(), LoD({{0, 3, 5, 6}, {2, 0, 5, 3, 1, 4}, {1, 0, 2}}));
  }

  const struct {
    const char* name;
    LoD lod;
  } from_batch[] = {
      {"two levels", {{0, 3}, {0, 1, 2}}},
      {"level 1 short", {{0, 3}, {0, 1}, {0}}},
      {"a row past the output", {{0, 3}, {0, 3, 1}, {0}}},
  };
  for (const auto& c : from_batch) {
    SCOPED_TRACE(c.name);
    TensorLite seq, batch;
    Rows(&batch, 3);
    batch.set_lod(c.lod);
    Rows(&seq, 3, 1000);
    const auto before = Data(seq);
    EXPECT_ANY_THROW(ToSequences()(context, batch, &seq));
    EXPECT_EQ(Data(seq), before);
    // Reusing the same LoD to gather is refused alike.
    TensorLite gathered;
    Rows(&gathered, 3, 1000);
    gathered.set_lod(c.lod);
    EXPECT_ANY_THROW(ToBatch()(context, batch, &gathered, false));
    EXPECT_EQ(Data(gathered), before);
  }

  TensorLite src, dst, flat;
  Rows(&src, 2);
  Rows(&dst, 2, 1000);
  const auto before = Data(dst);
  EXPECT_ANY_THROW(CopyRows()(context, src, {0, 2}, &dst, true));
  EXPECT_ANY_THROW(CopyRows()(context, src, {0}, &dst, true));
  EXPECT_ANY_THROW(CopyRows()(context, src, {2, 0}, &dst, false));
  EXPECT_EQ(Data(dst), before);
  flat.Resize({6});
  flat.mutable_data<float>();
  EXPECT_ANY_THROW(CopyRows()(context, flat, {0, 1}, &dst, true));
  TensorLite narrow;
  narrow.Resize({2, 2});
  narrow.mutable_data<float>();
  EXPECT_ANY_THROW(CopyRows()(context, src, {0, 1}, &narrow, true));
  // A source whose buffer is shorter than its shape.
  TensorLite grown;
  Rows(&grown, 1);
  grown.Resize({2, kWidth});
  EXPECT_ANY_THROW(CopyRows()(context, grown, {1, 0}, &dst, true));
  EXPECT_EQ(Data(dst), before);
}

}  // namespace
}  // namespace varsok::lite::x86::math
