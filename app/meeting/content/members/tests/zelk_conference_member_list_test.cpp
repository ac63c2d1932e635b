// The member panel's sections: who shows under which header, folding with
// its reports, "Call all", the hint's hover report, rebuilding on the
// list version building again only the rows that changed.
#include "app/meeting/content/members/zelk_conference_member_list.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <map>

#include "app/l10n/s.h"
#include "app/meeting/content/members/tests/member_rows_fixture.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/conference_room.h"
#include "app/shell/controls/group_list_view.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace member_rows_testing;

class ZelkConferenceMemberListTest : public MemberRowsTest {
 protected:
  ZelkConferenceMemberListTest() {
    carol = waitingMember(10010, ConfMemberStatus::waiting);
    conference->notJoinedMembers.push_back(carol);
    model->_initViewModel();
    QApplication::processEvents();
  }
  ~ZelkConferenceMemberListTest() override {
    VoipConfig::batchCallEnableFlag = true;
  }
  ZelkConferenceMemberList& list() {
    auto owned = std::make_unique<ZelkConferenceMemberList>(panel(), recorder());
    auto& l = *owned;
    place(std::move(owned));
    l.resize(320, 500);
    QApplication::processEvents();
    return l;
  }
  static int rows(ZelkConferenceMemberList& l) {
    int n = 0;
    for (auto* w : l.findChildren<QWidget*>("memberCell"))
      if (w->isVisibleTo(&l)) ++n;
    return n;
  }
  // The click reports with their parameters, in order.
  std::vector<std::pair<std::string, Json>> reports(const std::string& prefix) const {
    std::vector<std::pair<std::string, Json>> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json outer = Json::parse(*m.params);
      const Json r = outer.contains("data") ? Json::parse(outer["data"].get<std::string>()) : outer;
      const std::string id = r["rep_id"];
      if (id.rfind(prefix, 0) == 0) out.push_back({id, r["rep_params"]});
    }
    return out;
  }
  MemberPtr carol;
};

TEST_F(ZelkConferenceMemberListTest, TheSectionsShowTheirCountsAndOnlyAGroupMeetingSuggests) {
  auto& l = list();
  EXPECT_EQ(l.sectionTitle(0), "Joined（3）");
  EXPECT_EQ(l.sectionTitle(1), "Unjoined（1）");
  EXPECT_EQ(l.sectionTitle(3), "Who Declined（0）");
  EXPECT_EQ(l._numberOfRowsInSection(0), 3);
  EXPECT_EQ(l._numberOfRowsInSection(1), 1);
  EXPECT_EQ(l._numberOfRowsInSection(2), 0);
  EXPECT_EQ(l._numberOfRowsInSection(3), 0);
  EXPECT_EQ(l._numberOfRowsInSection(4), 0);
  EXPECT_EQ(l.list().itemCount(), 3 + 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(rows(l), 4);
  // No suggestions header outside a group meeting; the declined one shows.
  EXPECT_EQ(l.findChild<QWidget*>("sectionHeader2"), nullptr);
  ASSERT_NE(l.findChild<QWidget*>("sectionHeader3"), nullptr);
  EXPECT_EQ(l.findChild<QWidget*>("sectionHeader3")->height(), 33);

  conference->businessExtra = BusinessExtra{};
  conference->businessExtra->businessType = BusinessExtraType::group;
  conference->groupMembers.push_back(ConferenceMember::create(10040, std::nullopt, "Dan"));
  model->_initViewModel();
  auto& group = list();
  EXPECT_EQ(group.sectionTitle(2), "Suggestions（1）");
  ASSERT_NE(group.findChild<QWidget*>("sectionHeader2"), nullptr);
  // Folded at first.
  EXPECT_EQ(group._numberOfRowsInSection(2), 0);
  group.tapHeader(2);
  EXPECT_EQ(group._numberOfRowsInSection(2), 1);
  EXPECT_EQ(rows(group), 5);
}

TEST_F(ZelkConferenceMemberListTest, AHeaderTapFoldsItsSectionAndReports) {
  auto& l = list();
  auto* header = l.findChild<QWidget*>("sectionHeader0");
  ASSERT_NE(header, nullptr);
  // A tap on the header's empty space.
  auto* row = header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).back();
  click(*row);
  EXPECT_EQ(rows(l), 1);
  EXPECT_EQ(l.sectionTitle(0), "Joined（3）");
  EXPECT_FALSE(model->inCallExpanded);
  EXPECT_EQ(l.findChild<QWidget*>("sectionHeader0")->findChild<QWidget*>("foldArrow")->property("angle"),
            -90.0);
  l.tapHeader(0);
  l.tapHeader(3);
  l.tapHeader(2);
  clock.runUntilIdle();
  const auto sent = reports("20003.9.");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].first, "20003.9.12");
  EXPECT_EQ(sent[0].second["type"], "0");
  EXPECT_EQ(sent[0].second["fold"], "1");
  EXPECT_EQ(sent[1].second["fold"], "0");
  EXPECT_EQ(sent[2].second["type"], "2");
  EXPECT_EQ(sent[2].second["fold"], "0");
  EXPECT_EQ(sent[3].first, "20003.9.74");
  EXPECT_EQ(sent[3].second, (Json{{"type", "click"}}));
  // The flags outlive the view.
  EXPECT_TRUE(model->rejectScheduleExpanded);
  auto& again = list();
  EXPECT_EQ(again._numberOfRowsInSection(3), 0);
  EXPECT_TRUE(again.findChild<QWidget*>("sectionHeader3") != nullptr);
}

