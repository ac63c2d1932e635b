// The guides over the tool bar's microphone and share buttons: when each
// comes, that it follows its button as the bar resizes, and what closing
// and using it leave behind.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdlib>
#include <map>

#include "app/meeting/ai/conf_aigc/conf_aigc_normal_view.h"
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"
#include "app/meeting/bars/conf_guide_noise_reduction.h"
#include "app/meeting/bars/conf_start_lum_share_guide.h"
#include "app/meeting/bars/tests/conf_tool_bar_fixture.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/business_extra.h"
#include "app/meeting/model/data/conference.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/testing/await_task.h"
#include "platform/engine/testing/window_events.h"

namespace toolbar_testing {
namespace {

using channels::EncodableValue;
using engine::testing::ScriptedHost;

// Against a preference store that keeps what it is given.
class ConfToolBarGuidesViewTest : public ConfToolBarViewTest {
 protected:
  // Stands in for the key-value preference channel with a map held by the fixture. Reads see
  // earlier writes within one test, so a bar that stores an answer and asks again later gets its
  // own answer back.
  ConfToolBarGuidesViewTest() {
    host.answerMethods("velacord/key_value", [this](const channels::MethodCall& call) {
      if (call.method == "get") {
        // A key that was never written is answered as a success with an empty value, not as an
        // error, so a bar under test sees a user who has no stored answer yet.
        auto it = store.find(call.arguments.as<std::string>());
        return ScriptedHost::MethodReply::success(it == store.end() ? EncodableValue()
                                                                    : it->second);
      }
      // The write arrives as a list, key first and value second. The value is kept as it came, so
      // tests compare it with an EncodableValue and not with a plain bool.
      if (call.method == "set") {
        const auto& args = call.arguments.as<channels::EncodableList>();
        store[args[0].as<std::string>()] = args[1];
        return ScriptedHost::MethodReply::success(EncodableValue(true));
      }
      // Methods other than get and set are refused and leave the map alone.
      return ScriptedHost::MethodReply::notImplemented();
    });
  }
  // The config is static and would outlive the test. Clearing it here, and not at the end of a
  // test body, also covers a test that a failed ASSERT leaves early; otherwise the next test would
  // start with the guide offered.
  ~ConfToolBarGuidesViewTest() override { VoipABTestConfig::noiseReductionConfig.reset(); }

  // The button's rectangle in the bar's window.
  static QRectF windowRect(QWidget* w) {
    // Maps to the top-level widget and not to the bar, which is the space showRect() is compared
    // in. For a bar that is its own window the two are the same; for a bar at the bottom of a 400
    // high frame, a button at the bar's top edge has its top at 400 - kHeight.
    return QRectF(w->mapTo(w->window(), QPoint(0, 0)), QSizeF(w->size()));
  }
  // Sends a left press and release straight to the widget at its centre, so a 40 by 30 button is
  // hit at (20, 15). sendEvent does no hit test, so a guide layer lying over the button does not
  // take the click, and both events are handled before this returns.
  static void click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The buttons still held after a release are none, hence NoButton here where the press has
    // LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }

  // The meeting names a document, which the holder offers to share.
  void offerDocument(Conference& conference) {
    // The extra goes onto the conference before the refresh, because the refresh is what makes the
    // holder look at it. Set afterwards, it would go unnoticed until another refresh.
    BusinessExtra extra;
    extra.docName = "Quarterly plan";
    extra.url = "https://docs.example.com/d/42";
    extra.docId = "42";
    conference.businessExtra = extra;
    bar->refreshStartLumShareGuide();
  }
  // An interview under way whose bar offers the code test.
  std::shared_ptr<Conference> interviewWithCodeTest() {
    // The conference is returned so that a test can change its meeting source later, which is how
    // the code test guide is made to go and come back.
    auto conference = current(ConfClientStatus::onGoing);
    conference->meetingSource = MeetingSource::interview;
    bar->setShowCodingBtn(true);
    return conference;
  }

