// The render wrapper's GL-free parts: path decoding and the background cut.
#include "areffect/qzar_effect/effect_render_wrapper.h"

#include <gtest/gtest.h>

namespace qzar {
namespace {

TEST(UrlDecodeTest, EscapesDecodeUnlessTheyNameACharacterUrlsKeep) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a%20b", "a b"},
      {"a+b", "a b"},
      {"dir%2Ffile", "dir%2Ffile"},  // "/" stays escaped
      {"%41%7a%30%40%2B%5f", "%41%7a%30%40%2B%5f"},
      {"%7E%25%5B", "~%["},
      {"%e4%b8%ad", "\xe4\xb8\xad"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%2", "%zz%2"},
      {"%%20", "% "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

TEST(BackgroundCropTest, TheLargestCentredRectangleOfTheFramesAspect) {
  const struct {
    int pw, ph, fw, fh;
    PreCropDstConfig want;
  } cases[] = {
      {1000, 1000, 1280, 720, {0, 218, 1000, 562}},
      {1280, 720, 1280, 720, {0, 0, 1280, 720}},
      // Wider than the frame: cut at the sides.
      {2000, 720, 1280, 720, {360, 0, 1280, 720}},
      {1001, 1001, 720, 1280, {218, 0, 562, 1000}},
      // Odd sides lose a pixel, odd corners move up or left.
      {999, 333, 1, 1, {332, 0, 332, 332}},
      {1, 1, 1280, 720, {0, 0, 0, 0}},
      {0, 10, 1280, 720, {0, 0, 0, 0}},
      {10, 10, 1280, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pw << "x" << c.ph << " for " << c.fw << "x" << c.fh);
    const PreCropDstConfig got = background_crop(c.pw, c.ph, c.fw, c.fh);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

}  // namespace
}  // namespace qzar