TEST_F(ZelkConferenceMemberListTest, CallAllShowsOnlyWhenSomeoneCanBeCalledAndActsOnlyWhenEnabled) {
  auto& l = list();
  auto* callAll = l.findChild<QPushButton*>("callAll");
  ASSERT_NE(callAll, nullptr);
  EXPECT_EQ(callAll->text(), "Call all");
  click(*callAll);
  ASSERT_EQ(acted.size(), 1u);
  EXPECT_EQ(acted[0], (Acted{0, MemberItemAction::inviteAll, std::nullopt}));
  EXPECT_TRUE(logged("[onTap] inviteAll"));

  model->setButtonEnable(false);
  click(*l.findChild<QPushButton*>("callAll"));
  EXPECT_EQ(acted.size(), 1u);
  model->setButtonEnable(true);

  // Every waiting member a room: gone at the next change.
  carol->roomInfo = std::make_shared<ConferenceRoom>();
  model->onNotInMemberChanged();
  QApplication::processEvents();
  EXPECT_EQ(l.findChild<QPushButton*>("callAll"), nullptr);
  carol->roomInfo = nullptr;
  model->onNotInMemberChanged();
  EXPECT_NE(l.findChild<QPushButton*>("callAll"), nullptr);
  VoipConfig::batchCallEnableFlag = false;
  model->onNotInMemberChanged();
  EXPECT_EQ(l.findChild<QPushButton*>("callAll"), nullptr);
}

TEST_F(ZelkConferenceMemberListTest, TheSuggestionHintReportsOnceASecondOfHover) {
  conference->businessExtra = BusinessExtra{};
  conference->businessExtra->businessType = BusinessExtraType::group;
  model->_initViewModel();
  auto& l = list();
  auto* hint = l.findChild<QWidget*>("sectionHeader2")->findChild<QWidget*>("hintIcon");
  ASSERT_NE(hint, nullptr);
  hover(*hint);
  clock.advance(900);
  unhover(*hint);
  clock.advance(3000);
  clock.runUntilIdle();
  EXPECT_TRUE(reports("20003.9.73").empty());
  hover(*hint);
  // The members change meanwhile: the list is built again under the pointer.
  clock.advance(500);
  ++model->memberListFlag;
  model->notifyListeners();
  clock.advance(2500);
  clock.runUntilIdle();
  const auto sent = reports("20003.9.73");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second, (Json{{"type", "hover"}}));
  // The declined hint has a tip and no report.
  auto* declined = l.findChild<QWidget*>("sectionHeader3")->findChild<QWidget*>("hintIcon");
  ASSERT_NE(declined, nullptr);
  host.clearSent();
  hover(*declined);
  clock.advance(3000);
  clock.runUntilIdle();
  EXPECT_TRUE(reports("20003.9.73").empty());
  ASSERT_EQ(host.sentMessages("show_tooltip").size(), 1u);
}

TEST_F(ZelkConferenceMemberListTest, TheListFollowsTheVersionEvenWhileFolded) {
  auto& l = list();
  l.tapHeader(0);
  auto dan = ConferenceMember::create(10040, std::nullopt, "Dan");
  dan->setStatus(ConfMemberStatus::inCall);
  conference->joinedMembers.push_back(dan);
  // Without a version change the list stays as it was.
  model->notifyListeners();
  EXPECT_EQ(l.sectionTitle(0), "Joined（3）");
  EXPECT_EQ(l.findChild<QWidget*>("sectionHeader0")->findChild<QLabel*>("sectionTitle")->text(),
            "Joined（3）");
  model->onJoinedMemberChanged();
  clock.advance(ZelkConferenceMemberViewModel::kFlagMergeMs);
  QApplication::processEvents();
  EXPECT_EQ(l.findChild<QWidget*>("sectionHeader0")->findChild<QLabel*>("sectionTitle")->text(),
            "Joined（4）");
  EXPECT_EQ(rows(l), 1);
}

