// The meeting-information card as the share hook of the device window opens it.
#include "app/devices/pages/smart_device_meeting_detail.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/link/link_channel.h"

namespace {

using namespace window_testing;
using device_link::SmartDeviceMeetingDetail;

// Drives the card with mouse clicks and checks its texts, its look and what it sends. shared()
// opens the entrance page, hands a map to the link channel, lets a frame pass and returns what
// card() finds. tap() clicks the middle of a widget and lets a frame pass, so a card() call after
// it sees the result. card() searches the top route anew each time, so nullptr after a tap means
// that the card is no longer there.
class MeetingDetailTest : public SmartDeviceWindowTest {
 protected:
  SmartDeviceMeetingDetail* card() {
    const nav::Route* top = navigator().topRoute();
    if (!top) return nullptr;
    // The card has no meta-object of its own: a cast picks it out.
    for (QWidget* w : top->view()->findChildren<QWidget*>())
      if (auto* shown = dynamic_cast<SmartDeviceMeetingDetail*>(w)) return shown;
    return nullptr;
  }
  // Shares `map` the way the device's share answer does.
  SmartDeviceMeetingDetail* shared(const Json& map) {
    // If the page fails to open, nothing is shared and the caller's ASSERT_NE on the result ends
    // the test.
    if (!open("/SmartDeviceEntrancePage")) return nullptr;
    device_link::LinkChannel::getInstance().shareConfInfo(map);
    frame();
    return card();
  }
  void tap(QWidget* w) {
    // ASSERT_NE returns from tap() alone: after a null widget the failure is recorded, but the
    // calling test goes on.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    frame();
  }
};

TEST_F(MeetingDetailTest, EachRowShowsItsValueOrItsFallback) {
  // Two phone numbers show how a list becomes one row, joined by a line feed; the empty location
  // shows that "" gets the same " -" as a missing key.
  auto* shown = shared({{"subject", "季度评审"},
                        {"link_encrypt", "1"},
                        {"pin", "123456789"},
                        {"invitation_url", "https://meet.example/j/1"},
                        {"invitation_pstn", {"+86 10 1234", "+86 21 5678"}},
                        {"location", ""},
                        {"display_time", "今天 10:00"},
                        {"_body", "议程见附件"}});
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->subjectText(), "季度评审");
  EXPECT_STREQ(shown->encryptIcon(), SmartDeviceMeetingDetail::kEncryptedIcon);
  // The comparisons are exact: the time, place and meeting ID values begin with a space, the web,
  // phone and description values do not.
  EXPECT_EQ(shown->rowValue("时间："), " 今天 10:00");
  EXPECT_EQ(shown->rowValue("地点："), " -") << "an empty place";
  EXPECT_EQ(shown->rowValue("会议ID："), " 123456789");
  EXPECT_EQ(shown->rowValue("Web入会："), "https://meet.example/j/1");
  EXPECT_EQ(shown->rowValue("电话入会："), "+86 10 1234\n+86 21 5678");
  EXPECT_EQ(shown->rowValue("描述："), "议程见附件");
  EXPECT_EQ(shown->anonymousTips(), nullptr);
  // Closing.
  tap(shown->closeButton());
  EXPECT_EQ(card(), nullptr);

  // Nothing but a flag other than "1".
  device_link::LinkChannel::getInstance().shareConfInfo({{"link_encrypt", "0"}});
  frame();
  // The first card is closed, so the old pointer is replaced before anything is read through it.
  shown = card();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->subjectText(), "视频会议");
  EXPECT_STREQ(shown->encryptIcon(), SmartDeviceMeetingDetail::kNormalIcon);
  EXPECT_EQ(shown->rowValue("地点："), " -");
  EXPECT_EQ(shown->rowValue("会议ID："), " ");
  EXPECT_EQ(shown->rowValue("Phone Join:"), "");
  EXPECT_EQ(shown->rowValue("描述："), "-");
  EXPECT_EQ(shown->rowValue("时间："), " ---");
}

