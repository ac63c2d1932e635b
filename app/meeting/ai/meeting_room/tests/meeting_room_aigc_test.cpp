// The meeting-room AI window driven as the host drives it: "ai_insight_n2f"
// through the real channel and event bus into the page, and every button
// and guide back as the host hears it.
#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <cctype>
#include <cstdlib>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/ai/meeting_room/meeting_room_aigc_page.h"
#include "app/meeting/ai/meeting_room/mr_aigc_view_model.h"
#include "app/services/testing/page_ready_check.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/controls/adapt.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class MeetingRoomAigcTest : public ServicesTest {
 protected:
  MeetingRoomAigcTest() {
    ensureTestApplication();
    S::load(Locale{"en", {}, {}});
    page = std::make_unique<MeetingRoomAigcPage>(&bus);
    page->resize(360, 158);
    page->show();
    clock.runUntilIdle();
  }
  ~MeetingRoomAigcTest() override {
    page.reset();
    clock.runUntilIdle();
  }
  void push(const Json& message) { push(message.dump()); }
  // As the host's message reaches the engine: a handler's error is reported.
  void push(const std::string& text) {
    try {
      DesktopEventBroadcast::fireNativeEvent("ai_insight_n2f", text);
    } catch (const std::exception&) {
      engine::reportUncaught(std::current_exception());
    }
    clock.flush();
  }
  MRAIGCViewModel& model() { return *page->viewModel(); }
  // What the host heard: buttons as numbers, window actions as "action {data}".
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event == "conf_button_click")
        out.push_back(std::to_string(Json::parse(*m.params)["button"].get<int>()));
      else if (m.event == "ai_insight_f2n") {
        const Json p = Json::parse(*m.params);
        out.push_back(p["action"].get<std::string>() +
                      (p.contains("data") ? " " + p["data"].dump() : ""));
      } else if (m.event == "show_tooltip") {
        out.push_back("tooltip " + Json::parse(*m.params)["tips"].get<std::string>());
      } else if (m.event == "hide_tooltip") {
        out.push_back("hide_tooltip");
      }
    }
    host.clearSent();
    return out;
  }
  template <class T>
  T* shown() {
    return dynamic_cast<T*>(page->shownPage());
  }
  void hover(QWidget* w, bool in) {
    auto* button = static_cast<_HoverImageButtonState*>(w);
    if (in) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(button, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(button, &leave);
    }
    clock.flush();
  }
  void click(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    clock.flush();
  }
  void openContent() {
    model().closeAskPage();
    clock.flush();
    page->resize(306, 400);
    heard();
  }

  EventBus bus;
  std::unique_ptr<MeetingRoomAigcPage> page;
};

// The window tells the host it is ready once, after its first frame.
TEST_F(MeetingRoomAigcTest, ThePageTellsTheHostItIsReadyOnceAfterItsFirstFrame) {
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  host.clearSent();
  currentPagePath() = "/MeetingRoomAigcPage";
  page = std::make_unique<MeetingRoomAigcPage>(&bus);
  app_testing::expectReadyOnceAfterFirstFrame(host, *page, R"({"pageName":"/MeetingRoomAigcPage"})",
                                              [&] { clock.runUntilIdle(); });
  currentPagePath().reset();
}

