// The member list cell in the main meeting engine: which hover buttons each
// member shows to whom, what the buttons and a right click ask the panel,
// what the row shows at rest, and the name card's timing.
#include "app/meeting/content/members/conf_member_rows.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/meeting/content/members/tests/member_rows_fixture.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace member_rows_testing;

// Builds rows wired to the fixture's recorder, so what a row asks of the panel ends up in `acted`,
// while commands to the host are read from the fixture's host.
class ConfMemberRowTest : public MemberRowsTest {
 protected:
  // The row is handed to place() as a unique pointer and comes back as a reference, so tests use
  // it without owning or deleting it.
  ZelkConferenceMemberCell& cell(const MemberPtr& m) {
    return place(std::make_unique<ZelkConferenceMemberCell>(m, recorder(), QColor(0x33, 0x35, 0x3A),
                                                            panel()));
  }
};

TEST_F(ConfMemberRowTest, EachViewerSeesTheHoverButtonsTheirRoleAllows) {
  struct Case {
    // The defaults describe Alice in the call with an open microphone, seen by a participant who
    // is neither host nor anonymous. Each case overrides what matters to it.
    const char* name;
    bool host = false;
    bool anonymous = false;
    int64_t uid = kAlice;
    DeviceState mic = DeviceState::open;
    std::optional<ConfMemberStatus> status;  // none: in the call
    bool selfInviter = false;
    bool tempLeave = false;
    std::optional<std::string> plat;
    std::string expected;
  };
  // The expected text lists the button names in order, with "-" for none. The same waiting member
  // gives "call" or "cancel" depending on selfInviter alone. A microphone closed by an admin can
  // be opened again by the host, while one the member closed gives the greyed tip. Being on
  // another call removes the microphone button even for a host.
  const Case cases[] = {
      {"self muted by an admin", false, false, kSelf, DeviceState::closeByAdmin, {}, false, false,
       {}, "unMute conf_memberlist_more"},
      {"self speaking", true, false, kSelf, DeviceState::open, {}, false, false, {},
       "mute conf_memberlist_more"},
      {"host over a member who muted themselves", true, false, kAlice, DeviceState::closeBySelf,
       {}, false, false, {}, "unMuteGreyedTip conf_memberlist_more"},
      {"host over a member muted by an admin", true, false, kAlice, DeviceState::closeByAdmin, {},
       false, false, {}, "unMute conf_memberlist_more"},
      {"participant over another", false, false, kAlice, DeviceState::open, {}, false, false, {},
       "conf_memberlist_more"},
      {"participant over someone called by another", false, false, 10010, DeviceState::open,
       ConfMemberStatus::waiting, false, false, {}, "call conf_memberlist_more"},
      {"inviter over the one they call", false, false, 10010, DeviceState::open,
       ConfMemberStatus::waiting, true, false, {}, "cancel conf_memberlist_more"},
      {"host over someone who declined", true, false, 10010, DeviceState::open,
       ConfMemberStatus::reject, false, false, {}, "recall conf_memberlist_more"},
      {"host over someone not yet called", true, false, 10010, DeviceState::open,
       ConfMemberStatus::waitingJoin, false, false, {}, "call conf_memberlist_more"},
      {"member on another call", true, false, kAlice, DeviceState::open, {}, false, true, {},
       "conf_memberlist_more"},
      {"host over a room TV", true, false, kAlice, DeviceState::open, {}, false, false, "mrlat",
       "mute conf_memberlist_attendee conf_memberlist_more"},
      {"anonymous over someone outside", false, true, 10010, DeviceState::open,
       ConfMemberStatus::leave, false, false, {}, "-"},
      {"anonymous over someone in the call", false, true, kAlice, DeviceState::open, {}, false,
       false, {}, "conf_memberlist_more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The viewer and the model are shared by all the cases, so both flags are written on each
    // turn, also when false. Otherwise a host case would leak into the participant case after it.
    conference->currentMember()->isHost = c.host;
    model->isAnonymous = c.anonymous;
    // A case with a status takes a member from outside the call; without one it takes somebody
    // already in it.
    MemberPtr m = c.status ? waitingMember(c.uid, *c.status) : member(c.uid);
    // Alice appears in several cases, so all her fields are set again here and nothing is left
    // over from an earlier turn.
    m->micState = c.mic;
    m->selfInviter = c.selfInviter;
    m->isTempLeave = c.tempLeave;
    m->plat = c.plat;
    m->roomId = c.plat ? std::optional<std::string>("room-7") : std::nullopt;
    auto& row = cell(m);
    // Checked before and after the hover as well, so a row that showed its buttons permanently
    // would fail.
    EXPECT_EQ(buttons(row), "-");
    hover(row);
    EXPECT_TRUE(row.isHovered());
    EXPECT_EQ(buttons(row), c.expected);
    unhover(row);
    EXPECT_EQ(buttons(row), "-");
  }
}

TEST_F(ConfMemberRowTest, NoButtonsWhileTheyAreOffOrForTheInterviewee) {
  // With the buttons switched off the row does not even enter its hovered state. The interviewee
  // below differs: that row is hovered but still has no buttons.
  model->setButtonEnable(false);
  auto& off = cell(member(kAlice));
  hover(off);
  EXPECT_FALSE(off.isHovered());
  EXPECT_EQ(buttons(off), "-");

  model->setButtonEnable(true);
  conference->meetingSource = MeetingSource::interview;
  // Guards the premise: the interview source must really make the viewer an interviewee, or the
  // missing buttons would prove nothing.
  ASSERT_TRUE(conference->isHRInterVieweeForHRSpace());
  auto& interviewee = cell(member(kAlice));
  hover(interviewee);
  EXPECT_TRUE(interviewee.isHovered());
  EXPECT_EQ(buttons(interviewee), "-");
}

TEST_F(ConfMemberRowTest, TheButtonsAskThePanelAndMarkWhoCalled) {
  auto called = waitingMember(10010, ConfMemberStatus::waiting);
  auto& row = cell(called);
  hover(row);
  click(*row.findChild<QPushButton*>("call"));
  // The click marks the member at once, without waiting for an answer from the panel. That mark is
  // what turns "call" into "cancel" on the next rebuild.
  EXPECT_TRUE(called->selfInviter);
  // The row is rebuilt by hand so that its buttons are chosen again from the changed member.
  row.rebuild();
  ASSERT_NE(row.findChild<QPushButton*>("cancel"), nullptr);
  click(*row.findChild<QPushButton*>("cancel"));
  EXPECT_FALSE(called->selfInviter);
  click(*row.findChild<QWidget*>("conf_memberlist_more"));
  // The order of the three requests matters, and the first two carry no source. The menu opened
  // from the button names memberList, where a right click names memberListRight.
  EXPECT_EQ(acted, (std::vector<Acted>{{10010, MemberItemAction::invite, std::nullopt},
                                       {10010, MemberItemAction::cancel, std::nullopt},
                                       {10010, MemberItemAction::showMenu,
                                        MemberMenuSource::memberList}}));

  // A greyed unmute only explains itself.
  acted.clear();
  conference->currentMember()->isHost = true;
  // member() hands back the same Alice on the next line, so the state set here is the one the new
  // row shows.
  member(kAlice)->micState = DeviceState::closeBySelf;
  auto& muted = cell(member(kAlice));
  hover(muted);
  QWidget* tip = muted.findChild<QWidget*>("unMuteGreyedTip");
  ASSERT_NE(tip, nullptr);
  // The tip is entered before it is clicked, as a real pointer would do.
  hover(*tip);
  click(*tip);
  // Nothing may reach the panel, since the host cannot open a microphone the member closed. The
  // explanation is looked for among the host's messages once the queued work has run.
  EXPECT_TRUE(acted.empty());
  clock.runUntilIdle();
  bool explained = false;
  for (const auto& m : host.sentMessages())
    if (m.params && m.params->find("The other party mutes actively") != std::string::npos)
      explained = true;
  EXPECT_TRUE(explained);
}

// With the real pointer: moving onto a row shows its buttons (the enter that
// the rebuild under the pointer brings again changes nothing), moving off
// hides them, and a click on one acts and leaves the keyboard focus where it was.
TEST_F(ConfMemberRowTest, ThePointerShowsTheButtonsAndAClickLeavesTheKeyboardFocus) {
  conference->currentMember()->isHost = true;
  // The field and the row share one window, so the focus can sit in the field while the row is
  // clicked.
  auto box = std::make_unique<QWidget>();
  auto* field = new QLineEdit(box.get());
  field->setGeometry(0, 0, 320, 30);
  auto* row = new ZelkConferenceMemberCell(member(kAlice), recorder(), QColor(0x33, 0x35, 0x3A),
                                           panel(), 24, box.get());
  // The field ends at y 30 and the row starts at 40, so moving the pointer between them crosses a
  // real edge and brings an enter or a leave.
  row->setGeometry(0, 40, 320, row->height());
  box->resize(320, 100);
  auto& shown = place(std::move(box));
  // hasFocus() is true only inside the active window, so the window is activated before the click
  // into the field.
  QApplication::setActiveWindow(&shown);
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(field->hasFocus());
  // Starting on the field makes the next move a true entry into the row.
  QTest::mouseMove(field, QPoint(100, 10));
  QTest::mouseMove(row, QPoint(100, 20));
  // Lets the events caused by the rebuild under the pointer arrive before the buttons are read,
  // since a second enter must not change them.
  QApplication::processEvents();
  EXPECT_EQ(buttons(*row), "mute conf_memberlist_more");
  QTest::mouseMove(field, QPoint(100, 10));
  EXPECT_EQ(buttons(*row), "-");
  // A second visit shows that leaving did not put the row into a state it cannot come back from.
  QTest::mouseMove(row, QPoint(100, 20));
  QApplication::processEvents();
  EXPECT_EQ(buttons(*row), "mute conf_memberlist_more");
  QTest::mouseClick(row->findChild<QPushButton*>("mute"), Qt::LeftButton);
  EXPECT_EQ(acted, (std::vector<Acted>{{kAlice, MemberItemAction::mute, std::nullopt}}));
  // The click on the mute button must not take the keyboard away from the field.
  EXPECT_TRUE(field->hasFocus());
}

TEST_F(ConfMemberRowTest, ARightClickHidesTheCardAtOnceThenOpensTheMenu) {
  auto& row = cell(member(kAlice));
  click(row, Qt::RightButton);
  // Runs the queued work so that the card command has reached the host before it is read.
  clock.runUntilIdle();
  const auto cards = hostCommands("show_name_card");
  // One command and no more; fatal because the next lines index into the list.
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]["show"], false);
  // The card is told to go immediately, so it does not linger beside the menu that opens next.
  EXPECT_EQ(cards[0]["immediateHide"], true);
  EXPECT_EQ(cards[0]["cardSource"], 1);
  ASSERT_EQ(acted.size(), 1u);
  EXPECT_EQ(acted[0], (Acted{kAlice, MemberItemAction::showMenu, MemberMenuSource::memberListRight}));
  // Pins the number behind memberListRight. The comparison above would still pass if the enum were
  // renumbered.
  EXPECT_EQ(static_cast<int>(*acted[0].source), 3);
}

