#include "platform/coreaudio/ca_volume_curve.h"

#include <gtest/gtest.h>

namespace {

CAVolumeCurve curve(int32_t maxRaw, uint32_t transfer) {
  CAVolumeCurve c;
  c.AddRange(0, maxRaw, -96.0f, 0.0f);
  c.SetTransferFunction(transfer);
  return c;
}

TEST(CAVolumeCurve, RawAndScalarFollowTheTransferFunction) {
  struct Case {
    int32_t maxRaw;
    uint32_t transfer;
    int32_t raw;
    float scalar;
  } cases[] = {
      {96, 5, 48, 0.25f}, {96, 5, 96, 1.0f},     {96, 5, 0, 0.0f},    {96, 7, 48, 0.0625f},
      {96, 0, 48, 0.5f},  {100, 5, 25, 0.0625f}, {100, 5, 50, 0.25f}, {96, 2, 24, 0.5f},
  };
  for (const auto& c : cases) {
    CAVolumeCurve v = curve(c.maxRaw, c.transfer);
    EXPECT_FLOAT_EQ(v.ConvertRawToScalar(c.raw), c.scalar) << c.transfer << " " << c.raw;
    EXPECT_EQ(v.ConvertScalarToRaw(c.scalar), c.raw) << c.transfer << " " << c.raw;
  }
}

TEST(CAVolumeCurve, ScalarToRawRoundsHalvesAwayAndLimits) {
  CAVolumeCurve v = curve(100, 5);
  // The registry's relative volumes: v/4 → raw.
  EXPECT_EQ(v.ConvertScalarToRaw(2.0f / 4), 71);
  EXPECT_EQ(v.ConvertScalarToRaw(1.0f / 4), 50);
  EXPECT_EQ(v.ConvertScalarToRaw(2.0f), 100);
  EXPECT_EQ(v.ConvertScalarToRaw(-1.0f), 0);
  EXPECT_EQ(v.ConvertRawToScalar(150), 1.0f);
}

TEST(CAVolumeCurve, DecibelsAreLinearInRaw) {
  CAVolumeCurve v = curve(96, 5);
  EXPECT_FLOAT_EQ(v.ConvertRawToDB(48), -48.0f);
  EXPECT_EQ(v.ConvertDBToRaw(-200.0f), 0);
  EXPECT_EQ(v.ConvertDBToRaw(6.0f), 96);
  EXPECT_EQ(v.ConvertDBToRaw(-47.5f), 49);
  EXPECT_FLOAT_EQ(v.ConvertScalarToDB(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(v.ConvertDBToScalar(-96.0f), 0.0f);
}

TEST(CAVolumeCurve, NarrowCurvesStayLinearAndOverlapsAreRefused) {
  CAVolumeCurve v;
  v.AddRange(0, 10, -20.0f, 0.0f);
  v.AddRange(5, 20, -10.0f, 0.0f);
  EXPECT_EQ(v.GetMaximumRaw(), 10);
  // 20 dB is not above 30: the transfer function does not apply.
  EXPECT_FLOAT_EQ(v.ConvertRawToScalar(5), 0.5f);
  v.AddRange(10, 20, 0.0f, 10.0f);
  EXPECT_EQ(v.GetMaximumRaw(), 20);
  EXPECT_FLOAT_EQ(v.ConvertRawToDB(15), 5.0f);
  EXPECT_EQ(v.ConvertDBToRaw(5.0f), 15);
}

TEST(CAVolumeCurve, TransferFunctionTable) {
  struct Case {
    uint32_t n;
    float scalarOfHalf;
  } cases[] = {{1, 0.793700526f}, {3, 0.594603558f},     {4, 0.353553391f},
               {6, 0.125f},       {15, 0.000244140625f}, {99, 0.25f}};
  for (const auto& c : cases)
    EXPECT_NEAR(curve(96, c.n).ConvertRawToScalar(48), c.scalarOfHalf, 1e-6f) << c.n;
}

}  // namespace
