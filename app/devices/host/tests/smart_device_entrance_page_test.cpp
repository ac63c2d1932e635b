// The device window as the router builds it: its entrance page, the room-code
// input and the linked view, against the scripted room device, offscreen.
#include "app/devices/pages/smart_device_entrance_page.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/pages/smart_device_entrance_code_area.h"
#include "app/devices/pages/smart_device_entrance_fun_aera.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace window_testing;
using device_link::ConnectState;
using device_link::FuncListModel;
using device_link::LinkStatus;
using device_link::SmartDeviceApp;
using device_link::SmartDeviceEntranceCodeArea;
using device_link::SmartDeviceEntrancePage;

const auto* const kWidgets = ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

class SmartDeviceEntrancePageTest : public window_testing::SmartDeviceWindowTest {
 protected:
  // A line of the window's log (to the host) that holds `part`.
  bool hostLogged(const std::string& part) const {
    for (const auto& m : host.sentMessages("log_event"))
      if (Json::parse(m.params.value_or("{}")).value("msg", "").find(part) != std::string::npos)
        return true;
    return false;
  }
};

TEST_F(SmartDeviceEntrancePageTest, ARouteWithARoomCodeLinksAtOnceAndShowsTheLinkedRoom) {
  auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
  ASSERT_NE(page, nullptr) << "the window shows no entrance page";
  EXPECT_EQ(page->routeParams(), (std::map<std::string, std::string>{{"linkCode", roomCode()}}));
  // Linking starts at once, the button busy.
  EXPECT_EQ(state().linkStatus, LinkStatus::Connecting);
  ASSERT_NE(page->codeArea(), nullptr);
  EXPECT_EQ(host.sentMessages("page_change").size(), 1u);
  EXPECT_EQ(smartEvents("get_suggestion_device"), 1u);
  QTest::mouseClick(page->helpLink(), Qt::LeftButton);
  EXPECT_EQ(smartEvents("open_help_page"), 1u);
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
  frame();
  EXPECT_TRUE(hostLogged("]--connectStatus:Connecting"));
  EXPECT_TRUE(hostLogged("]--connectStatus:Connected"));
  EXPECT_EQ(page->codeArea(), nullptr);
  ASSERT_NE(page->connectedView(), nullptr);
  EXPECT_TRUE(page->connectedView()->isVisible());
  // The room's name comes from the directory, for the device's account.
  EXPECT_TRUE(settle([&] {
    return page->connectedView()->deviceName()->text().toStdString() ==
           world.roomDevice().device().roomName;
  }));

  // Unlinking ends the link on the device and brings the input back, empty.
  const size_t ends = functionsSent(22);
  QTest::mouseClick(page->connectedView()->disconnectButton(), Qt::LeftButton);
  frame();
  EXPECT_TRUE(settle([&] { return functionsSent(22) == ends + 1; }));
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
  ASSERT_NE(page->codeArea(), nullptr);
  EXPECT_EQ(page->codeArea()->codeBox()->text(), "");
  EXPECT_FALSE(page->codeArea()->canConnect());
}

// A device service that links without tokens: the link holds the empty token
// and the device answers with it, so the room links and shows its functions.
TEST_F(SmartDeviceEntrancePageTest, AServiceWithoutTokensLinksTheRoomAllTheSame) {
  world.roomDevice().setTokenless(true);
  auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(settle([&] {
    const auto& list = FuncListModel::instance().funcListInUIState->funcList;
    return state().linkStatus == LinkStatus::Connected && !list.empty() && list[0].enable;
  }));
  frame();
  EXPECT_EQ(device_link::DeviceLinkInfo::instance().authToken(), "");
  ASSERT_NE(page->connectedView(), nullptr);
  EXPECT_TRUE(page->connectedView()->isVisible());
  EXPECT_EQ(functionsSent(7), 1u);
  EXPECT_TRUE(uncaught.empty());
}