// Through the window, as the runtime taps: a right click opens the menu and
// a row button acts when let go near where it went down, on them or just
// beside them; a press taken further is none, also back where it started.
TEST_F(ConfMemberRowTest, ARightClickAndTheButtonsAreTapsLetGoNearWhereTheyWentDown) {
  conference->currentMember()->isHost = true;
  auto box = std::make_unique<QWidget>();
  auto* row = new ZelkConferenceMemberCell(member(kAlice), recorder(), QColor(0x33, 0x35, 0x3A),
                                           panel(), 24, box.get());
  row->setGeometry(0, 40, 320, row->height());
  box->resize(320, 140);
  auto& shown = place(std::move(box));
  window_events::Pointer pointer(shown);
  // Two pixels inside the lower edge. Letting go at bottom + 16 is therefore 14 pixels below the
  // row's height, outside it but still close to the press.
  const int bottom = row->height() - 2;
  struct Case {
    const char* name;
    QPointF from, far, to;  // in the row; `far` is passed on the way when set
    bool taps;
  };
  // "Taken far and back" moves 100 pixels sideways without leaving the 320 wide row, so it is the
  // distance that spoils the press, not an exit. The last case presses at window y 5, above the
  // row that starts at 40, and lets go on the row, which must not count either.
  const Case rightClicks[] = {
      {"let go where it went down", {160, 20}, {}, {160, 20}, true},
      {"let go just below the row", {160, double(bottom)}, {}, {160, bottom + 16.0}, true},
      {"let go far above the row", {160, 20}, {}, {160, -30}, false},
      {"taken far and back", {160, 20}, {260, 20}, {160, 20}, false},
      {"pressed above the row, let go on it", {160, -35}, {}, {160, 5}, false},
  };
  for (const Case& c : rightClicks) {
    SCOPED_TRACE(c.name);
    acted.clear();
    // The host's commands pile up over the cases while `acted` is cleared, so the cards are
    // counted from this mark.
    const size_t cardsBefore = hostCommands("show_name_card").size();
    pointer.move(*row, c.from);
    pointer.press(*row, c.from, Qt::RightButton);
    // With a waypoint the press travels out and back in two drags; otherwise it goes straight to
    // its end.
    if (!c.far.isNull()) {
      pointer.dragTo(*row, c.from, c.far);
      pointer.dragTo(*row, c.far, c.to);
    } else {
      pointer.dragTo(*row, c.from, c.to, 2);
    }
    pointer.release(*row, c.to, Qt::RightButton);
    clock.runUntilIdle();
    const auto cards = hostCommands("show_name_card");
    if (c.taps) {
      EXPECT_EQ(acted, (std::vector<Acted>{{kAlice, MemberItemAction::showMenu,
                                            MemberMenuSource::memberListRight}}));
      ASSERT_EQ(cards.size(), cardsBefore + 1);
      EXPECT_EQ(cards.back()["immediateHide"], true);
    } else {
      // A spoiled press must do neither half of the work: no menu, and no command to hide the
      // card.
      EXPECT_TRUE(acted.empty());
      EXPECT_EQ(cards.size(), cardsBefore);
    }
  }

  // The buttons exist only while the row is hovered, so the pointer has to enter it before the
  // mute button can be found.
  pointer.move(*row, {160, 20});
  ASSERT_EQ(buttons(*row), "mute conf_memberlist_more");
  QPushButton* mute = row->findChild<QPushButton*>("mute");
  ASSERT_NE(mute, nullptr);
  // Two pixels above the button's lower edge, so letting go at low + 8 ends 6 pixels below its
  // height.
  const double low = mute->height() - 2;
  const Case taps[] = {
      {"let go where it went down", {10, 10}, {}, {10, 10}, true},
      {"let go just below the button", {10, low}, {}, {10, low + 8}, true},
      {"taken far and back", {10, 10}, {-90, 10}, {10, 10}, false},
      {"let go far to its left", {10, 10}, {}, {-90, 10}, false},
  };
  for (const Case& c : taps) {
    SCOPED_TRACE(std::string("mute: ") + c.name);
    acted.clear();
    pointer.move(*mute, c.from);
    pointer.press(*mute, c.from);
    if (!c.far.isNull()) {
      pointer.dragTo(*mute, c.from, c.far);
      pointer.dragTo(*mute, c.far, c.to);
    } else {
      pointer.dragTo(*mute, c.from, c.to, 2);
    }
    pointer.release(*mute, c.to);
    if (c.taps)
      EXPECT_EQ(acted, (std::vector<Acted>{{kAlice, MemberItemAction::mute, std::nullopt}}));
    else
      EXPECT_TRUE(acted.empty());
    // Holds for the spoiled presses too: a button left down would keep looking pressed after the
    // pointer was let go.
    EXPECT_FALSE(mute->isDown());
  }
}

