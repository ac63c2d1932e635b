// The windows' Latin text takes the face whose widths the views were sized
// for, whichever family a view asks for; Chinese text keeps its own face.
#include "app/shell/window_fonts.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include "app/shell/tests/shell_test_support.h"

namespace {

// The family that draws the first glyph of `text` in `font`.
QString drawnFamily(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const auto runs = layout.glyphRuns();
  return runs.isEmpty() ? QString() : runs.front().rawFont().familyName();
}

TEST(WindowFontsTest, LatinTextTakesThePinnedFaceAndChineseItsOwn) {
  widgetsApp();
  window_fonts::pin();
  const struct {
    const char* asked;  // "" for the default font
    const char* text;
    const char* drawnBy;
  } cases[] = {
      {"", "Virtual background", "Liberation Sans"},
      {".AppleSystemUIFont", "Shared watermark", "Liberation Sans"},
      {"PingFang SC", "Speaking:", "Liberation Sans"},
      {"Microsoft Yahei", "Collaboration", "Liberation Sans"},
      {"", "共享水印", "Noto Sans CJK SC"},
      {"PingFang SC", "正在讲话", "Noto Sans CJK SC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + " " + c.text);
    QFont font = *c.asked ? QFont(QString::fromUtf8(c.asked)) : QFont();
    font.setPixelSize(14);
    // A substitute's face may report its family in lower case.
    EXPECT_EQ(drawnFamily(font, QString::fromUtf8(c.text)).toLower().toStdString(),
              QString::fromUtf8(c.drawnBy).toLower().toStdString());
  }
}

// The widths the views were sized for: DejaVu Sans, the machine's default,
// makes these texts about an eighth wider (174, 134 and 93 px at 14 px).
TEST(WindowFontsTest, TextsAreAsWideAsThePlatformFaceMakesThem) {
  widgetsApp();
  window_fonts::pin();
  QFont font;
  font.setPixelSize(14);
  const QFontMetricsF metrics(font);
  const struct {
    const char* text;
    double atMost;
  } cases[] = {
      {"Find your schedule room", 158}, {"Virtual background", 120}, {"Collaboration", 85}};
  for (const auto& c : cases)
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(c.text)), c.atMost) << c.text;
}

}  // namespace