  // Starts empty for each test, since gtest builds a new fixture object per test. Tests read it
  // directly to see what the bar has stored.
  std::map<std::string, EncodableValue> store;
};

// Takes one guide through its life: absent without the config, up once it is set, kept across
// rebuilds and a resize, then closed and not brought back by a later notice.
TEST_F(ConfToolBarGuidesViewTest, TheNoiseReductionGuideComesOnceAndFollowsTheMicrophone) {
  current(ConfClientStatus::onGoing);
  // Not offered: no guide.
  {
    // The inner scope destroys this bar before the config is set, so the guide seen below can only
    // belong to the second bar.
    auto view = makeBar(1440);
    EXPECT_EQ(view->noiseReductionGuide(), nullptr);
  }
  // Set before the bar is made: makeBar runs the clock until idle, and the guide is expected to be
  // up by the time it returns.
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  auto view = makeBar(1440);
  QWidget* mic = view->buttonView(ConfButton::microphone);
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(view->micKey().currentWidget(), mic);
  ConfGuideNoiseReduction* guide = view->noiseReductionGuide();
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(guide->isShown());
  EXPECT_EQ(guide->showRect(), windowRect(mic));
  const QRectF wide = guide->showRect();

  // Rebuilt buttons and a narrower bar keep the one guide, at the button.
  bar->notifyListeners();
  clock.runUntilIdle();
  EXPECT_EQ(view->noiseReductionGuide(), guide);
  view->resize(900, ConfToolBar::kHeight);
  clock.runUntilIdle();
  EXPECT_EQ(view->noiseReductionGuide(), guide);
  // The button is looked up again because the rebuild or the resize may have replaced the widget;
  // the earlier pointer must not be relied on.
  mic = view->buttonView(ConfButton::microphone);
  EXPECT_EQ(guide->showRect(), windowRect(mic));
  // Shows that the resize really moved or resized the button. Without this, the equality above
  // would also hold for a guide that stayed where it was over a button that never moved.
  EXPECT_NE(guide->showRect(), wide);

  // A tap beside it closes it for good: marked as shown for this user.
  guide->autoCloseCallback();
  clock.runUntilIdle();
  EXPECT_EQ(view->noiseReductionGuide(), nullptr);
  // at() throws on a missing key, so a write that never came fails the test, where the index
  // operator would quietly insert an empty value.
  EXPECT_EQ(store.at("ReductionGuideShowed:10001"), EncodableValue(true));
  // One more notice after the close, to show that the rebuild it may cause does not raise the
  // guide again.
  bar->notifyListeners();
  clock.runUntilIdle();
  EXPECT_EQ(view->noiseReductionGuide(), nullptr);
}

// The guide takes every press on the window; only a tap closes it: a press
// dragged away across the window does not, one that barely moves does.
TEST_F(ConfToolBarGuidesViewTest, EveryAnchoredButtonCarriesItsKey) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  // Holds pointers to the keys inside the bar, so the bar has to outlive this table. A new button
  // with a key needs a row here to be covered.
  const std::vector<std::pair<ConfButton, const ViewKey*>> keyed{
      {ConfButton::microphone, &view->micKey()}, {ConfButton::share, &view->shareKey()},
      {ConfButton::record, &view->recordKey()},  {ConfButton::chat, &view->chatKey()},
      {ConfButton::note, &view->noteKey()},      {ConfButton::summary, &view->summaryKey()},
      {ConfButton::more, &view->moreKey()}};
  for (const auto& [button, key] : keyed) {
    SCOPED_TRACE(static_cast<int>(button));
    EXPECT_EQ(key->currentWidget(), view->buttonView(button));
  }
  // The first loop alone would pass for a button that is missing on both sides, since null equals
  // null. This one shows that the buttons exist, so the match above means something.
  for (const auto& [button, key] : keyed) {
    SCOPED_TRACE(static_cast<int>(button));
    EXPECT_NE(view->buttonView(button), nullptr);
  }
}

// Tries three gestures on the guide's layer: a long drag, a drag out and back, and a slightly
// shaky press. The first two must leave both the guide and the store untouched; the third closes
// the guide and stores the answer.
TEST_F(ConfToolBarGuidesViewTest, OnlyATapOnTheWindowClosesTheNoiseReductionGuide) {
  current(ConfClientStatus::onGoing);
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  auto view = makeBar(1440);
  ConfGuideNoiseReduction* guide = view->noiseReductionGuide();
  ASSERT_TRUE(guide && guide->isShown());
  QWidget* layer = guide->entry();
  window_events::Pointer pointer(*layer);
  // The press goes down at (100, 20) and comes up 300 to the right and 10 lower, far from where it
  // began.
  pointer.drag(*layer, {100, 20}, {400, 30});
  clock.runUntilIdle();
  ASSERT_EQ(view->noiseReductionGuide(), guide);
  EXPECT_TRUE(guide->isShown());
  // Uses count() because the key is expected to be absent here; at() would throw.
  EXPECT_FALSE(store.count("ReductionGuideShowed:10001"));
  // Out past the slop and back to where it went down: no tap either.
  pointer.move(*layer, {100, 20});
  pointer.press(*layer, {100, 20});
  // Goes 25 down and comes back to the start, so the distance between press and release is zero. A
  // check of the end points alone would take this for a tap; the path in between has to count.
  pointer.dragTo(*layer, {100, 20}, {100, 45}, 2);
  pointer.dragTo(*layer, {100, 45}, {100, 20}, 2);
  pointer.release(*layer, {100, 20});
  clock.runUntilIdle();
  ASSERT_EQ(view->noiseReductionGuide(), guide);
  // A press that moves a little is still a tap.
  pointer.press(*layer, {100, 20});
  // Moves 10 right and 4 down, a little under 11 in a straight line, and still counts as a tap,
  // while the 25 above does not. The allowed slop therefore has to lie between the two for this
  // test to pass.
  pointer.dragTo(*layer, {100, 20}, {110, 24}, 2);
  pointer.release(*layer, {110, 24});
  clock.runUntilIdle();
  EXPECT_EQ(view->noiseReductionGuide(), nullptr);
  EXPECT_EQ(store.at("ReductionGuideShowed:10001"), EncodableValue(true));
}

// The window grows in height alone: the bar keeps its width but moves down,
// and the guide follows its button all the same.
TEST_F(ConfToolBarGuidesViewTest, AWindowThatChangesHeightOnlyMovesTheGuidesWithTheBar) {
  current(ConfClientStatus::onGoing);
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  // The stretch takes up the spare height and keeps the bar at the bottom edge. Growing the window
  // from 600 to 700 then moves the bar down by 100 without touching its width or its own layout.
  column->addStretch(1);
  // The window is the parent and deletes the bar when it goes out of scope, so there is no delete
  // in this test.
  auto* view = new ConfToolBar(bar, {}, &window);
  column->addWidget(view);
  window.resize(1440, 600);
  window.show();
  clock.runUntilIdle();
  ConfGuideNoiseReduction* guide = view->noiseReductionGuide();
  ASSERT_TRUE(guide && guide->isShown());
  QWidget* mic = view->buttonView(ConfButton::microphone);
  EXPECT_EQ(guide->showRect(), windowRect(mic));
  // Cleared just before the resize, so that the log line checked at the end can come only from the
  // change of height and not from the first layout.
  logs.clear();
  window.resize(1440, 700);
  clock.runUntilIdle();
  EXPECT_EQ(view->width(), 1440);
  EXPECT_EQ(view->noiseReductionGuide(), guide);
  EXPECT_EQ(guide->showRect(), windowRect(mic));
  // An absolute check beside the relative one: the button starts at the bar's top edge, so at a
  // height of 700 the guide's rectangle must start at 700 - kHeight. It also proves that the
  // window did move the bar.
  EXPECT_EQ(guide->showRect().top(), 700 - ConfToolBar::kHeight);
  EXPECT_TRUE(logged("didChangeMetrics"));
}

// One click on the guide's setup control has to do four things: send the click report, ask the
// host for the settings panel, take the guide down and store it as shown.
TEST_F(ConfToolBarGuidesViewTest, SettingUpFromTheGuideReportsOpensTheAudioTabAndCloses) {
  auto conference = current(ConfClientStatus::onGoing);
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  auto view = makeBar(1440);
  ASSERT_TRUE(view->noiseReductionGuide() && view->noiseReductionGuide()->isShown());
  // The control is found by its object name below the guide's entry widget, so renaming it there
  // breaks this lookup and the ASSERT after it.
  QWidget* setup = view->noiseReductionGuide()->entry()->findChild<QWidget*>(
      "ConfGuideNoiseReductionSetup");
  ASSERT_NE(setup, nullptr);
  // Drops the messages sent while the guide came up, so the counts of exactly one below cover this
  // click alone.
  host.clearSent();
  click(setup);
  clock.runUntilIdle();
  const auto clicks = reportsOf("20003.9.64");
  ASSERT_EQ(clicks.size(), 1u);
  // The report carries the conference id as text, while the panel request further down carries it
  // as a number; the two checks differ on purpose.
  EXPECT_EQ(clicks[0]["cid"], std::to_string(conference->cid));
  const auto opened = host.sentMessages("openSettingPanel");
  ASSERT_EQ(opened.size(), 1u);
  const Json params = Json::parse(*opened[0].params);
  EXPECT_EQ(params["setting_type"], static_cast<int>(EConfSettingTab::audio));
  EXPECT_EQ(params["confData"]["cid"], conference->cid);
  EXPECT_EQ(view->noiseReductionGuide(), nullptr);
  EXPECT_EQ(store.at("ReductionGuideShowed:10001"), EncodableValue(true));
}

TEST_F(ConfToolBarGuidesViewTest, TheKnowledgeShareGuideWaitsForTheDocumentAndFollowsTheShareButton) {
  auto conference = current(ConfClientStatus::onGoing);
  auto content = ConfMainContentStateChangeNotifier::create();
  ConfToolBarWindow peers;
  // The lambda keeps its own shared copy of the notifier, so the bar can ask for it as long as the
  // bar lives.
  peers.mainContent = [content] { return content; };
  auto view = makeBar(1440, peers);
  EXPECT_EQ(view->lumShareGuide(), nullptr);

  // Raised alone, the guide waits for the share button's next build.
  offerDocument(*conference);
  // The flag is already set here, yet no guide follows even when the clock runs dry: the guide is
  // put up by a build of the share button, and nothing has caused one.
  ASSERT_TRUE(bar->startLumshareGuide());
  clock.runUntilIdle();
  EXPECT_EQ(view->lumShareGuide(), nullptr);
  // Sharing becomes possible and the holder raises the guide in the same
  // turn: the button is built once with both, the guide comes 50 ms after.
  bar->setShareEnable(false);
  bar->setStartLumshareGuide(false);
  clock.runUntilIdle();
  bar->setShareEnable(true);
  bar->refreshStartLumShareGuide();
  // Runs the waiting build without moving time, so the delay starts from a known point. The guide
  // must be missing after 49 ms more and present at 50.
  clock.advance(0);
  clock.advance(ConfToolBar::kGuideDelayMs - 1);
  EXPECT_EQ(view->lumShareGuide(), nullptr);
  clock.advance(1);
  ConfStartLumShareGuide* guide = view->lumShareGuide();
  ASSERT_TRUE(guide && guide->isShown());
  QWidget* share = view->buttonView(ConfButton::share);
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(guide->showRect(), windowRect(share));
  const QRectF wide = guide->showRect();
  view->resize(1000, ConfToolBar::kHeight);
  clock.runUntilIdle();
  EXPECT_EQ(view->lumShareGuide(), guide);
  EXPECT_EQ(guide->showRect(), windowRect(view->buttonView(ConfButton::share)));
  EXPECT_NE(guide->showRect(), wide);

  // The small style hides the bar: the guide goes, and comes back after.
  view->hide();
  clock.runUntilIdle();
  // Hiding drops the guide, so the old pointer is not used again; it is fetched anew once the bar
  // is back.
  EXPECT_EQ(view->lumShareGuide(), nullptr);
  view->show();
  clock.runUntilIdle();
  guide = view->lumShareGuide();
  ASSERT_TRUE(guide && guide->isShown());

  content->dispose();
}

// The user closes the guide in the meeting window: while the holder still
// offers it, the share button's next build brings it again, 50 ms later.
TEST_F(ConfToolBarGuidesViewTest, AClosedKnowledgeShareGuideComesAgainWhileOffered) {
  // The document is offered before the bar exists, so the first build of the share button already
  // brings the guide.
  auto conference = current(ConfClientStatus::onGoing);
  offerDocument(*conference);
  auto content = ConfMainContentStateChangeNotifier::create();
  QWidget frame;
  frame.resize(1000, 400);
  ConfToolBarWindow peers;
  peers.mainContent = [content] { return content; };
  auto* view = new ConfToolBar(bar, peers, &frame);
  // Places the bar at the bottom of a 400 high frame. The room above it lets the guide and its
  // close button be drawn inside the window, where the pointer can reach them.
  view->setGeometry(0, 400 - ConfToolBar::kHeight, 1000, ConfToolBar::kHeight);
  frame.show();
  clock.runUntilIdle();
  window_events::Pointer pointer(frame);
  // A failed ASSERT in here leaves the lambda, not the whole test, and it needs the lambda to
  // return nothing. It takes the guide from the bar on every call, since the one closed before may
  // be gone.
  const auto closeShown = [&] {
    ConfStartLumShareGuide* guide = view->lumShareGuide();
    ASSERT_TRUE(guide && guide->isShown());
    QWidget* close = guide->entry()->findChild<QWidget*>("ConfStartLumShareClose");
    ASSERT_NE(close, nullptr);
    pointer.click(*close);
    clock.runUntilIdle();
    // Accepts both outcomes of a close: the bar may give up the guide or keep one that is no
    // longer shown.
    EXPECT_FALSE(view->lumShareGuide() && view->lumShareGuide()->isShown());
  };
  closeShown();

  // Changes the share button's look, which forces a build while the offer still stands. The guide
  // is then due after the usual delay, absent at 49 ms and up at 50.
  bar->setSelectShareArrow(true);
  clock.advance(0);
  clock.advance(ConfToolBar::kGuideDelayMs - 1);
  EXPECT_FALSE(view->lumShareGuide() && view->lumShareGuide()->isShown());
  clock.advance(1);
  ConfStartLumShareGuide* again = view->lumShareGuide();
  ASSERT_TRUE(again && again->isShown());
  EXPECT_EQ(again->showRect(), windowRect(view->buttonView(ConfButton::share)));

  // No longer offered: the next build brings none.
  closeShown();
  // The offer is withdrawn before the button changes, so the build that follows already finds it
  // gone. In the other order a build could still see the offer.
  bar->setStartLumshareGuide(false);
  bar->setSelectShareArrow(false);
  clock.runUntilIdle();
  EXPECT_FALSE(view->lumShareGuide() && view->lumShareGuide()->isShown());
  content->dispose();
}

// The small style hides the bar while its guides wait to come: none comes
// over the hidden bar, and each comes with the bar once it is back.
TEST_F(ConfToolBarGuidesViewTest, NoGuideComesOverABarHiddenWhileItWaits) {
  // Sets up the conditions for three guides at once, so one hide tests them together.
  auto conference = interviewWithCodeTest();
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  auto content = ConfMainContentStateChangeNotifier::create();
  offerDocument(*conference);
  ASSERT_TRUE(bar->startLumshareGuide());
  ConfToolBarWindow peers;
  peers.mainContent = [content] { return content; };
  // Built by hand because makeBar runs the clock until idle, which would bring the guides up
  // before the bar could be hidden.
  auto view = std::make_unique<ConfToolBar>(bar, std::move(peers));
  view->resize(1440, ConfToolBar::kHeight);
  view->show();
  // The button is there before the clock has run, so the hide that follows falls between the build
  // and the guides it leads to.
  ASSERT_NE(view->buttonView(ConfButton::microphone), nullptr);
  view->hide();
  // Lets every pending wait run out while the bar is hidden; a guide that did not check for the
  // hidden bar would come up here.
  clock.runUntilIdle();
  EXPECT_EQ(view->noiseReductionGuide(), nullptr);
  EXPECT_EQ(view->lumShareGuide(), nullptr);
  EXPECT_EQ(view->codeReviewGuide(), nullptr);
  view->show();
  clock.runUntilIdle();
  EXPECT_TRUE(view->noiseReductionGuide() && view->noiseReductionGuide()->isShown());
  EXPECT_TRUE(view->lumShareGuide() && view->lumShareGuide()->isShown());
  EXPECT_TRUE(view->codeReviewGuide() && view->codeReviewGuide()->isShown());
  // The bar goes first, then the notifier it was given is disposed.
  view.reset();
  content->dispose();
}

// Shows that the guide depends on the meeting source as it is when the button is built, and that
// its close button ends it for later bars too through the store.
TEST_F(ConfToolBarGuidesViewTest, TheCodeTestGuideShowsInInterviewsUntilClosedOnce) {
  auto conference = interviewWithCodeTest();
  auto view = makeBar(1440);
  QWidget* coding = view->buttonView(ConfButton::coding);
  ASSERT_NE(coding, nullptr);
  ConfGuidePopup* guide = view->codeReviewGuide();
  ASSERT_TRUE(guide && guide->isShown());
  EXPECT_EQ(guide->text.toStdString(), S().conf_assetment_guide_tips());
  EXPECT_EQ(guide->showRect(), windowRect(coding));
  // It waits for its close button, not for a timer.
  clock.advance(60000);
  EXPECT_TRUE(guide->isShown());

  // A notice that leaves the button as it was builds nothing.
  conference->meetingSource = MeetingSource::instant;
  bar->notifyListeners();
  clock.runUntilIdle();
  EXPECT_TRUE(view->codeReviewGuide() && view->codeReviewGuide()->isShown());
  // Built again outside an interview it goes; built in one it returns.
  bar->setSelectCoding(true);
  clock.runUntilIdle();
  EXPECT_FALSE(view->codeReviewGuide() && view->codeReviewGuide()->isShown());
  conference->meetingSource = MeetingSource::interview;
  bar->setSelectCoding(false);
  clock.runUntilIdle();
  guide = view->codeReviewGuide();
  ASSERT_TRUE(guide && guide->isShown());

  // Closed once, it is stored as not wanted and stays away.
  QWidget* close = guide->entry()->findChild<QWidget*>("ConfGuidePopupClose");
  ASSERT_NE(close, nullptr);
  click(close);
  clock.runUntilIdle();
  EXPECT_TRUE(bar->codeReviewGuideClosed());
  // The stored sense is the reverse of the noise reduction key: false means the guide is no longer
  // needed, whereas there true means it was shown.
  EXPECT_EQ(store.at("codeReviewGuideNeedShow"), EncodableValue(false));
  bar->notifyListeners();
  clock.runUntilIdle();
  EXPECT_FALSE(view->codeReviewGuide() && view->codeReviewGuide()->isShown());
  // A new holder still reads the stored answer.
  EXPECT_FALSE(engine::testing::awaitTask(
      clock, ConfToolBarStateChangeNotifier::getCodeReviewGuideNeedShow()));
}

TEST_F(ConfToolBarGuidesViewTest, ACodeTestClickClosesItsGuideBeforeTheButtonActs) {
  interviewWithCodeTest();
  auto view = makeBar(1440);
  QWidget* coding = view->buttonView(ConfButton::coding);
  ASSERT_NE(coding, nullptr);
  ASSERT_TRUE(view->codeReviewGuide() && view->codeReviewGuide()->isShown());
  click(coding);
  // The clock has not run since the click, so the guide must be closed within the click itself and
  // not by a later rebuild. The stored answer is checked after the clock has run.
  EXPECT_EQ(view->codeReviewGuide(), nullptr);
  // Used once, the button wants the guide no more: the next look finds that.
  clock.runUntilIdle();
  EXPECT_EQ(store.at("codeReviewGuideNeedShow"), EncodableValue(false));
  bar->notifyListeners();
  clock.runUntilIdle();
  EXPECT_FALSE(view->codeReviewGuide() && view->codeReviewGuide()->isShown());
}

// Measures the drawn boxes of two guides in a real frame: inside the window, and ending above the
// button they point at.
TEST_F(ConfToolBarGuidesViewTest, BothGuidesStandAboveTheirButtonsInsideTheWindow) {
  auto conference = current(ConfClientStatus::onGoing);
  offerDocument(*conference);
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"guide_show_num", 1}};
  auto content = ConfMainContentStateChangeNotifier::create();
  QWidget frame;
  frame.resize(1000, 400);
  ConfToolBarWindow peers;
  peers.mainContent = [content] { return content; };
  auto* view = new ConfToolBar(bar, peers, &frame);
  view->setGeometry(0, 400 - ConfToolBar::kHeight, 1000, ConfToolBar::kHeight);
  frame.show();
  clock.runUntilIdle();
  // One row per guide: the popup, the object name of its drawn box, and the button it belongs to.
  struct Shown {
    ConfGuidePopup* guide;
    const char* box;
    ConfButton button;
  };
  const std::vector<Shown> guides{
      {view->noiseReductionGuide(), "ConfGuideNoiseReduction", ConfButton::microphone},
      {view->lumShareGuide(), "ConfStartLumShareGuide", ConfButton::share}};
  for (const auto& [guide, name, button] : guides) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(guide && guide->isShown() && guide->entry());
    QWidget* drawn = guide->entry()->findChild<QWidget*>(name);
    ASSERT_NE(drawn, nullptr);
    // Maps the drawn box and not the guide's entry widget, which also takes presses beside the box
    // and so says nothing about where the box stands.
    const QRect box(drawn->mapTo(&frame, QPoint(0, 0)), drawn->size());
    EXPECT_TRUE(frame.rect().contains(box)) << box.x() << "," << box.y();
    // The bottom of a QRect is its last pixel row, y + height - 1: a box at 300 that is 40 high
    // gives 339, which passes for a button whose top is at 340.
    EXPECT_LE(box.bottom(), windowRect(view->buttonView(button)).top());
  }
  // Writes a picture only when the variable names a directory; a normal run leaves no file behind.
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    renderWidget(&frame).save(QString("%1/tool-bar-guides-en.png").arg(dir), "PNG");
  // Deleting a child widget takes it out of its parent, so the frame does not delete it a second
  // time. It is done here so that the bar is gone before the notifier is disposed.
  delete view;
  content->dispose();
}

}  // namespace
}  // namespace toolbar_testing

