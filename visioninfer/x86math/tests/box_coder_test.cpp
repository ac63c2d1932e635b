// Box coding round trips and the density prior-box grid, from the worked
// examples of the routines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "visioninfer/x86math/box_coder.h"
#include "visioninfer/x86math/prior_box.h"

namespace varsok::lite::x86::math {
namespace {

TEST(BoxCoderTest, EncodeAndDecodeAgainstTheirPriors) {
  const std::vector<float> prior = {0, 0, 2, 4, 1, 1, 3, 2};
  const std::vector<float> target = {0, 0, 2, 4};
  std::vector<float> code(8);
  encode_center_size(1, 2, 4, target.data(), prior.data(), nullptr, true, {}, code.data());
  EXPECT_EQ(std::vector<float>(code.begin(), code.begin() + 4), (std::vector<float>{0, 0, 0, 0}));
  // Against prior 1 (centre 2, 1.5, size 2 × 1): by hand.
  EXPECT_FLOAT_EQ(code[4], (1.0f - 2.0f) / 2.0f);
  EXPECT_FLOAT_EQ(code[5], (2.0f - 1.5f) / 1.0f);
  EXPECT_FLOAT_EQ(code[6], std::log(2.0f / 2.0f));
  EXPECT_FLOAT_EQ(code[7], std::log(4.0f / 1.0f));
  // A variance list divides; a variance tensor wins over it.
  std::vector<float> scaled(8), by_tensor(8);
  encode_center_size(1, 2, 4, target.data(), prior.data(), nullptr, true, {0.1f, 0.1f, 0.2f, 0.2f},
                     scaled.data());
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(scaled[4 + k], code[4 + k] / (k < 2 ? 0.1f : 0.2f));
  const std::vector<float> var = {1, 1, 1, 1, 0.5f, 0.5f, 0.25f, 0.25f};
  encode_center_size(1, 2, 4, target.data(), prior.data(), var.data(), true, {9, 9, 9, 9},
                     by_tensor.data());
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(by_tensor[4 + k], code[4 + k] / var[4 + k]);
  // xmax below xmin: the log of the absolute ratio.
  const std::vector<float> flipped = {2, 0, 0, 4};
  encode_center_size(1, 1, 4, flipped.data(), prior.data(), nullptr, true, {}, code.data());
  EXPECT_FLOAT_EQ(code[2], 0.0f);

  // Decoding zeros gives the priors back, unnormalised ones with their +1.
  const std::vector<float> zeros(8, 0.0f);
  std::vector<float> boxes(8);
  decode_center_size(0, 0, 1, 2, 4, zeros.data(), prior.data(), nullptr, true, {}, boxes.data());
  EXPECT_EQ(boxes, prior);
  const std::vector<float> nine = {0, 0, 9, 9};
  decode_center_size(0, 0, 1, 1, 4, zeros.data(), nine.data(), nullptr, false, {}, boxes.data());
  EXPECT_EQ(std::vector<float>(boxes.begin(), boxes.begin() + 4), nine);
  // Axis 1 takes prior i for all of row i; axis 0 prior j for column j.
  std::vector<float> two_rows(16);
  const std::vector<float> zeros4(16, 0.0f);
  decode_center_size(1, 0, 2, 2, 4, zeros4.data(), prior.data(), nullptr, true, {}, two_rows.data());
  EXPECT_EQ(two_rows, (std::vector<float>{0, 0, 2, 4, 0, 0, 2, 4, 1, 1, 3, 2, 1, 1, 3, 2}));
  decode_center_size(0, 0, 2, 2, 4, zeros4.data(), prior.data(), nullptr, true, {}, two_rows.data());
  EXPECT_EQ(two_rows, (std::vector<float>{0, 0, 2, 4, 1, 1, 3, 2, 0, 0, 2, 4, 1, 1, 3, 2}));
  // A code round-trips through encode and decode with the same variances.
  const std::vector<float> box = {0.5f, 1.0f, 1.5f, 3.5f};
  std::vector<float> c(4), back(4);
  encode_center_size(1, 1, 4, box.data(), prior.data() + 4, var.data() + 4, true, {}, c.data());
  decode_center_size(0, 2, 1, 1, 4, c.data(), prior.data() + 4, var.data() + 4, true, {},
                     back.data());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], box[k], 1e-5);
}

TEST(DensityPriorBoxTest, OneCellGridAndVariances) {
  std::vector<float> boxes(16), vars(16);
  density_prior_box(32, 32, 1, 1, nullptr, nullptr, false, {0.1f, 0.1f, 0.2f, 0.2f}, {32}, {1},
                    {2}, 16, 16, 0.5f, 4, boxes.data(), vars.data());
  EXPECT_EQ(boxes, (std::vector<float>{0, 0, 0.625f, 0.625f, 0, 0, 0.875f, 0.625f, 0, 0, 0.625f,
                                       0.875f, 0, 0, 0.875f, 0.875f}));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(std::vector<float>(vars.begin() + 4 * k, vars.begin() + 4 * k + 4),
              (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f}));
  }
  // Clipping cuts again what the cell's boxes already keep in [0, 1].
  std::vector<float> clipped(16);
  density_prior_box(32, 32, 1, 1, nullptr, nullptr, true, {1, 1, 1, 1}, {32}, {1}, {2}, 16, 16,
                    0.5f, 4, clipped.data(), vars.data());
  EXPECT_EQ(clipped, boxes);
}

}  // namespace
}  // namespace varsok::lite::x86::math
