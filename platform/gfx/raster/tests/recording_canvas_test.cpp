/*
 * Replays a short drawing on a recording canvas and checks the call names, matrices, paints and
 * shapes it stored. Helpers are expected under the general call, so clipRect shows up as clipPath
 * and drawColor as drawPaint.
 */
#include "platform/gfx/raster/recording_canvas.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingCanvasTest, SeesEveryCallWithItsMatrix) {
  gfx::testing::RecordingCanvas c(64, 64);
  SkPaint red;
  red.setColor(SK_ColorRED);
  c.save();
  c.concat(SkMatrix::Translate(5, 6));
  c.clipRect({0, 0, 10, 10}, true);
  c.drawCircle(1, 1, 2, red);
  SkPaint half;
  half.setAlphaf(0.5f);
  SkRect b{0, 0, 4, 4};
  c.saveLayer(&b, &half);
  c.drawRect({0, 0, 1, 1}, red);
  c.restore();
  c.restore();
  c.drawColor(SK_ColorWHITE);
  EXPECT_EQ(c.names(), (std::vector<std::string>{"save", "concat", "clipPath", "drawPath", "saveLayer", "drawPath",
                                                 "restore", "restore", "drawPaint"}));
  const auto& calls = c.calls();
  EXPECT_EQ(calls[2].matrix, SkMatrix::Translate(5, 6));
  EXPECT_TRUE(calls[2].antiAlias);
  EXPECT_EQ(calls[3].paint.getColor(), SK_ColorRED);
  // The path stays in local coordinates: centre 1 and radius 2 give -1 to 3, without the
  // translation.
  EXPECT_EQ(calls[3].path.getBounds(), SkRect::MakeLTRB(-1, -1, 3, 3));
  EXPECT_EQ(calls[4].rect, b);
  EXPECT_NEAR(calls[4].paint.getAlphaf(), 0.5f, 1e-6);
  EXPECT_TRUE(calls[8].matrix.isIdentity());
}

}  // namespace