TEST_F(ConfMemberRowTest, AtRestTheRowShowsTheMembersStateOrIcons) {
  // Away on another call: the text alone.
  auto away = member(kAlice);
  away->isTempLeave = true;
  auto& awayRow = cell(away);
  EXPECT_EQ(stateText(awayRow), "Answering an other call");
  // The state text takes the place of the icons, so the microphone must be gone although Alice is
  // in the call.
  EXPECT_EQ(awayRow.findChild<QWidget*>("conf_member_mic_on.svg"), nullptr);

  // Outside the call: the status text, grey.
  auto& declined = cell(waitingMember(10010, ConfMemberStatus::reject));
  EXPECT_EQ(stateText(declined), "Declined");

  // Pinned, sharing, camera off.
  auto bob = member(kBob);
  bob->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  bob->sharing = true;
  bob->camState = DeviceState::closeBySelf;
  auto& bobRow = cell(bob);
  // Zero stands for "no icon yet" and skips the gap check on the first one. After that it holds
  // the right edge of the icon just measured.
  int right = 0;
  for (const char* icon : {"conf_member_top_pin_blue.svg", "conf_member_sharescreen.svg",
                           "conf_member_mic_on.svg", "conf_member_camera_off.svg"}) {
    SCOPED_TRACE(icon);
    QWidget* w = bobRow.findChild<QWidget*>(icon);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisibleTo(&bobRow));
    EXPECT_EQ(w->size(), QSize(14, 14));
    // In order, 12 apart, the last at the row's right inset.
    const int left = w->mapTo(&bobRow, QPoint(0, 0)).x();
    if (right) EXPECT_EQ(left, right + 12);
    right = left + w->width();
  }
  EXPECT_EQ(right, bobRow.width() - 24);
  EXPECT_EQ(bobRow.height(), ZelkConferenceMemberCell::kRow);

  // A phone member has no camera; the user's own microphone shows its error.
  auto phone = ConferenceMember::create(10020, std::nullopt, "+86 10 5555");
  phone->plat = "pstn";
  phone->setStatus(ConfMemberStatus::inCall);
  auto& phoneRow = cell(phone);
  EXPECT_EQ(phoneRow.findChild<QWidget*>("conf_member_camera_on.svg"), nullptr);
  QWidget* phoneMic = phoneRow.findChild<QWidget*>("conf_member_mic_on.svg");
  ASSERT_NE(phoneMic, nullptr);
  // Without a camera the microphone keeps its 12 after it.
  EXPECT_EQ(phoneMic->mapTo(&phoneRow, QPoint(phoneMic->width(), 0)).x(), phoneRow.width() - 24 - 12);
  // Set before the row is made, so the new row already finds the error.
  micError = true;
  auto& self = cell(conference->currentMember());
  EXPECT_NE(self.findChild<QWidget*>("conf_member_mic_error.svg"), nullptr);
  // The error icon replaces the usual one; the two must not stand side by side.
  EXPECT_EQ(self.findChild<QWidget*>("conf_member_mic_on.svg"), nullptr);
}

