// The guides over AI Notes: the AI insight, the "New" badge that follows a
// seen insight, and the join-mid-way guide; when each comes, that they never
// stand together, how they follow the button and what closing and using
// them leave behind. The notes they open are looked up on loopback.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>

#include "app/meeting/ai/conf_aigc/conf_aigc_normal_view.h"
#include "app/meeting/ai/conf_aigc/conf_guide_popup_ai_conclusion.h"
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"
#include "app/meeting/ai/conf_aigc/tests/scheduler_control_clock.h"
#include "app/meeting/bars/conf_guide_popup_join_mid_way.h"
#include "app/meeting/bars/tests/conf_tool_bar_fixture.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/services/asset_bundle.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "app/shell/controls/pointer_region.h"

namespace toolbar_testing {
namespace {

using meeting_testing::kMeetingCid;
using meeting_testing::kMeetingNumber;

class ConfToolBarNoteGuidesTest : public meeting_testing::WithMeetingWeb<ConfToolBarViewTest> {
 protected:
  ConfToolBarNoteGuidesTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    clock.runUntilIdle();
    host.clearSent();
  }

  static QRectF windowRect(QWidget* w) {
    return QRectF(w->mapTo(w->window(), QPoint(0, 0)), QSizeF(w->size()));
  }
  // An insight about a to-do of the user's, its item as the minutes' records
  // write it.
  ConfAIInsightGuide insight(const std::string& text, int contentId = 7,
                             ConfSubtitleType type = ConfSubtitleType::confAIGCInsightTODO) {
    ConfAIInsightGuide guide;
    guide.item = std::make_shared<const Json>(Json{{"type", "todo"},
                                                   {"content", "send the deck"},
                                                   {"aigcId", "a1"},
                                                   {"segmentId", "s2"},
                                                   {"contentId", contentId},
                                                   {"isAtMe", true},
                                                   {"deleted", false}});
    guide.type = type;
    guide.text = text;
    return guide;
  }
  ConfJoinMidWayGuide midWay() {
    ConfJoinMidWayGuide guide;
    guide.item = std::make_shared<const Json>(
        Json{{"type", "midwaySummary"}, {"aigcNo", "m3"}, {"status", 1}, {"deleted", false}});
    guide.topic = "Release plan";
    guide.recentText = "2 other topics";
    guide.userNames = "Alice";
    return guide;
  }
  static bool shown(const ConfGuidePopup* guide) { return guide && guide->isShown(); }
  // The insight pop-up's body, where its close icon and View are drawn.
  static QWidget* conclusionBody(ConfGuidePopup* guide) {
    return guide->entry()->findChild<QWidget*>("ConfGuidePopupAiConclusion");
  }
  static void clickClose(ConfGuidePopup* guide) {
    QWidget* body = conclusionBody(guide);
    pointer_events::click(body, QPointF(body->width() - 12 - 9.5, 19.5));
  }
  static void clickView(ConfGuidePopup* guide) {
    QWidget* body = conclusionBody(guide);
    pointer_events::click(body, QPointF(body->width() - 12 - 32, body->height() - 12 - 10));
  }
  std::vector<Json> notesOpened() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("conf_open_note_and_locate"))
      out.push_back(Json::parse(*m.params));
    return out;
  }
};

