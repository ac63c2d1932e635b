// The member avatar: which view each kind of member and picture gets, the
// circular clip, network pictures as they load, fail and fill the circle,
// and pictures of each avatar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>

#include "app/meeting/service/zelk_common_member_head_widget.h"
#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/zelk_headers.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/tests/widgets_app.h"
#include "platform/service/loopback_http_server.h"

namespace {

QApplication& app() { return engine::testing::widgetsApp(); }

QImage picture(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // With DrawChildren alone the widget's window background is not painted, so a pixel nobody draws
  // stays transparent. The alpha checks of the tests depend on this.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
  // Both pictures must have the same size, as only the first one's is used. Colours (200, 30, 30)
  // and (196, 30, 31) with equal alpha give 4.
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                    qAlpha(p) - qAlpha(q)}) {
        largest = std::max(largest, std::abs(d));
      }
    }
  }
  return largest;
}

// `image` inside the oval of its box, the oval's edge smooth.
QImage inOval(QImage image) {
  // The clip works on alpha, so a picture without an alpha channel has to get one first.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage oval(image.size(), QImage::Format_ARGB32_Premultiplied);
  oval.fill(Qt::transparent);
  QPainter ovalPainter(&oval);
  ovalPainter.setRenderHint(QPainter::Antialiasing);
  // A pen would draw an outline that reaches beyond the box of the oval.
  ovalPainter.setPen(Qt::NoPen);
  ovalPainter.setBrush(Qt::black);
  ovalPainter.drawEllipse(QRectF(oval.rect()));
  // Painting has to end before the oval is used as a source below.
  ovalPainter.end();
  QPainter painter(&image);
  // Scales each pixel of the image by the oval's alpha: inside it stays, outside it vanishes, and
  // an edge pixel that is half covered keeps half its alpha.
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.drawImage(0, 0, oval);
  return image;
}

QImage drawnAlone(QWidget* avatar) {
  // The header functions return a bare pointer to a widget without an owner; it is deleted here
  // once its picture is taken.
  std::unique_ptr<QWidget> owned(avatar);
  return picture(*avatar);
}

std::string pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The id is the same for all members; the name, platform, phone and what a test sets afterwards
// make the difference.
MemberPtr member(const char* name, std::optional<std::string> plat = {},
                 std::optional<std::string> phone = {}) {
  auto m = ConferenceMember::create(10002, std::nullopt, name, phone);
  m->plat = plat;
  return m;
}

class MemberHeadTest : public ::testing::Test {
 protected:
  // No widget can be built without the application, so it is created before any test body runs.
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
      // The size comes from the array, less the closing zero of the literal; the data has zeros
      // inside, so a string length would stop too early.
      out.write(gif, sizeof(gif) - 1);
      return path.toStdString();
    }
    QImage image(40, 40, QImage::Format_ARGB32);
    // The same colour as the expected pictures of the clipping test, which compares against this
    // file.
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
  // When the variable names a directory, the pictures are also saved there to be looked at; the
  // checks do not depend on it.
  const QString out = qEnvironmentVariable("VELACORD_TEST_PICTURES");
  for (const auto& k : cases) {
    ZelkCommonMemberHeadWidget head(k.member, 48, 48);
    ASSERT_TRUE(head.content()) << k.name;
    EXPECT_EQ(head.content()->size(), QSize(48, 48)) << k.name;
    const QImage image = picture(head);
    // In a 48 by 48 head this pixel's middle lies about 32 from the centre, well outside the
    // radius of 24.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << k.name;  // the clip's corner
    EXPECT_GT(qAlpha(image.pixel(24, 24)), 0) << k.name;
    if (!out.isEmpty()) image.save(out + "/head_" + QString(k.name).replace(' ', '_') + ".png");
  }
}

TEST_F(MemberHeadTest, LocalFilesAreImagesOrFirstFramesByTheirLowerCasedName) {
  // Each case gives the file name, the format written, the plain-file flag and whether a first
  // frame is expected.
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
    // Checked as well as the first frame, because a drawn avatar in place of the picture would be
    // neither of the two.
    const bool isPicture = dynamic_cast<PictureView*>(head.content()) != nullptr;
    EXPECT_EQ(isFirstFrame, firstFrame) << name;
    EXPECT_EQ(isPicture, !firstFrame) << name;
  }
}