namespace toolbar_testing {
namespace {

// The hint is decided on each enter from three things: the microphone state, the waiting room
// status and the float page last shown. The table varies them one at a time from a row where the
// hint does come.
TEST_F(ConfToolBarGuidesViewTest, TheUnmuteHintComesOnlyOverAMutedMicrophoneOutsideMenusAndTheWaitingRoom) {
  current(ConfClientStatus::onGoing);
  auto room = ZelkMeetingWaitingRoomStatus::normal;
  ConfToolBarWindow peers;
  // Captured by reference, so changing the local later changes what the bar is told on the next
  // hover, without building a new bar.
  peers.waitingRoomStatus = [&room] { return room; };
  auto view = makeBar(1440, std::move(peers));
  auto& desktop = DesktopChannelManager::instance();
  // The manager is a process-wide instance. Its page is saved here and put back at the end, or
  // later tests would see the last page set in this one.
  const std::string previous = desktop.lastShownFloatPage;
  // One full hover: enter, note whether a hint is up, leave. Leaving within the helper means the
  // next case starts without a hint from the one before.
  auto hover = [&] {
    QWidget* mic = view->buttonView(ConfButton::microphone);
    pointer_events::enter(mic);
    const bool shown = view->unmuteHintGuide() && view->unmuteHintGuide()->isShown();
    pointer_events::leave(mic);
    EXPECT_EQ(view->unmuteHintGuide(), nullptr);  // leaving closes it
    return shown;
  };
  struct Case {
    MicState mic;
    ZelkMeetingWaitingRoomStatus room;
    std::string page;
    bool shown;
  };
  using W = ZelkMeetingWaitingRoomStatus;
  // The last row is the edge of the rule: the audio and camera menus hold the hint back, but the
  // share menu does not.
  const Case cases[] = {
      {MicState::off, W::normal, "blank", true},
      {MicState::on, W::normal, "blank", false},
      {MicState::speaking, W::normal, "blank", false},
      {MicState::off, W::calleeWaiting, "blank", false},
      {MicState::off, W::linking, "blank", false},
      {MicState::off, W::normal, "conf_audio_menu", false},
      {MicState::off, W::normal, "conf_camera_menu", false},
      {MicState::off, W::normal, "conf_share_menu", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.mic) << " " << static_cast<int>(c.room)
                                    << " " << c.page);
    // The microphone state reaches the button through a build, so the clock has to run before the
    // hover. The room and the page are looked up at the hover and need no run.
    bar->setMicState(c.mic);
    clock.runUntilIdle();
    room = c.room;
    desktop.lastShownFloatPage = c.page;
    EXPECT_EQ(hover(), c.shown);
  }
  desktop.lastShownFloatPage = "blank";
  room = W::normal;
  bar->setMicState(MicState::off);
  clock.runUntilIdle();

