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
      // Short digit names and two-character Chinese names are not kept whole: they go on to
      // the first-character rule.
      {"1234", "", false, {"1", blue}},
      {"5", "", false, {"5", blue}},
      {QString::fromUtf8("欧阳娜"), "", false, {QString::fromUtf8("阳娜"), blue}},
      {QString::fromUtf8("张三"), "", false, {QString::fromUtf8("张"), blue}},
      {QString::fromUtf8("三"), "", false, {QString::fromUtf8("三"), blue}},
      {"Alice", "", false, {"A", blue}},
      {"Web", "", false, {"Web", blue}},
      {"A", "", false, {"A", blue}},
      {"", "", false, {"", blue}},
      {"123", "123", false, {"123", kStandardGreen}},
      {"13800138000", "13800138000", false, {"8000", kStandardGreen}},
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