TEST_F(ConfToolBarNoteGuidesTest, TheInsightShowsOverNotesAndItsViewOpensTheNotesAtTheItem) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  QWidget* note = view->buttonView(ConfButton::note);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(view->insightGuide(), nullptr);

  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.runUntilIdle();
  ConfGuidePopupAiConclusion* guide = view->insightGuide();
  ASSERT_TRUE(shown(guide));
  EXPECT_EQ(guide->insightType(), ConfSubtitleType::confAIGCInsightTODO);
  EXPECT_EQ(guide->message().toStdString(), "@me: send the deck");
  EXPECT_EQ(guide->showRect(), windowRect(view->buttonView(ConfButton::note)));
  EXPECT_TRUE(logged("now showAIInsightGuide"));

  // A resize moves the same guide to the button.
  const QRectF wide = guide->showRect();
  view->resize(1100, ConfToolBar::kHeight);
  clock.runUntilIdle();
  ASSERT_EQ(view->insightGuide(), guide);
  EXPECT_EQ(guide->showRect(), windowRect(view->buttonView(ConfButton::note)));
  EXPECT_NE(guide->showRect(), wide);

  // View: the notes open at the item, the guide goes for good, both reports.
  host.clearSent();
  clickView(guide);
  // The notes are looked up on loopback: the clock must not jump past the request.
  clock.flush();
  EXPECT_EQ(view->insightGuide(), nullptr);
  EXPECT_TRUE(bar->insightGuideClosed());
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);
  const auto guideReports = reportsOf("20003.9.35");
  ASSERT_EQ(guideReports.size(), 1u);
  // Both under the report's conference id.
  EXPECT_EQ(guideReports[0]["id"], ZelkBaseReport::getReportCid());
  const auto noteReports = reportsOf("20010.1.32");
  ASSERT_EQ(noteReports.size(), 1u);
  EXPECT_EQ(noteReports[0]["source"], "4");
  EXPECT_EQ(noteReports[0]["cid"], ZelkBaseReport::getReportCid());
  ASSERT_TRUE(until([&] { return !notesOpened().empty(); }));
  // At the item's place: its locate descriptor.
  EXPECT_EQ(
      notesOpened()[0]["aigcModel"],
      (Json{{"type", "todo"}, {"aigcId", "a1"}, {"segmentId", "s2"}, {"aigc_content_id", 7}}));
  EXPECT_TRUE(bar->selectNote());
}

TEST_F(ConfToolBarNoteGuidesTest, AfterAClosedInsightOnlyTheNewBadgeComesAndNotWhileNotesAreOpen) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->insightGuide()));
  host.clearSent();
  clickClose(view->insightGuide());
  clock.runUntilIdle();
  EXPECT_EQ(view->insightGuide(), nullptr);
  EXPECT_TRUE(bar->insightGuideClosed());
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(view->summaryMiniGuide(), nullptr);

  // The next insight (the holder marks it brief) shows only the badge.
  bar->setConfAIInsightGuide(insight("", 8, ConfSubtitleType::confAIGCInsightMini));
  clock.runUntilIdle();
  EXPECT_EQ(view->insightGuide(), nullptr);
  ConfGuidePopup* badge = view->summaryMiniGuide();
  ASSERT_TRUE(shown(badge));
  EXPECT_EQ(badge->text.toStdString(), S().conf_aigc_type_mini());
  EXPECT_EQ(badge->style, ConfGuidePopupStyle::longText);
  EXPECT_EQ(badge->arrowDirection, ArrowDirection::none);
  EXPECT_FALSE(badge->showClose);
  EXPECT_TRUE(badge->forceCloseButtonDismiss);
  EXPECT_EQ(badge->anchorPadding, -22);
  QRectF at = windowRect(view->buttonView(ConfButton::note));
  at.setLeft(at.left() + 50);
  EXPECT_EQ(badge->showRect(), at);
  EXPECT_TRUE(logged("now _showConfAISummaryGuideMini"));
  // No timer takes it: it waits for the notes.
  clock.advance(60000);
  EXPECT_TRUE(shown(view->summaryMiniGuide()));

  // On a resize the same badge follows the button.
  view->resize(1200, ConfToolBar::kHeight);
  clock.runUntilIdle();
  ASSERT_EQ(view->summaryMiniGuide(), badge);
  EXPECT_EQ(badge->showRect(), windowRect(view->buttonView(ConfButton::note)).translated(50, 0));

  // Opening the notes closes it; while they are open a new insight brings none.
  bar->setSelectNote(true);
  clock.runUntilIdle();
  EXPECT_EQ(view->summaryMiniGuide(), nullptr);
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);
  bar->setConfAIInsightGuide(insight("", 9, ConfSubtitleType::confAIGCInsightMini));
  clock.runUntilIdle();
  EXPECT_EQ(view->summaryMiniGuide(), nullptr);
}