// A member list of a big meeting moves its version on every change: the list
// builds again only the rows whose member or look changed, and keeps the
// others' views.
TEST_F(ZelkConferenceMemberListTest, AnUpdateBuildsAgainOnlyTheRowsThatChanged) {
  auto& l = list();
  const int built = l.cellsBuilt();
  std::map<const ConferenceMember*, QPointer<QWidget>> before;
  for (auto* cell : l.findChildren<ZelkConferenceMemberCell*>("memberCell"))
    before[cell->member().get()] = cell;
  ASSERT_EQ(before.size(), 4u);

  // Only the version moves: no row is built again.
  ++model->memberListFlag;
  model->notifyListeners();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(l.cellsBuilt(), built);

  const MemberPtr renamed = model->inCallMemberState().members.at(1);
  renamed->micState = renamed->micState == DeviceState::open ? DeviceState::closeBySelf
                                                             : DeviceState::open;
  ++model->memberListFlag;
  model->notifyListeners();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(l.cellsBuilt(), built + 1);
  for (const auto& [member, cell] : before)
    EXPECT_EQ(cell.isNull(), member == renamed.get()) << member->uid;
  EXPECT_EQ(rows(l), 4);
}

// In a long list an update looks only at the rows built now: a member off
// screen changes without a build and shows right once scrolled to; headers
// stay while their count stays.
TEST_F(ZelkConferenceMemberListTest, AnUpdateOfALongListKeepsHeadersAndLeavesUnbuiltRowsAlone) {
  auto& inCall = model->inCallMemberState().members;
  for (int i = 0; i < 60; ++i) {
    auto m = ConferenceMember::create(20000 + i, std::nullopt, "Member " + std::to_string(i));
    m->setStatus(ConfMemberStatus::inCall);
    inCall.push_back(m);
  }
  ++model->memberListFlag;
  model->notifyListeners();
  auto& l = list();
  LazyListView& rowsView = *l.list().list();
  auto settle = [] {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  settle();
  const int count = static_cast<int>(inCall.size());
  ASSERT_FALSE(rowsView.liveRow(count)) << "the last member's row is not built";
  QPointer<QWidget> joined = rowsView.liveRow(0);
  ASSERT_TRUE(joined);
  const int built = l.cellsBuilt();

  // The version alone: nothing is built, the header stays.
  ++model->memberListFlag;
  model->notifyListeners();
  settle();
  EXPECT_EQ(l.cellsBuilt(), built);
  EXPECT_EQ(rowsView.liveRow(0), joined.data());

  // The last member, out of sight, is renamed and gets a room: no build now.
  const MemberPtr last = inCall.back();
  last->displayName = "Renamed";
  last->roomInfo = std::make_shared<ConferenceRoom>();
  last->roomInfo->location = "Room 7";
  ++model->memberListFlag;
  model->notifyListeners();
  settle();
  EXPECT_EQ(l.cellsBuilt(), built);
  EXPECT_EQ(rowsView.liveRow(0), joined.data());
  // Scrolled to, it shows the new look at the tall row's height.
  rowsView.jumpTo(rowsView.maxScrollExtent() + 1000);
  settle();
  auto* cell = dynamic_cast<ZelkConferenceMemberCell*>(rowsView.liveRow(count));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->member(), last);
  EXPECT_EQ(cell->shownLook().location, "Room 7");
  EXPECT_EQ(rowsView.liveRowBox(count)->height(), ZelkConferenceMemberCell::kTallRow);
  saveTestImage(l.grab().toImage(), "member_list_long_scrolled_end");
  rowsView.jumpTo(0);
  settle();
  joined = rowsView.liveRow(0);
  const int shownBuilt = l.cellsBuilt();

  // One member fewer in the call: its header shows the new count.
  inCall.erase(inCall.begin() + 30);
  ++model->memberListFlag;
  model->notifyListeners();
  settle();
  EXPECT_TRUE(joined.isNull());
  EXPECT_EQ(l.sectionTitle(ZelkConferenceMemberList::inCall),
            QString::fromStdString(S().conf_joined_list(std::to_string(count - 1))));
  EXPECT_EQ(l.cellsBuilt(), shownBuilt) << "the shown rows stay";
  saveTestImage(l.grab().toImage(), "member_list_long_one_fewer");
}

// Inside the list's scroll area a child inherits the white Base role: the
// dividers above the headers keep the panel's own colour.
TEST_F(ZelkConferenceMemberListTest, TheHeaderDividersKeepThePanelsColour) {
  auto& l = list();
  const QImage image = l.grab().toImage();
  for (const char* name : {"sectionHeader0", "sectionHeader1", "sectionHeader3"}) {
    QWidget* header = l.findChild<QWidget*>(name);
    ASSERT_NE(header, nullptr) << name;
    QWidget* line = header->findChild<QWidget*>("sectionDivider");
    ASSERT_NE(line, nullptr) << name;
    EXPECT_EQ(line->geometry(), QRect(24, 0, 320 - 2 * 24, 1)) << name;
    for (int x : {0, line->width() / 2, line->width() - 1}) {
      const QPoint at = line->mapTo(&l, QPoint(x, 0));
      EXPECT_EQ(QColor(image.pixel(at)), MemberPanelDivider::kColor) << name << " at " << x;
    }
  }
}