// The row's texts are shaped once and kept; drawn, they look exactly as a
// plain label of the same text, font and colours.
TEST_F(ConfMemberRowTest, TheRowsTextsDrawAsAPlainLabelWould) {
  auto room = member(kBob);
  // The location gives this row a second line of text, so the comparison covers that label as well
  // as names and the state text.
  room->roomInfo = std::make_shared<ConferenceRoom>();
  room->roomInfo->location = "Building 2, 4F";
  std::vector<ZelkConferenceMemberCell*> rows = {
      &cell(waitingMember(10010, ConfMemberStatus::reject)), &cell(room), &cell(member(kAlice))};
  int compared = 0;
  // Painted on transparent ground without the window background, so any pixel with alpha comes
  // from the label's own drawing.
  auto picture = [](QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  for (ZelkConferenceMemberCell* row : rows) {
    for (QLabel* label : row->findChildren<QLabel*>()) {
      // Empty or hidden labels would compare blank with blank and add nothing but to the count.
      if (label->text().isEmpty() || !label->isVisibleTo(row)) continue;
      SCOPED_TRACE(label->text().toStdString());
      QLabel plain(label->text());
      // Font, palette and size are copied from the row's label, so any remaining difference comes
      // from how the text is drawn.
      plain.setFont(label->font());
      plain.setPalette(label->palette());
      plain.setFixedSize(label->size());
      const QImage shown = picture(label);
      // Twice: the second paint draws from what the first shaped.
      EXPECT_EQ(picture(label), shown);
      const QImage expected = picture(&plain);
      int off = 0, inked = 0;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          if (expected.pixelColor(x, y).alpha() > 0) ++inked;
          // A small colour distance is tolerated, up to and including 8; anything beyond it counts
          // as a wrong pixel, and none may occur.
          if (colorDistance(shown.pixelColor(x, y), expected.pixelColor(x, y)) > 8) ++off;
        }
      }
      // Without this, two blank pictures would agree perfectly and the test would pass with no
      // text drawn.
      EXPECT_GT(inked, 10);
      EXPECT_EQ(off, 0);
      ++compared;
    }
  }
  // Three names, the declined member's state text and the room's location make five. Fewer would
  // mean that a label was hidden or no longer found as a QLabel.
  EXPECT_GE(compared, 5) << "names, the state text and the location line";
}