// Each build of AI Notes (here with the whole bar, as a button comes onto
// it) shows its guide or the badge anew; a resize only moves the one on
// screen.
TEST_F(ConfToolBarNoteGuidesTest, EachBuildOfNotesShowsItsGuideAnewAndAResizeOnlyMovesIt) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  const auto count = [this](const std::string& line) {
    return std::count_if(logs.begin(), logs.end(), [&line](const std::string& l) {
      return l.find(line) != std::string::npos;
    });
  };
  const std::string insightLine = "now showAIInsightGuide";
  const std::string badgeLine = "now _showConfAISummaryGuideMini";
  bool coding = false;
  const auto buildAgain = [&] {
    coding = !coding;
    bar->setShowCodingBtn(coding);
    clock.runUntilIdle();
  };

  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->insightGuide()));
  EXPECT_EQ(count(insightLine), 1);
  buildAgain();
  ASSERT_TRUE(shown(view->insightGuide()));
  EXPECT_EQ(count(insightLine), 2);
  EXPECT_EQ(view->insightGuide()->showRect(), windowRect(view->buttonView(ConfButton::note)));
  view->resize(1100, ConfToolBar::kHeight);
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->insightGuide()));
  EXPECT_EQ(count(insightLine), 2);
  EXPECT_EQ(view->insightGuide()->showRect(), windowRect(view->buttonView(ConfButton::note)));

  // Once the user closed one, the badge.
  clickClose(view->insightGuide());
  clock.runUntilIdle();
  bar->setConfAIInsightGuide(insight("", 9, ConfSubtitleType::confAIGCInsightMini));
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->summaryMiniGuide()));
  EXPECT_EQ(count(badgeLine), 1);
  buildAgain();
  ASSERT_TRUE(shown(view->summaryMiniGuide()));
  EXPECT_EQ(count(badgeLine), 2);
  view->resize(1300, ConfToolBar::kHeight);
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->summaryMiniGuide()));
  EXPECT_EQ(count(badgeLine), 2);
  EXPECT_EQ(view->summaryMiniGuide()->showRect(),
            windowRect(view->buttonView(ConfButton::note)).translated(50, 0));
  EXPECT_EQ(count(insightLine), 2);
}

TEST_F(ConfToolBarNoteGuidesTest, TheJoinMidWayGuideAndTheInsightNeverStandTogether) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->insightGuide()));

  // What was said before the user joined replaces the insight.
  bar->setConfJoinMidWayGuide(midWay());
  clock.runUntilIdle();
  ConfGuidePopupJoinMidWay* guide = view->midWayGuide();
  ASSERT_TRUE(shown(guide));
  EXPECT_EQ(view->insightGuide(), nullptr);
  EXPECT_EQ(guide->topic(), QString("Release plan"));
  EXPECT_EQ(guide->recentText(), QString("2 other topics"));
  EXPECT_EQ(guide->mentionText(), QString("Alice"));
  EXPECT_EQ(guide->showRect(), windowRect(view->buttonView(ConfButton::note)));
  // A new insight while it is pending still leaves one guide on screen.
  bar->setConfAIInsightGuide(insight("@me: book the room", 10));
  clock.runUntilIdle();
  EXPECT_NE(shown(view->insightGuide()), shown(view->midWayGuide()));

  // Its close icon drops the pending guide; the insight may come again.
  ASSERT_TRUE(shown(view->midWayGuide()));
  QWidget* close =
      view->midWayGuide()->entry()->findChild<QWidget*>("ConfGuidePopupJoinMidWayClose");
  ASSERT_NE(close, nullptr);
  pointer_events::click(close);
  clock.runUntilIdle();
  EXPECT_FALSE(bar->confJoinMidWayGuide());
  EXPECT_EQ(view->midWayGuide(), nullptr);
  bar->notifyListeners();
  clock.runUntilIdle();
  EXPECT_TRUE(shown(view->insightGuide()));
  EXPECT_EQ(view->midWayGuide(), nullptr);
}

