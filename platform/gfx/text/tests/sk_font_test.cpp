/*
 * Checks font matching and the scaling of metrics, glyphs and text measures against real installed
 * faces obtained through the text fixture. Expected sizes are worked out from the typeface's
 * font-unit values, so SkFont and SkTypeface are tested against each other rather than against
 * stored numbers.
 */
#include "platform/gfx/text/sk_font.h"

#include <gtest/gtest.h>

#include "platform/gfx/text/tests/text_fixture.h"

namespace {

TEST(SkFontMgrTest, MatchesFamiliesStylesAndFallbacks) {
  auto mgr = SkFontMgr::RefDefault();
  auto dejavu = texttest::dejaVu();
  ASSERT_TRUE(dejavu);
  EXPECT_STREQ(texttest::family(dejavu).c_str(), "DejaVu Sans");
  EXPECT_EQ(dejavu->fontStyle().weight(), 400);
  // The same request gives the same face object.
  EXPECT_EQ(mgr->legacyMakeTypeface("DejaVu Sans", SkFontStyle()).get(), dejavu.get());
  auto bold = mgr->legacyMakeTypeface("DejaVu Sans", SkFontStyle::Bold());
  ASSERT_TRUE(bold);
  EXPECT_NE(bold.get(), dejavu.get());
  EXPECT_EQ(bold->fontStyle().weight(), 700);
  auto cjk = texttest::notoCjk();
  ASSERT_TRUE(cjk);
  EXPECT_TRUE(texttest::family(cjk).startsWith("Noto Sans CJK"));
  // An unknown family still gives a face (fontconfig's default).
  EXPECT_TRUE(mgr->legacyMakeTypeface("No Such Family 123", SkFontStyle()));
  // DejaVu has no Han glyphs; the fallback has one.
  EXPECT_EQ(dejavu->unicharToGlyph(0x4E2D), 0);
  auto fallback = mgr->matchFamilyStyleCharacter("DejaVu Sans", SkFontStyle(), nullptr, 0, 0x4E2D);
  ASSERT_TRUE(fallback);
  EXPECT_NE(fallback->unicharToGlyph(0x4E2D), 0);
  // U+10FFFD is a private-use code point, expected to be in no installed face, so the fallback
  // search has to end in null.
  EXPECT_FALSE(mgr->matchFamilyStyleCharacter("DejaVu Sans", SkFontStyle(), nullptr, 0, 0x10FFFD));
}

TEST(SkFontTest, MetricsAndGlyphsScaleWithTheSize) {
  auto tf = texttest::dejaVu();
  const auto& face = tf->faceMetrics();
  // The scale below is written with a literal 2048, so the test stops here if the face has another
  // em size.
  ASSERT_EQ(face.unitsPerEm, 2048);
  for (float size : {10.f, 24.f, 100.f}) {
    SCOPED_TRACE(size);
    SkFont font(tf, size);
    SkFontMetrics m;
    float spacing = font.getMetrics(&m);
    float s = size / 2048;
    EXPECT_FLOAT_EQ(m.fAscent, face.ascent * s);
    EXPECT_LT(m.fAscent, 0);
    EXPECT_GT(m.fDescent, 0);
    // Ascent is negative, so subtracting it adds its height to the line spacing.
    EXPECT_FLOAT_EQ(spacing, m.fDescent - m.fAscent + m.fLeading);
    EXPECT_GT(m.fAvgCharWidth, 0);
    SkGlyphID glyphs[2] = {font.unicharToGlyph('H'), font.unicharToGlyph(' ')};
    SkScalar widths[2];
    SkRect bounds[2];
    font.getWidthsBounds(glyphs, 2, widths, bounds, nullptr);
    EXPECT_NEAR(widths[0], tf->glyph(glyphs[0]).advance * s, 1e-4);
    // H stands on the baseline and reaches up to the cap height.
    EXPECT_NEAR(bounds[0].fBottom, 0, 1e-3);
    EXPECT_LT(bounds[0].fTop, -0.6f * size);
    EXPECT_TRUE(bounds[1].isEmpty());
    SkPath path;
    EXPECT_TRUE(font.getPath(glyphs[0], &path));
    EXPECT_NEAR(path.getBounds().fTop, bounds[0].fTop, 1e-3);
    // A space has an advance but no outline: its bounds are empty and getPath reports false.
    EXPECT_FALSE(font.getPath(glyphs[1], &path));
  }
}

TEST(SkFontTest, PathsCallBackWithTheScaleMatrixAndTextConverts) {
  SkFont font(texttest::dejaVu(), 20);
  SkGlyphID glyphs[3];
  ASSERT_EQ(font.textToGlyphs("A b", 3, SkTextEncoding::kUTF8, glyphs, 3), 3);
  struct Seen {
    int paths = 0, nulls = 0;
    SkMatrix m;
  } seen;
  font.getPaths(glyphs, 3, [](const SkPath* p, const SkMatrix& mx, void* ctx) {
    auto* s = static_cast<Seen*>(ctx);
    (p ? s->paths : s->nulls)++;
    // Each call overwrites the matrix, so the check below sees the last one: 20 / 2048 =
    // 0.009765625.
    s->m = mx;
  }, &seen);
  // "A" and "b" have outlines, while the space between them arrives as a null path.
  EXPECT_EQ(seen.paths, 2);
  EXPECT_EQ(seen.nulls, 1);
  EXPECT_FLOAT_EQ(seen.m.getScaleX(), 20.f / 2048);
  // UTF-16 with a surrogate pair counts one glyph for it.
  const uint16_t utf16[] = {'a', 0xD83D, 0xDE00};
  // The length is in bytes: three 16-bit units make 6 bytes but two characters. With no output
  // array the call only counts.
  EXPECT_EQ(font.textToGlyphs(utf16, sizeof utf16, SkTextEncoding::kUTF16, nullptr, 0), 2);
  // Invalid UTF-8 ends the text.
  EXPECT_EQ(font.textToGlyphs("ab\xFF" "cd", 5, SkTextEncoding::kUTF8, nullptr, 0), 2);
  SkRect b;
  SkScalar w = font.measureText("HH", 2, SkTextEncoding::kUTF8, &b);
  SkScalar one;
  SkGlyphID h = font.unicharToGlyph('H');
  font.getWidths(&h, 1, &one);
  EXPECT_FLOAT_EQ(w, 2 * one);
  // The bounds run from the first H's left edge to the second's right edge, one advance plus the
  // width of an H's ink.
  EXPECT_GT(b.width(), one);
  // Equality covers the flags.
  SkFont other = font;
  EXPECT_EQ(other, font);
  other.setSubpixel(true);
  EXPECT_NE(other, font);
}

}  // namespace
