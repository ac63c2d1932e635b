/*
 * Builds text blobs from a string and through the builder, then checks run data, glyph placement
 * and the bounds of the whole blob against the font's own glyph bounds.
 */
#include "platform/gfx/text/sk_text_blob.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/text/tests/text_fixture.h"

namespace {

TEST(SkTextBlobTest, RunsKeepTheirPlacementAndTightBounds) {
  SkFont font(texttest::dejaVu(), 40);
  auto blob = SkTextBlob::MakeFromString("HI", font);
  ASSERT_TRUE(blob);
  ASSERT_EQ(blob->runs().size(), 1u);
  const auto& run = blob->runs()[0];
  SkScalar hw;
  font.getWidths(&run.glyphs[0], 1, &hw);
  EXPECT_EQ(run.glyphMatrix(1).getTranslateX(), hw);
  SkRect h;
  font.getBounds(&run.glyphs[0], 1, &h, nullptr);
  EXPECT_FLOAT_EQ(blob->bounds().fLeft, h.fLeft);
  EXPECT_FLOAT_EQ(blob->bounds().fTop, h.fTop);
  EXPECT_FALSE(SkTextBlob::MakeFromString("", font));

  SkTextBlobBuilder builder;
  // Room for two positioned glyphs and three bytes of source text.
  const auto& pos = builder.allocRunTextPos(font, 2, 3);
  pos.glyphs[0] = pos.glyphs[1] = font.unicharToGlyph('H');
  pos.points()[0] = {10, 50};
  pos.points()[1] = {100, 50};
  std::memcpy(pos.utf8text, "H H", 3);
  // The second H starts at byte 2 of "H H", after the space.
  pos.clusters[1] = 2;
  const auto& xf = builder.allocRunRSXform(font, 1);
  xf.glyphs[0] = font.unicharToGlyph('H');
  const SkRSXform quarter = SkRSXform::Make(0, 1, 200, 50);  // turned a quarter right
  xf.xforms()[0] = quarter;
  builder.allocRun(font, 0, 0, 0);                    // empty runs are dropped
  auto made = builder.make();
  ASSERT_TRUE(made);
  ASSERT_EQ(made->runs().size(), 2u);
  EXPECT_EQ(made->runs()[0].text, "H H");
  EXPECT_EQ(made->runs()[0].clusters[1], 2u);
  // A quarter turn maps (x, y) to (200 - y, 50 + x). The H lies above the baseline, where y is
  // negative, so a point at y = -20 lands at x = 220.
  SkRect turned = SkRSXformMatrix(quarter).mapRect(h);
  // The turned glyph lies right of x 200 (its strokes point right) and the blob spans all three.
  EXPECT_GT(turned.fLeft, 199);
  EXPECT_FLOAT_EQ(made->bounds().fLeft, 10 + h.fLeft);
  EXPECT_FLOAT_EQ(made->bounds().fBottom, std::max(turned.fBottom, 50 + h.fBottom));
  EXPECT_FALSE(builder.make());  // the builder starts afresh
}

}  // namespace
