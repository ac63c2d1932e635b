// The subtitle box as the content area's overlay and as the subtitle
// window's page: where the box stands and how a drag and a resize move it,
// the silence timer, hover, the history's go-to-bottom button and the mark
// button's conditions.
#include "app/meeting/ai/conf_subtitle/conf_subtitle_main_page.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/meeting/ai/conf_aigc/tests/scheduler_control_clock.h"
#include "app/meeting/ai/conf_subtitle/conf_subtitle_pages.h"
#include "app/meeting/ai/conf_subtitle/conf_subtitle_view_model.h"
#include "app/meeting/ai/conf_subtitle/tests/subtitle_lines.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace main_window_testing;
using Style = ConfSubtitleStyle;

class ConfSubtitleMainPageTest : public MainWindowStatesTest {
 protected:
  ConfSubtitleMainPageTest() : useClock(&controlClock) {
    ensureTestApplication();
    conference = current(ConfClientStatus::onGoing);
  }
  ~ConfSubtitleMainPageTest() override {
    if (page) page->viewModel()->dispose();
    page.reset();
    clock.runUntilIdle();
    AppRuntime::instance().lastRoutePath = "Unknown";
  }
  // The page as the subtitle window's route, in a window of that size.
  void ownWindow(int w, int h) {
    AppRuntime::instance().lastRoutePath = "ConfSubtitleMainPage";
    page = std::make_unique<ConfSubtitleMainPage>();
    page->resize(w, h);
    page->show();
    clock.runUntilIdle();
  }
  void overlay(int w = 1000, int h = 600) {
    if (page) page->viewModel()->dispose();
    page = std::make_unique<ConfSubtitleMainPage>();
    page->resize(w, h);
    page->show();
    clock.runUntilIdle();
  }
  ZelkMeetingSmartRecordService& smart() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
  }
  void caption(int64_t textId, const std::string& text, bool final = true, bool opened = true) {
    auto m = std::make_shared<ZelkSmartRecordMessage>();
    m->textId = textId;
    m->speakerUid = kAlice;
    m->member = conference->getMemberById(kAlice);
    m->asrText = text;
    m->endFlag = final;
    m->recordOpened = opened;
    conference->smartRecord.asrRecordsMap[textId] = m;
    smart().notifyCaptionsChangeForDesktop(textId);
  }
  QRect box() const { return page->box()->geometry(); }
  // The list's layout runs on Qt's events, its scrolling on the virtual clock.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      clock.advance(500);
    }
  }
  // The last hit-test region the host heard.
  Json hitTest() const {
    const auto sent = host.sentMessages("float_widget_hit_test");
    return sent.empty() ? Json() : Json::parse(*sent.back().params);
  }
  ConfSubtitleViewModel& model() { return *page->viewModel(); }

  // The scroll animations run on the virtual clock too.
  aigc_testing::SchedulerControlClock controlClock;
  ScopedControlClock useClock;
  std::shared_ptr<Conference> conference;
  std::unique_ptr<ConfSubtitleMainPage> page;
};

TEST_F(ConfSubtitleMainPageTest, TheOverlayIsCentred4AboveTheBottomAtAnySize) {
  for (const QSize size : {QSize(1000, 600), QSize(800, 400), QSize(1600, 900)}) {
    SCOPED_TRACE(size.width());
    overlay(size.width(), size.height());
    EXPECT_EQ(box(), QRect((size.width() - 220) / 2, size.height() - 4 - 30, 220, 30));
    EXPECT_EQ(hitTest(),
              (Json{{"tag", "subtitle"},
                    {"add", true},
                    {"rect",
                     {{"x", (size.width() - 220) / 2.0}, {"y", 4.0}, {"w", 220.0}, {"h", 30.0}}}}));
    // Only the box takes the pointer.
    EXPECT_EQ(page->mask(), QRegion(box()));
  }
  // A caption makes it the one-line box, still centred.
  caption(1, "hello");
  EXPECT_EQ(model().subtitleStyle(), Style::single);
  EXPECT_EQ(box(), QRect((1600 - 510) / 2, 900 - 4 - 30, 510, 30));
  auto* single = dynamic_cast<ConfSubtitleSinglePage*>(page->content());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->entryTexts(), (QStringList{"Alice：hello"}));
}