TEST_F(MemberHeadTest, AnAddressThatFailsShowsTheDrawnAvatarInTheCircle) {
  auto m = member("Net");
  // Port 1 on loopback: the request fails without leaving the machine, provided nothing listens
  // there.
  m->head = "https://127.0.0.1:1/head.png";
  ZelkCommonMemberHeadWidget head(m, 48, 48);
  // A refused connection fails at once, and the drawn avatar shows.
  QDeadlineTimer deadline(300);
  // Both loops have to turn: Qt delivers the socket's events, and the scheduler runs what the
  // engine has queued. There is no early end, so the full 300 ms pass.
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

TEST_F(MemberHeadTest, APictureIsClippedToASmoothOvalAndADrawnAvatarIsNotClippedAgain) {
  auto pictured = member("Pic");
  pictured->head = file("solid.png", "PNG");
  // A head is set but leads nowhere, which is a different case from having no head: its drawn
  // avatar goes through the clip.
  auto nowhere = member("Bob");
  nowhere->head = "no/such/picture.png";
  const auto red = [](int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 30, 30));
    return image;
  };
  struct Case {
    const char* name;
    MemberPtr member;
    int width, height;
    QImage expected;
  };
  // The first four expectations are cut to the oval by inOval(), the last two are the drawn avatar
  // as it is. The 40 by 24 case shows that the clip follows the box and is not a circle.
  const std::vector<Case> cases = {
      {"picture 24", pictured, 24, 24, inOval(red(24, 24))},
      {"picture 48", pictured, 48, 48, inOval(red(48, 48))},
      {"picture 40 by 24", pictured, 40, 24, inOval(red(40, 24))},
      {"neither file nor address", nowhere, 24, 24,
       inOval(drawnAlone(zelkPersonDefaultHeader(24, 24)))},
      // Without a picture the drawn avatar is the whole head.
      {"no member", nullptr, 24, 24, drawnAlone(zelkPersonDefaultHeader(24, 24))},
      {"no picture", member("Li Lei", "pstn", "13800000000"), 24, 24,
       drawnAlone(zelkPhoneContactHeader("Li Lei", "13800000000", 11, 24, 24, false))},
  };
  for (const auto& c : cases) {
    ZelkCommonMemberHeadWidget head(c.member, c.width, c.height);
    // Up to 8 of 255 is allowed for differences in smoothing. An edge cut to whole pixels would
    // miss by far more: alpha 255 where about 128 is expected differs by 127.
    const QImage drawn = picture(head);
    // Edge pixels are partly covered, never cut to whole ones.
    EXPECT_LE(largestDifference(drawn, c.expected), 8) << c.name;
  }
}

TEST_F(MemberHeadTest, AnAddressShowsNothingWhileItLoadsThenFillsTheCircle) {
  service::LoopbackHttpServer server;
  ASSERT_TRUE(server.listen());
  std::shared_ptr<service::HttpExchange> pending;
  // The exchange is kept and not answered, which holds the head in its loading state for as long
  // as the test needs.
  server.route("/wide.png", [&pending](std::shared_ptr<service::HttpExchange> exchange) {
    pending = std::move(exchange);
  });
  auto m = member("Net");
  m->head = server.baseUrl() + "/wide.png";
  ZelkCommonMemberHeadWidget head(m, 48, 48);
  QDeadlineTimer deadline(5000);
  while (!pending && !deadline.hasExpired()) {
    clock.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Stops the test here if the request never came, since the exchange is used below.
  ASSERT_TRUE(pending);
  EXPECT_EQ(qAlpha(picture(head).pixel(24, 24)), 0) << "something shows while loading";
  // A picture smaller than the head and twice as wide as high: red left, blue right.
  QImage wide(24, 12, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  // The temporary painter ends with this statement, so the picture is complete before it is
  // encoded.
  QPainter(&wide).fillRect(0, 0, 12, 12, Qt::red);
  pending->respond(200, pngOf(wide), {{"Content-Type", "image/png"}});
  QImage drawn;
  deadline.setRemainingTime(5000);
  // Draws the head again each round until its centre shows something; the deadline keeps a picture
  // that never comes from hanging the test.
  do {
    clock.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    drawn = picture(head);
  } while (qAlpha(drawn.pixel(24, 24)) == 0 && !deadline.hasExpired());
  // Cover fit: enlarged to the head's height, its middle fills the whole circle.
  EXPECT_EQ(drawn.pixelColor(10, 24), QColor(Qt::red));
  // The 24 by 12 picture is enlarged by 4 to 96 by 48, and 24 are cut off on each side. Column 38
  // thus shows column (38 + 24) / 4 = 15.5 of the picture, right of the change at 12; column 10
  // shows 8.5, left of it.
  EXPECT_EQ(drawn.pixelColor(38, 24), QColor(Qt::blue));
  // Tells a cover fit from one that shows the whole picture: enlarged only by 2, it would fill
  // rows 12 to 36, and rows 6 and 42 would be empty.
  EXPECT_EQ(drawn.pixelColor(24, 6).alpha(), 255);
  EXPECT_EQ(drawn.pixelColor(24, 42).alpha(), 255);
  EXPECT_EQ(qAlpha(drawn.pixel(1, 1)), 0);
}

// Two failures at different steps, a refused request and a good answer whose body is no image,
// must end in the same avatar.
TEST_F(MemberHeadTest, AnAddressThatCannotBeShownGivesTheDrawnAvatar) {
  service::LoopbackHttpServer server;
  ASSERT_TRUE(server.listen());
  server.route("/missing.png", [](std::shared_ptr<service::HttpExchange> exchange) {
    exchange->respond(404, "no such picture");
  });
  server.route("/text.png", [](std::shared_ptr<service::HttpExchange> exchange) {
    exchange->respond(200, "not a picture", {{"Content-Type", "image/png"}});
  });
  // Clipped like a picture, because the members below do have a head address.
  const QImage expected = inOval(drawnAlone(zelkPersonDefaultHeader(48, 48)));
  for (const char* path : {"/missing.png", "/text.png"}) {
    auto m = member("Net");
    m->head = server.baseUrl() + path;
    ZelkCommonMemberHeadWidget head(m, 48, 48);
    QImage drawn;
    QDeadlineTimer deadline(5000);
    // Ends as soon as the centre is painted. If that never happens, the empty picture fails the
    // comparison below.
    do {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      drawn = picture(head);
    } while (qAlpha(drawn.pixel(24, 24)) == 0 && !deadline.hasExpired());
    EXPECT_LE(largestDifference(drawn, expected), 8) << path;
  }
}

}  // namespace