  // Its look: the short style, 28 high, 8 inside each end, the small arrow, at the button.
  QWidget* mic = view->buttonView(ConfButton::microphone);
  pointer_events::enter(mic);
  ConfGuidePopup* hint = view->unmuteHintGuide();
  ASSERT_TRUE(hint && hint->isShown());
  EXPECT_EQ(hint->style, ConfGuidePopupStyle::shortText);
  EXPECT_EQ(hint->text.toStdString(), S().conf_guide_toolbar_unmute());
  EXPECT_EQ(hint->popupHeight, 28);
  EXPECT_EQ(hint->padding, QMargins(8, 0, 8, 0));
  EXPECT_EQ(hint->arrowWidth, 12);
  EXPECT_EQ(hint->arrowHeight, 5);
  EXPECT_EQ(hint->showRect(), windowRect(mic));
  // The width is the measured text plus the padding of 8 at both ends, so a text 60 wide gives a
  // popup 76 wide.
  EXPECT_DOUBLE_EQ(hint->popupWidth, hint->calculateTextWidth(view.get(), hint->text).width() + 16);
  // A second enter replaces it: one hint at a time.
  pointer_events::enter(mic);
  ASSERT_NE(view->unmuteHintGuide(), nullptr);
  EXPECT_NE(view->unmuteHintGuide(), hint);
  desktop.lastShownFloatPage = previous;
}

TEST_F(ConfToolBarGuidesViewTest, TheAiInsightsButtonShowsItsStateHintAndWhereItsTapGoes) {
  // The menu is placed against the window and the screen.
  const channels::EncodableMap frame{{EncodableValue("left"), EncodableValue(0.0)},
                                     {EncodableValue("top"), EncodableValue(0.0)},
                                     {EncodableValue("width"), EncodableValue(1920.0)},
                                     {EncodableValue("height"), EncodableValue(1080.0)}};
  // Fixed answers for the host's geometry questions, with window and screen both 1920 by 1080, so
  // that opening the menu can run through.
  host.answerHostEvent("get_view_frame_on_screen", EncodableValue(frame));
  host.answerHostEvent("get_frame_of_screen", EncodableValue(frame));
  host.answerHostEvent("show_global_float_page", EncodableValue());
  current(ConfClientStatus::onGoing);
  bar->setAigcState(AIGCButtonState::off);
  bar->setIsShowAIGCEntry(false);
  auto view = makeBar(1440);
  // Without the entry the slot stays empty.
  EXPECT_EQ(view->buttonView(ConfButton::aigc), nullptr);
  bar->setIsShowAIGCEntry(true);
  clock.runUntilIdle();
  // The cast yields null both for a missing button and for a widget of another type, so the ASSERT
  // below covers the two together.
  auto* aigc = dynamic_cast<_ConfToolBarAIGCBtnState*>(view->buttonView(ConfButton::aigc));
  ASSERT_NE(aigc, nullptr);
  EXPECT_EQ(aigc->shownAsset(), ConfAigcNormalView::kImage);
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    view->grab().save(QString(dir) + "/tool-bar-aigc-off-en.png");
  // Counts the aigc menu alone: other float pages go out under the same message, and one without a
  // tag reads as an empty string and is not counted.
  auto menus = [&] {
    size_t n = 0;
    for (const auto& m : host.sentMessages("show_global_float_page"))
      n += Json::parse(*m.params)["param"].value("tag", "") == "aigc_menu";
    return n;
  };
  const QPointF middle(_ConfToolBarAIGCBtnState::kWidth / 2.0, _ConfToolBarAIGCBtnState::kHeight / 2.0);

  // Off: the hint, no tooltip; leaving, and a drag of the window, close it.
  host.clearSent();
  pointer_events::enter(aigc);
  ConfGuidePopup* hint = view->aigcHoverGuide();
  ASSERT_TRUE(hint && hint->isShown());
  EXPECT_EQ(hint->style, ConfGuidePopupStyle::longText);
  EXPECT_EQ(hint->text.toStdString(), S().conf_aigc_hover());
  EXPECT_EQ(hint->arrowDirection, ArrowDirection::none);
  EXPECT_FALSE(hint->showClose);
  EXPECT_TRUE(hint->forceCloseButtonDismiss);
  EXPECT_EQ(hint->anchorPadding, -18);
  EXPECT_EQ(hint->showRect(), windowRect(aigc));
  EXPECT_TRUE(host.sentMessages("show_tooltip").empty());
  pointer_events::leave(aigc);
  EXPECT_EQ(view->aigcHoverGuide(), nullptr);
  pointer_events::enter(aigc);
  ASSERT_NE(view->aigcHoverGuide(), nullptr);
  view->_startDragWindow();
  EXPECT_EQ(view->aigcHoverGuide(), nullptr);
  // Ends the hover that the window drag interrupted, so the next enter starts from a clean state.
  pointer_events::leave(aigc);

  // Off, tapped: the entry's click, not the menu; nothing while idle; the press never drags.
  host.clearSent();
  // The same click is made twice, first with the window idle and then not. Since the first leaves
  // no report, the single report found after the second can come only from that one.
  window->idle = true;
  pointer_events::click(aigc, middle);
  clock.runUntilIdle();
  EXPECT_TRUE(reportsOf("12001.2.26").empty());
  window->idle = false;
  pointer_events::click(aigc, middle);
  clock.runUntilIdle();
  ASSERT_EQ(reportsOf("12001.2.26").size(), 1u);
  EXPECT_EQ(reportsOf("12001.2.26")[0]["type"], "1");
  EXPECT_EQ(menus(), 0u);
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty());
  // The bar's own handling of the press took the mark back.
  EXPECT_FALSE(view->buttonPressed());
  pointer_events::leave(aigc);
  clock.runUntilIdle();

