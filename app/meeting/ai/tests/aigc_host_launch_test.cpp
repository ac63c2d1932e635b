// The real dev host and App playing the AI windows: the meeting-room end
// page counts down on its own and asks the host to close it, and the pointer
// on the AI-minutes window's chips opens their pop-ups, whose window is the
// picture, and a screenshot in the main window opens AI Notes at it before
// the window's picture is taken.
#include <gtest/gtest.h>

#include <string>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>

#include "platform/host/tests/host_process_support.h"

namespace {

// The width and height in a PNG's header; 0 by 0 for anything else.
QSize pngSize(const QString& file) {
  QFile png(file);
  if (!png.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = png.read(24);
  if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
    return {};
  auto side = [&head](int at) {
    return static_cast<int>(static_cast<uint8_t>(head[at]) << 24 | static_cast<uint8_t>(head[at + 1]) << 16 |
                            static_cast<uint8_t>(head[at + 2]) << 8 | static_cast<uint8_t>(head[at + 3]));
  };
  return {side(16), side(20)};
}

const QByteArray kClosed = "gone: the end page closed itself";

TEST(AigcHostLaunchTest, TheRoomEndPageClosesItselfAfterItsCountdown) {
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    // Five ticks of a second and the sixth that asks; the ceiling leaves room
    // for a loaded machine.
    const QByteArray out = devhost::testing::runHostUntil(
        VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
        {"--page", "/MeetingRoomAigcPage", "--scenario", "room-aigc-end", "--lang", lang},
        {kClosed}, 60000);
    EXPECT_TRUE(out.contains("aiInSightToNA action:end_page_auto_close")) << out.toStdString();
    EXPECT_TRUE(out.contains(kClosed));
  }
}

TEST(AigcHostLaunchTest, ThePointerOnTheBarOpensItsPopups) {
  const struct {
    const char* scenario;
    const char* page;
    int width, heightZh, heightEn;
  } cases[] = {
      // A topic with its summary, one 220-px line in either language ("Q3 budget
      // review-Spend stays flat" in English): one line of 13-px text is 73 high, however tall
      // the line the CJK font draws.
      {"aigc-window-detail", "\"page\":\"conf_aigc_detail\"", 247, 73, 73},
      {"aigc-window-more", "\"page\":\"conf_aigc_more\"", 280, 0, 0},
  };
  for (const auto& c : cases) {
    for (const char* lang : {"zh", "en"}) {
      const int height = std::string(lang) == "zh" ? c.heightZh : c.heightEn;
      SCOPED_TRACE(std::string(c.scenario) + " " + lang);
      QTemporaryDir dir;
      const QString picture = dir.filePath("window.png");
      const QByteArray out = devhost::testing::runHostUntil(
          VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
          {"--page", "ConfAigcWindow", "--scenario", c.scenario, "--lang", lang, "--screenshot",
           picture},
          {"velacord-host: wrote ", "was not written"}, 120000);
      EXPECT_TRUE(out.contains(c.page)) << out.toStdString();
      EXPECT_FALSE(out.contains("pop-up did not open"));
      ASSERT_TRUE(out.contains("gone: the pop-up's picture is written"));
      // The picture is the pop-up's own window, at the size it asked for.
      const QSize size = pngSize(picture);
      EXPECT_EQ(size.width(), c.width);
      if (height) EXPECT_EQ(size.height(), height);
    }
  }
}

// The pixels of the AI-minutes bar's guide pill: its gradient runs from
// #1D408A to #4C388A, drawn nowhere else in the meeting window.
int pillPixels(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      n += qBlue(c) >= 0x86 && qBlue(c) <= 0x8E && qGreen(c) >= 0x36 && qGreen(c) <= 0x42 &&
           qRed(c) >= 0x1B && qRed(c) <= 0x4E;
    }
  }
  return n;
}

// The minutes' start is pictured while the guide pill still grows (700 ms),
// not once the meeting's own hold of the picture has ended: narrower than
// the pill of the minutes that are on.
TEST(AigcHostLaunchTest, TheStartIsPicturedWhileThePillGrows) {
  int pixels[2] = {0, 0};
  const char* scenarios[] = {"meeting-aigc-starting", "meeting-aigc-on"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(scenarios[i]);
    QTemporaryDir dir;
    const QByteArray out = devhost::testing::runHostUntil(
        VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
        {"--page", "/ConfMainWindow", "--scenario", scenarios[i], "--lang", "en", "--screenshot",
         dir.filePath("window.png")},
        {"velacord-host: wrote ", "was not written"}, 120000);
    ASSERT_TRUE(out.contains("velacord-host: wrote ")) << out.toStdString();
    const QImage picture(dir.filePath("window.png"));
    ASSERT_FALSE(picture.isNull());
    pixels[i] = pillPixels(picture);
  }
  // The whole pill is 279 by 24, its icon and text inside it.
  EXPECT_GT(pixels[1], 2000);
  EXPECT_LT(pixels[0], pixels[1] * 9 / 10) << pixels[0] << " of " << pixels[1];
}

TEST(AigcHostLaunchTest, AScreenshotOpensTheNotesBeforeThePicture) {
  const struct {
    const char* scenario;
    const char* lang;
  } cases[] = {{"meeting-aigc-shot-click", "en"}, {"meeting-aigc-shot-shortcut", "zh"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    QTemporaryDir dir;
    const QByteArray out = devhost::testing::runHostUntil(
        VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
        {"--page", "/ConfMainWindow", "--scenario", c.scenario, "--lang", c.lang, "--screenshot",
         dir.filePath("window.png")},
        {"velacord-host: wrote ", "was not written"}, 120000);
    const qsizetype located = out.indexOf("conf_open_note_and_locate");
    const qsizetype written = out.indexOf("velacord-host: wrote ");
    ASSERT_GE(written, 0) << out.toStdString();
    ASSERT_GE(located, 0) << "the notes were not opened at the screenshot";
    EXPECT_LT(located, written);
    EXPECT_TRUE(out.mid(located, out.indexOf('\n', located) - located).contains("\"screenShot\""));
    EXPECT_FALSE(out.contains("the AI notes were not opened"));
    // The notes hear when the screenshot was taken and where its file is.
    const qsizetype added = out.indexOf("conf_notify_note_aigc_add ");
    ASSERT_GE(added, 0) << "the notes were not told of the screenshot";
    const QByteArray addLine = out.mid(added, out.indexOf('\n', added) - added);
    const QRegularExpression taken(R"("screenshotTime":\d{13})");
    EXPECT_TRUE(taken.match(QString::fromUtf8(addLine)).hasMatch()) << addLine.toStdString();
    EXPECT_TRUE(addLine.contains(R"("fileUrl":"/files/)")) << addLine.toStdString();
    // The note report names the meeting.
    const qsizetype report = out.indexOf(R"(\"rep_id\":\"20010.1.32\")");
    ASSERT_GE(report, 0) << "no AI-note report";
    const QByteArray reportLine = out.mid(report, out.indexOf('\n', report) - report);
    EXPECT_TRUE(reportLine.contains(R"(\"source\":\"3\")")) << reportLine.toStdString();
    EXPECT_FALSE(reportLine.contains(R"(\"cid\":\"0\")")) << reportLine.toStdString();
    // The right column holds the notes the host draws, not only its own grey.
    const QImage picture(dir.filePath("window.png"));
    ASSERT_FALSE(picture.isNull());
    QSet<QRgb> colours;
    for (int y = 40; y < 200; ++y)
      for (int x = picture.width() - 332; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
  }
}

}  // namespace
