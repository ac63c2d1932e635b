// The member panel page: the debounced search and its focus rules, the
// floating results, the manage bar with the lock toast at the tap, and
// the reports and calls of each row action.
#include "app/meeting/content/members/conf_member_entry_page.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBoundaryFinder>

#include "app/meeting/content/members/tests/member_rows_fixture.h"
#include "app/meeting/content/members/zelk_conference_member_list.h"
#include "app/meeting/extras/zelk_search_cell_widget.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/services/api2_front_impl.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace member_rows_testing;

class ConfMemberEntryPageTest : public MemberRowsTest {
 protected:
  ConfMemberEntryPageTest() {
    model->dispose();
    model = ConfMemberListViewModel::create([this](std::string text) { return search(text); });
    model->_initViewModel();
  }
  QCoro::Task<std::vector<SearchMemberEntity>> search(std::string text) {
    searches.push_back(text);
    std::vector<SearchMemberEntity> out;
    for (int i = 0; i < resultCount; ++i) {
      SearchMemberEntity e;
      e.imid = 20000 + i;
      e.displayName = "<em>" + text + "</em> " + std::to_string(i);
      e.member = ConferenceMember::create(e.imid, std::nullopt, e.displayName);
      e.member->setStatus(ConfMemberStatus::leave);
      out.push_back(e);
    }
    co_return out;
  }
  ConfMemberEntryPage& page(int height = 600) {
    auto owned = std::make_unique<ConfMemberEntryPage>(
        panel(), ConfMemberEntryPage::Window{[this] { ++dismissed; }, {}});
    auto& p = *owned;
    place(std::move(owned));
    p.resize(320, height);
    p.activateWindow();
    QApplication::setActiveWindow(&p);
    QApplication::processEvents();
    return p;
  }
  void focus(QLineEdit* field) {
    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
  void blur(QLineEdit* field) {
    field->clearFocus();
    QApplication::processEvents();
  }
  // Runs only what is due after `ms`.
  void settle(int64_t ms) {
    clock.advance(ms);
    clock.flush();
    QApplication::processEvents();
    clock.flush();
  }
  // The result rows; the row class has no meta-object, so it is found by type.
  static std::vector<ZelkSearchCellWidget*> resultRows(QWidget& in) {
    std::vector<ZelkSearchCellWidget*> out;
    for (auto* w : in.findChildren<QWidget*>())
      if (auto* cell = dynamic_cast<ZelkSearchCellWidget*>(w)) out.push_back(cell);
    return out;
  }
  std::vector<std::string> subs(const char* id) const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json outer = Json::parse(*m.params);
      const Json r = outer.contains("data") ? Json::parse(outer["data"].get<std::string>()) : outer;
      if (r["rep_id"] == id) out.push_back(r["rep_params"].value("sub", std::string("-")));
    }
    return out;
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"]);
    return out;
  }
  SearchMemberState& state() { return model->searchMemberState(); }

  std::vector<std::string> searches;
  int resultCount = 2;
  int dismissed = 0;
};

TEST_F(ConfMemberEntryPageTest, OneSearchStartsThreeHundredMillisecondsAfterTheLastKey) {
  auto& p = page();
  QLineEdit* field = p.searchField();
  focus(field);
  ASSERT_TRUE(field->hasFocus());
  EXPECT_TRUE(state().isSearching);
  EXPECT_EQ(field->placeholderText(), "Search or invite");
  QTest::keyClicks(field, "a");
  settle(200);
  QTest::keyClicks(field, "b");
  settle(ConfMemberEntryPage::kSearchDelayMs - 1);
  EXPECT_TRUE(searches.empty());
  settle(1);
  EXPECT_EQ(searches, std::vector<std::string>{"ab"});
  EXPECT_EQ(state().searchState, SearchState::done);
  // The same text again starts nothing.
  field->setText("ab");
  settle(ConfMemberEntryPage::kSearchDelayMs * 2);
  EXPECT_EQ(searches.size(), 1u);
  // The field stops at thirty characters.
  field->setText(QString(40, 'x'));
  EXPECT_EQ(field->text().size(), ConfMemberEntryPage::kMaxSearchLength);
}

