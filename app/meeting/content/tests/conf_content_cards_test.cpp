// The interview privacy card over the content and the title bar's network
// icon, against the real state holders of a joined meeting.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/meeting/content/conf_hr_space_privacy.h"
#include "app/meeting/content/conf_waiting_room_widget.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/content/zelk_conf_net_status_widget.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

using content_testing::app;
using namespace window_testing;

// Widgets under test are children of one plain area, and the helpers change the state of the
// joined meeting and then send the matching notification, so a widget is reached through its
// listeners and never called to refresh. The area belongs to this class, so it and the widgets
// still in it are destroyed before the holders of the base fixture.
class ContentCardsTest : public MainWindowTest {
 protected:
  // The area's 1000 by 600 is the basis of the positions checked below: something 400 wide and
  // centred starts at (1000 - 400) / 2 = 300.
  ContentCardsTest() {
    joinMeeting();
    area.resize(1000, 600);
  }
  // The clock isn't run here, so a test that looks at the card right after this call also checks
  // that the card reacts within the notification itself.
  void interviewSpace(bool shown) {
    content->interviewSpaceInfo.show = shown;
    content->notifyListeners();
  }
  // Each call installs a new quality object instead of changing the old one. Without a status the
  // two sides differ: the member keeps the empty optional, while the notification carries unKnow.
  void ownNetwork(std::optional<MemberNetworkStatus> status) {
    const MemberPtr self = conf().currentMember();
    self->networkQuality = std::make_shared<MemberNetworkQuality>();
    self->networkQuality->status = status;
    service().notifyConferenceMemberChanged(conf(), self, std::nullopt, std::nullopt, std::nullopt,
                                            status.value_or(MemberNetworkStatus::unKnow));
  }
  // The status has to be stored before the window is told, because the call passes only the
  // conference and the new value is read from there. Running the clock lets work scheduled by the
  // change finish before the test looks.
  void waitingRoom(ZelkMeetingWaitingRoomStatus status) {
    conf().setClientStatus(ConfClientStatus::waitingMasterJoin);
    conf().waitingRoomStatus = status;
    window->onWaitRoomStateChanged(conf());
    clock.runUntilIdle();
  }
  // Runs the clock first so that commands still waiting are counted too. Commands with another
  // callMethod, or none, are passed over; a matching one must have callParams, since at() throws
  // without it.
  std::vector<Json> synced(const std::string& method) {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& params : hostCommands("engine_state_sync"))
      if (params.value("callMethod", "") == method) out.push_back(params.at("callParams"));
    return out;
  }
  // Members are initialised in the order they are declared, so this calls app() before the area
  // below is built. A QWidget can't be constructed without a QApplication, so the two lines must
  // keep this order.
  int app_ = (app(), 0);
  QWidget area;
};

// Walks one room widget through several statuses and titles without rebuilding it. A hidden card
// must also let the mouse through, or it would block what lies below it.
TEST_F(ContentCardsTest, TheWaitingRoomCardFollowsTheStatusAndTheTitle) {
  using W = ZelkMeetingWaitingRoomStatus;
  auto title = ConfTitleBarViewModel::create();
  auto* room = new ConfWaitingRoomWidget(window, title, &area);
  room->resize(area.size());
  area.show();
  EXPECT_FALSE(room->cardShown());
  EXPECT_TRUE(room->testAttribute(Qt::WA_TransparentForMouseEvents));

  struct Case {
    W status;
    bool shown;
    std::string text;
  };
  // The last case repeats the first on purpose: after normal has hidden the card, it must come
  // back with the right text.
  const Case cases[] = {
      {W::calleeWaiting, true, S().conf_waiting_room_tip()},
      {W::linking, true, S().conf_waiting_room_tip_enter()},
      {W::normal, false, ""},
      {W::calleeWaiting, true, S().conf_waiting_room_tip()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    waitingRoom(c.status);
    ASSERT_EQ(room->cardShown(), c.shown);
    EXPECT_EQ(room->testAttribute(Qt::WA_TransparentForMouseEvents), !c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(room->statusText()->text().toStdString(), c.text);
    EXPECT_EQ(room->statusText()->font().pixelSize(), 14);
    // The card lies over the waiting room's background (the own camera),
    // which shows through it away from the texts.
    area.setAutoFillBackground(true);
    // A red background makes the area below recognisable: the pixel three in from the bottom-left
    // corner stays red only if the room widget paints nothing there.
    QPalette red = area.palette();
    red.setColor(QPalette::Window, Qt::red);
    area.setPalette(red);
    const QImage shot = area.grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, shot.height() - 3), QColor(Qt::red));
  }

  // The title: empty without one, cut at 240.
  title->confTitle.reset();
  title->notifyListeners();
  EXPECT_EQ(room->titleText()->text(), QString());
  title->confTitle = "Weekly";
  title->notifyListeners();
  EXPECT_EQ(room->titleText()->text(), QString("Weekly"));
  EXPECT_EQ(room->titleText()->font().pixelSize(), 18);
  // 200 wide letters at 18 pixels can't fit the limit, so the label's own text has to be
  // shortened. It then ends in the ellipsis character U+2026, which the check after the width
  // looks for.
  title->confTitle = std::string(200, 'W');
  title->notifyListeners();
  EXPECT_LE(room->titleText()->width(), ConfWaitingRoomWidget::kTitleMaxWidth);
  EXPECT_TRUE(room->titleText()->text().endsWith(QChar(0x2026)));
  // The cut title offers nothing more on hover.
  EXPECT_EQ(room->titleText()->toolTip(), QString());
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT")) {
    title->confTitle = "Quarterly planning";
    title->notifyListeners();
    area.grab().save(QString(dir) + "/waiting-room.png");
  }
  // The room goes first, so no widget still follows the title holder when it is disposed.
  delete room;
  title->dispose();
}

