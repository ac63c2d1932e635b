/*
 * Records small pictures and plays them onto a recording canvas, whose list of calls shows what
 * was drawn, in which order and under which matrix. In the tests of skipping and of memory reuse
 * every drawing has its own colour, so drawnColors tells exactly which drawings arrived. The
 * shader test plays into real pixels instead, since it is about where tiles land.
 */
#include "platform/gfx/shader/sk_picture.h"

#include <gtest/gtest.h>

#include "platform/gfx/raster/recording_canvas.h"
#include "platform/gfx/raster/sk_surface.h"

namespace {

// Draws the rectangle at the origin under a translation rather than at its place, so a playback
// puts it right only if it combines the recorded matrix with that of its canvas.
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
  // Guards the loop: without the flag, a playback that drew nothing would pass. The recorded
  // drawRect is looked for as drawPath, the name under which this canvas lists it.
  bool drew = false;
  for (const auto& c : canvas.calls())
    if (c.name == "drawPath") {
      drew = true;
      // The canvas's (10, 10) plus the recorded (2, 3) gives (12, 13).
      EXPECT_EQ(c.matrix.mapRect(c.path.getBounds()), SkRect::MakeXYWH(12, 13, 4, 5));
    }
  EXPECT_TRUE(drew);
  SkPictureRecorder unused;
  EXPECT_FALSE(unused.finishRecordingAsPicture());
}

// Stands for any filter: a layer with one can spread what is drawn in it anywhere.
class SpreadingFilter : public SkImageFilter {};

// The colours of the drawings a canvas received.
std::vector<SkColor> drawnColors(const gfx::testing::RecordingCanvas& canvas) {
  std::vector<SkColor> out;
  for (const auto& c : canvas.calls())
    if (c.name == "drawPath" && c.hasPaint) out.push_back(c.paint.getColor());
  return out;
}

// The clip is 0 to 40 in device space. Playback widens it by 3 pixels and takes it back through
// the translation by 5, so a bounded drawing is played when it meets -8 to 38 in recording space.
// The numbers below are chosen around that range.
TEST(SkPictureTest, PlaybackSkipsOnlyDrawingsThatCannotReachTheClip) {
  SkPictureRecorder recorder;
  SkCanvas* c = recorder.beginRecording(SkRect::MakeWH(200, 200));
  auto fill = [](SkColor color) {
    SkPaint p;
    p.setColor(color);
    return p;
  };
  c->drawRect({0, 0, 10, 10}, fill(0xFF000001));        // inside
  c->drawRect({100, 100, 110, 110}, fill(0xFF000002));  // outside: skipped
  SkPaint hairline = fill(0xFF000003);
  hairline.setStyle(SkPaint::kStroke_Style);
  // At y 36 it lands on device y 41, past the clip's edge at 40, yet within the widened limit of
  // 38 in recording space.
  c->drawPath(SkPath::Line({10, 36}, {30, 36}), hairline);  // no height, a pixel below the clip
  SkPaint thick = fill(0xFF000004);
  thick.setStyle(SkPaint::kStroke_Style);
  thick.setStrokeWidth(30);
  thick.setStrokeJoin(SkPaint::kRound_Join);
  // Half the width of 30 reaches left from x 50 to 35, inside the limit of 38. Bounds taken from
  // the path alone would lose it.
  c->drawPath(SkPath::Line({50, 0}, {50, 30}), thick);  // outside, but its width reaches in
  SkPath inverse = SkPath::Rect({150, 150, 160, 160});
  inverse.setFillType(SkPathFillType::kInverseWinding);
  c->drawPath(inverse, fill(0xFF000005));  // covers everything but its rectangle
  SkPaint source = fill(0xFF000006);
  source.setBlendMode(SkBlendMode::kSrc);
  c->drawRect({150, 0, 160, 10}, source);  // an operator that clears beyond its shape
  SkPaint filtered;
  filtered.setImageFilter(sk_make_sp<SpreadingFilter>());
  c->saveLayer(nullptr, &filtered);
  c->drawRect({120, 120, 130, 130}, fill(0xFF000007));  // spread by the layer's filter
  // Ends the layer's effect on bounds: drawings recorded after it can be skipped again, as the
  // last one shows.
  c->restore();
  c->translate(100, 0);
  // Bounds are kept after the recorded matrix is applied: x -100 becomes 0 here, while the next
  // rectangle moves from 0 to 100 and is skipped.
  c->drawRect({-100, 20, -90, 30}, fill(0xFF000008));  // moved into the clip
  c->drawRect({0, 20, 10, 30}, fill(0xFF000009));      // outside
  sk_sp<SkPicture> picture = recorder.finishRecordingAsPicture();

  gfx::testing::RecordingCanvas canvas(200, 200);
  // Set before the translation, so the clip stays at device 0 to 40.
  canvas.clipRect(SkRect::MakeWH(40, 40));
  canvas.translate(5, 5);
  picture->playback(&canvas);
  EXPECT_EQ(drawnColors(canvas),
            (std::vector<SkColor>{0xFF000001, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006,
                                  0xFF000007, 0xFF000008}));
  EXPECT_EQ(canvas.getSaveCount(), 1);

  // Under a matrix that cannot be inverted nothing is skipped, and without a clip nothing is.
  gfx::testing::RecordingCanvas collapsed(200, 200);
  collapsed.clipRect(SkRect::MakeWH(40, 40));
  // A zero scale has no inverse, so the clip cannot be brought into recording space and all nine
  // drawings are played.
  collapsed.scale(0, 1);
  picture->playback(&collapsed);
  EXPECT_EQ(drawnColors(collapsed).size(), 9u);
  gfx::testing::RecordingCanvas open(400, 400);
  picture->playback(&open);
  EXPECT_EQ(drawnColors(open).size(), 9u);
}