TEST_F(ConfMemberEntryPageTest, TheFieldHoldsThirtyCharactersAsAReaderCountsThem) {
  struct Case {
    const char* name;
    QString typed;
    QString expected;
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString accented = QString::fromUtf8("e\xCC\x81");
  const std::vector<Case> cases{
      {"letters", QString(31, 'a'), QString(30, 'a')},
      {"emoji", emoji.repeated(31), emoji.repeated(30)},
      {"combining marks", accented.repeated(31), accented.repeated(30)},
      {"han", QString::fromUtf8("\xE5\xBC\xA0").repeated(31),
       QString::fromUtf8("\xE5\xBC\xA0").repeated(30)},
  };
  auto& p = page();
  QLineEdit* field = p.searchField();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    focus(field);
    field->clear();
    // Typed one reader's character at a time, as a keyboard sends them.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, c.typed);
    for (qsizetype from = 0, to; (to = clusters.toNextBoundary()) >= 0; from = to)
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, c.typed.mid(from, to - from),
                          Qt::NoModifier);
    EXPECT_EQ(field->text(), c.expected);
    // A paste over a selection is cut, not refused.
    field->selectAll();
    QApplication::clipboard()->setText(QString(40, 'z'));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString(30, 'z'));
  }
}

TEST_F(ConfMemberEntryPageTest, LeavingKeepsTheTextForTheNextFocusAndClearingFollowsTheFocus) {
  auto& p = page();
  QLineEdit* field = p.searchField();
  // The hint names the shortcut as the client always words it.
  EXPECT_EQ(field->placeholderText(), "Search or invite (command+F)");
  EXPECT_TRUE(p.findChild<QPushButton*>("addMember")->isVisibleTo(&p));
  focus(field);
  EXPECT_FALSE(p.findChild<QPushButton*>("addMember")->isVisibleTo(&p));
  QTest::keyClicks(field, "lin");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  blur(field);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(p.rememberedText(), "lin");
  EXPECT_FALSE(state().isSearching);
  EXPECT_FALSE(p.searchPanel()->isVisible());
  EXPECT_TRUE(p.findChild<QPushButton*>("addMember")->isVisibleTo(&p));

  focus(field);
  EXPECT_EQ(field->text(), "lin");
  EXPECT_EQ(field->selectedText(), "lin");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  EXPECT_EQ(searches, (std::vector<std::string>{"lin", "lin"}));
  // The host hears every change of the edit state.
  std::vector<bool> edits;
  for (const auto& c : hostCommands("edit_state_change_event")) edits.push_back(c["isEdit"]);
  EXPECT_EQ(edits, (std::vector<bool>{true, false, true}));

  // Cleared while focused: still active, nothing to show.
  field->clear();
  QApplication::processEvents();
  EXPECT_TRUE(state().isSearching);
  EXPECT_EQ(state().searchState, SearchState::idle);
  EXPECT_FALSE(p.searchPanel()->isVisible());
  // Cleared by a window-size change while unfocused: closed.
  QTest::keyClicks(field, "x");
  blur(field);
  Api2FrontImpl::getEventBus().fire(ConfWindowSizeChangeEvent{QSizeF(800, 600)});
  QApplication::processEvents();
  EXPECT_FALSE(state().isSearching);
}

TEST_F(ConfMemberEntryPageTest, TwentyResultsGiveAFiveHundredHighListAndATapClosesTheSearch) {
  resultCount = 20;
  auto& p = page(600);
  QLineEdit* field = p.searchField();
  focus(field);
  QTest::keyClicks(field, "an");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  ASSERT_TRUE(p.searchPanel()->isVisible());
  auto* results = p.searchPanel()->findChild<QScrollArea*>("searchResults");
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->height(), 500);
  EXPECT_EQ(p.searchPanel()->x(), 24);
  EXPECT_EQ(p.searchPanel()->y(), 32);

  // A right click opens the menu and keeps the search.
  auto cells = resultRows(*results->widget());
  ASSERT_EQ(cells.size(), 20u);
  click(*cells[0], Qt::RightButton);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(state().isSearching);
  // A press on a row's free part leaves the field its focus and the search.
  QTest::mouseClick(cells[3], Qt::LeftButton, {}, QPoint(40, 25));
  settle(0);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(state().isSearching);
  // Calling someone from the results closes the search.
  hover(*cells[1]);
  auto* call = cells[1]->findChild<QPushButton*>("recall");
  ASSERT_NE(call, nullptr);
  QTest::mouseClick(call, Qt::LeftButton);
  settle(0);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_FALSE(state().isSearching);
  EXPECT_EQ(subs("20003.9.21"), (std::vector<std::string>{"5", "4"}));
}