// A secondary click, or a press let go far from where it went down, does
// nothing.
TEST_F(SmartDeviceEntrancePageTest, OnlyAPrimaryClickInsideTapsTheLinkedPagesControls) {
  auto device = world.roomDevice().device();
  device.functions = {12, 24, 18};
  world.roomDevice().setDevice(device);
  auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(settle([&] {
    const auto& list = FuncListModel::instance().funcListInUIState->funcList;
    return state().linkStatus == LinkStatus::Connected && !list.empty() && list[0].enable;
  }));
  frame();
  struct Click {
    const char* name;
    std::function<QWidget*()> target;
    QPoint at;
  };
  const Click clicks[] = {
      {"help link", [&] { return page->helpLink(); }, QPoint(4, 4)},
      {"unlink", [&] { return page->connectedView()->disconnectButton(); }, QPoint(6, 6)},
      {"start tile", [&] { return page->funcArea()->tiles().at(0); }, QPoint(50, 50)},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    sent.clear();
    QTest::mouseClick(c.target(), Qt::RightButton, {}, c.at);
    QTest::mouseClick(c.target(), Qt::MiddleButton, {}, c.at);
    QTest::mousePress(c.target(), Qt::LeftButton, {}, c.at);
    QTest::mouseRelease(c.target(), Qt::LeftButton, {}, QPoint(-20, -20));
    frame();
    settle([] { return false; }, 50);
    EXPECT_EQ(smartEvents("open_help_page"), 0u);
    EXPECT_EQ(state().linkStatus, LinkStatus::Connected);
    EXPECT_EQ(functionsSent(12), 0u);
  }
  // The primary button taps.
  QTest::mouseClick(page->helpLink(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(smartEvents("open_help_page"), 1u);
  QTest::mouseClick(page->connectedView()->disconnectButton(), Qt::LeftButton, {}, QPoint(6, 6));
  frame();
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
}

// The help link worked through the window: a tap is a press kept within the
// tap slop of where it went down, let go on the link or beside it.
TEST_F(SmartDeviceEntrancePageTest, TheHelpLinkTapsAsTheUIRuntimeTaps) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  frame();
  window_events::Pointer pointer(*page);
  const window_events::TapStroke strokes[] = {
      {"a click", {10, 6}, {}, {10, 6}, true},
      {"let go just beside", {2, 6}, {{0, 6}}, {-10, 6}, true},
      {"moved along it past the slop", {2, 6}, {{12, 6}, {24, 6}}, {24, 6}, false},
      {"dragged off and back", {10, 6}, {{10, 60}, {10, 6}}, {10, 6}, false},
  };
  for (const auto& s : strokes) {
    host.clearSent();
    pointer.stroke(*page->helpLink(), s);
    EXPECT_EQ(smartEvents("open_help_page"), s.taps ? 1u : 0u) << s.name;
  }
  host.clearSent();
  pointer.press(*page, {4, 4});
  pointer.release(*page->helpLink(), {10, 6});
  EXPECT_EQ(smartEvents("open_help_page"), 0u) << "a press elsewhere let go on the link";
}

// The unlink button shows the packaged broken-link picture before its text.
TEST_F(SmartDeviceEntrancePageTest, TheUnlinkButtonShowsThePackagedIcon) {
  const QString icon =
      QString::fromLatin1(device_link::SmartDeviceEntranceConnected::kDisconnectIcon);
  EXPECT_EQ(icon, "images/smart_device/disconnect.png");
  const QImage picture = renderImageFile(resolveImagePath(icon), QSize(32, 32));
  ASSERT_FALSE(picture.isNull()) << "no packaged " << icon.toStdString();
  auto* page = open("/SmartDeviceEntrancePage?linkCode=" + roomCode());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
  frame();
  QWidget* button = page->connectedView()->disconnectButton();
  const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // The icon's place: 16 x 16, centred with the text, left of it.
  QImage expected(shown.size(), QImage::Format_ARGB32);
  expected.fill(Qt::transparent);
  QFont font = button->font();
  font.setPixelSize(14);
  const int textWidth = QFontMetrics(font).horizontalAdvance(
      QString::fromStdString(WindowTexts().smart_device_unlink()));
  const QRectF place((button->width() - 16 - 4 - textWidth) / 2, (button->height() - 16) / 2.0, 16,
                     16);
  {
    QPainter p(&expected);
    device_link::drawAsset(p, icon, place);
  }
  int differing = 0;
  for (int y = static_cast<int>(place.top()); y < place.bottom(); ++y)
    for (int x = static_cast<int>(place.left()); x < place.right(); ++x)
      if (qAlpha(expected.pixel(x, y)) > 0x80 && qAlpha(shown.pixel(x, y)) < 0x40) ++differing;
  EXPECT_EQ(differing, 0) << "the icon's pixels are not drawn";
}

// The page's layers where it places them in its 768 x 600 body.
TEST_F(SmartDeviceEntrancePageTest, TheLayersStandWhereThePageDrawsThem) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  // The tiles' row in the middle of the band from 340 to 70 above the bottom.
  EXPECT_EQ(page->funcArea()->geometry(), QRect(48, 340 + (190 - 160) / 2, 672, 160));
  QWidget* body = page->funcArea()->parentWidget();
  QWidget* caption = body->findChild<QWidget*>(QStringLiteral("SmartDeviceCaption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->geometry(), QRect(48, 300, 672, 44));
  EXPECT_EQ(page->helpLink()->geometry().bottom() + 1, 600 - 30);
  EXPECT_NEAR(page->helpLink()->geometry().center().x(), 768 / 2, 1);
}

TEST_F(SmartDeviceEntrancePageTest, TheCodeBoxEnablesTheButtonOnlyWithSixDigits) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
  auto* area = page->codeArea();
  ASSERT_NE(area, nullptr);
  QLineEdit* box = area->codeBox();
  box->setFocus();
  QTest::keyClicks(box, "123456");
  frame();
  EXPECT_EQ(box->text(), "123 456");
  EXPECT_TRUE(area->canConnect());
  QTest::keyClick(box, Qt::Key_Backspace);
  frame();
  EXPECT_FALSE(area->canConnect());

  // Pasted text keeps its digits only; a click on a disabled button does nothing.
  box->clear();
  QTest::keyClicks(box, "12a34");
  frame();
  EXPECT_EQ(box->text(), "123 4");
  const size_t links = functionsSent(7);
  QTest::mouseClick(area->connectButton(), Qt::LeftButton);
  frame();
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);

  // Enter links whatever the box holds; the short code is refused as a code.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(state().linkStatus, LinkStatus::Connecting);
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Error; }));
  frame();
  EXPECT_EQ(functionsSent(7), links);
  EXPECT_TRUE(state().isCodeError);
  area = page->codeArea();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->codeBox()->text(), "");
  EXPECT_EQ(area->errorLine()->text().toStdString(), S().aimeeting_meeting_code_error());
  area->codeBox()->clearFocus();
  EXPECT_EQ(area->frameColor(), QColor(0xFF, 0x4D, 0x3D));
  // The next digit clears the error.
  QTest::keyClicks(area->codeBox(), "7");
  EXPECT_EQ(state(), (ConnectState{LinkStatus::Idle, true, false}));
  EXPECT_EQ(area->errorLine()->text(), "");

  // A complete code through the button links.
  QTest::keyClicks(area->codeBox(), QString::fromStdString(roomCode()));
  EXPECT_TRUE(area->codeBox()->text().startsWith("7")) << "a full box takes no more digits";
  area->codeBox()->clear();
  QTest::keyClicks(area->codeBox(), QString::fromStdString(roomCode()));
  frame();
  ASSERT_TRUE(area->canConnect());
  QTest::mouseClick(area->connectButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
}