TEST_F(ConfToolBarNoteGuidesTest, ViewingTheJoinMidWayGuideOpensTheNotesAndReportsTheTimer) {
  for (bool timerRunning : {false, true}) {
    SCOPED_TRACE(timerRunning ? "within the join-mid-way time" : "after it");
    current(ConfClientStatus::onGoing);
    // A stand-in for the running timer: the virtual clock would run a real one out.
    bar->setJoinMidWayTimer(timerRunning ? 424242 : 0);
    auto view = makeBar(1440);
    bar->setConfJoinMidWayGuide(midWay());
    clock.runUntilIdle();
    ASSERT_TRUE(shown(view->midWayGuide()));
    host.clearSent();
    QWidget* open =
        view->midWayGuide()->entry()->findChild<QWidget*>("ConfGuidePopupJoinMidWayView");
    ASSERT_NE(open, nullptr);
    pointer_events::click(open);
    clock.flush();
    EXPECT_EQ(view->midWayGuide(), nullptr);
    EXPECT_FALSE(bar->confJoinMidWayGuide());
    const auto noteReports = reportsOf("20010.1.32");
    ASSERT_EQ(noteReports.size(), 1u);
    EXPECT_EQ(noteReports[0]["source"], "6");
    const auto timerReports = reportsOf("20010.1.36");
    ASSERT_EQ(timerReports.size(), timerRunning ? 1u : 0u);
    if (timerRunning) EXPECT_EQ(timerReports[0]["source"], "3");
    ASSERT_TRUE(until([&] { return !notesOpened().empty(); }));
    EXPECT_EQ(notesOpened()[0]["aigcModel"], (Json{{"type", "midwaySummary"}, {"id", "m3"}}));
    bar->setJoinMidWayTimer(0);
    bar->setSelectNote(false);
    clock.runUntilIdle();
  }
}

TEST_F(ConfToolBarNoteGuidesTest, NotesMovingIntoTheMoreMenuOrTheSmallStyleCloseTheirGuides) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->insightGuide()));
  // Too narrow for AI Notes: the guide goes and no insight is pending.
  view->resize(500, ConfToolBar::kHeight);
  clock.runUntilIdle();
  ASSERT_EQ(view->buttonView(ConfButton::note), nullptr);
  EXPECT_EQ(view->insightGuide(), nullptr);
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);

  // The join-mid-way guide is dropped from the holder too.
  view->resize(1440, ConfToolBar::kHeight);
  clock.runUntilIdle();
  bar->setConfJoinMidWayGuide(midWay());
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->midWayGuide()));
  view->resize(500, ConfToolBar::kHeight);
  clock.runUntilIdle();
  EXPECT_EQ(view->midWayGuide(), nullptr);
  EXPECT_FALSE(bar->confJoinMidWayGuide());

  // The small style hides the bar: every note guide goes, nothing moves.
  view->resize(1440, ConfToolBar::kHeight);
  bar->setConfJoinMidWayGuide(midWay());
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->midWayGuide()));
  view->hide();
  clock.runUntilIdle();
  EXPECT_EQ(view->midWayGuide(), nullptr);
  view->resize(1300, ConfToolBar::kHeight);
  clock.runUntilIdle();
  EXPECT_EQ(view->midWayGuide(), nullptr);
}

TEST_F(ConfToolBarNoteGuidesTest, TheWindowsCloseAllCallbackAndTheBarsEndClearTheGuides) {
  current(ConfClientStatus::onGoing);
  EXPECT_FALSE(bar->closeAllGuides);
  auto view = makeBar(1440);
  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->insightGuide()));
  ASSERT_TRUE(bar->closeAllGuides);
  bar->closeAllGuides();
  clock.runUntilIdle();
  EXPECT_EQ(view->insightGuide(), nullptr);
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);
  // The bar's end drops the holder's join-mid-way guide; the slot then does nothing.
  bar->setConfJoinMidWayGuide(midWay());
  clock.runUntilIdle();
  view.reset();
  EXPECT_FALSE(bar->confJoinMidWayGuide());
  bar->setConfAIInsightGuide(insight("@me: later"));
  bar->closeAllGuides();
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confAIGCInsightTODO);
}