// In a list, as the member panel holds its rows, a name is light while its
// member is in the call and grey otherwise, on the panel's dark ground.
TEST_F(ConfMemberRowTest, NamesInAListAreLightInTheCallAndGreyOtherwise) {
  // The panel's lists are scroll areas with their rows in the viewport.
  QAbstractScrollArea list;
  QWidget* rows = list.viewport();
  // The rows are children of the viewport, as a list holds them, so colours they take from their
  // surroundings are the ones a list gives.
  auto* inCall = new ZelkConferenceMemberCell(member(kAlice), {}, QColor(), panel(), 0, rows);
  auto* declined = new ZelkConferenceMemberCell(waitingMember(10010, ConfMemberStatus::reject), {},
                                                QColor(), panel(), 0, rows);
  inCall->resize(320, inCall->height());
  // Placed one tall row further down, so the two do not overlap whatever the height of the first.
  declined->setGeometry(0, ZelkConferenceMemberCell::kTallRow, 320, declined->height());
  list.resize(340, 3 * ZelkConferenceMemberCell::kTallRow);
  list.show();
  QApplication::processEvents();
  // The lightest ink of each name, drawn on the panel's ground.
  auto lightest = [](QWidget* row) {
    QWidget* name = row->findChild<QWidget*>("memberName");
    EXPECT_NE(name, nullptr);
    // An invalid colour is returned after the soft failure, because a fatal check cannot be used
    // in a lambda that returns a value.
    if (!name) return QColor();
    QImage image(name->size(), QImage::Format_RGB32);
    image.fill(QColor(0x2B, 0x2B, 0x2E));
    name->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QColor best(0x2B, 0x2B, 0x2E);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).lightness() > best.lightness()) best = image.pixelColor(x, y);
    return best;
  };
  EXPECT_EQ(lightest(inCall), QColor(0xFF, 0xFF, 0xFF));
  const QColor grey = lightest(declined);
  // The bounds leave room for blending while telling grey from white above and from the ground
  // below, whose lightness is about 0x2C.
  EXPECT_GT(grey.lightness(), 0x70) << grey.name().toStdString();
  EXPECT_LT(grey.lightness(), 0xC0) << grey.name().toStdString();
}