// The one-line page: each caption one line 1.5 times its size high, the list
// resting at its end, where the newest line is shown whole.
TEST_F(ConfSubtitleMainPageTest, TheOneLinePageShowsTheNewestWordsWhole) {
  overlay(1000, 600);
  caption(1, "我们先看一下发布计划。");
  caption(2, "测试版五月发布，文档也快写完了");
  settle();
  auto* single = dynamic_cast<ConfSubtitleSinglePage*>(page->content());
  ASSERT_NE(single, nullptr);
  QList<QLabel*> labels;
  for (QLabel* label :
       single->list()->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!label->isHidden()) labels.push_back(label);
  ASSERT_EQ(labels.size(), 2);
  for (const QLabel* label : labels) EXPECT_EQ(label->height(), 21);
  const QScrollBar* bar = single->list()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  const QLabel* newest = labels.back();
  EXPECT_GE(newest->y(), bar->value());
  EXPECT_LE(newest->y() + newest->height(), bar->value() + ConfSubtitleSinglePage::kHeight);
  saveTestImage(page->box()->grab().toImage(), "conf_subtitle_single");
}

TEST_F(ConfSubtitleMainPageTest, ADragStopsAtTheEdgesAndAResizeKeepsTheCentresFraction) {
  overlay(1000, 600);
  caption(1, "hello");
  page->panUpdate(-2000, 0);
  EXPECT_EQ(page->positionX(), 0);
  page->panUpdate(0, 5000);
  EXPECT_EQ(page->positionY(), 0);
  page->panUpdate(0, -10000);
  EXPECT_EQ(page->positionY(), 600 - 30);
  page->panUpdate(600, 0);
  page->panEnd();
  EXPECT_EQ(page->positionX(), 490);  // clamped at 1000 − 510
  EXPECT_DOUBLE_EQ(page->centerRatio(), (490 + 255) / 1000.0);
  EXPECT_EQ(box().topLeft(), QPoint(490, 0));
  // Wider: the centre keeps its fraction.
  page->resize(2000, 600);
  EXPECT_DOUBLE_EQ(page->positionX(), 0.745 * 2000 - 255);
  // Narrower than the box allows: pushed inside, the fraction follows.
  page->resize(800, 400);
  EXPECT_EQ(page->positionX(), 800 - 510);
  EXPECT_DOUBLE_EQ(page->centerRatio(), (290 + 255) / 800.0);
  EXPECT_EQ(page->positionY(), 400 - 30);
  EXPECT_EQ(hitTest()["rect"], (Json{{"x", 290.0}, {"y", 370.0}, {"w", 510.0}, {"h", 30.0}}));
}

TEST_F(ConfSubtitleMainPageTest, SilenceFallsBackToNoSpeakerButNotWhileHoveredOrInHistory) {
  overlay();
  // In noSpeak the box offers no title row, whatever the pointer does.
  page->boxEntered();
  EXPECT_FALSE(model().showHover());
  EXPECT_EQ(page->titleRow(), nullptr);
  caption(1, "hello");
  ASSERT_TRUE(page->timerRunning());
  clock.advance(4999);
  EXPECT_EQ(model().subtitleStyle(), Style::single);
  caption(2, "again");  // restarts the wait
  clock.advance(4999);
  EXPECT_EQ(model().subtitleStyle(), Style::single);
  // Hovered: the title row shows and the silence keeps the box.
  page->boxEntered();
  EXPECT_TRUE(model().showHover());
  ASSERT_NE(page->titleRow(), nullptr);
  EXPECT_EQ(box().size(), QSize(510, 60));
  clock.advance(20000);
  EXPECT_EQ(model().subtitleStyle(), Style::single);
  // Leaving starts the wait again.
  page->boxLeft();
  EXPECT_EQ(page->titleRow(), nullptr);
  clock.advance(5000);
  EXPECT_EQ(model().subtitleStyle(), Style::noSpeak);
  // The history never falls back.
  caption(3, "more");
  page->boxEntered();
  page->expandOrFold();
  EXPECT_EQ(model().subtitleStyle(), Style::multiple);
  EXPECT_EQ(box().size(), QSize(510, 245));
  page->boxLeft();
  clock.advance(60000);
  EXPECT_EQ(model().subtitleStyle(), Style::multiple);
}