TEST_F(MeetingRoomAigcTest, NamesAreCutAt13CharactersAndTipsFollowTheirLimits) {
  struct Case {
    std::string name, room;
    bool nameCut, nameTip, roomTip;
  };
  const std::vector<Case> cases = {
      {"ABCDEFGHIJKLM", "Room 14 chars!", false, false, false},
      {"ABCDEFGHIJKLMN", "Room of 15 char", true, true, false},
      {"会议会议会议会议会议会议会议", "Room of 16 chars", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    push(Json{{"action", "set_conf_info"},
              {"data", {{"conf_name", c.name}, {"conf_room_name", c.room}}}});
    auto* ask = shown<MrAigcAskPage>();
    ASSERT_NE(ask, nullptr);
    const QString name = QString::fromStdString(c.name);
    const QString shownName = c.nameCut ? name.left(13) + "..." : name;
    EXPECT_EQ(ask->titleText(), QStringLiteral("View「%1」AI Insights").arg(shownName));
    EXPECT_EQ(ask->titleTip(),
              c.nameTip ? QStringLiteral("View「%1」AI Insights").arg(name) : QString());
    EXPECT_EQ(ask->roomTip().isEmpty(), !c.roomTip);
    EXPECT_TRUE(ask->roomText().endsWith(QString::fromStdString(c.room).left(13)) ||
                ask->roomText().endsWith("..."));
  }
  // Characters beyond the basic plane count one each and are never split.
  const std::string party = "\U0001F389";
  std::string thirteen, fourteen;
  for (int i = 0; i < 13; ++i) thirteen += party;
  fourteen = thirteen + party;
  push(Json{{"action", "set_conf_info"},
            {"data", {{"conf_name", thirteen}, {"conf_room_name", fourteen + party + party}}}});
  auto* wide = shown<MrAigcAskPage>();
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->titleText().toStdString(), "View「" + thirteen + "」AI Insights");
  EXPECT_EQ(wide->titleTip(), QString());
  EXPECT_EQ(wide->roomText().toStdString(), "Current meeting room " + thirteen + "...");
  EXPECT_FALSE(wide->roomTip().isEmpty());
  push(Json{{"action", "set_conf_info"},
            {"data", {{"conf_name", fourteen}, {"conf_room_name", fourteen + party}}}});
  EXPECT_EQ(wide->titleText().toStdString(), "View「" + thirteen + "...」AI Insights");
  EXPECT_EQ(wide->titleTip().toStdString(), "View「" + fourteen + "」AI Insights");
  EXPECT_TRUE(wide->roomTip().isEmpty());
  // A meeting without a name: the name the host gave, none, between the brackets.
  push(Json{{"action", "set_conf_info"}, {"data", {{"conf_name", ""}, {"conf_room_name", "R"}}}});
  auto* ask = shown<MrAigcAskPage>();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->titleText(), "View「」AI Insights");
  EXPECT_EQ(ask->titleTip(), QString());
}

TEST_F(MeetingRoomAigcTest, LaterAndCheckBothOpenTheLoadingContentPage) {
  auto* ask = shown<MrAigcAskPage>();
  ASSERT_NE(ask, nullptr);
  click(ask->findChild<QWidget*>("MrAigcLater"));
  EXPECT_EQ(heard(), (std::vector<std::string>{"1"}));
  auto* content = shown<MrAigcContentPage>();
  ASSERT_NE(content, nullptr);
  EXPECT_NE(content->loadingStrip(), nullptr);
  // The host's "fe_ready" takes the strip away.
  push(Json{{"action", "fe_ready"}});
  EXPECT_EQ(content->loadingStrip(), nullptr);
  // Check, on a fresh window.
  page = std::make_unique<MeetingRoomAigcPage>(&bus);
  click(shown<MrAigcAskPage>()->findChild<QWidget*>("MrAigcCheck"));
  EXPECT_EQ(heard(), (std::vector<std::string>{"0"}));
  ASSERT_NE(shown<MrAigcContentPage>(), nullptr);
  EXPECT_TRUE(model().isLoading);
}

TEST_F(MeetingRoomAigcTest, FoldingBlocksPointerReportsForTwoSeconds) {
  openContent();
  auto* content = shown<MrAigcContentPage>();
  click(content->foldButton());
  EXPECT_EQ(heard(), (std::vector<std::string>{"2"}));
  push(Json{{"action", "show_fold_ball"}});
  content->foldedPointerEnter();
  EXPECT_TRUE(heard().empty());
  clock.advance(1999);
  content->foldedPointerEnter();
  EXPECT_TRUE(heard().empty());
  clock.advance(1);
  content->foldedPointerEnter();
  EXPECT_EQ(heard(), (std::vector<std::string>{"mouse_enter"}));
  // The bar: an exit inside the area is ignored, outside it is reported.
  push(Json{{"action", "show_fold_bar"}});
  content->foldedPointerExit(QPointF(174, 48));
  EXPECT_TRUE(heard().empty());
  content->foldedPointerExit(QPointF(175, 10));
  EXPECT_EQ(heard(), (std::vector<std::string>{"mouse_leave"}));
  // Expanding reports 3 and clears the fold.
  click(content->foldButton());
  EXPECT_EQ(heard(), (std::vector<std::string>{"3"}));
  EXPECT_FALSE(model().isFolded);
  EXPECT_EQ(model().winType, MRAIGCWinType::MRAIGCWinType_Max);
}