  // Turning on rebuilds the same button with the other pictures and closes a hint up.
  pointer_events::enter(aigc);
  ASSERT_NE(view->aigcHoverGuide(), nullptr);
  bar->setAigcState(AIGCButtonState::on);
  clock.runUntilIdle();
  EXPECT_EQ(view->aigcHoverGuide(), nullptr);
  pointer_events::leave(aigc);
  clock.runUntilIdle();
  // The widget stays the same across the change of state and only its picture differs, which is
  // why the pointer taken at the start can be used to the end.
  ASSERT_EQ(view->buttonView(ConfButton::aigc), aigc);
  EXPECT_EQ(aigc->shownAsset(), "images/meeting/toolbar/videoconf_toorbar_aigc_listen.json");

  // On: the tooltip instead of the hint, and the tap opens the menu.
  host.clearSent();
  pointer_events::enter(aigc);
  EXPECT_EQ(view->aigcHoverGuide(), nullptr);
  const auto tips = host.sentMessages("show_tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(Json::parse(*tips[0].params)["tips"], S().conf_toolbar_aigc_tips());
  pointer_events::leave(aigc);
  EXPECT_FALSE(host.sentMessages("hide_tooltip").empty());
  // Also drops the report of the earlier tap in the off state; otherwise the check that this tap
  // sends none would find the old one.
  host.clearSent();
  pointer_events::click(aigc, middle);
  clock.runUntilIdle();
  EXPECT_EQ(menus(), 1u);
  EXPECT_TRUE(reportsOf("12001.2.26").empty());
}

TEST_F(ConfToolBarGuidesViewTest, UnmutingByTheButtonClosesTheHint) {
  current(ConfClientStatus::onGoing);
  QWidget frame;
  frame.resize(1000, 300);
  auto* view = new ConfToolBar(bar, {}, &frame);
  view->setGeometry(0, 300 - ConfToolBar::kHeight, 1000, ConfToolBar::kHeight);
  frame.show();
  // Muted before the clock runs, so the button is built in the state where a hover brings the
  // hint.
  bar->setMicState(MicState::off);
  clock.runUntilIdle();
  QWidget* mic = view->buttonView(ConfButton::microphone);
  pointer_events::enter(mic);
  ASSERT_TRUE(view->unmuteHintGuide() && view->unmuteHintGuide()->isShown());
  // Its box and arrow above the button, inside the window.
  const ConfGuidePopup* hint = view->unmuteHintGuide();
  // The hint's box is given by its offset and size without the arrow, so the arrow's height is
  // added before comparing with the top of the button.
  const QRectF box(hint->offset(), QSizeF(hint->popupWidth, hint->popupHeight));
  EXPECT_LE(box.bottom() + hint->arrowHeight, windowRect(mic).top());
  EXPECT_GE(box.top(), 0);
  // One pixel of play, since the centre of an odd width falls on a half pixel.
  EXPECT_NEAR(box.center().x(), windowRect(mic).center().x(), 1);
  QApplication::processEvents();
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    frame.grab().save(QString(dir) + "/unmute-hint-en.png");
  // No leave is sent before or after the click, so the hint has to close through the click and not
  // because the pointer went away.
  click(mic);
  clock.runUntilIdle();
  EXPECT_EQ(view->unmuteHintGuide(), nullptr);
}

TEST_F(ConfToolBarGuidesViewTest, TheCandidatesCameraGuideComesOnceAfterTheBuildAndGoesAfterFiveSeconds) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->meetingSource = MeetingSource::interview;
  bar->setCameraState(false);
  // Made by hand because makeBar runs the clock until idle, and the test needs to step through the
  // 50 ms before the guide appears.
  auto view = std::make_unique<ConfToolBar>(bar, ConfToolBarWindow{});
  view->resize(1440, ConfToolBar::kHeight);
  view->show();
  clock.advance(49);
  EXPECT_EQ(view->interviewCameraGuide(), nullptr);
  clock.advance(1);
  QWidget* camera = view->buttonView(ConfButton::camera);
  ConfGuidePopup* guide = view->interviewCameraGuide();
  ASSERT_TRUE(guide && guide->isShown());
  EXPECT_EQ(guide->text.toStdString(), S().conf_interview_camera_guide());
  EXPECT_FALSE(guide->showClose);
  EXPECT_EQ(guide->style, ConfGuidePopupStyle::longText);
  EXPECT_EQ(guide->showRect(), windowRect(camera));
  // A candidate installs no callback on the conference.
  EXPECT_FALSE(conference->showInterviewCameraGuide);
  // Together with the next step this makes 5000 ms: still up at 4999, gone at 5000. After that the
  // guide is asked for through the bar and the old pointer is not used.
  clock.advance(4999);
  EXPECT_TRUE(guide->isShown());
  clock.advance(1);
  clock.runUntilIdle();
  EXPECT_EQ(view->interviewCameraGuide(), nullptr);
  EXPECT_TRUE(bar->interviewCameraGuideShown());
  // Once per meeting: later builds of the button bring nothing.
  bar->notifyListeners();
  view->resize(1200, ConfToolBar::kHeight);
  clock.runUntilIdle();
  EXPECT_EQ(view->interviewCameraGuide(), nullptr);
}