TEST_F(ConfToolBarNoteGuidesTest, ANoteClickClosesItsGuidesBeforeTheNotesOpen) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  bar->setConfJoinMidWayGuide(midWay());
  clock.runUntilIdle();
  ASSERT_TRUE(shown(view->midWayGuide()));
  auto* note = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(ConfButton::note));
  ASSERT_NE(note, nullptr);
  pointer_events::click(note);
  EXPECT_EQ(view->midWayGuide(), nullptr);
  EXPECT_FALSE(bar->confJoinMidWayGuide());
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);
  // The click goes on to the notes.
  ASSERT_TRUE(until([&] { return bar->selectNote(); }));

  // Open notes with nothing new since: a guide that arrives is closed at once,
  // one that arrived after they opened stays.
  bar->setConfAIInsightGuide(insight("@me: send the deck"));
  clock.flush();
  EXPECT_EQ(view->insightGuide(), nullptr);
  EXPECT_EQ(bar->confAIInsightGuide().type, ConfSubtitleType::confSubtitleTypeOther);
  bar->setNoteGuidePending(true);
  bar->setConfAIInsightGuide(insight("@me: book the room", 11));
  clock.flush();
  EXPECT_TRUE(shown(view->insightGuide()));
}

TEST_F(ConfToolBarNoteGuidesTest, EachNoteGuideStandsAboveAiNotesInsideTheWindow) {
  current(ConfClientStatus::onGoing);
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    S::load(Locale{lang, std::nullopt, std::nullopt});
    struct Step {
      const char* name;
      std::function<void()> bring;
      std::function<ConfGuidePopup*(ConfToolBar&)> guide;
      const char* box;
    };
    const Step steps[] = {
        {"insight", [&] { bar->setConfAIInsightGuide(insight("@me: send the deck to the board")); },
         [](ConfToolBar& v) -> ConfGuidePopup* { return v.insightGuide(); },
         "ConfGuidePopupAiConclusion"},
        {"mid-way", [&] { bar->setConfJoinMidWayGuide(midWay()); },
         [](ConfToolBar& v) -> ConfGuidePopup* { return v.midWayGuide(); },
         "ConfGuidePopupJoinMidWay"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      QWidget frame;
      frame.resize(1440, 420);
      auto* view = new ConfToolBar(bar, {}, &frame);
      view->setGeometry(0, 420 - ConfToolBar::kHeight, 1440, ConfToolBar::kHeight);
      frame.show();
      clock.runUntilIdle();
      step.bring();
      clock.runUntilIdle();
      ConfGuidePopup* guide = step.guide(*view);
      ASSERT_TRUE(shown(guide));
      QWidget* drawn = guide->entry()->findChild<QWidget*>(step.box);
      ASSERT_NE(drawn, nullptr);
      const QRect box(drawn->mapTo(&frame, QPoint(0, 0)), drawn->size());
      EXPECT_TRUE(frame.rect().contains(box)) << box.x() << "," << box.y();
      const QRectF note = windowRect(view->buttonView(ConfButton::note));
      EXPECT_LE(box.bottom(), note.top());
      // Over the button, kept inside the window's right edge.
      EXPECT_LE(box.left(), note.left());
      EXPECT_GE(box.right(), note.right());
      if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
        renderWidget(&frame).save(QString("%1/tool-bar-%2-guide-%3.png").arg(dir, step.name, lang),
                                  "PNG");
      delete view;
      bar->setConfJoinMidWayGuide(std::nullopt);
      bar->resetConfAIInsightGuideType();
    }
  }
}