TEST_F(MeetingRoomAigcTest, TheFirstExitHoverShowsTheCloseGuideThenTooltips) {
  openContent();
  auto* content = shown<MrAigcContentPage>();
  hover(content->exitButton(), true);
  const auto first = heard();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].rfind(R"(show_close_guide {"show":true,"rect":{"left":)", 0), 0u) << first[0];
  // Leaving while the guide is pending hides nothing.
  hover(content->exitButton(), false);
  EXPECT_TRUE(heard().empty());
  clock.advance(5000);
  EXPECT_EQ(heard(), (std::vector<std::string>{R"(show_close_guide {"show":false})"}));
  hover(content->exitButton(), true);
  hover(content->exitButton(), false);
  EXPECT_EQ(heard(), (std::vector<std::string>{"tooltip Exit AI Insights", "hide_tooltip"}));
  // Every later main-page button takes the (long gone) guide down again first.
  click(content->joinButton());
  EXPECT_EQ(heard(), (std::vector<std::string>{R"(show_close_guide {"show":false})", "4"}));
}

TEST_F(MeetingRoomAigcTest, ANewInsightAnimatesAndMarksOnlyTheFoldedIcon) {
  openContent();
  auto* content = shown<MrAigcContentPage>();
  push(Json{{"action", "aigc_new"}});
  EXPECT_TRUE(model().isGenerating);
  EXPECT_FALSE(model().hasNewInsight);
  EXPECT_TRUE(content->statusAnimation().endsWith("meeting_room_genarete.json"));
  clock.advance(1000);
  EXPECT_FALSE(model().isGenerating);
  EXPECT_TRUE(content->statusAnimation().endsWith("meeting_room_listen.json"));
  push(Json{{"action", "show_fold_ball"}});
  push(Json{{"action", "aigc_new"}});
  clock.advance(1000);
  EXPECT_NE(content->redDot(), nullptr);
  push(Json{{"action", "show_normal"}});
  EXPECT_FALSE(model().hasNewInsight);
  EXPECT_FALSE(model().isFolded);
  EXPECT_EQ(content->redDot(), nullptr);
}