TEST_F(ConfToolBarGuidesViewTest, TheInterviewersCameraGuideWaitsForTheConferenceAndCloses) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->meetingSource = MeetingSource::interview;
  // The role is set before the bar is made, because the bar has installed its callback on the
  // conference by the time makeBar returns.
  conference->currentMember()->personType = MeetingPersonType::staff;
  bar->setCameraState(false);
  auto view = makeBar(1440);
  // makeBar has already run the clock dry, so the guide is not just late: it waits for the
  // conference to call.
  EXPECT_EQ(view->interviewCameraGuide(), nullptr);
  ASSERT_TRUE(conference->showInterviewCameraGuide);
  conference->showInterviewCameraGuide();
  // The delay counts from the call, not from the build: nothing at 49 ms, the guide at 50.
  clock.advance(49);
  EXPECT_EQ(view->interviewCameraGuide(), nullptr);
  clock.advance(1);
  ConfGuidePopup* guide = view->interviewCameraGuide();
  ASSERT_TRUE(guide && guide->isShown());
  EXPECT_EQ(guide->text.toStdString(), S().conf_interview_camera_guide_for_order());
  EXPECT_TRUE(guide->showClose);
  EXPECT_TRUE(guide->forceCloseButtonDismiss);
  // Turning the camera on from the button closes it at once.
  click(view->buttonView(ConfButton::camera));
  clock.runUntilIdle();
  EXPECT_EQ(view->interviewCameraGuide(), nullptr);
  // The callback outlives the bar without effect.
  view.reset();
  conference->showInterviewCameraGuide();
  clock.runUntilIdle();
}

