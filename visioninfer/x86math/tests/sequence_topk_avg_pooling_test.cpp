// Top-k selection and average pooling: the worked rows as a table, two
// channels side by side, and the LoDs, topks and sizes refused before
// anything is written.
#include "visioninfer/x86math/sequence_topk_avg_pooling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

using Pooling = SequenceTopkAvgPoolingFunctor<TargetType::kX86, float>;

// A position is taken only if its value lies strictly above -1e7, so -1e7 itself, anything lower
// and NaN all count as missing. In the first case 5 at column 1 comes first, then the equal 5 at
// column 2, then 2 at column 0.
TEST(GetTopkPosTest, LargestFirstTiesToTheLowerColumnAndMissingAsMinusOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> row;
    int k;
    std::vector<int> want;
  } cases[] = {{{2, 5, 5, 1}, 3, {1, 2, 0}},
               {{3, 1}, 4, {0, 1, -1, -1}},
               {{}, 2, {-1, -1}},
               {{-2e7f, 4}, 2, {1, -1}},
               {{-1e7f, -1e7f}, 1, {-1}},
               {{nan, 1, nan, 2}, 3, {3, 1, -1}},
               {{7, 8}, 0, {}}};
  for (const auto& c : cases) {
    // Starting from 99 shows that the unused slots are really set to -1.
    std::vector<int> pos(c.k, 99);
    const std::vector<float> before = c.row;
    get_topk_pos<float>(c.row.data(), static_cast<int>(c.row.size()), c.k, pos.data(), false);
    EXPECT_EQ(pos, c.want);
    for (size_t j = 0; j < before.size(); ++j) {
      // NaN differs from itself, so an unchanged NaN needs its own test.
      EXPECT_TRUE(c.row[j] == before[j] || (std::isnan(c.row[j]) && std::isnan(before[j])));
    }
  }
}

// Tensors of one pooling call. x holds the map values and their element offsets, while row and
// column are given only a shape and a LoD, which carry each map's height and width. The call
// writes out and pos.
struct Batch {
  TensorLite x, row, column, out, pos;
};

// Sequences of (rows, columns) maps, channels back to back.
void Make(Batch* b, const std::vector<std::pair<int, int>>& sizes, int channels,
          const std::vector<float>& values, int k_num) {
  // Three running offset tables, one step per map. Sizes {1, 4}, {2, 2}, {1, 0} with 2 channels
  // give elements 0, 8, 16, 16, rows 0, 1, 3, 4 and columns 0, 4, 6, 6. values must hold at least
  // the last element offset.
  std::vector<uint64_t> elements = {0}, rows = {0}, cols = {0};
  for (const auto& [h, w] : sizes) {
    elements.push_back(elements.back() + uint64_t(channels) * h * w);
    rows.push_back(rows.back() + h);
    cols.push_back(cols.back() + w);
  }
  b->x.Resize(std::vector<int64_t>{static_cast<int64_t>(elements.back()), 1});
  float* x = b->x.mutable_data<float>();
  for (size_t i = 0; i < elements.back(); ++i) x[i] = values[i];
  b->x.set_lod({elements});
  b->row.Resize(std::vector<int64_t>{static_cast<int64_t>(rows.back()), 1});
  b->row.set_lod({rows});
  b->column.Resize(std::vector<int64_t>{static_cast<int64_t>(cols.back()), 1});
  b->column.set_lod({cols});
  // One column per channel and k, so k_num has to equal the number of topks later passed to the
  // call.
  b->out.Resize(std::vector<int64_t>{static_cast<int64_t>(rows.back()), channels * k_num});
}