TEST_F(ConfMemberEntryPageTest, NoResultsAndLoadingShowTheirBoxes) {
  resultCount = 0;
  auto& p = page();
  focus(p.searchField());
  state().setLoadingState();
  QApplication::processEvents();
  EXPECT_NE(p.searchPanel()->findChild<QWidget*>("searchLoadingBox"), nullptr);
  QTest::keyClicks(p.searchField(), "zz");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  auto* none = p.searchPanel()->findChild<QWidget*>("searchNoResult");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isVisibleTo(p.searchPanel()));
  EXPECT_NE(none->findChild<QLabel*>(), nullptr);
}

TEST_F(ConfMemberEntryPageTest, OnlyHostsGetTheManageBarAndTheLockToastComesWithTheTap) {
  auto& guest = page();
  EXPECT_EQ(guest.findChild<QWidget*>("manageBar"), nullptr);

  conference->currentMember()->isHost = true;
  model->onConferenceInfoDidChanged();
  QApplication::processEvents();
  auto* bar = guest.findChild<QWidget*>("manageBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->findChild<QPushButton*>("muteAll")->width(), 82);
  EXPECT_EQ(bar->findChild<QPushButton*>("unMuteAll")->width(), 112);
  auto* lock = bar->findChild<QPushButton*>("lockConf");
  EXPECT_EQ(lock->text(), "Lock");
  click(*lock);
  clock.runUntilIdle();
  EXPECT_EQ(subs("20003.9.11"), std::vector<std::string>{"7"});
  // Before the service has answered.
  EXPECT_FALSE(conference->locked);
  EXPECT_EQ(toasts(), std::vector<std::string>{
                          "The meeting is locked, members are not allowed to invite or actively join the meeting"});
  conference->locked = true;
  model->onConferenceInfoDidChanged();
  QApplication::processEvents();
  clock.runUntilIdle();
  EXPECT_EQ(toasts().size(), 1u);
  EXPECT_EQ(guest.findChild<QPushButton*>("lockConf")->text(), "UnLock");
  click(*guest.findChild<QPushButton*>("lockConf"));
  clock.runUntilIdle();
  EXPECT_EQ(subs("20003.9.11"), (std::vector<std::string>{"7", "6"}));
  EXPECT_EQ(toasts().back(), "Conference unlocked, member invitations and active joining");

  // Nothing while the buttons are off.
  model->setButtonEnable(false);
  click(*guest.findChild<QPushButton*>("lockConf"));
  click(*guest.findChild<QPushButton*>("muteAll"));
  clock.runUntilIdle();
  EXPECT_EQ(subs("20003.9.11").size(), 2u);
  EXPECT_EQ(toasts().size(), 2u);
}

// The manage bar's row and tip, its mute buttons, the add-member button, the
// clear icon and the window's focus requests for the search field.
TEST_F(ConfMemberEntryPageTest, TheBarButtonsTheClearIconAndTheFocusRequests) {
  auto& p = page();
  // Neither host nor co-host: a 9 high gap under the list.
  EXPECT_EQ(p.memberList()->geometry().bottom() + 1, p.height() - 9);

  conference->currentMember()->isHost = true;
  model->onConferenceInfoDidChanged();
  QApplication::processEvents();
  auto* bar = p.findChild<QWidget*>("manageBar");
  ASSERT_NE(bar, nullptr);
  auto* muteAll = bar->findChild<QPushButton*>("muteAll");
  auto* unMuteAll = bar->findChild<QPushButton*>("unMuteAll");
  auto* lock = bar->findChild<QPushButton*>("lockConf");
  // One centred row, 32 high, 4 apart.
  for (QPushButton* b : {muteAll, unMuteAll, lock}) EXPECT_EQ(b->height(), 32);
  EXPECT_EQ(unMuteAll->x(), muteAll->x() + 82 + 4);
  EXPECT_EQ(lock->x(), unMuteAll->x() + 112 + 4);
  EXPECT_EQ(muteAll->x(), bar->width() - (lock->x() + 82));
  EXPECT_EQ(muteAll->y(), unMuteAll->y());
  EXPECT_EQ(muteAll->y(), lock->y());

  // The lock's tip comes from the host over the button and goes with the pointer.
  host.clearSent();
  hover(*lock);
  const auto tips = host.sentMessages("show_tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(Json::parse(*tips[0].params)["tips"],
            "After locking, members are forbidden to add people and share meetings");
  unhover(*lock);
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  conference->locked = true;
  model->onConferenceInfoDidChanged();
  QApplication::processEvents();
  lock = p.findChild<QPushButton*>("lockConf");
  host.clearSent();
  hover(*lock);
  ASSERT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  EXPECT_EQ(Json::parse(*host.sentMessages("show_tooltip")[0].params)["tips"],
            "The meeting is locked, members are forbidden to add people and share meetings");
  unhover(*lock);

  host.clearSent();
  click(*p.findChild<QPushButton*>("muteAll"));
  click(*p.findChild<QPushButton*>("unMuteAll"));
  clock.runUntilIdle();
  EXPECT_EQ(subs("20003.9.11"), (std::vector<std::string>{"4", "5"}));
  // Add-member is the panel's invite flow, which opens the member selector.
  host.clearSent();
  click(*p.findChild<QPushButton*>("addMember"));
  clock.runUntilIdle();
  ASSERT_FALSE(subs("20003.9.11").empty());
  EXPECT_EQ(subs("20003.9.11").back(), "3");

  // The clear icon does nothing while the buttons are off, then clears the
  // field and leaves the search active with nothing to show.
  QLineEdit* field = p.searchField();
  focus(field);
  QTest::keyClicks(field, "bo");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  ASSERT_EQ(state().searchState, SearchState::done);
  QAction* clear = p.findChild<QAction*>("searchClear");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->isVisible());
  model->setButtonEnable(false);
  clear->trigger();
  EXPECT_EQ(field->text(), "bo");
  model->setButtonEnable(true);
  clear->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_TRUE(state().isSearching);
  EXPECT_EQ(state().searchState, SearchState::idle);
  EXPECT_FALSE(state().searchResult.has_value());

  // The window asks for the field's focus and takes it back.
  blur(field);
  Api2FrontImpl::getEventBus().fire(ConfSearchFocusEvent{true});
  settle(0);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(state().isSearching);
  Api2FrontImpl::getEventBus().fire(ConfSearchFocusEvent{false});
  settle(0);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_FALSE(state().isSearching);
}