TEST_F(ConfToolBarGuidesViewTest, NoCameraGuideWithTheCameraOnOutsideInterviewsOrInTheWaitingRoom) {
  using W = ZelkMeetingWaitingRoomStatus;
  struct Case {
    const char* name;
    bool cameraOn;
    MeetingSource source;
    W room;
  };
  // The guide needs the camera off, an interview and the normal room. Each row breaks one of these
  // and keeps the other two, so a failing row points at the condition that was lost.
  const Case cases[] = {
      {"camera on", true, MeetingSource::interview, W::normal},
      {"not an interview", false, MeetingSource::instant, W::normal},
      {"waiting", false, MeetingSource::interview, W::calleeWaiting},
      {"let in", false, MeetingSource::interview, W::linking},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(ConfClientStatus::onGoing);
    conference->meetingSource = c.source;
    bar->setCameraState(c.cameraOn);
    ConfToolBarWindow peers;
    // The room is copied into the callback, so it does not depend on the loop's row.
    peers.waitingRoomStatus = [room = c.room] { return room; };
    auto view = makeBar(1440, std::move(peers));
    clock.runUntilIdle();
    EXPECT_EQ(view->interviewCameraGuide(), nullptr);
    // The flag must stay false, as a guide that was held back does not use up its one showing. The
    // turns also share one state object, so a flag set in an early turn would keep the guide away
    // later and hide a failure.
    EXPECT_FALSE(bar->interviewCameraGuideShown());
  }
}

}  // namespace
}  // namespace toolbar_testing