TEST_F(ConfSubtitleMainPageTest, TheHistorysGoButtonAndMarkButtons) {
  overlay(1000, 600);
  caption(1, "partial", false);
  caption(2, "final without recording", true, false);
  caption(3, "final", true, true);
  model().setSubtitleStyle(Style::multiple);
  auto* multi = dynamic_cast<ConfSubtitleMultiPage*>(page->content());
  ASSERT_NE(multi, nullptr);
  auto items = multi->items();
  ASSERT_EQ(items.size(), 3u);
  // Not final: plain text; final: selectable. Marks need recording and a final text.
  EXPECT_EQ(items[0]->textLabel()->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(items[2]->textLabel()->textInteractionFlags(), Qt::TextSelectableByMouse);
  for (auto* item : items) item->setHover(true);
  EXPECT_EQ(items[0]->markButton(), nullptr);
  EXPECT_EQ(items[1]->markButton(), nullptr);
  ASSERT_NE(items[2]->markButton(), nullptr);
  items[2]->setHover(false);
  EXPECT_EQ(items[2]->markButton(), nullptr);
  // A marked caption keeps its button without hover.
  auto marked = conference->smartRecord.asrRecordsMap[3];
  marked->selfMarkTag = true;
  conference->smartRecord.manualMarkRecords = {marked};
  smart().notifySmartRecordManualTagChanged();
  items = multi->items();
  ASSERT_NE(items[2]->markButton(), nullptr);

  // Many captions: the list scrolls; more than 35 from the end shows the button.
  for (int64_t id = 4; id < 40; ++id) caption(id, "line " + std::to_string(id));
  settle();
  QScrollBar* bar = multi->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 30);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(model().showGoBotton());
  bar->setValue(bar->maximum() - 36);
  EXPECT_TRUE(model().showGoBotton());
  // No automatic scrolling meanwhile.
  caption(40, "new");
  settle();
  EXPECT_LT(bar->value(), bar->maximum());
  multi->_scrollToBottom();
  settle();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(model().showGoBotton());
}

// A line without its text shows a blank, an empty text stays empty; without
// its final or recording flags the text is plain and has no mark button.
TEST_F(ConfSubtitleMainPageTest, ALineWithoutItsTextOrFlagsShowsABlankAndNoMark) {
  overlay(1000, 600);
  caption(1, "");
  auto bare = std::make_shared<ZelkSmartRecordMessage>();
  bare->textId = 2;
  bare->member = conference->getMemberById(kAlice);
  conference->smartRecord.asrRecordsMap[2] = bare;
  smart().notifyCaptionsChangeForDesktop(2);
  auto* single = dynamic_cast<ConfSubtitleSinglePage*>(page->content());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->entryTexts(), (QStringList{"Alice：", "Alice： "}));
  model().setSubtitleStyle(Style::multiple);
  auto* multi = dynamic_cast<ConfSubtitleMultiPage*>(page->content());
  ASSERT_NE(multi, nullptr);
  const auto items = multi->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->textLabel()->textInteractionFlags(), Qt::NoTextInteraction);
  items[1]->setHover(true);
  EXPECT_EQ(items[1]->markButton(), nullptr);
  EXPECT_NE(
      items[0]->textLabel()->text().toStdString().find("<div style=\"line-height:21px\"></div>"),
      std::string::npos)
      << items[0]->textLabel()->text().toStdString();
}