TEST_F(ConfMemberEntryPageTest, EachRowActionReportsAndCallsThePanel) {
  auto& p = page();
  auto waiting = waitingMember(10010, ConfMemberStatus::waitingJoin);
  waiting->roomInfo = std::make_shared<ConferenceRoom>();
  p._onMemberAction(member(kAlice), MemberItemAction::showMenu, MemberMenuSource::memberList);
  p._onMemberAction(member(kAlice), MemberItemAction::mute);
  p._onMemberAction(member(kAlice), MemberItemAction::unMute);
  p._onMemberAction(waiting, MemberItemAction::invite);
  p._onMemberAction(waiting, MemberItemAction::cancel);
  p._onMemberAction(nullptr, MemberItemAction::inviteAll);
  clock.runUntilIdle();
  EXPECT_EQ(subs("20003.9.21"), (std::vector<std::string>{"5", "0", "1", "2", "3"}));
  EXPECT_EQ(subs("20003.1.1").size(), 1u);
  EXPECT_EQ(subs("20003.6.1").size(), 1u);

  // An anonymous user gets no menu for someone outside the call.
  host.clearSent();
  model->isAnonymous = true;
  p._onMemberAction(waiting, MemberItemAction::showMenu);
  clock.runUntilIdle();
  EXPECT_TRUE(subs("20003.9.21").empty());

  // The end of the meeting closes the meeting-detail dialog.
  model->onConferenceEnded(*conference);
  EXPECT_EQ(dismissed, 1);
}