TEST(SequenceTopkAvgPoolingTest, AveragesTheTopKOfEveryRowAndChannel) {
  // Sequence 0: one row of 4 columns in two channels; sequence 1: two rows
  // of 2 columns; sequence 2: a row of no columns.
  Batch b;
  Make(&b, {{1, 4}, {2, 2}, {1, 0}}, 2,
       {2, 5, 5, 1, /* channel 1 */ 0, -1, 9, 3,  //
        3, 1, 4, 6, /* channel 1 */ 8, 2, -5, -7},
       2);
  Pooling()(b.x, b.row, b.column, &b.out, &b.pos, 2, {1, 3});
  const float* out = b.out.data<float>();
  // Each row lists channel 0 for k = 1 and 3, then channel 1. The sum is divided by k even when
  // fewer columns exist: row {3, 1} gives (3 + 1) / 3 for k = 3, and {-5, -7} gives -12 / 3 = -4.
  // A row of no columns averages to 0.
  const std::vector<float> want = {5, 4,    9, 4,           // sequence 0
                                   3, 4.0f / 3, 8, 10.0f / 3,  // its row 0
                                   6, 10.0f / 3, -5, -4,       // its row 1
                                   0, 0,    0, 0};
  ASSERT_EQ(b.out.numel(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
  EXPECT_EQ(b.out.lod(), (LoD{{0, 1, 3, 4}}));
  // Every row and channel has as many slots as the largest k, here 3, whatever smaller ks are
  // asked for.
  ASSERT_EQ(b.pos.dims().Vectorize(), (std::vector<int64_t>{4 * 2 * 3}));
  const int* pos = b.pos.data<int>();
  // Slots run by row, then by channel: the fourth triple is channel 1 of sequence 1's first row,
  // {8, 2}, and not channel 0 of its second row. Columns count from the start of the map's own
  // row.
  EXPECT_EQ(std::vector<int>(pos, pos + 12),
            (std::vector<int>{1, 2, 0, 2, 3, 0, 0, 1, -1, 0, 1, -1}));
  EXPECT_EQ(std::vector<int>(pos + 18, pos + 24), (std::vector<int>{-1, -1, -1, -1, -1, -1}));
}

TEST(SequenceTopkAvgPoolingTest, RefusesWhatTheLoopsCannotRead) {
  // Each case spoils one argument of an otherwise valid call. The ks {5, 3} are refused because no
  // k may exceed the last one, and the decreasing ROW offsets keep the right count and the right
  // end, so only their order gives them away.
  const struct {
    const char* name;
    int channels;
    std::vector<int> topks;
    LoD row_lod;
    int64_t out_rows;
  } cases[] = {{"no topks", 2, {}, {{0, 1, 3, 4}}, 4},
               {"a k of 0", 2, {0, 3}, {{0, 1, 3, 4}}, 4},
               {"a k above the last", 2, {5, 3}, {{0, 1, 3, 4}}, 4},
               {"negative channels", -1, {1, 3}, {{0, 1, 3, 4}}, 4},
               {"fewer ROW sequences", 2, {1, 3}, {{0, 1, 3}}, 4},
               {"ROW decreasing", 2, {1, 3}, {{0, 3, 1, 4}}, 4},
               {"Out too short", 2, {1, 3}, {{0, 1, 3, 4}}, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b;
    Make(&b, {{1, 4}, {2, 2}, {1, 0}}, 2, std::vector<float>(16, 1), 2);
    b.row.set_lod(c.row_lod);
    b.out.Resize(std::vector<int64_t>{c.out_rows, 4});
    EXPECT_ANY_THROW(Pooling()(b.x, b.row, b.column, &b.out, &b.pos, c.channels, c.topks));
    // Neither output has storage yet, so the refusal came before any allocation.
    EXPECT_FALSE(b.out.IsInitialized());
    EXPECT_FALSE(b.pos.IsInitialized());
  }
}

TEST(SequenceTopkAvgPoolingTest, ABlockOfTheWrongSizeFailsWhenItsSequenceComesUp) {
  // Sequence 1 holds 7 elements where 2 rows × 2 columns × 2 channels need
  // 8: pos is shaped, Out's LoD set and sequence 0 pooled before the check.
  Batch b;
  Make(&b, {{1, 4}, {2, 2}}, 2,
       {2, 5, 5, 1, /* channel 1 */ 0, -1, 9, 3,  //
        3, 1, 4, 6, /* channel 1 */ 8, 2, -5, -7},
       2);
  b.x.set_lod({{0, 8, 15}});
  EXPECT_ANY_THROW(Pooling()(b.x, b.row, b.column, &b.out, &b.pos, 2, {1, 3}));
  EXPECT_EQ(b.pos.dims().Vectorize(), (std::vector<int64_t>{3 * 2 * 3}));
  EXPECT_EQ(b.out.lod(), (LoD{{0, 1, 3}}));
  const float* out = b.out.data<float>();
  // Only the first row is compared, as it is all that sequence 0 pools to; the rows of sequence 1
  // are not to be relied on after the throw.
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{5, 4, 9, 4}));
}

}  // namespace
}  // namespace varsok::lite::x86::math