// Hovered, the history lies below the title row and inside the box, its
// lines 14 high at 1.5 line height: six short captions fit whole, none half
// under the title row.
TEST_F(ConfSubtitleMainPageTest, TheHoveredHistoryLiesBelowItsTitleRowWithLinesOneAndAHalfHigh) {
  overlay(1000, 600);
  const char* lines[] = {"Let's start with the budget for the third quarter.",
                         "Travel costs went up by twelve percent.",
                         "Then we cut them by ten percent next quarter.",
                         "I will send the revised plan by Friday.",
                         "Good, and the vendor contract needs legal review.",
                         "Agreed, I will ask legal today and share the notes"};
  int64_t id = 1;
  for (const char* line : lines) caption(id++, line);
  model().setSubtitleStyle(Style::multiple);
  model().setShowHover(true);
  settle();
  ASSERT_EQ(box().size(), QSize(510, 245));
  const auto* title = page->box()->findChild<QWidget*>(QStringLiteral("ConfSubtitleTitleRow"));
  auto* multi = dynamic_cast<ConfSubtitleMultiPage*>(page->content());
  ASSERT_NE(title, nullptr);
  ASSERT_NE(multi, nullptr);
  const int border = static_cast<int>(ConfSubtitleViewModel::kBorderWidth);
  EXPECT_EQ(title->geometry(), QRect(0, border, 510, ConfSubtitleMainPage::kTitleHeight));
  EXPECT_EQ(multi->geometry().top(), title->geometry().bottom() + 1);
  EXPECT_LE(multi->geometry().bottom() + 1, box().height() - border);
  const auto items = multi->items();
  ASSERT_EQ(items.size(), std::size(lines));
  const int shownFrom = multi->list()->verticalScrollBar()->value();
  for (auto* item : items) {
    // One line of 14 x 1.5 between the row's margins of 2.
    EXPECT_EQ(item->height(), 2 + 21 + 2) << item->textLabel()->text().toStdString();
    EXPECT_GE(item->mapTo(multi, QPoint(0, 0)).y(), 0) << "cut at the top: " << shownFrom;
  }
}

// The subtitle window's engine builds the history page inside a box that is
// not on screen yet; its rows must still be measured and laid out.
TEST_F(ConfSubtitleMainPageTest, AHistoryBuiltBeforeItIsShownHasItsRowsLaidOut) {
  overlay(1000, 600);
  caption(1, "Let's start with the budget.");
  caption(2, "Then we cut them by ten percent next quarter.");
  caption(3, "Travel costs went up by twelve percent.");
  auto marked = conference->smartRecord.asrRecordsMap[2];
  marked->selfMarkTag = true;
  conference->smartRecord.manualMarkRecords = {marked};
  smart().notifySmartRecordManualTagChanged();

  QWidget hidden;
  ConfSubtitleMultiPage multi(page->viewModel(), &hidden);
  ASSERT_EQ(multi.items().size(), 3u);
  // Measured before it is shown: the list's extent holds all three rows.
  const int extent = multi.list()->widget()->height();
  EXPECT_GT(extent, 3 * 20);

  hidden.show();
  settle();
  const auto items = multi.items();
  int bottom = 0;
  for (auto* item : items) {
    EXPECT_GT(item->height(), 0);
    EXPECT_GE(item->y(), bottom);
    bottom = item->y() + item->height();
  }
  EXPECT_GE(multi.list()->widget()->height(), bottom);
  EXPECT_EQ(multi.list()->widget()->height(), extent);

  // The marked caption keeps its words on one line, the mark right after them.
  ConfSubtitleMultiItem* tagged = items[1];
  ASSERT_NE(tagged->markButton(), nullptr);
  EXPECT_EQ(tagged->height(), items[0]->height());
  const QRect text = tagged->textLabel()->geometry();
  EXPECT_LT(text.width(), multi.width() / 2 + 80);
  EXPECT_EQ(tagged->markButton()->x(), text.right() + 1 + 4);
}