// The AI Insights button's one-shot animation, played from its file in the
// engine: its end, and not before, gives the bar's state back its rest.
TEST_F(ConfToolBarViewTest, TheOneShotAiAnimationsEndClearsItAfterThePlayedFile) {
  aigc_testing::SchedulerControlClock controlClock;
  ScopedControlClock useClock(&controlClock);
  current(ConfClientStatus::onGoing);
  struct Case {
    AIGCButtonState state;
    AIGCAnimation animation;
    QString file, rest;
  };
  const QString folder = "images/meeting/toolbar/";
  const Case cases[] = {
      {AIGCButtonState::on, AIGCAnimation::start, folder + "videoconf_toorbar_aigc_start.json",
       folder + "videoconf_toorbar_aigc_listen.json"},
      {AIGCButtonState::off, AIGCAnimation::stop, folder + "videoconf_toorbar_aigc_stop.json",
       ConfAigcNormalView::kImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    bar->setIsShowAIGCEntry(true);
    bar->setAigcState(c.state);
    bar->setAigcAnimation(AIGCAnimation::none);
    auto view = makeBar(1440);
    auto* button = dynamic_cast<_ConfToolBarAIGCBtnState*>(view->buttonView(ConfButton::aigc));
    ASSERT_NE(button, nullptr);
    // The change reaches the button in this frame; its clock has not moved.
    bar->setAigcAnimation(c.animation);
    clock.advance(0);
    ASSERT_EQ(view->buttonView(ConfButton::aigc), button);
    EXPECT_EQ(button->shownAsset(), c.file);
    // The player read the file: its length is the file's frames over its rate.
    auto* player = button->findChild<LottieAssetView*>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->loaded());
    QFile file(AssetBundle::filePath(c.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json json = Json::parse(file.readAll().toStdString());
    const double length =
        (json["op"].get<double>() - json["ip"].get<double>()) / json["fr"].get<double>() * 1000;
    EXPECT_NEAR(player->durationMs(), length, 1);
    ASSERT_GT(length, 40);
    clock.advance(static_cast<int64_t>(length) - 20);
    EXPECT_EQ(bar->aigcAnimation(), c.animation);
    EXPECT_GT(player->currentFrame(), 0u);
    clock.advance(40);
    EXPECT_EQ(bar->aigcAnimation(), AIGCAnimation::none);
    clock.advance(50);
    // The same button rests, and the animation does not start over.
    ASSERT_EQ(view->buttonView(ConfButton::aigc), button);
    EXPECT_EQ(button->shownAsset(), c.rest);
    clock.advance(static_cast<int64_t>(length) * 2);
    EXPECT_EQ(bar->aigcAnimation(), AIGCAnimation::none);
    EXPECT_EQ(button->shownAsset(), c.rest);
  }
}

// The guide itself, at the sizes its texts give it.
class ConfGuidePopupJoinMidWayTest : public ConfToolBarViewTest {};

TEST_F(ConfGuidePopupJoinMidWayTest, ItsSizeAndRowsFollowItsTextsAndLanguage) {
  struct Case {
    const char* lang;
    std::optional<QString> topic, recent, mention;
    double width, height;
    int rows;
  };
  const Case cases[] = {
      {"en", QString("Plan"), QString("2 other topics"), QString("Alice"), 320, 149, 3},
      {"en", QString("Plan"), QString("2 other topics"), std::nullopt, 320, 125, 2},
      {"en", QString("Plan"), QString(""), QString(""), 320, 125, 1},
      {"zh", QString("Plan"), QString("2 other topics"), QString("Alice"), 252, 149, 3},
      {"zh", std::nullopt, std::nullopt, QString("Alice"), 252, 149, 1},
  };
  QWidget frame;
  frame.resize(800, 400);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.rows));
    S::load(Locale{c.lang, std::nullopt, std::nullopt});
    ConfGuidePopupJoinMidWay guide(&frame, {}, c.topic, {}, c.recent, c.mention);
    EXPECT_EQ(guide.popupWidth, c.width);
    EXPECT_EQ(guide.popupHeight, c.height);
    guide.show(QRectF(300, 300, 66, 52));
    ASSERT_TRUE(guide.isShown());
    const auto rows = guide.entry()->findChildren<QWidget*>("ConfGuidePopupJoinMidWayRow");
    EXPECT_EQ(static_cast<int>(rows.size()), c.rows);
    for (QWidget* value : guide.entry()->findChildren<QWidget*>("ConfGuidePopupJoinMidWayValue")) {
      // Each row stays inside the guide's panel.
      EXPECT_LE(value
                    ->mapTo(guide.entry()->findChild<QWidget*>("ConfGuidePopupJoinMidWay"),
                            QPoint(value->width(), 0))
                    .x(),
                c.width - 4);
    }
  }
}

