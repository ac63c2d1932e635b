/*
 * Calls the LSTM step and the embedding lookup directly on small hand-filled arrays, with no model
 * or graph around them. The Lstm fixture owns the buffers that one step reads and updates, so a
 * test sets gates and cell, calls step and reads the results back. The embedding tests build a
 * table tensor, look up float ids and compare whole rows. Outputs often start from a marker value,
 * which shows whether a call wrote to them.
 */
#include "seqinfer/kernels/recurrent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "seqinfer/core/tensor.h"

namespace {

using namespace zur_eredi::mobile;

struct Lstm {
  // The vectors given only a size start at zero. out starts at -9, a value tanh times a gate
  // cannot give, so an unwritten output stands out.
  explicit Lstm(int n) : n(n), gates(4 * n), pi(n), pf(n), po(n), cell(n), out(n, -9.0f) {}
  void step(float hi, float lo, int batch = 1) {
    kesto_lstm_unit(make_matrix<const float>(gates.data(), 1, 4 * n),
                    make_vector<const float>(pi.data(), n), make_vector<const float>(pf.data(), n),
                    make_vector<const float>(po.data(), n), make_matrix(cell.data(), 1, n),
                    make_matrix(out.data(), 1, n), hi, lo, batch);
  }
  int n;
  std::vector<float> gates, pi, pf, po, cell, out;
};

TEST(LstmUnitTest, ZeroInputsGiveHalfGatesAndZeroState) {
  Lstm l(6);
  // Each gate is sigmoid(0) = 0.5 and the candidate is tanh(0) = 0, so the cell is 0.5 * 0 + 0.5 *
  // 0 = 0.
  l.step(0, 0);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(l.cell[j], 0.0f);
    EXPECT_EQ(l.out[j], 0.0f);
  }
}

TEST(LstmUnitTest, ClippingOnlyWithDistinctBounds) {
  // g = tanh(20) = 1, i = f ~ 1, cell 2: the update reaches ~3.
  for (bool clip : {true, false}) {
    Lstm l(6);
    for (int j = 0; j < 6; ++j) {
      l.gates[j] = 20;
      l.gates[6 + j] = 30;
      l.gates[12 + j] = 30;
      l.cell[j] = 2;
    }
    // Equal bounds of 0 and 0 mean no clipping; taken as real limits they would force the cell to
    // 0 instead of 3.
    l.step(clip ? 1.0f : 0.0f, clip ? -1.0f : 0.0f);
    for (int j = 0; j < 6; ++j) {
      if (clip) {
        EXPECT_EQ(l.cell[j], 1.0f) << j;
        // The last six gate inputs stay 0, so the output gate is 0.5. The output uses the clipped
        // cell: tanh(1) * 0.5 is about 0.381.
        EXPECT_NEAR(l.out[j], std::tanh(1.0f) * 0.5f, 1e-6f) << j;
      } else {
        EXPECT_NEAR(l.cell[j], 3.0f, 1e-5f) << j;
      }
    }
  }
}

TEST(LstmUnitTest, BatchZeroChangesNothing) {
  Lstm l(4);
  l.cell = {1, 2, 3, 4};
  l.step(0, 0, 0);
  EXPECT_EQ(l.cell[2], 3.0f);
  EXPECT_EQ(l.out[0], -9.0f);
}

Tensor table_float() {
  // 48 bytes hold 12 floats, and row r, column c holds 4r + c, so an expected value names its own
  // row.
  Tensor t(std::make_shared<Buffer>(4 * 12), Shape{3, 4}, KestoDataType::FLOAT32);
  for (int i = 0; i < 12; ++i) t.data<float>()[i] = static_cast<float>(i);
  return t;
}

TEST(EmbeddingTest, FloatTableRowsGoSideBySide) {
  Tensor t = table_float();
  float ids[2] = {2, 0};
  std::vector<float> out(8, -1);
  ASSERT_TRUE(
      kesto_embedding(make_matrix<const float>(ids, 1, 2), &t, make_matrix(out.data(), 1, 8)));
  const float want[] = {8, 9, 10, 11, 0, 1, 2, 3};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], want[i]);
  float bad[2] = {1, 3};
  std::fill(out.begin(), out.end(), -1.0f);
  // Id 3 is past the last of three rows. The lookup fails there, but the block for id 1 is already
  // written, so a failed call can leave partial output.
  EXPECT_FALSE(
      kesto_embedding(make_matrix<const float>(bad, 1, 2), &t, make_matrix(out.data(), 1, 8)));
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[4], -1);
  float odd[2] = {-0.5f, NAN};
  // -0.5 truncates to 0 and is accepted as row 0, replacing the 4 left by the last call; NaN is
  // what makes this fail.
  EXPECT_FALSE(
      kesto_embedding(make_matrix<const float>(odd, 1, 2), &t, make_matrix(out.data(), 1, 8)));
  EXPECT_EQ(out[0], 0);
  // With zero rows there is nothing to look up, and that counts as success.
  EXPECT_TRUE(
      kesto_embedding(make_matrix<const float>(ids, 0, 2), &t, make_matrix(out.data(), 0, 8)));
}