TEST_F(ConfSubtitleMainPageTest, InItsOwnWindowOnlyTheTitleRowDragsTheCaptions) {
  ownWindow(510, 60);
  model().setSubtitleStyle(Style::single);
  model().setShowHover(true);
  clock.runUntilIdle();
  ASSERT_NE(page->titleRow(), nullptr);
  ASSERT_EQ(box(), QRect(0, 0, 510, 60));
  const auto pressAt = [&](QPoint at) {
    QTest::mousePress(page->box(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(page->box(), Qt::LeftButton, {}, at);
    clock.flush();
    return host.sentMessages("start_drag_window").size();
  };
  // The caption line below the title row keeps its press.
  EXPECT_EQ(pressAt(QPoint(100, 45)), 0u);
  // The title row (2 to 32 inside the border), away from its buttons, moves the window.
  EXPECT_EQ(pressAt(QPoint(100, 16)), 1u);
}

TEST_F(ConfSubtitleMainPageTest, InItsOwnWindowThePageLoadsAndDragsTheWindow) {
  ownWindow(220, 30);
  EXPECT_FALSE(model().isMainEngine());
  EXPECT_EQ(box(), QRect(0, 0, 220, 30));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(page->box(), &press);
  clock.flush();
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  // A caption from the main engine resizes the window, bottom and centre kept.
  host.answerHostEvent("get_window_frame_on_screen",
                       Value(channels::EncodableMap{
                           {"left", 850.0}, {"top", 1040.0}, {"width", 220.0}, {"height", 30.0}}));
  host.answerHostEvent("get_mouse_location", Value(channels::EncodableMap{{"x", 0.0}, {"y", 0.0}}));
  windowCalls.clear();
  // Only what is due now: the silence timer would end the line in 5 s.
  engine::detach(windowCall(
      -1, "subtitle_realtime",
      toEncodable(Json{{"textId", 1},
                       {"subtitle", {{"textId", 1}, {"asrText", "hi"}, {"speakerUid", 3}}},
                       {"displayName", "X"}})));
  clock.advance(100);
  EXPECT_EQ(model().subtitleStyle(), Style::single);
  bool resized = false;
  for (const auto& action : windowTraffic())
    if (action ==
        R"(-1 setFrame {"left":705.0,"top":1040.0,"width":510.0,"height":30.0,"absolute":true})")
      resized = true;
  EXPECT_TRUE(resized);
}

// The first caption of a speaker the window has not named yet shows the
// name that came with it, on the live line and in the history alike.
TEST_F(ConfSubtitleMainPageTest, InItsOwnWindowANewSpeakersFirstCaptionShowsTheirName) {
  ownWindow(510, 30);
  const auto fromMain = [&](int64_t textId, int64_t uid, const std::string& name) {
    engine::detach(
        windowCall(-1, "subtitle_realtime",
                   toEncodable(Json{{"textId", textId},
                                    {"subtitle", subtitle_testing::deskLine(textId, uid, "hi")},
                                    {"displayName", name}})));
    clock.advance(100);
  };
  fromMain(1, 77, "Hua Li");
  auto* single = dynamic_cast<ConfSubtitleSinglePage*>(page->content());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->entryTexts(), (QStringList{"Hua Li：hi"}));
  model().expandSubtitle();
  clock.advance(100);
  fromMain(2, 78, "Wei Zhang");
  auto* multi = dynamic_cast<ConfSubtitleMultiPage*>(page->content());
  ASSERT_NE(multi, nullptr);
  const auto items = multi->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(model().getMemberName(78), "Wei Zhang");
  EXPECT_TRUE(items[1]->findChildren<QLabel*>().front()->text().contains("Wei Zhang"));
}

}  // namespace

// The pointer reaches whatever lies under it in the box, not the box itself:
// a press and a move over the caption line drag the overlay, and a press on
// the hovered title row or on the no-speaker text moves the own window.
TEST_F(ConfSubtitleMainPageTest, APointerOverTheBoxsContentDragsIt) {
  const auto under = [&](QPoint inPage) {
    QWidget* target = page->childAt(inPage);
    return target ? target : page.get();
  };
  overlay(1000, 600);
  caption(1, "hello");
  settle();
  const QPoint start = box().center();
  QWidget* target = under(start);
  ASSERT_NE(target, page->box());  // the caption line lies over the box
  const QPoint local = target->mapFrom(page.get(), start);
  QTest::mousePress(target, Qt::LeftButton, {}, local);
  QTest::mouseMove(target, local + QPoint(-100, -50));
  QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(-100, -50));
  EXPECT_EQ(page->positionX(), (1000 - 510) / 2 - 100);
  EXPECT_EQ(page->positionY(), 4 + 50);

  page->viewModel()->dispose();
  page.reset();
  for (const bool hovered : {false, true}) {
    SCOPED_TRACE(hovered);
    ownWindow(510, 60);
    if (hovered) {
      model().setSubtitleStyle(Style::single);
      model().setShowHover(true);
      clock.runUntilIdle();
      ASSERT_NE(page->titleRow(), nullptr);
    }
    const QPoint at = hovered ? QPoint(100, 16) : QPoint(110, 15);
    QWidget* pressed = under(at);
    const size_t before = host.sentMessages("start_drag_window").size();
    QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFrom(page.get(), at));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFrom(page.get(), at));
    clock.flush();
    EXPECT_EQ(host.sentMessages("start_drag_window").size(), before + 1);
    page->viewModel()->dispose();
    page.reset();
  }
}