// The window shows what lies behind it around its pages: outside the ask
// and end cards' rounded corners, and beside the folded ball, which is the
// status icon alone.
TEST_F(MeetingRoomAigcTest, TheTopBarTitleStands40FromTheLeft) {
  openContent();
  for (const char* form : {"expanded", "folded bar"}) {
    SCOPED_TRACE(form);
    if (std::string(form) == "folded bar") push(Json{{"action", "show_fold_bar"}});
    auto* title = shown<MrAigcContentPage>()->findChild<QWidget*>("MrAigcTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x(), 40);
  }
}

TEST_F(MeetingRoomAigcTest, AroundItsPagesTheWindowIsClear) {
  const auto alphaAt = [this](QPoint at) {
    const QImage picture = page->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return qAlpha(picture.pixel(at));
  };
  EXPECT_EQ(alphaAt(QPoint(0, 0)), 0) << "the ask card's corner";
  EXPECT_EQ(alphaAt(QPoint(180, 2)), 255) << "the ask card";
  openContent();
  EXPECT_EQ(alphaAt(QPoint(0, 0)), 255) << "the expanded content page lies on white";
  push(Json{{"action", "show_fold_ball"}});
  page->resize(174, 48);
  clock.flush();
  ASSERT_NE(page->findChild<QWidget*>("MrAigcBall"), nullptr);
  EXPECT_EQ(alphaAt(QPoint(100, 24)), 0) << "beside the ball";
  EXPECT_EQ(alphaAt(QPoint(173, 47)), 0) << "beside the ball";
  push(Json{{"action", "show_fold_bar"}});
  EXPECT_EQ(alphaAt(QPoint(100, 2)), 255) << "the folded bar lies on white";
  push(Json{{"action", "conf_end"}, {"data", {{"enable_record", true}}}});
  page->resize(360, 158);
  clock.flush();
  EXPECT_EQ(alphaAt(QPoint(359, 157)), 0) << "the end card's corner";
}

// The end page's path line fits its strip: "Meeting home page" and "Smart
// record" stay whole and the conference name gives way, its tip whole.
TEST_F(MeetingRoomAigcTest, TheEndPagePathKeepsItsStepsWholeAndCutsTheName) {
  struct Case {
    const char* lang;
    std::string name;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"en", "Q3 review", false},
      {"en", "Quarterly budget review", true},
      {"en", "WWWWWWWWWWWWW", true},
      {"zh", "第三季度预算评审会议", false},
      {"zh", "第三季度预算评审会议第三季度预算", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.name);
    S::load(Locale{c.lang, {}, {}});
    page = std::make_unique<MeetingRoomAigcPage>(&bus);
    page->resize(360, 158);
    page->show();
    clock.runUntilIdle();
    push(Json{{"action", "set_conf_info"}, {"data", {{"conf_name", c.name}, {"conf_room_name", "R"}}}});
    push(Json{{"action", "conf_end"}, {"data", {{"enable_record", true}}}});
    auto* end = shown<MrAigcEndPage>();
    ASSERT_NE(end, nullptr);
    auto* record = end->findChild<QWidget*>("MrAigcEndRecord");
    ASSERT_NE(record, nullptr);
    const QWidget* strip = record->parentWidget();
    EXPECT_GE(record->width(), record->property("naturalWidth").toInt());
    for (QWidget* w : strip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!w->isHidden()) EXPECT_LE(w->x() + w->width(), strip->width());
    const QString name = QString::fromStdString(c.name);
    if (c.cut) {
      EXPECT_TRUE(end->nameText().endsWith("...")) << end->nameText().toStdString();
      EXPECT_TRUE(name.startsWith(end->nameText().chopped(3)));
      EXPECT_GT(end->nameText().size(), 3);
      EXPECT_EQ(end->nameTip(), name);
    } else {
      EXPECT_EQ(end->nameText(), name);
      EXPECT_EQ(end->nameTip(), QString());
    }
  }
  S::load(Locale{"en", {}, {}});
}

TEST_F(MeetingRoomAigcTest, TheEndPageCountsDownPausedWhileHovered) {
  push(Json{{"action", "conf_end"}, {"data", {{"enable_record", true}}}});
  auto* end = shown<MrAigcEndPage>();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->closeLabel(), "Close 5s");
  clock.advance(2000);
  EXPECT_EQ(end->closeLabel(), "Close 3s");
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(end, &enter);
  clock.advance(10000);
  EXPECT_EQ(end->closeLabel(), "Close 3s");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(end, &leave);
  heard();
  clock.advance(3000);
  EXPECT_EQ(end->closeLabel(), "Close 0s");
  EXPECT_TRUE(heard().empty());
  clock.advance(1000);
  EXPECT_EQ(heard(), (std::vector<std::string>{"end_page_auto_close"}));
  clock.advance(5000);
  EXPECT_TRUE(heard().empty());
  click(end->findChild<QWidget*>("MrAigcEndClose"));
  click(end->findChild<QWidget*>("MrAigcCheck"));
  EXPECT_EQ(heard(), (std::vector<std::string>{"7", "6"}));
}

// "Check" on both pages is the meetings' gradient button: a 76 x 28 pill from
// #3377FF at its left to #8C66FF at its right.
TEST_F(MeetingRoomAigcTest, BothChecksAreTheSharedGradientButton) {
  const auto near = [](QRgb got, QRgb want) {
    return std::abs(qRed(got) - qRed(want)) <= 8 && std::abs(qGreen(got) - qGreen(want)) <= 8 &&
           std::abs(qBlue(got) - qBlue(want)) <= 8;
  };
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "end page" : "ask page");
    if (ended) push(Json{{"action", "conf_end"}, {"data", {{"enable_record", true}}}});
    QWidget* pageView = ended ? static_cast<QWidget*>(shown<MrAigcEndPage>())
                              : static_cast<QWidget*>(shown<MrAigcAskPage>());
    ASSERT_NE(pageView, nullptr);
    auto* check = pageView->findChild<QWidget*>("MrAigcCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->size(), QSize(76, 28));
    const QImage picture = check->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const int y = picture.height() / 2;
    // Inside the rounded ends, clear of the label in the middle.
    EXPECT_TRUE(near(picture.pixel(picture.width() * 12 / 76, y), qRgb(0x3F, 0x76, 0xFF)))
        << std::hex << picture.pixel(picture.width() * 12 / 76, y);
    EXPECT_TRUE(near(picture.pixel(picture.width() * 64 / 76, y), qRgb(0x80, 0x68, 0xFF)))
        << std::hex << picture.pixel(picture.width() * 64 / 76, y);
  }
}

