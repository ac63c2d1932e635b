// The member avatar: which view each kind of member and picture gets, the
// circular clip, and pictures of each avatar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/meeting/service/zelk_common_member_head_widget.h"
#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/image_loader.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/tests/widgets_app.h"

namespace {

QApplication& app() { return engine::testing::widgetsApp(); }

QImage picture(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

MemberPtr member(const char* name, std::optional<std::string> plat = {},
                 std::optional<std::string> phone = {}) {
  auto m = ConferenceMember::create(10002, std::nullopt, name, phone);
  m->plat = plat;
  return m;
}

class MemberHeadTest : public ::testing::Test {
 protected:
  MemberHeadTest() : use(clock) { app(); }
  std::string file(const std::string& name, const char* format) {
    const QString path = dir.path() + "/" + QString::fromStdString(name);
    if (std::string(format) == "GIF") {
      // Qt writes no GIF: a 1x1 red one, byte by byte.
      static const char gif[] =
          "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
      QFile out(path);
      EXPECT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(gif, sizeof(gif) - 1);
      return path.toStdString();
    }
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    EXPECT_TRUE(image.save(path, format));
    return path.toStdString();
  }
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  QTemporaryDir dir;
};

TEST_F(MemberHeadTest, EachKindOfMemberGetsItsAvatarInsideTheCircle) {
  auto room = member("Room");
  room->roomInfo = std::make_shared<ConferenceRoom>();
  room->phone = "8080";  // a room with a number is still a room
  auto anonymous = member("Guest");
  anonymous->isAnonymous = true;
  struct Case {
    const char* name;
    MemberPtr member;
  };
  const std::vector<Case> cases = {
      {"none", nullptr},
      {"person", member("Alice")},
      {"room", room},
      {"box", member("Box", "mrlon")},
      {"phone", member("Li Lei", "pstn", "13800000000")},
      {"anonymous", anonymous},
      {"web", member("Web", "webim")},
      {"not a file nor an address",
       [] {
         auto m = member("Bob");
         m->head = "no/such/picture.png";
         return m;
       }()},
  };
  const QString out = qEnvironmentVariable("VELACORD_TEST_PICTURES");
  for (const auto& k : cases) {
    ZelkCommonMemberHeadWidget head(k.member, 48, 48);
    ASSERT_TRUE(head.content()) << k.name;
    EXPECT_EQ(head.content()->size(), QSize(48, 48)) << k.name;
    const QImage image = picture(head);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << k.name;  // the clip's corner
    EXPECT_GT(qAlpha(image.pixel(24, 24)), 0) << k.name;
    if (!out.isEmpty()) image.save(out + "/head_" + QString(k.name).replace(' ', '_') + ".png");
  }
}

TEST_F(MemberHeadTest, LocalFilesAreImagesOrFirstFramesByTheirLowerCasedName) {
  const std::vector<std::tuple<std::string, const char*, bool, bool>> cases = {
      {"a.png", "PNG", false, false},
      {"B.PNG", "PNG", false, false},  // capitals: still an ordinary image
      {"c.jpg", "JPG", false, false},
      {"d.gif", "GIF", false, true},
      {"e.gif", "GIF", true, false},  // plain-file flag: an ordinary image
  };
  for (const auto& [name, format, plain, firstFrame] : cases) {
    auto m = member("Pic");
    m->head = file(name, format);
    ZelkCommonMemberHeadWidget head(m, 32, 32, plain);
    const bool isFirstFrame = dynamic_cast<FirstFrameImage*>(head.content()) != nullptr;
    const bool isPicture = dynamic_cast<PictureView*>(head.content()) != nullptr;
    EXPECT_EQ(isFirstFrame, firstFrame) << name;
    EXPECT_EQ(isPicture, !firstFrame) << name;
  }
}

TEST_F(MemberHeadTest, AnAddressThatFailsShowsTheDrawnAvatarInTheCircle) {
  auto m = member("Net");
  m->head = "https://127.0.0.1:1/head.png";
  ZelkCommonMemberHeadWidget head(m, 48, 48);
  // A refused connection fails at once; the drawn avatar shows before and after.
  QDeadlineTimer deadline(300);
  while (!deadline.hasExpired()) {
    clock.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  const QImage image = picture(head);
  EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
  EXPECT_GT(qAlpha(image.pixel(24, 24)), 0);
  const QString out = qEnvironmentVariable("VELACORD_TEST_PICTURES");
  if (!out.isEmpty()) image.save(out + "/head_failed_address.png");
}

}  // namespace