// The button's look follows the code the box holds once the edits of a
// frame have landed, whatever the edit: a paste, keys faster than a frame,
// a digit beyond a full code (refused, so nothing changes).
TEST_F(SmartDeviceEntrancePageTest, TheButtonFollowsTheBoxsCodeAfterEveryKindOfEdit) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  auto* area = page->codeArea();
  ASSERT_NE(area, nullptr);
  QLineEdit* box = area->codeBox();
  box->setFocus();
  const auto paste = [box](const char* text) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    box->paste();
  };
  struct Case {
    const char* name;
    std::function<void()> edit;
    const char* shown;
    bool canConnect;
  };
  const Case cases[] = {
      {"paste of letters and digits", [&] { paste("1a2b3c4"); }, "123 4", false},
      {"paste of twenty digits", [&] { paste("12345678901234567890"); }, "123 456", true},
      {"six digits and a delete in one frame",
       [&] {
         QTest::keyClicks(box, "123456");
         QTest::keyClick(box, Qt::Key_Backspace);
       },
       "123 45", false},
      {"a seventh digit on a full code",
       [&] {
         QTest::keyClicks(box, "123456");
         frame();
         QTest::keyClicks(box, "7");
       },
       "123 456", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->clear();
    frame();
    c.edit();
    frame();
    EXPECT_EQ(box->text().toStdString(), c.shown);
    EXPECT_EQ(area->canConnect(), c.canConnect);
  }

  // After a failed link the same text pasted again is the box's new code.
  box->clear();
  paste("1234");
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Error; }));
  frame();
  EXPECT_EQ(box->text(), "");
  EXPECT_FALSE(area->canConnect());
  paste("1234");
  frame();
  EXPECT_EQ(box->text(), "123 4");
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle) << "typing after a failure clears it";

  // A digit beyond the full code while it links leaves the link running.
  box->clear();
  QTest::keyClicks(box, QString::fromStdString(roomCode()));
  frame();
  world.roomDevice().answerNothing(true);
  QTest::mouseClick(area->connectButton(), Qt::LeftButton);
  ASSERT_EQ(state().linkStatus, LinkStatus::Connecting);
  QTest::keyClicks(box, "9");
  frame();
  EXPECT_EQ(state().linkStatus, LinkStatus::Connecting);
  world.roomDevice().answerNothing(false);
}