TEST_F(MeetingRoomAigcTest, AMalformedMessageStopsWhereItFailsAndAnUnknownOneStillNotifies) {
  int notified = 0;
  model().addListener([&] { ++notified; });
  push(Json{{"action", "set_conf_info"}, {"data", {{"conf_name", "A"}, {"conf_room_name", "R"}}}});
  EXPECT_EQ(notified, 1);
  uncaught.clear();
  for (const std::string text :
       {R"({"action":"conf_end","data":{"enable_record":"yes"}})", R"({"data":{}})", "[1]",
        "not json", ""}) {
    SCOPED_TRACE(text);
    push(text);
  }
  EXPECT_EQ(uncaught.size(), 5u);
  EXPECT_EQ(model().pageName, "ask");
  EXPECT_EQ(notified, 1);
  // The name is read and taken before the room's value is found wrong.
  push(std::string(R"({"action":"set_conf_info","data":{"conf_name":"B","conf_room_name":5}})"));
  EXPECT_EQ(uncaught.size(), 6u);
  EXPECT_EQ(model().confName, "B");
  EXPECT_EQ(model().confRoomName, "R");
  EXPECT_EQ(notified, 1);
  push(Json{{"action", "something_new"}});
  EXPECT_EQ(notified, 2);
  // A flat message is its own data.
  push(Json{{"action", "set_conf_info"}, {"conf_name", "Flat"}, {"conf_room_name", "R2"}});
  EXPECT_EQ(model().confName, "Flat");
  uncaught.clear();
}

// The window sets the engine's layout scale from its own width as it builds.
TEST_F(MeetingRoomAigcTest, TheWindowSetsTheLayoutScaleFromItsWidth) {
  page.reset();
  Adapt::ratio = -1;
  page = std::make_unique<MeetingRoomAigcPage>(&bus);
  page->resize(360, 158);
  page->show();
  clock.runUntilIdle();
  EXPECT_DOUBLE_EQ(Adapt::ratio, 360.0 / 750 * 2);
  EXPECT_EQ(Adapt::mediaQueryData, QSizeF(360, 158));
  Adapt::ratio = -1;
}