// The value keeps its whole box however long the label of its row is; the
// label gives way and is cut.
TEST_F(ConfGuidePopupJoinMidWayTest, ValuesKeepTheirBoxAndTheHeaderSpansTheRow) {
  struct Case {
    const char* lang;
    int width, valueWidth;
  };
  for (const Case& c : {Case{"en", 320, 200}, Case{"zh", 252, 142}}) {
    SCOPED_TRACE(c.lang);
    S::load(Locale{c.lang, std::nullopt, std::nullopt});
    QWidget frame;
    frame.resize(800, 400);
    ConfGuidePopupJoinMidWay guide(&frame, {}, QString("Plan"), {}, QString("2 other topics"),
                                   QString("Alice"));
    guide.show(QRectF(300, 300, 66, 52));
    ASSERT_TRUE(guide.isShown());
    auto* box = guide.entry()->findChild<QWidget*>("ConfGuidePopupJoinMidWay");
    ASSERT_NE(box, nullptr);
    const auto values = box->findChildren<QWidget*>("ConfGuidePopupJoinMidWayValue");
    ASSERT_EQ(values.size(), 3);
    for (QWidget* value : values) {
      EXPECT_EQ(value->width(), c.valueWidth);
      // The row: 8, the 4 wide bullet, 3, the label, 3, the value.
      const QRect label = value->parentWidget()->childrenRect();
      EXPECT_EQ(label.left(), 8);
      EXPECT_LE(value->mapTo(box, QPoint(value->width(), 0)).x(), c.width - 4);
    }
    // Header: the animation at the left edge, the title from its right side
    // to the close icon, which keeps 5 from the right edge.
    auto* title = box->findChild<QWidget*>("ConfGuidePopupJoinMidWayTitle");
    auto* close = box->findChild<QWidget*>("ConfGuidePopupJoinMidWayClose");
    ASSERT_TRUE(title && close);
    EXPECT_EQ(close->geometry(), QRect(c.width - 5 - 19, 2 + (30 - 19) / 2, 19, 19));
    EXPECT_EQ(title->geometry(), QRect(30, 2, c.width - 5 - 19 - 30, 30));
  }
}

TEST_F(ConfGuidePopupJoinMidWayTest, CloseRunsItsCallbackThenGoesAndViewOnlyCallsBack) {
  QWidget frame;
  frame.resize(800, 400);
  int closes = 0, views = 0, dismissals = 0;
  ConfGuidePopupJoinMidWay guide(
      &frame, [&] { ++closes; }, QString("Plan"), [&] { ++views; }, QString("2 other topics"),
      QString("Alice"));
  guide.dismissCallback = [&] { ++dismissals; };
  guide.show(QRectF(300, 300, 66, 52));
  // It waits for the user: no timer takes it.
  EXPECT_FALSE(guide.timerRunning());
  pointer_events::click(guide.entry()->findChild<QWidget*>("ConfGuidePopupJoinMidWayView"));
  EXPECT_EQ(views, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(guide.isShown());
  pointer_events::click(guide.entry()->findChild<QWidget*>("ConfGuidePopupJoinMidWayClose"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(dismissals, 1);
  EXPECT_FALSE(guide.isShown());
}

}  // namespace
}  // namespace toolbar_testing