TEST(EmbeddingTest, Int8TablesUseTheirScales) {
  // 3 x 4 int8 with row scales (0.5, 1, 2) behind 12 bytes.
  Tensor t(std::make_shared<Buffer>(12 + 16), Shape{3, 4}, KestoDataType::INT8,
           KestoQuantizationType::KESTO_ROW);
  const int8_t entry2[4] = {1, -2, 3, 127};
  std::memcpy(t.data<int8_t>() + 8, entry2, 4);
  const float scales[3] = {0.5f, 1, 2};
  std::memcpy(t.data<uint8_t>() + 12, scales, 12);
  float ids[1] = {2};
  float out[4];
  ASSERT_TRUE(kesto_embedding(make_matrix<const float>(ids, 1, 1), &t, make_matrix(out, 1, 4)));
  const float want[] = {2, -4, 6, 254};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], want[i]);
  // The same bytes are read again with one scale per column, so the last value becomes 127 * 4 =
  // 508 instead of 127 * 2 = 254.
  t._quantization_type = KestoQuantizationType::KESTO_COL;
  const float col_scales[4] = {1, 2, 3, 4};
  std::memcpy(t.data<uint8_t>() + 12, col_scales, 16);
  ASSERT_TRUE(kesto_embedding(make_matrix<const float>(ids, 1, 1), &t, make_matrix(out, 1, 4)));
  const float want_col[] = {1, -4, 9, 508};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], want_col[i]);
  t._quantization_type = KestoQuantizationType::NO_QUANTIZATION_TYPE;
  out[0] = -1;
  // An int8 table without a scale form is refused before any output is written.
  EXPECT_FALSE(kesto_embedding(make_matrix<const float>(ids, 1, 1), &t, make_matrix(out, 1, 4)));
  EXPECT_EQ(out[0], -1);
}

// Widths that take the eight-byte path, its remainder or both; every byte
// value from -128 to 127 occurs, so a wrong sign extension shows. Each output
// value is the table byte times its scale (the entry's, or the position's).
TEST(EmbeddingTest, Int8TablesOfEveryWidthScaleEachByte) {
  for (const auto form : {KestoQuantizationType::KESTO_ROW, KestoQuantizationType::KESTO_COL}) {
    for (const int D : {8, 11, 16, 19, 256}) {
      const int V = 3;
      const int64_t count = int64_t{V} * D;
      const int scales = form == KestoQuantizationType::KESTO_ROW ? V : D;
      // The scale position comes from the helper, not from count: width 11 gives 33 table bytes,
      // which is not a multiple of a float's size.
      Tensor t(std::make_shared<Buffer>(int8_scale_offset(count) + 4ull * scales), Shape{V, D},
               KestoDataType::INT8, form);
      for (int64_t i = 0; i < count; ++i)
        t.data<int8_t>()[i] = static_cast<int8_t>(static_cast<int>((i * 37 + 5) % 256) - 128);
      float* scale = reinterpret_cast<float*>(t.data<uint8_t>() + int8_scale_offset(count));
      for (int i = 0; i < scales; ++i) scale[i] = 0.25f * static_cast<float>(i + 1);
      const float ids[2] = {2, 0};
      std::vector<float> out(2 * D + 1, -7.0f);
      ASSERT_TRUE(kesto_embedding(make_matrix<const float>(ids, 1, 2), &t,
                                  make_matrix(out.data(), 1, 2 * D)));
      for (int k = 0; k < 2; ++k) {
        const int id = static_cast<int>(ids[k]);
        for (int j = 0; j < D; ++j) {
          // Recomputes the fill formula rather than reading the tensor back. For width 8, id 2,
          // byte 0 the index is 16, giving 597 % 256 - 128 = -43; the row scale 0.75 makes that
          // -32.25, the column scale 0.25 makes it -10.75.
          const int byte = static_cast<int>((int64_t{id} * D + j) * 37 + 5) % 256 - 128;
          const float s = form == KestoQuantizationType::KESTO_ROW ? scale[id] : scale[j];
          EXPECT_EQ(out[size_t(k) * D + j], static_cast<float>(byte) * s)
              << "form " << static_cast<int>(form) << ", width " << D << ", id " << id << ", byte "
              << j;
        }
      }
      EXPECT_EQ(out[size_t(2) * D], -7.0f) << "nothing is written past the last block";
    }
  }
}

}  // namespace