TEST_F(SmartDeviceEntrancePageTest, TheEmptyBoxShowsItsHintSmallerThanTheCode) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  auto* area = page->codeArea();
  ASSERT_NE(area, nullptr);
  QLineEdit* box = area->codeBox();
  box->setFocus();
  EXPECT_EQ(box->font().pixelSize(), 18) << "empty at start";
  struct Step {
    const char* typed;  // nullptr: the box is emptied
    int pixelSize;
  };
  const Step steps[] = {{"1", 24}, {"23", 24}, {nullptr, 18}, {"4", 24}};
  for (const Step& step : steps) {
    if (step.typed)
      QTest::keyClicks(box, step.typed);
    else
      box->clear();
    EXPECT_EQ(box->font().pixelSize(), step.pixelSize) << box->text().toStdString();
  }
}

TEST_F(SmartDeviceEntrancePageTest, TheHostsAutoLinkAndAKickOutOfTheRoom) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  // No code: nothing links. Text that is no JSON fails the event, linking nothing.
  DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link", R"({"members": "[]"})");
  EXPECT_THROW(DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link", "{not json"),
               nlohmann::json::parse_error);
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
  DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link",
                                         Json{{"linkCode", roomCode()}}.dump());
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));

  // Only reason 3 puts the page back to the code input.
  device_link::Global::confListeners().forEach([](auto& l) { l.onKickOutNotify(1); });
  EXPECT_EQ(state().linkStatus, LinkStatus::Connected);
  device_link::Global::confListeners().forEach([](auto& l) { l.onKickOutNotify(3); });
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
  for (const auto& f : FuncListModel::instance().funcListInUIState->funcList) EXPECT_FALSE(f.enable);

  // After an unlink the page hears a kick-out again once it links anew.
  DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link",
                                         Json{{"linkCode", roomCode()}}.dump());
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
  frame();
  page->_disconnectMeetingRoom();
  EXPECT_FALSE(device_link::Global::confListeners().contains(page));
  DesktopEventBroadcast::fireNativeEvent("smart_device_auto_link",
                                         Json{{"linkCode", roomCode()}}.dump());
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
  EXPECT_TRUE(device_link::Global::confListeners().contains(page));
  EXPECT_TRUE(device_link::Global::createConfListeners().contains(page));
  device_link::Global::confListeners().forEach([](auto& l) { l.onKickOutNotify(3); });
  EXPECT_EQ(state().linkStatus, LinkStatus::Idle);
}