TEST_F(ConfMemberRowTest, TheMicrophoneFollowsTheSpeakerAndARoomGetsItsLocationLine) {
  auto alice = member(kAlice);
  auto& row = cell(alice);
  EXPECT_EQ(row.findChild<QWidget*>("conf_memberlist_speaking"), nullptr);
  alice->isSpeaking.setValue(true);
  // Events are processed after each change before the icon is looked for, so the row may update
  // itself later than the setValue call.
  QApplication::processEvents();
  EXPECT_NE(row.findChild<QWidget*>("conf_memberlist_speaking"), nullptr);
  alice->isSpeaking.setValue(false);
  QApplication::processEvents();
  EXPECT_EQ(row.findChild<QWidget*>("conf_memberlist_speaking"), nullptr);
  // Rows made and dropped as lists rebuild leave nothing listening behind.
  for (int i = 0; i < 50; ++i)
    ZelkConferenceMemberCell(alice, {}, QColor(), panel());
  // Each of the 50 rows was a temporary, destroyed at the end of its statement. The one watcher
  // left is the row from the start of the test, which the next lines show still reacting.
  EXPECT_EQ(ConfMemberBaseRowWidget::speakingWatchers(*alice), 1);
  alice->isSpeaking.setValue(true);
  QApplication::processEvents();
  EXPECT_NE(row.findChild<QWidget*>("conf_memberlist_speaking"), nullptr);

  auto room = member(kBob);
  room->roomInfo = std::make_shared<ConferenceRoom>();
  // The location arrives with markup around parts of it; the row shows the plain text with the
  // tags removed.
  room->roomInfo->location = "<em>B</em>uilding 2, <em>4F</em>";
  auto& roomRow = cell(room);
  // A room with a location needs the taller row to fit the second line.
  EXPECT_EQ(roomRow.height(), ZelkConferenceMemberCell::kTallRow);
  EXPECT_EQ(roomRow.roomLocation(), "Building 2, 4F");
  EXPECT_NE(roomRow.findChild<QWidget*>("roomLocation"), nullptr);
}