// The card stands on a dimmed page: the window around it darkens, the card
// itself stays white.
TEST_F(MeetingDetailTest, TheCardStandsCentredOnADimmedPage) {
  ASSERT_NE(open("/SmartDeviceEntrancePage"), nullptr);
  frame();
  // A corner far from the centred card.
  const QPoint corner(3, 3);
  // Taken before the share, because the dimmed colour is judged relative to the undimmed page.
  const QColor before = outer->grab().toImage().pixelColor(corner);
  device_link::LinkChannel::getInstance().shareConfInfo({{"subject", "季度评审"}});
  frame();
  auto* shown = card();
  ASSERT_NE(shown, nullptr);
  const QImage after = outer->grab().toImage();
  const QColor dimmed = after.pixelColor(corner);
  // Each channel is compared by itself: a value of 245 becomes 245 / 2 = 122, so 119 to 125
  // passes.
  for (const auto& [was, is] : {std::pair{before.red(), dimmed.red()},
                                {before.green(), dimmed.green()}, {before.blue(), dimmed.blue()}})
    EXPECT_NEAR(is, was / 2, 3) << "half of the page shows through the black";
  const QRect inWindow(shown->mapTo(outer.get(), QPoint(0, 0)), shown->size());
  EXPECT_EQ(inWindow.size(), QSize(360, 330));
  // QRect::center() rounds down for an even size, hence the tolerance of 1. In a window 1000 wide
  // the card spans 320 to 679, so its centre is 499 and not 500.
  EXPECT_NEAR(inWindow.center().x(), outer->width() / 2, 1);
  EXPECT_NEAR(inWindow.center().y(), outer->height() / 2, 1);
  // Inside the card, below its title bar: white.
  EXPECT_EQ(after.pixelColor(inWindow.left() + 8, inWindow.center().y()), QColor(Qt::white));
}

TEST_F(MeetingDetailTest, CopyKeepsTheCardAndShareSendsTheMeetingAndCloses) {
  auto* shown = shared({{"subject", "季度评审"}, {"pin", "123456789"}});
  ASSERT_NE(shown, nullptr);
  // Emptied first, so that the text found below can only come from the copy button.
  QGuiApplication::clipboard()->clear();
  tap(shown->copyButton());
  EXPECT_EQ(card(), shown) << "copying closed the card";
  EXPECT_EQ(toasts(), std::vector<std::string>{"已复制到剪贴板"});
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains("季度评审")) << copied.toStdString();
  EXPECT_TRUE(copied.contains("123456789")) << copied.toStdString();

  tap(shown->shareButton());
  EXPECT_EQ(card(), nullptr);
  // An ASSERT, because the loop below would check nothing if no "share_conf" event had been sent.
  ASSERT_EQ(smartEvents("share_conf"), 1u);
  for (const auto& m : host.sentMessages("smart_device_event")) {
    const Json event = Json::parse(*m.params);
    // Other commands travel under the same event name and are passed over.
    if (event.value("cmd", "") != "share_conf") continue;
    EXPECT_EQ(event["data"].value("subject", ""), "季度评审");
    EXPECT_EQ(event["data"].value("pin", ""), "123456789");
  }
}

TEST_F(MeetingDetailTest, TheAnonymousVariantOnlyCopiesAndFromTheMeetingWindowAShareGoesToTheHost) {
  ASSERT_NE(open("/SmartDeviceEntrancePage"), nullptr);
  MeetingDetailEntity detail;
  detail.subject = "临时会议";
  // Opened directly instead of through the share hook, to choose the flags. The two show() calls
  // differ only in the last two: with both true the card has tips and no share button, with both
  // false the share button is there and its message goes to the host.
  SmartDeviceMeetingDetail::show(&navigator(), detail, true, true, true);
  frame();
  auto* shown = card();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->shareButton(), nullptr);
  EXPECT_NE(shown->anonymousTips(), nullptr);
  tap(shown->copyButton());
  EXPECT_EQ(card(), shown);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("临时会议"));
  tap(shown->closeButton());

  SmartDeviceMeetingDetail::show(&navigator(), detail, true, false, false);
  frame();
  ASSERT_NE(card(), nullptr);
  tap(card()->shareButton());
  // The message may arrive later than the click, so the test waits for it; the ASSERT also keeps
  // front() below from running on an empty list.
  ASSERT_TRUE(settle([&] { return !host.sentMessages("share_conf_to_chat").empty(); }));
  EXPECT_EQ(Json::parse(*host.sentMessages("share_conf_to_chat").front().params).value("subject", ""),
            "临时会议");
  // The share takes one way only: no "share_conf" event accompanies the chat message.
  EXPECT_EQ(smartEvents("share_conf"), 0u);
}

}  // namespace