// The alert's closed state belongs to one widget and one stay: a status change within the stay
// keeps it closed, while a new widget or a return from normal brings it back. The title holder is
// null throughout, which the room must accept.
TEST_F(ContentCardsTest, TheNetworkAlertComesOncePerStayAndCheckAsksTheSimpleCheck) {
  using W = ZelkMeetingWaitingRoomStatus;
  auto* room = new ConfWaitingRoomWidget(window, nullptr, &area);
  room->resize(area.size());
  area.show();
  waitingRoom(W::calleeWaiting);
  ASSERT_NE(room->alert(), nullptr);
  EXPECT_EQ(room->alert()->geometry().topLeft(), QPoint(300, 80));
  EXPECT_EQ(room->alert()->width(), 400);
  EXPECT_EQ(room->closeButton()->height(), 28);
  EXPECT_GE(room->closeButton()->width(), 48);
  // QRect::right() is x + width - 1, hence the extra 1 in the next check: a button at 10 that is
  // 48 wide has right() 57, and a neighbour at 70 gives 70 - 57 - 1 = 12.
  EXPECT_GE(room->checkButton()->width(), 72);
  // Right-aligned, "Check" last, 12 apart.
  EXPECT_EQ(room->checkButton()->x() - room->closeButton()->geometry().right() - 1, 12);
  EXPECT_GT(room->checkButton()->x(), 200);

  // "Close": gone for the rest of the stay, also across a status change.
  QTest::mouseClick(room->closeButton(), Qt::LeftButton);
  EXPECT_EQ(room->alert(), nullptr);
  waitingRoom(W::linking);
  EXPECT_EQ(room->alert(), nullptr);
  EXPECT_TRUE(synced("network_check").empty());
  delete room;

  // A view placed anew during the stay asks again, as does the next stay.
  auto* again = new ConfWaitingRoomWidget(window, nullptr, &area);
  again->resize(area.size());
  ASSERT_NE(again->alert(), nullptr);
  QTest::mouseClick(again->closeButton(), Qt::LeftButton);
  // Normal ends the stay, so the waiting status after it starts a new one in the same widget.
  waitingRoom(W::normal);
  EXPECT_EQ(again->alert(), nullptr);
  waitingRoom(W::calleeWaiting);
  ASSERT_NE(again->alert(), nullptr);
  QTest::mouseClick(again->checkButton(), Qt::LeftButton);
  EXPECT_EQ(again->alert(), nullptr);
  EXPECT_FALSE(again->networkAlert());
  // Nothing clears the sent commands during this test, so a single entry also proves that the
  // earlier closings asked for no check.
  EXPECT_EQ(synced("network_check"), (std::vector<Json>{Json{{"simpleMode", true}}}));
  // An empty title without a title holder.
  EXPECT_EQ(again->titleText()->text(), QString());
}