TEST(SkPictureTest, ARecordingTakesTheMemoryOfASpareNoOneElseHolds) {
  auto record = [](std::vector<SkColor> colors, sk_sp<SkPicture> spare) {
    SkPictureRecorder recorder;
    SkCanvas* c = recorder.beginRecording(SkRect::MakeWH(100, 100), std::move(spare));
    float x = 0;
    for (SkColor color : colors) {
      SkPaint p;
      p.setColor(color);
      // Circles sit at x 10, 20 and so on, so up to four stay well inside the 100-pixel canvas and
      // none is skipped at playback.
      c->drawPath(SkPath::Circle(x += 10, 10, 4), p);
      c->save();
      c->translate(1, 1);
      c->restore();
    }
    return recorder.finishRecordingAsPicture();
  };
  auto played = [](const sk_sp<SkPicture>& picture) {
    gfx::testing::RecordingCanvas canvas(100, 100);
    picture->playback(&canvas);
    return drawnColors(canvas);
  };
  sk_sp<SkPicture> first = record({0xFF000001, 0xFF000002, 0xFF000003}, nullptr);
  sk_sp<SkPicture> held = first;
  // Passing a copy leaves first and held holding the picture too, so it is not unique and the
  // recording starts with fresh storage.
  sk_sp<SkPicture> second = record({0xFF000004}, first);
  EXPECT_EQ(played(held), (std::vector<SkColor>{0xFF000001, 0xFF000002, 0xFF000003}))
      << "held elsewhere: left alone";
  EXPECT_EQ(played(second), (std::vector<SkColor>{0xFF000004}));
  first.reset();
  // Now held is the last reference and is moved in, so its storage is taken. Two of its three path
  // slots are overwritten; the third still holds the old path, but no entry refers to it.
  sk_sp<SkPicture> third = record({0xFF000005, 0xFF000006}, std::move(held));
  EXPECT_EQ(played(third), (std::vector<SkColor>{0xFF000005, 0xFF000006}))
      << "only what was recorded plays";
  EXPECT_EQ(third->approximateOpCount(), 8) << "two of each: path, save, move, restore";
  // The storage still has three path slots, so the first three paths reuse them and the fourth is
  // appended. This covers both branches in one recording.
  sk_sp<SkPicture> fourth =
      record({0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A}, std::move(third));
  EXPECT_EQ(played(fourth), (std::vector<SkColor>{0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A}));
}

TEST(SkPictureTest, TheShaderRepeatsItsTileAtDeviceScale) {
  // A 10 x 10 tile at (5, 5) with its left half red.
  auto picture = square(SK_ColorRED, SkRect::MakeXYWH(5, 5, 10, 10), SkRect::MakeXYWH(5, 5, 5, 10));
  auto surface = SkSurface::MakeRasterN32Premul(80, 40);
  SkPaint p;
  SkRect tile = SkRect::MakeXYWH(5, 5, 10, 10);
  // Nearest filtering keeps the edge between the red and the empty half sharp, so pixels close to
  // it can be compared exactly.
  p.setShader(picture->makeShader(SkTileMode::kRepeat, SkTileMode::kRepeat, SkFilterMode::kNearest, nullptr, &tile));
  surface->getCanvas()->scale(2, 2);
  surface->getCanvas()->drawRect(SkRect::MakeWH(40, 20), p);
  SkPixmap pm;
  surface->peekPixels(&pm);
  // Device pixels: red from x 10 to 19, 30 to 39, ...; the tile also repeats to the left.
  EXPECT_EQ(pm.getColor(12, 12), SK_ColorRED);
  EXPECT_EQ(pm.getColor(22, 12), SK_ColorTRANSPARENT);
  EXPECT_EQ(pm.getColor(32, 12), SK_ColorRED);
  // The tile is 20 pixels wide on the device and starts at 10: (72 - 10) % 20 is 2, in the red
  // half. Pixel 2 is 8 to the left, which wraps to 12, in the empty half.
  EXPECT_EQ(pm.getColor(72, 32), SK_ColorRED);
  EXPECT_EQ(pm.getColor(2, 2), SK_ColorTRANSPARENT);
  EXPECT_EQ(pm.getColor(0, 12), 0u) << "x 0 is 5 units left of the tile: its right, empty half";
  EXPECT_FALSE(picture->makeShader(SkTileMode::kRepeat, SkTileMode::kRepeat, SkFilterMode::kNearest, nullptr,
                                   &*std::make_unique<SkRect>(SkRect::MakeEmpty())));
}

}  // namespace