TEST_F(ConfMemberRowTest, TheNameCardWaitsForTheNameAndLeavesWithThePointer) {
  auto& row = cell(member(kAlice));
  QWidget* name = row.findChild<QWidget*>("memberName");
  ASSERT_NE(name, nullptr);
  // Makes sure the card is allowed for this row, or the empty list checked below would say nothing
  // about the timing.
  ASSERT_TRUE(row.isShowNameCard());

  // Left before the delay: nothing asked, nothing hidden.
  hover(*name);
  // One millisecond short of the delay. After the pointer leaves, a full delay passes, so a timer
  // that was not stopped would fire and be caught.
  clock.advance(ZelkConferenceMemberCell::kNameCardDelayMs - 1);
  unhover(*name);
  clock.advance(ZelkConferenceMemberCell::kNameCardDelayMs);
  clock.runUntilIdle();
  // Also rules out a hide command: a card that was not shown needs none.
  EXPECT_TRUE(hostCommands("show_name_card").empty());

  hover(*name);
  clock.advance(ZelkConferenceMemberCell::kNameCardDelayMs);
  clock.runUntilIdle();
  auto cards = hostCommands("show_name_card");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0]["show"], true);
  EXPECT_EQ(cards[0]["uid"], kAlice);
  // Both rectangles in the window's frame, as every rectangle the host is
  // given: the row's window stands at (900, 700) on the screen.
  // The avatar's hover region: the outermost 24-square under the row's first pixel.
  QWidget* avatar = row.childAt(24, row.height() / 2);
  ASSERT_NE(avatar, nullptr);
  while (avatar->parentWidget()->size() == QSize(24, 24)) avatar = avatar->parentWidget();
  EXPECT_EQ(avatar->size(), QSize(24, 24));
  // The row is its own window here, so positions mapped to it are already in the window's frame
  // and do not contain the (900, 700) of the screen.
  const auto windowRect = [&](QWidget* w) {
    const QPoint at = w->mapTo(&row, QPoint(0, 0));
    return nlohmann::ordered_json{
        {"left", at.x()}, {"top", at.y()}, {"width", w->width()}, {"height", w->height()}};
  };
  EXPECT_EQ(cards[0]["nameRect"], windowRect(name));
  EXPECT_EQ(cards[0]["portraitRect"], windowRect(avatar));
  EXPECT_EQ(cards[0]["portraitRect"]["width"], 24);
  unhover(*name);
  clock.runUntilIdle();
  cards = hostCommands("show_name_card");
  // The list still holds the earlier show command, so the hide is the second entry.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[1]["show"], false);
}

TEST_F(ConfMemberRowTest, NoNameCardForRoomsOrWhileTheUserSharesTheScreen) {
  auto tv = member(kBob);
  tv->plat = "mrlat";
  // Each check builds a new row, so it reflects the sharing state at that moment rather than an
  // answer kept from before.
  EXPECT_FALSE(cell(tv).isShowNameCard());
  // Two things together suppress the card: the sharer is the user and the type is screen. The
  // following checks change one at a time, first the type to lumShare, then the sharer to Bob, and
  // the card is allowed again both times.
  conference->shareData.shareMember = conference->currentMember();
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  EXPECT_FALSE(cell(member(kAlice)).isShowNameCard());
  conference->shareData.shareType = ZelkMeetingShareType::lumShare;
  EXPECT_TRUE(cell(member(kAlice)).isShowNameCard());
  conference->shareData.shareMember = member(kBob);
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  EXPECT_TRUE(cell(member(kAlice)).isShowNameCard());
}

}  // namespace