// A header takes the runtime's tap: a press that stays within the tap slop
// of where it went down, wherever it is released; a press dragged further,
// or one that began elsewhere, folds nothing.
TEST_F(ZelkConferenceMemberListTest, AHeaderFoldsOnATapThroughTheWindow) {
  QWidget top;
  top.resize(900, 600);
  auto* video = new QWidget(&top);
  video->setGeometry(0, 0, 560, 600);
  auto* l = new ZelkConferenceMemberList(panel(), recorder(), &top);
  l->setGeometry(580, 0, 320, 600);
  top.show();
  QApplication::processEvents();
  window_events::Pointer pointer(top);
  const auto row = [&] {
    auto* header = l->findChild<QWidget*>("sectionHeader0");
    return header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).back();
  };
  const auto folds = [&] {
    std::vector<std::string> out;
    for (const auto& [id, params] : reports("20003.9.12")) out.push_back(params["fold"]);
    return out;
  };
  pointer.click(*row(), {200, 16});
  EXPECT_FALSE(model->inCallExpanded);
  // Released 16 below the press, under the header: still a tap.
  pointer.press(*row(), {200, 20});
  pointer.move(*row(), {200, 36});
  pointer.release(*row(), {200, 36});
  EXPECT_TRUE(model->inCallExpanded);
  // Dragged along the header and released on it: no tap.
  pointer.drag(*row(), {40, 16}, {240, 16});
  EXPECT_TRUE(model->inCallExpanded);
  pointer.press(*video, {300, 16});
  pointer.move(*row(), {200, 16});
  pointer.release(*row(), {200, 16});
  pointer.click(*row(), {200, 16}, Qt::RightButton);
  EXPECT_TRUE(model->inCallExpanded);
  clock.runUntilIdle();
  EXPECT_EQ(folds(), (std::vector<std::string>{"1", "0"}));
}

// From the left: 24, the arrow, 10, the title, then the hint icon right
// after it; the title reads light on the panel's dark ground.
TEST_F(ZelkConferenceMemberListTest, AHeaderRowLinesUpArrowTitleAndHint) {
  QWidget top;
  QPalette dark = top.palette();
  dark.setColor(QPalette::Window, QColor(0x2A, 0x2B, 0x30));
  top.setPalette(dark);
  top.setAutoFillBackground(true);
  top.resize(320, 600);
  auto* l = new ZelkConferenceMemberList(panel(), recorder(), &top);
  l->setGeometry(0, 0, 320, 600);
  top.show();
  QApplication::processEvents();
  auto* header = l->findChild<QWidget*>("sectionHeader3");
  ASSERT_NE(header, nullptr);
  auto* title = header->findChild<QLabel*>("sectionTitle");
  auto* hint = header->findChild<QWidget*>("hintIcon");
  ASSERT_TRUE(title && hint);
  const QImage shot = top.grab().toImage();
  const QString out = qEnvironmentVariable("VELACORD_PICTURES", QDir::tempPath());
  shot.save(out + "/member_list_headers.png");
  // Measured on the picture: the title's ink, the hint's ink.
  const QRect titleBox(title->mapTo(&top, QPoint(0, 0)), title->size());
  const QRect hintBox(hint->mapTo(&top, QPoint(0, 0)), hint->size());
  const int y0 = titleBox.top(), y1 = titleBox.bottom();
  const auto inkColumns = [&](int from, int to, int minLightness) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x)
      for (int y = y0; y <= y1; ++y)
        if (shot.pixelColor(x, y).lightness() >= minLightness) {
          xs.push_back(x);
          break;
        }
    return xs;
  };
  // The arrow starts 24 in; the title's box 10 after the 12 wide arrow.
  EXPECT_EQ(titleBox.left(), 24 + 12 + 10);
  EXPECT_EQ(hintBox.left(), titleBox.right() + 1);
  const auto titleInk = inkColumns(titleBox.left(), titleBox.right() + 1, 180);
  ASSERT_FALSE(titleInk.empty()) << "the title is not drawn light on the dark panel";
  const auto hintInk = inkColumns(hintBox.left(), hintBox.right() + 1, 90);
  ASSERT_FALSE(hintInk.empty());
  EXPECT_GT(hintInk.front(), titleInk.back());
}

}  // namespace