// The user's pointer on the window: a button is tapped only where the press
// and the release both fall on it, every press lets the host drag the
// window, the exit button's first hover asks for the close guide, the folded
// ball and bar report the pointer, and the end page's countdown rests while
// the pointer is over it.
TEST_F(MeetingRoomAigcTest, PointerStepsThroughTheWindow) {
  const auto drags = [this] { return host.sentMessages("start_drag_window").size(); };
  window_events::Pointer pointer(*page);
  auto* ask = shown<MrAigcAskPage>();
  ASSERT_NE(ask, nullptr);
  QWidget* later = ask->findChild<QWidget*>("MrAigcLater");
  const QPointF empty(20, 120);
  host.clearSent();
  pointer.press(*later);
  pointer.release(*ask, empty);
  pointer.press(*ask, empty);
  pointer.release(*later);
  clock.flush();
  EXPECT_EQ(drags(), 2u);
  EXPECT_TRUE(heard().empty());
  EXPECT_NE(shown<MrAigcAskPage>(), nullptr);
  pointer.click(*ask->findChild<QWidget*>("MrAigcCheck"));
  clock.flush();
  EXPECT_EQ(drags(), 1u);
  EXPECT_EQ(heard(), (std::vector<std::string>{"0"}));
  auto* content = shown<MrAigcContentPage>();
  ASSERT_NE(content, nullptr);
  page->resize(306, 400);
  clock.flush();

  // The exit button: the first hover asks for the guide, at the button's
  // place in the window; leaving while it is pending hides nothing.
  pointer.move(*content, QPointF(150, 300));
  pointer.move(*content->exitButton());
  clock.flush();
  const QPoint exitAt = content->exitButton()->mapTo(page.get(), QPoint(0, 0));
  const auto guide = heard();
  ASSERT_EQ(guide.size(), 1u);
  ASSERT_EQ(guide[0].rfind("show_close_guide ", 0), 0u);
  const Json asked = Json::parse(guide[0].substr(17));
  EXPECT_EQ(asked["show"], true);
  EXPECT_EQ(asked["rect"]["left"].get<double>(), exitAt.x());
  EXPECT_EQ(asked["rect"]["top"].get<double>(), exitAt.y());
  EXPECT_EQ(asked["rect"]["width"].get<double>(), 28);
  EXPECT_EQ(asked["rect"]["height"].get<double>(), 28);
  pointer.move(*content, QPointF(150, 300));
  clock.flush();
  EXPECT_TRUE(heard().empty());
  // The fold button's tooltip on entering, gone on leaving.
  pointer.move(*content->foldButton());
  pointer.move(*content, QPointF(150, 300));
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"tooltip Collapse AI Insights", "hide_tooltip"}));
  // A press on the join button let go elsewhere joins nothing; a click does,
  // after the guide is taken down.
  pointer.press(*content->joinButton());
  pointer.release(*content, QPointF(150, 300));
  clock.flush();
  EXPECT_TRUE(heard().empty());
  pointer.click(*content->joinButton());
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{R"(show_close_guide {"show":false})", "4"}));
  pointer.move(*content, QPointF(150, 300));
  clock.flush();
  heard();

  // Folding: the pointer over the ball is not reported for 2 seconds.
  // (The button's tooltip goes with the button.)
  pointer.click(*content->foldButton());
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"tooltip Collapse AI Insights", "hide_tooltip",
                                               R"(show_close_guide {"show":false})", "2"}));
  push(Json{{"action", "show_fold_ball"}});
  page->resize(174, 48);
  clock.flush();
  pointer.move(*content, QPointF(20, 20));
  pointer.move(*content, QPointF(24, 24));
  clock.flush();
  EXPECT_TRUE(heard().empty());
  clock.advance(2000);
  pointer.move(*content, QPointF(20, 20));
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"mouse_enter"}));
  // The bar: leaving the window from inside its area is ignored.
  push(Json{{"action", "show_fold_bar"}});
  heard();
  pointer.move(*content, QPointF(100, 20));
  pointer.leave();
  clock.flush();
  EXPECT_TRUE(heard().empty());
  // Leaving it for a place beyond its area is the host's to hear: the
  // window system has the cursor there as it tells the window.
  pointer.move(*content, QPointF(100, 20));
  QCursor::setPos(content->mapToGlobal(QPoint(190, 20)));
  pointer.leave();
  clock.flush();
  EXPECT_EQ(heard(), (std::vector<std::string>{"mouse_leave"}));

  // The end page: the countdown rests while the pointer is over it.
  push(Json{{"action", "conf_end"}, {"data", {{"enable_record", true}}}});
  page->resize(360, 158);
  clock.flush();
  auto* end = shown<MrAigcEndPage>();
  ASSERT_NE(end, nullptr);
  clock.advance(1000);
  EXPECT_EQ(end->closeLabel(), "Close 4s");
  pointer.move(*end, QPointF(100, 60));
  clock.advance(5000);
  EXPECT_EQ(end->closeLabel(), "Close 4s");
  pointer.leave();
  clock.advance(1000);
  EXPECT_EQ(end->closeLabel(), "Close 3s");
  pointer.press(*end->findChild<QWidget*>("MrAigcEndClose"));
  pointer.release(*end, QPointF(100, 60));
  pointer.click(*end->findChild<QWidget*>("MrAigcEndClose"));
  clock.flush();
  std::vector<std::string> buttons;
  for (const auto& h : heard())
    if (std::isdigit(static_cast<unsigned char>(h[0]))) buttons.push_back(h);
  EXPECT_EQ(buttons, (std::vector<std::string>{"7"}));
}

}  // namespace