// The meeting window's record bar switch hides the overlay with its place,
// hover, style and live line reset, and shows it again centred 4 above the
// bottom.
TEST_F(ConfSubtitleMainPageTest, TheRecordBarSwitchHidesAndResetsTheOverlay) {
  // Captions are offered to a known user only.
  InMemoryUserDirectory directory;
  User me;
  me.isAnonymous = false;
  directory.current_ = me;
  MeetingUserDirectory::setCurrent(&directory);
  struct Restore {
    ~Restore() { MeetingUserDirectory::setCurrent(nullptr); }
  } restore;
  auto window = ConfWindowStateChangeNotifier::create();
  window->setShowRecordBar(true);
  ASSERT_TRUE(window->showRecordBar());
  page = std::make_unique<ConfSubtitleMainPage>(window);
  page->resize(1000, 600);
  page->show();
  clock.runUntilIdle();
  caption(1, "hello");
  settle();
  page->panUpdate(-100, -50);
  page->panEnd();
  model().setShowHover(true);
  settle();
  ASSERT_EQ(model().subtitleStyle(), Style::single);
  ASSERT_EQ(box(), QRect(145, 600 - 54 - 30 - 30, 510, 60));

  window->setShowRecordBar(false);
  clock.runUntilIdle();
  EXPECT_FALSE(page->box()->isVisible());
  EXPECT_EQ(model().subtitleStyle(), Style::noSpeak);
  EXPECT_FALSE(model().showHover());
  EXPECT_TRUE(model().realTimeList().empty());
  EXPECT_EQ(page->positionX(), 0);
  EXPECT_EQ(page->centerRatio(), 0);
  // A caption while hidden starts no silence timer.
  caption(2, "unseen");
  model().setSubtitleStyle(Style::single);
  clock.advance(ConfSubtitleMainPage::kSilenceMs * 2);
  EXPECT_EQ(model().subtitleStyle(), Style::single);

  model().setSubtitleStyle(Style::noSpeak);
  window->setShowRecordBar(true);
  clock.runUntilIdle();
  EXPECT_TRUE(page->box()->isVisible());
  EXPECT_EQ(box(), QRect((1000 - 220) / 2, 600 - 4 - 30, 220, 30));
  page->viewModel()->dispose();
  page.reset();
  window->dispose();
}