// Pressed as the toolkit delivers a user's click (focus moves on the press):
// the result rows' buttons are part of the panel, so the more button opens
// the menu and the search stays, while a call closes it.
TEST_F(ConfMemberEntryPageTest, AResultsMoreButtonKeepsTheSearchOpenAndItsCallClosesIt) {
  resultCount = 3;
  auto& p = page(600);
  QLineEdit* field = p.searchField();
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClicks(field, "an");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  auto* results = p.searchPanel()->findChild<QScrollArea*>("searchResults");
  ASSERT_NE(results, nullptr);
  auto cells = resultRows(*results->widget());
  ASSERT_EQ(cells.size(), 3u);
  hover(*cells[1]);
  ASSERT_EQ(buttons(*cells[1]), "recall conf_memberlist_more");
  auto* more = cells[1]->findChild<QWidget*>("conf_memberlist_more");
  QTest::mousePress(more, Qt::LeftButton, {}, QPoint(10, 10));
  settle(0);
  QTest::mouseRelease(more, Qt::LeftButton, {}, QPoint(10, 10));
  settle(0);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(state().isSearching);
  EXPECT_TRUE(p.searchPanel()->isVisible());
  EXPECT_EQ(subs("20003.9.21"), std::vector<std::string>{"5"});

  unhover(*cells[1]);
  hover(*cells[2]);
  auto* call = cells[2]->findChild<QPushButton*>("recall");
  ASSERT_NE(call, nullptr);
  QTest::mousePress(call, Qt::LeftButton);
  settle(0);
  QTest::mouseRelease(call, Qt::LeftButton);
  settle(0);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_FALSE(state().isSearching);
  EXPECT_EQ(subs("20003.9.21"), (std::vector<std::string>{"5", "4"}));
}

// The field is left as a desktop text field is left: by the search key
// (Return) or by a press anywhere outside it; a press on the results keeps
// it, and a press on the field itself is the field's.
TEST_F(ConfMemberEntryPageTest, ReturnOrAPressOutsideTheFieldClosesTheSearch) {
  QWidget top;
  top.resize(900, 600);
  auto* video = new QWidget(&top);
  video->setGeometry(0, 0, 560, 600);
  auto* p = new ConfMemberEntryPage(panel(), ConfMemberEntryPage::Window{}, &top);
  p->setGeometry(580, 0, 320, 600);
  top.show();
  QApplication::setActiveWindow(&top);
  QApplication::processEvents();
  window_events::Pointer pointer(top);
  QLineEdit* field = p->searchField();
  const QPointF inField(60, 16);
  const auto closed = [&](const char* label) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(state().isSearching);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(p->rememberedText(), "ab");
  };

  pointer.click(*field, inField);
  window_events::keyClicks(top, "ab");
  settle(ConfMemberEntryPage::kSearchDelayMs);
  ASSERT_EQ(searches, std::vector<std::string>{"ab"});
  window_events::keyClick(top, Qt::Key_Return);
  settle(0);
  closed("return");

  pointer.click(*field, inField);
  settle(ConfMemberEntryPage::kSearchDelayMs);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->selectedText(), "ab");
  // A press on the field, and one on the results, keep the search.
  pointer.click(*field, inField);
  ASSERT_TRUE(p->searchPanel()->isVisible());
  pointer.click(*p->searchPanel(), {4, 2});
  settle(0);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(state().isSearching);
  // The press outside takes the focus at once, before its release.
  pointer.press(*video, {100, 200});
  settle(0);
  closed("press on the video");
  pointer.release(*video, {100, 200});

  pointer.click(*field, inField);
  settle(ConfMemberEntryPage::kSearchDelayMs);
  ASSERT_TRUE(field->hasFocus());
  pointer.click(*p->memberList(), {150, 300});
  settle(0);
  closed("press on the member list");
  EXPECT_EQ(searches, (std::vector<std::string>{"ab", "ab", "ab"}));
}

}  // namespace
