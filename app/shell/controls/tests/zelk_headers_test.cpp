#include "app/shell/controls/zelk_headers.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(PhoneContactHead, TextAndColour) {
  const QColor blue(0xFF5A90FA);
  struct Case {
    QString name, phone;
    bool isWeb;
    PhoneContactHeadText expected;
  };
  const Case cases[] = {
      {"13800138000", "", false, {"8000", blue}},
      // A digit name keeps its last four, a name ending in a Chinese character its last two:
      // shorter ones stay whole.
      {"1234", "", false, {"1234", blue}},
      {"5", "", false, {"5", blue}},
      {QString::fromUtf8("欧阳娜"), "", false, {QString::fromUtf8("阳娜"), blue}},
      {QString::fromUtf8("张三"), "", false, {QString::fromUtf8("张三"), blue}},
      {QString::fromUtf8("三"), "", false, {QString::fromUtf8("三"), blue}},
      {QString::fromUtf8("Ann李"), "", false, {QString::fromUtf8("n李"), blue}},
      {QString::fromUtf8("李A"), "", false, {QString::fromUtf8("李"), blue}},
      {"Alice", "", false, {"A", blue}},
      {"Web", "", false, {"Web", blue}},
      {"A", "", false, {"A", blue}},
      {"", "", false, {"", blue}},
      {"123", "123", false, {"123", kStandardGreen, true}},
      {"13800138000", "13800138000", false, {"8000", kStandardGreen, true}},
      {"Alice", "", true, {"Alice", kStandardGreen}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phoneContactHeadText(c.name, c.phone, c.isWeb), c.expected) << c.name.toStdString();
  }
}

TEST(DefaultHeaders, ClippedToTheirShapes) {
  ensureTestApplication();
  auto host = std::unique_ptr<QWidget>(fillBackground(new QWidget, Qt::black));
  host->resize(130, 40);
  auto* person = zelkPersonDefaultHeader(40, 40, host.get());
  auto* room = zelkSmartRoomHeader(40, 40, host.get());
  room->move(45, 0);
  auto* phone = zelkPhoneContactHeader(QString::fromUtf8("欧阳娜"), "", 14, 40, 40, false,
                                       host.get());
  phone->move(90, 0);
  host->show();
  const QImage image = renderWidget(host.get());
  saveTestImage(image, "default_headers");
  EXPECT_EQ(person->size(), QSize(40, 40));
  EXPECT_LE(colorDistance(image.pixelColor(1, 1), Qt::black), 2);  // outside the oval
  EXPECT_LE(colorDistance(image.pixelColor(20, 3), QColor(0xFF5A90FA)), 2);
  EXPECT_LE(colorDistance(image.pixelColor(46, 1), Qt::black), 2);
  EXPECT_LE(colorDistance(image.pixelColor(65, 38), QColor(0xFF4FCED7)), 2);
  EXPECT_LE(colorDistance(image.pixelColor(92, 20), QColor(0xFF5A90FA)), 2);
  EXPECT_LE(colorDistance(image.pixelColor(91, 1), Qt::black), 2);
}

}  // namespace

namespace {

// How far a pixel of a green head lies towards white, 0 to 1, by its red channel.
double whiteness(const QColor& pixel) {
  return (pixel.red() - kStandardGreen.red()) / double(255 - kStandardGreen.red());
}
// The whitest pixel of columns [from, to) in rows [top, bottom).
double brightest(const QImage& image, int from, int to, int top, int bottom) {
  double most = 0;
  for (int x = from; x < to; ++x)
    for (int y = top; y < bottom; ++y) most = std::max(most, whiteness(image.pixelColor(x, y)));
  return most;
}

// The last four digits of a number that are wider than the head begin at its left edge and fade
// out towards its right edge.
TEST(PhoneContactHead, ANumberTooWideFadesOutAtTheEnd) {
  ensureTestApplication();
  auto host = std::unique_ptr<QWidget>(fillBackground(new QWidget, Qt::black));
  host->resize(24, 24);
  zelkPhoneContactHeader("13800138000", "13800138000", 14, 24, 24, false, host.get());
  host->show();
  const QImage image = renderWidget(host.get());
  saveTestImage(image.scaled(96, 96), "phone_head_fade");
  // The first digit stands whole at the left; the right edge holds only the faded end.
  EXPECT_GT(brightest(image, 0, 8, 6, 18), 0.8);
  EXPECT_LT(brightest(image, 21, 24, 6, 18), 0.3);
  // A number that fits is centred and not faded.
  auto fits = std::unique_ptr<QWidget>(fillBackground(new QWidget, Qt::black));
  fits->resize(40, 40);
  zelkPhoneContactHeader("123", "123", 11, 40, 40, false, fits.get());
  fits->show();
  const QImage whole = renderWidget(fits.get());
  EXPECT_LT(brightest(whole, 0, 10, 10, 30), 0.1);
  EXPECT_LT(brightest(whole, 30, 40, 10, 30), 0.1);
  EXPECT_GT(brightest(whole, 25, 30, 10, 30), 0.8);
}

}  // namespace
