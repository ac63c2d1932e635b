// The end of a text cut at its last line, as it is painted: one "…" right
// after the last whole glyph, inside the text's width, in Chinese as in
// English.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/im/richtext/rich_text.h"

namespace {

// The rightmost column with ink in a picture painted on white; -1 when none.
int lastInkColumn(const QImage& image) {
  for (int x = image.width() - 1; x >= 0; --x) {
    for (int y = 0; y < image.height(); ++y) {
      if (qGray(image.pixel(x, y)) < 200) return x;
    }
  }
  return -1;
}

QImage painted(const DCRichText& text, double width) {
  QImage image(static_cast<int>(width) + 60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DCRichTextLayout::paint(p, text, 0, 0, width, nullptr);
  return image;
}

TEST(RichTextEllipsisTest, ACutLineEndsWithOneEllipsisInsideItsWidth) {
  const std::string chinese =
      "这一行放不下的文字会以省略号结束，不会换到第二行显示出来，无论后面还有多少内容";
  const std::string english =
      "A line of text that does not fit ends with an ellipsis and never wraps to a second line";
  for (const std::string& words : {chinese, english}) {
    DCRichText text;
    text.pieces.push_back({words, {}});
    text.maxLines = 1;
    // Every width of a glyph's span: the cut falls anywhere inside a glyph.
    for (double width = 180; width < 196; width += 0.5) {
      const QImage image = painted(text, width);
      const int ink = lastInkColumn(image);
      EXPECT_LE(ink, static_cast<int>(width)) << "width " << width << ": drawn past the text";
      // The ellipsis comes right after the last whole glyph: no more than a
      // glyph's width is left free before the end.
      EXPECT_GT(ink, width - 2 * text.style.fontSize) << "width " << width;
    }
  }
}

}  // namespace
