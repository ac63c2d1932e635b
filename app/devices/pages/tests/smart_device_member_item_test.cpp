// The member tiles of the manage page, offscreen with real mouse events.
#include "app/devices/pages/smart_device_member_item.h"

#include <gtest/gtest.h>

#include "app/devices/pages/tests/test_application.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include "app/devices/link/global.h"
#include "app/devices/models/smart_device_member_manage_view_model.h"

namespace {

using pages_testing::app;

using namespace device_link;

// Sets the fields that decide a member's status; tests add tags, media or a phone number on top.
ConferenceMember member(double imid, int64_t inCallState, int64_t state = 0) {
  ConferenceMember m(imid);
  m.inCallState = inCallState;
  m.state = state;
  m.displayName = "Chen Siyuan";
  return m;
}

const QString kIcons = QStringLiteral("images/smart_device/member_manage/");
const QString kMore = QStringLiteral("images/smart_device/icon_member_more.svg");

class MemberItemTest : public ::testing::Test {
 protected:
  // A QWidget needs an application object, so app() is called before a test body makes its first
  // tile. Global::deviceUid is static and outlives a test, hence the reset after each one.
  MemberItemTest() { app(); }
  ~MemberItemTest() override { Global::reset(); }
  SmartDeviceMemberManageViewModel members;
};

// The table shows which field decides. With in-call state 1 it is `state`: 4 is busy, 1 and 2 are
// offline, 0 is waiting. With 3 it is the reject reason, where a missing one reads the same as 1.
// The other rows leave both at their defaults.
TEST(MemberStatus, EachStateNamesItsStatus) {
  struct Case {
    int64_t inCall, state;
    std::optional<int64_t> reject;
    const char* text;
  } cases[] = {
      {0, 0, {}, "Offline"},          {100, 0, {}, "Offline"},
      {1, 1, {}, "Offline"},          {1, 2, {}, "Offline"},
      {1, 4, {}, "Line busy"},        {1, 0, {}, "waiting"},
      {3, 0, 2, "Line busy"},         {3, 0, 4, "No response"},
      {3, 0, 13, "No response"},      {3, 0, 1, "Declined"},
      {3, 0, {}, "Declined"},         {6, 0, {}, "Call ended"},
      {101, 0, {}, "Waiting to join"}, {1000, 0, {}, "No response"},
      {10001, 0, {}, "No response"},  {7, 0, {}, "Waiting to join"},
  };
  for (const Case& c : cases) {
    ConferenceMember m = member(2001, c.inCall, c.state);
    m.rejectReason = c.reject;
    EXPECT_EQ(SmartDeviceMemberItem::getStatusDescription(m).toStdString(), c.text)
        << c.inCall << "/" << c.state << "/" << c.reject.value_or(-1);
  }
}

TEST_F(MemberItemTest, AJoinedMemberShowsItsMediaAndTheTapsReachThePage) {
  // The same id as the member below, which is what brings up the local tag; the next test leaves
  // it unset and expects no tag.
  Global::deviceUid = 2001;
  ConferenceMember m = member(2001, 4);
  m.isSharing = true;
  m.ding = true;
  m.admin = true;
  m.mute = 2;
  int mics = 0;
  std::vector<std::pair<int, QWidget*>> mores;
  // `false` means the call is not voice only, and 7 is the index the more callback has to hand
  // back.
  SmartDeviceMemberItem tile(m, members, false, [&] { ++mics; },
                             [&](int i, QWidget* key) { mores.emplace_back(i, key); }, 7);
  tile.show();
  EXPECT_EQ(tile.size(), QSize(342, 80));
  EXPECT_FALSE(tile.dimmed());
  EXPECT_TRUE(tile.localTagShown());
  EXPECT_TRUE(tile.hostTagShown());
  // The order is checked as well as the set: sharing, pin, microphone, camera, more. A mute of 2
  // closes the microphone, and an untouched cameraMute shows the camera open.
  EXPECT_EQ(tile.rightIcons(), (QStringList{kIcons + "share_screen.svg", kIcons + "top.svg",
                                             kIcons + "mic_close.svg",
                                             kIcons + "camera_open.svg", kMore}));
  EXPECT_EQ(tile.avatarPicture(), kIcons + "person_default_head.svg");
  // The pin is drawn in the pin blue, whatever colour its picture has.
  QWidget* pin = tile.rightItem(kIcons + "top.svg");
  ASSERT_NE(pin, nullptr);
  QImage drawn(pin->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  // Empty flags leave out the window background and child widgets, so the image holds just what
  // the pin itself paints.
  pin->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  int opaque = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor c = drawn.pixelColor(x, y);
      // Half-covered edge pixels may round to a slightly different colour, so only fully opaque
      // ones are compared.
      if (c.alpha() < 255) continue;
      ++opaque;
      EXPECT_EQ(c.rgb(), SmartDeviceMemberItem::kPinTint.rgb()) << x << "," << y;
    }
  // Without this count a pin that drew nothing would pass the loop above.
  EXPECT_GT(opaque, 10);
  QTest::mouseClick(tile.micButton(), Qt::LeftButton);
  QTest::mouseClick(tile.moreButton(), Qt::LeftButton);
  EXPECT_EQ(mics, 1);
  ASSERT_EQ(mores.size(), 1u);
  // The second value is the button that was pressed, which the page can use as an anchor.
  EXPECT_EQ(mores[0], std::make_pair(7, tile.moreButton()));

  // Voice only: no camera; a phone participant has none in a video meeting either.
  m.mute = 0;
  m.isSharing = false;
  m.ding = false;
  m.cameraMute = 1;
  // One member, two kinds of call: the voice-only flag removes the camera icon, and without it
  // cameraMute 1 shows the closed camera.
  EXPECT_EQ(SmartDeviceMemberItem(m, members, true, {}, {}, 0).rightIcons(),
            (QStringList{kIcons + "mic_open.svg", kMore}));
  EXPECT_EQ(SmartDeviceMemberItem(m, members, false, {}, {}, 0).rightIcons(),
            (QStringList{kIcons + "mic_open.svg", kIcons + "camera_close.svg", kMore}));
  ConferenceMember phone = member(4110000001, 4);
  phone.phoneNumber = "13800001234";
  EXPECT_EQ(SmartDeviceMemberItem(phone, members, false, {}, {}, 0).rightIcons(),
            (QStringList{kIcons + "mic_open.svg", kMore}));
}

TEST_F(MemberItemTest, AMemberOutsideTheCallIsDimmedWithItsStatus) {
  ConferenceMember m = member(2002, 1, 2);
  SmartDeviceMemberItem tile(m, members, false, {}, {}, 0);
  EXPECT_TRUE(tile.dimmed());
  // In-call state 1 counts as waiting even though `state` 2 makes the text say offline.
  EXPECT_TRUE(tile.waiting());
  EXPECT_FALSE(tile.localTagShown());
  EXPECT_EQ(tile.statusText(), "Offline");
  EXPECT_EQ(tile.rightIcons(), QStringList{kMore});

  // The dim layer lets the more button's tap through.
  int mores = 0;
  SmartDeviceMemberItem declined(member(2003, 3), members, false, {},
                                 [&](int, QWidget*) { ++mores; }, 0);
  declined.show();
  // QTest sends the click straight to the widget it is given, so the click alone would not notice
  // a layer in the way. childAt() does the real hit test, and it finds only visible children,
  // hence the show() before it.
  EXPECT_EQ(declined.childAt(declined.moreButton()->geometry().center()), declined.moreButton());
  QTest::mouseClick(declined.moreButton(), Qt::LeftButton);
  EXPECT_EQ(mores, 1);

  // Dimmed pixels: the tile's ground under the layer is darker than a joined one's.
  SmartDeviceMemberItem joined(member(2003, 4), members, false, {}, {}, 0);
  QImage dim(declined.size(), QImage::Format_ARGB32), lit(joined.size(), QImage::Format_ARGB32);
  // Both images start from the same grey and both tiles use the same id, so the in-call state, 3
  // against 4, is what can make the pixel differ.
  dim.fill(Qt::gray);
  lit.fill(Qt::gray);
  declined.render(&dim);
  joined.render(&lit);
  EXPECT_LT(qGray(dim.pixel(200, 6)), qGray(lit.pixel(200, 6)));
}

TEST_F(MemberItemTest, TheAvatarFollowsTheKindOfMember) {
  ConferenceMember room = member(5000, 4);
  room.roomIdXp = "r-88";
  // A room id is enough to replace the default head with the meeting-room picture.
  EXPECT_EQ(SmartDeviceMemberItem(room, members, false, {}, {}, 0).avatarPicture(),
            kIcons + "meeting_room.svg");

  // A name equal to the phone number shows its last four digits, or all of it when shorter, as
  // with 123. Any other name here shows its first character on the second colour.
  struct Case {
    std::optional<std::string> name, phone;
    QString text;
    QRgb colour;
  } cases[] = {
      {"13800001234", "13800001234", "1234", 0xFF3DBD7D},
      {"123", "123", "123", 0xFF3DBD7D},
      {"Visitor", "13800001234", "V", 0xFF5A90FA},
      // The first character whole: one outside the basic plane, one with a
      // combining mark.
      {"\xF0\xA0\x80\x80\xE5\xA4\xA7", "13800001234", QString::fromUtf8("\xF0\xA0\x80\x80"),
       0xFF5A90FA},
      {"e\xCC\x81va", "13800001234", QString::fromUtf8("e\xCC\x81"), 0xFF5A90FA},
  };
  for (const Case& c : cases) {
    ConferenceMember phone = member(4110000001, 4);
    phone.displayName = c.name;
    phone.phoneNumber = c.phone;
    SmartDeviceMemberItem tile(phone, members, false, {}, {}, 0);
    // A phone participant has text in place of a picture, so the picture's name must be empty.
    EXPECT_TRUE(tile.avatarPicture().isEmpty());
    EXPECT_EQ(tile.contactText(), c.text) << c.name.value_or("");
    EXPECT_EQ(tile.contactColour().rgba(), c.colour) << c.name.value_or("");
  }
}

}  // namespace