namespace {

// The visible one of a title-row button: a replaced row is gone only on the
// next turn.
QWidget* shownButton(QWidget* page, const char* name) {
  for (QWidget* w : page->findChildren<QWidget*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

// The user's pointer, through the window: entering the box over its caption
// line shows the title row, a drag adds each move and stops at the edges, and
// the title row's buttons take only a press and release on them.
TEST_F(ConfSubtitleMainPageTest, ThePointerHoversDragsAndTapsTheOverlayThroughTheWindow) {
  overlay(1000, 600);
  caption(1, "hello");
  settle();
  window_events::Pointer pointer(*page);
  pointer.leave();
  pointer.move(*page, box().center());
  EXPECT_TRUE(model().showHover());
  ASSERT_NE(page->titleRow(), nullptr);
  EXPECT_EQ(box(), QRect((1000 - 510) / 2, 600 - 4 - 60, 510, 60));

  QPointF at = QPointF(box().center()) + QPointF(0, 10);
  pointer.press(*page, at);
  for (int i = 0; i < 10; ++i) pointer.move(*page, at += QPointF(-100, 0));
  EXPECT_EQ(page->positionX(), 0);
  // Back from past the edge: each move counts from where the box stopped.
  for (int i = 0; i < 3; ++i) pointer.move(*page, at += QPointF(100, 0));
  EXPECT_EQ(page->positionX(), 300);
  for (int i = 0; i < 10; ++i) pointer.move(*page, at += QPointF(0, -100));
  EXPECT_EQ(page->positionY(), 600 - 60);
  for (int i = 0; i < 2; ++i) pointer.move(*page, at += QPointF(0, 100));
  EXPECT_EQ(page->positionY(), 600 - 60 - 200);
  // Let go past the edge, outside the box: the title row goes.
  pointer.release(*page, at);
  EXPECT_FALSE(model().showHover());
  EXPECT_EQ(box(), QRect(300, 600 - 340 - 30, 510, 30));

  pointer.move(*page, box().center());
  ASSERT_TRUE(model().showHover());
  QWidget* expand = shownButton(page.get(), "ConfSubtitleExpand");
  ASSERT_NE(expand, nullptr);
  // A press on the box let go on the button drags the box and taps nothing.
  const QPoint onExpand = page->mapFromGlobal(expand->mapToGlobal(QPoint(7, 7)));
  pointer.press(*page, onExpand - QPoint(60, 0));
  pointer.move(*page, onExpand);
  pointer.release(*page, onExpand);
  EXPECT_EQ(model().subtitleStyle(), Style::single);
  // A press on the button let go far off taps nothing either.
  expand = shownButton(page.get(), "ConfSubtitleExpand");
  pointer.press(*expand, {7, 7});
  pointer.move(*expand, {7, 200});
  pointer.release(*expand, {7, 200});
  EXPECT_EQ(model().subtitleStyle(), Style::single);

  pointer.move(*page, box().center());
  expand = shownButton(page.get(), "ConfSubtitleExpand");
  ASSERT_NE(expand, nullptr);
  // Qt asks the cursor, not the last event, which view is under it when the
  // tapped row goes.
  QCursor::setPos(expand->mapToGlobal(QPoint(7, 7)));
  pointer.click(*expand, {7, 7});
  EXPECT_EQ(model().subtitleStyle(), Style::multiple);
  EXPECT_TRUE(model().showHover());
  EXPECT_EQ(box().size(), QSize(510, 245));

  conference->smartRecord.showCaptions = true;
  QWidget* close = shownButton(page.get(), "ConfSubtitleClose");
  ASSERT_NE(close, nullptr);
  QCursor::setPos(close->mapToGlobal(QPoint(7, 7)));
  pointer.click(*close, {7, 7});
  clock.runUntilIdle();
  EXPECT_FALSE(conference->smartRecord.showCaptions);
}

}  // namespace

namespace {

// The overlay as the content area holds it: one view among others of the
// area's window.
class ConfSubtitleOverlayPointerTest : public ConfSubtitleMainPageTest {
 protected:
  ConfSubtitleOverlayPointerTest() {
    area.resize(1000, 600);
    overlayPage = new ConfSubtitleMainPage(nullptr, &area);
    overlayPage->setGeometry(0, 0, 1000, 600);
    area.show();
    clock.runUntilIdle();
    pointer = std::make_unique<window_events::Pointer>(area);
  }
  ~ConfSubtitleOverlayPointerTest() override { overlayPage->viewModel()->dispose(); }
  ConfSubtitleViewModel& vm() { return *overlayPage->viewModel(); }
  QRect boxInArea() const { return overlayPage->box()->geometry(); }
  ConfSubtitleMultiPage* multi() const {
    return dynamic_cast<ConfSubtitleMultiPage*>(overlayPage->content());
  }
  // The pointer moves there; Qt asks the cursor where it is when a view
  // under it goes.
  void to(QPoint inArea) {
    QCursor::setPos(area.mapToGlobal(inArea));
    pointer->move(area, inArea);
  }
  // A history of 40 lines, shown at its end.
  void history() {
    for (int64_t id = 1; id <= 40; ++id) caption(id, "line " + std::to_string(id));
    vm().setSubtitleStyle(Style::multiple);
    settle();
    pointer->leave();
  }

  QWidget area;
  ConfSubtitleMainPage* overlayPage = nullptr;
  std::unique_ptr<window_events::Pointer> pointer;
};

// The pointer coming and going keeps the history where the user scrolled it.
TEST_F(ConfSubtitleOverlayPointerTest, HoveringTheHistoryKeepsItsPlace) {
  history();
  // In and out over the box's edge; the wheel turns over its lines.
  const auto edge = [&] { return boxInArea().topLeft() + QPoint(200, 1); };
  to(edge());
  settle();
  ASSERT_TRUE(vm().showHover());
  QScrollBar* bar = multi()->list()->verticalScrollBar();
  ASSERT_EQ(bar->value(), bar->maximum());
  for (int i = 0; i < 3; ++i) pointer->wheel(area, boxInArea().center(), {0, 120});
  settle();
  const int read = bar->value();
  ASSERT_LT(read, bar->maximum() - 35);
  ASSERT_TRUE(vm().showGoBotton());
  for (const bool in : {false, true}) {
    to(in ? edge() : QPoint(5, 5));
    settle();
    EXPECT_EQ(vm().showHover(), in);
    ASSERT_TRUE(multi());
    EXPECT_EQ(multi()->list()->verticalScrollBar()->value(), read) << in;
    EXPECT_TRUE(vm().showGoBotton());
  }
}

}  // namespace

namespace {

// Only the user's scrolling shows the go-to-bottom button: a caption that
// grows the history by many lines while it is at its end keeps it following.
TEST_F(ConfSubtitleMainPageTest, ALongCaptionAtTheEndOfTheHistoryKeepsItFollowing) {
  ownWindow(510, 215);
  Json lines = Json::array();
  for (int64_t id = 11; id <= 40; ++id)
    lines.push_back(subtitle_testing::deskLine(id, 7, "line " + std::to_string(id)));
  engine::detach(windowCall(-1, "subtitle_load",
                            toEncodable(Json{{"success", true},
                                             {"subtitles", lines},
                                             {"tagIds", Json::array()},
                                             {"nameMap", {{"7", "Hua Li"}}}})));
  clock.advance(10);
  model().setSubtitleStyle(Style::multiple);
  settle();
  auto* multi = dynamic_cast<ConfSubtitleMultiPage*>(page->content());
  ASSERT_NE(multi, nullptr);
  QScrollBar* bar = multi->list()->verticalScrollBar();
  ASSERT_EQ(bar->value(), bar->maximum());
  ASSERT_FALSE(model().showGoBotton());
  const int before = bar->maximum();
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "word ";
  engine::detach(windowCall(
      -1, "subtitle_realtime",
      toEncodable(Json{{"textId", 41},
                       {"subtitle", subtitle_testing::deskLine(41, 7, longText)},
                       {"displayName", "Hua Li"}})));
  clock.advance(10);
  ASSERT_GT(bar->maximum(), before + 35);
  EXPECT_FALSE(model().showGoBotton());
  settle();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(model().showGoBotton());
}

}  // namespace

namespace {

// New captions leave the history's rows as they are: the row under the
// pointer keeps its mark button and the words the user selected in it.
TEST_F(ConfSubtitleOverlayPointerTest, ANewCaptionKeepsTheHoveredRowAndItsSelection) {
  for (int64_t id = 1; id <= 5; ++id) caption(id, "line " + std::to_string(id));
  vm().setSubtitleStyle(Style::multiple);
  settle();
  pointer->leave();
  const auto rowAt = [&](QPoint at) {
    ConfSubtitleMultiItem* row = nullptr;
    for (QWidget* w = area.childAt(at); w && !row; w = w->parentWidget())
      row = dynamic_cast<ConfSubtitleMultiItem*>(w);
    return row;
  };
  const QPoint at = area.mapFromGlobal(multi()->items()[2]->mapToGlobal(QPoint(100, 8)));
  to(at);
  settle();
  ConfSubtitleMultiItem* row = rowAt(at);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->message()->textId, 3);
  ASSERT_NE(row->markButton(), nullptr);
  QLabel* text = row->textLabel();
  pointer->drag(*text, {2, 8}, {40, 8}, 4);
  const QString selected = text->selectedText();
  ASSERT_FALSE(selected.isEmpty());
  caption(6, "line 6");
  caption(3, "line 3");  // the same words again
  QCoreApplication::processEvents();
  EXPECT_EQ(rowAt(at), row);
  EXPECT_EQ(row->textLabel(), text);
  EXPECT_EQ(text->selectedText(), selected);
  EXPECT_NE(row->markButton(), nullptr);
  EXPECT_EQ(multi()->items().size(), 6u);
  // A caption whose words change is drawn anew.
  caption(3, "line three");
  EXPECT_TRUE(row->textLabel()->text().contains("line three"));
}

}  // namespace
