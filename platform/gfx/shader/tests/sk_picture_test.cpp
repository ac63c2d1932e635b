#include "platform/gfx/shader/sk_picture.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/recording_canvas.h"
#include "platform/gfx/raster/sk_surface.h"

namespace {

sk_sp<SkPicture> square(SkColor color, SkRect bounds, SkRect rect) {
  SkPictureRecorder recorder;
  SkCanvas* c = recorder.beginRecording(bounds);
  c->save();
  c->translate(rect.fLeft, rect.fTop);
  SkPaint p;
  p.setColor(color);
  c->drawRect(SkRect::MakeWH(rect.width(), rect.height()), p);
  c->save();  // left open: the recording ends restored
  return recorder.finishRecordingAsPicture();
}

TEST(SkPictureTest, PlaysBackUnderTheCanvasMatrixAndRestoresIt) {
  auto picture = square(SK_ColorRED, SkRect::MakeWH(20, 20), SkRect::MakeXYWH(2, 3, 4, 5));
  gfx::testing::RecordingCanvas canvas(100, 100);
  canvas.translate(10, 10);
  picture->playback(&canvas);
  EXPECT_EQ(canvas.getSaveCount(), 1);
  EXPECT_EQ(canvas.getTotalMatrix(), SkMatrix::Translate(10, 10));
  bool drew = false;
  for (const auto& c : canvas.calls())
    if (c.name == "drawPath") {
      drew = true;
      EXPECT_EQ(c.matrix.mapRect(c.path.getBounds()), SkRect::MakeXYWH(12, 13, 4, 5));
    }
  EXPECT_TRUE(drew);
  SkPictureRecorder unused;
  EXPECT_FALSE(unused.finishRecordingAsPicture());
}

TEST(SkPictureTest, TheShaderRepeatsItsTileAtDeviceScale) {
  // A 10 x 10 tile at (5, 5) with its left half red.
  auto picture = square(SK_ColorRED, SkRect::MakeXYWH(5, 5, 10, 10), SkRect::MakeXYWH(5, 5, 5, 10));
  auto surface = SkSurface::MakeRasterN32Premul(80, 40);
  SkPaint p;
  SkRect tile = SkRect::MakeXYWH(5, 5, 10, 10);
  p.setShader(picture->makeShader(SkTileMode::kRepeat, SkTileMode::kRepeat, SkFilterMode::kNearest, nullptr, &tile));
  surface->getCanvas()->scale(2, 2);
  surface->getCanvas()->drawRect(SkRect::MakeWH(40, 20), p);
  SkPixmap pm;
  surface->peekPixels(&pm);
  // Device pixels: red from x 10 to 19, 30 to 39, ...; the tile also repeats to the left.
  EXPECT_EQ(pm.getColor(12, 12), SK_ColorRED);
  EXPECT_EQ(pm.getColor(22, 12), SK_ColorTRANSPARENT);
  EXPECT_EQ(pm.getColor(32, 12), SK_ColorRED);
  EXPECT_EQ(pm.getColor(72, 32), SK_ColorRED);
  EXPECT_EQ(pm.getColor(2, 2), SK_ColorTRANSPARENT);
  EXPECT_EQ(pm.getColor(0, 12), 0u) << "x 0 is 5 units left of the tile: its right, empty half";
  EXPECT_FALSE(picture->makeShader(SkTileMode::kRepeat, SkTileMode::kRepeat, SkFilterMode::kNearest, nullptr,
                                   &*std::make_unique<SkRect>(SkRect::MakeEmpty())));
}

}  // namespace