// The page's start runs before its views are built: the call card's look-up
// of a caller who rings already comes after the page's own messages.
TEST_F(SmartDeviceEntrancePageTest, ThePageStartsBeforeItsViewsAskForAnything) {
  host.ignoreHostEvent("event_get_user_infos");
  auto& call = FuncListModel::instance().incomingEntity;
  call.callLine = 1;
  call.inviter = device_link::MemberEntity{};
  call.inviter->imid = "2001";
  call.inviterImid = 2001;
  ASSERT_NE(open("/SmartDeviceEntrancePage?linkCode=" + roomCode()), nullptr);
  std::vector<std::string> order;
  for (const auto& m : host.sentMessages()) {
    std::string name = m.event.value_or("");
    if (name == "smart_device_event") name = Json::parse(*m.params).value("cmd", "");
    if (order.empty() || order.back() != name) order.push_back(name);
  }
  const auto at = [&](const std::string& name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  ASSERT_LT(at("event_get_user_infos"), static_cast<long>(order.size()));
  EXPECT_LT(at("page_change"), at("get_suggestion_device"));
  EXPECT_LT(at("get_suggestion_device"), at("event_get_server_url")) << "the route's link";
  EXPECT_LT(at("event_get_server_url"), at("event_get_user_infos"));
}

// The link-status handler stays with the window's link after the page has
// gone: a later link still fetches the room's name and asks for its meeting.
TEST_F(SmartDeviceEntrancePageTest, ALinkAfterThePageHasGoneStillAsksForTheRoomsMeeting) {
  ASSERT_NE(open("/SmartDeviceEntrancePage"), nullptr);
  navigator().pushNamedAndRemoveUntil(SmartDeviceApp::kManageMeetingPage);
  frame();
  ASSERT_EQ(navigator().depth(), 1);
  host.clearSent();
  device_link::SmartDeviceScope::of(app())->conn->autoLinking(Json{{"linkCode", roomCode()}});
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
  EXPECT_TRUE(settle([&] { return smartEvents("get_suggestion_meeting") == 1; }));
  EXPECT_TRUE(hostLogged("]--linkStatus = Connected"));
}

TEST_F(SmartDeviceEntrancePageTest, ClosingTheWindowAsksOnlyWhileLinked) {
  auto* page = open("/SmartDeviceEntrancePage");
  ASSERT_NE(page, nullptr);
  DesktopEventBroadcast::fireWindowCloseEvent();
  EXPECT_EQ(host.sentMessages("close_window").size(), 1u);

  page->_connectMeetingRoom(roomCode());
  ASSERT_TRUE(settle([&] { return state().linkStatus == LinkStatus::Connected; }));
  host.clearSent();
  DesktopEventBroadcast::fireWindowCloseEvent();
  frame();
  EXPECT_TRUE(host.sentMessages("close_window").empty());
  auto* navigator = app().navigator();
  ASSERT_EQ(navigator->depth(), 2) << "no question was shown";
  EXPECT_TRUE(navigator->topRoute()->isDialog());
}

}  // namespace