// The card follows two holders: the content holder says whether the interview space is open, and
// the bar holder remembers the acknowledgement. Only the button sets the latter, so closing and
// reopening the space shows the card again until then.
TEST_F(ContentCardsTest, ThePrivacyCardShowsWithTheInterviewSpaceUntilAcknowledged) {
  auto* card = new ConfHrSpacePrivacy(content, bar, &area);
  area.show();
  EXPECT_FALSE(card->isVisible());

  interviewSpace(true);
  ASSERT_TRUE(card->isVisible());
  EXPECT_EQ(card->geometry(), QRect(300, 100, 400, 82));
  EXPECT_EQ(card->tips()->pos(), QPoint(12, 10));
  EXPECT_EQ(card->tips()->text().toStdString(), S().conf_hr_space_safe_tips());
  // Counted from the card's lower right corner with margins of 12 and 10: x = 308 and y = 48 in a
  // card of 400 by 82.
  EXPECT_EQ(card->gotItButton()->geometry(), QRect(400 - 12 - 80, 82 - 10 - 24, 80, 24));
  EXPECT_EQ(card->gotItButton()->text().toStdString(), S().common_got_it());
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    area.grab().save(QString(dir) + "/hr-space-privacy.png");
  // It follows the area's width.
  area.resize(640, 600);
  // Centred anew after the resize: (640 - 400) / 2 = 120.
  EXPECT_EQ(card->pos(), QPoint(120, 100));

  // Closing the panel hides it; opening again shows it: nothing was acknowledged.
  interviewSpace(false);
  EXPECT_FALSE(card->isVisible());
  interviewSpace(true);
  EXPECT_TRUE(card->isVisible());

  QTest::mouseClick(card->gotItButton(), Qt::LeftButton);
  EXPECT_TRUE(bar->showedHrSpacePrivacy());
  EXPECT_FALSE(card->isVisible());
  // Not again while these holders live, and not on a card made anew.
  interviewSpace(false);
  interviewSpace(true);
  EXPECT_FALSE(card->isVisible());
  // Made while the space is open, so only the acknowledgement kept in the bar holder can keep it
  // hidden.
  auto* second = new ConfHrSpacePrivacy(content, bar, &area);
  EXPECT_FALSE(second->isVisible());
  // The card goes with the area, the holders carry on without it.
  delete card;
  // This notification runs after the first card is gone, so it would reach a dead listener if the
  // card had not removed itself.
  interviewSpace(false);
  EXPECT_FALSE(second->isVisible());
}

// Each case sets the status, then hovers, presses and releases, so one pass covers the picture,
// the tooltip and the click callback. The unknown picture stands both for unKnow and for a missing
// status.
TEST_F(ContentCardsTest, TheNetworkIconFollowsTheOwnQualityWithItsTooltipAndPressedPicture) {
  struct Case {
    std::optional<MemberNetworkStatus> status;
    const char* name;
    std::string tip;
  };
  const Case cases[] = {
      {MemberNetworkStatus::good, "conf_network_good", S().conf_titlebar_network_good()},
      {MemberNetworkStatus::medium, "conf_network_medium", S().conf_titlebar_network_medium()},
      {MemberNetworkStatus::bad, "conf_network_bad", S().conf_titlebar_network_bad()},
      {MemberNetworkStatus::disconnect, "conf_network_disconnected",
       S().conf_titlebar_network_disconnected()},
      {MemberNetworkStatus::unKnow, "conf_network_unknown", S().conf_titlebar_network_unknown()},
      {std::nullopt, "conf_network_unknown", S().conf_titlebar_network_unknown()},
  };
  std::vector<QRectF> clicked;
  auto* icon =
      new ZelkConfNetStatusWidget(bar, [&](QRectF r) { clicked.push_back(r); }, true, 3, &area);
  icon->move(40, 8);
  area.show();
  // The picture is 16 wide and the margin of 3 is added on both sides: 16 + 2 * 3 = 22.
  EXPECT_EQ(icon->size(), QSize(22, 22));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ownNetwork(c.status);
    const QString base = QStringLiteral("images/meeting/basic/") + c.name;
    EXPECT_EQ(icon->icon()->imageUrl(), base + ".svg");
    // Without this, the first tooltip message found below could be one from an earlier case.
    host.clearSent();
    sendEnter(icon->icon());
    // Hovering changes no picture.
    EXPECT_EQ(icon->icon()->imageUrl(), base + ".svg");
    QTest::mousePress(icon->icon(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(icon->icon()->imageUrl(), base + "_h.svg");
    // The pressed picture is drawn, not left blank.
    EXPECT_FALSE(assetPicture(base + "_h.svg", QSizeF(16, 16)).isNull());
    QTest::mouseRelease(icon->icon(), Qt::LeftButton, {}, QPoint(5, 5));
    sendLeave(icon->icon());
    clock.runUntilIdle();
    const auto shown = host.sentMessages("show_tooltip");
    ASSERT_FALSE(shown.empty());
    const auto params = nlohmann::json::parse(shown.front().params.value_or("{}"));
    EXPECT_EQ(params["tips"], c.tip);
    // The tooltip rectangle starts where the icon was moved to and includes the margin, so it is
    // 22 wide and not 16.
    EXPECT_EQ(params["rect"]["left"], 40);
    EXPECT_EQ(params["rect"]["width"], 22);
  }
  // One callback per case: the release inside the icon completes the click, and hovering alone
  // adds none.
  ASSERT_EQ(clicked.size(), std::size(cases));
  EXPECT_EQ(clicked.back().size(), QSizeF(22, 22));

  // Without a margin the icon is its picture alone.
  ZelkConfNetStatusWidget bare(bar, nullptr, false, 3);
  // With the flag off, the margin of 3 that is still passed has no effect.
  EXPECT_EQ(bare.size(), QSize(16, 16));
  EXPECT_EQ(bare.icon()->imageUrl(), QString("images/meeting/basic/conf_network_unknown.svg"));
}

}  // namespace
