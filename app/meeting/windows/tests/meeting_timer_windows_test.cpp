// The meeting timer's state holders and panels: the display state from the
// seconds left in the main engine and in a float page, the set-up panel and
// its duration selector, and what the float-page forms send the main engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "app/meeting/extras/tests/pointer_events.h"
#include "app/shell/controls/tests/bounce_checks.h"
#include "platform/engine/testing/window_events.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/windows/timer/zelk_meeting_setup_timer_widget.h"
#include "app/meeting/windows/timer/zelk_meeting_timer_widget.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"

namespace {

using namespace main_window_testing;
using Json = nlohmann::ordered_json;

// Far ahead of the service's clock: a running timer has lost nothing yet.
constexpr int64_t kFuture = int64_t{1} << 50;

// Each test starts with an ongoing conference whose timer it sets by writing into
// customTimerEntity. The write alone tells nobody, so a test then calls the holder's handler or
// the service's notification itself.
class TimerWindowsTest : public MainWindowStatesTest {
 protected:
  TimerWindowsTest() {
    // The application has to exist before any widget is built, and English is loaded because the
    // tests compare shown texts such as "Alice Pause".
    ensureTestApplication();
    S::load(Locale{"en", std::nullopt, std::nullopt});
    conference = current(ConfClientStatus::onGoing);
  }

  // Sets the conference's own timer, with ttl in milliseconds left and negative once it runs over.
  // The expiry stays at 300000 because an expiry of 0 counts as having no timer.
  void setTimer(int64_t ttl, bool running, int64_t op = kAlice) {
    CustomTimerEntity& t = conference->customTimerEntity;
    t.expiry = 300000;
    t.ttl = ttl;
    t.running = running;
    t.serverTimestamp = kFuture;
    t.opUserId = op;
  }

  // The same timer as the JSON an opener hands to a float page, which does not read the
  // conference. Passing an expiry of 0 makes a map that stands for no timer.
  static Json timerMap(int64_t ttl, bool running, int64_t expiry = 300000) {
    CustomTimerEntity t;
    t.expiry = expiry;
    t.ttl = ttl;
    t.running = running;
    t.serverTimestamp = kFuture;
    return t.toJson();
  }

  // The relayed main-engine commands as "method {params}".
  std::vector<std::string> relayed() {
    // Sends may still be queued on the test clock, so it is drained before the list is read.
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      // The channel carries other calls too; only engine_state_sync holds a relayed command.
      if (args.at(0) != Value("engine_state_sync")) continue;
      const Json relay = fromEncodable(args.at(1));
      // The parameters keep the order in which they were inserted, because Json is the ordered
      // kind. The expected texts therefore fix the key order as well as the values.
      out.push_back(relay["callMethod"].get<std::string>() + " " + relay["callParams"].dump());
    }
    return out;
  }

  // Runs the Qt queue, the deleteLater deletions and the test clock in turn, four times over,
  // since work done in one of them can queue more in another. The deletions are sent explicitly
  // because no event loop runs here to deliver them.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      clock.runUntilIdle();
    }
  }

  std::shared_ptr<Conference> conference;
};

// Puts the four digits together as mm:ss without padding or checks, so a part of two digits would
// lengthen the text and fail the comparison.
std::string digits(const TimerNumState& s) {
  return std::to_string(s.minuteTens) + std::to_string(s.minuteUnits) + ":" +
         std::to_string(s.secondTens) + std::to_string(s.secondUnits);
}

TEST_F(TimerWindowsTest, TheMainEnginesStateFollowsTheSecondsLeft) {
  struct Case {
    const char* name;
    int64_t ttl;
    bool running;
    TimerState state;
    AnimationType animation;
    std::string digits;
    TimerColor color;
  };
  // The seconds shown are ttl / 1000 rounded down, also below zero: 5998900 gives 5998, shown as
  // 99:58, while -1500 gives -2, shown as 00:02, and -1 already shows 00:01. With time left, 61 s
  // is still Running and 59 s is Ending; the red animation is there at 5 s and not at 59 s. Pause
  // wins over the time left.
  const std::vector<Case> cases = {
      {"61 s", 61000, true, TimerState::Running, AnimationType::Dismiss, "01:01",
       TimerColor::Green},
      {"59 s", 59000, true, TimerState::Ending, AnimationType::Dismiss, "00:59", TimerColor::Red},
      {"5 s", 5000, true, TimerState::Ending, AnimationType::Red, "00:05", TimerColor::Red},
      {"0 s", 0, true, TimerState::Ending, AnimationType::Red, "00:00", TimerColor::Red},
      {"1 ms over", -1, true, TimerState::Overtime, AnimationType::Dismiss, "00:01",
       TimerColor::Orange},
      {"1.5 s over", -1500, true, TimerState::Overtime, AnimationType::Dismiss, "00:02",
       TimerColor::Orange},
      {"paused at 4 s", 4000, false, TimerState::Pause, AnimationType::Dismiss, "00:04",
       TimerColor::Gray},
      // The display holds four digits: 99:59 and more show as 99:59.
      {"99 min 59 s", 5999000, true, TimerState::Running, AnimationType::Dismiss, "99:59",
       TimerColor::Green},
      {"100 min", 6000000, true, TimerState::Running, AnimationType::Dismiss, "99:59",
       TimerColor::Green},
      {"99 min 58.9 s", 5998900, true, TimerState::Running, AnimationType::Dismiss, "99:58",
       TimerColor::Green},
      {"75 s over", -75000, true, TimerState::Overtime, AnimationType::Dismiss, "01:15",
       TimerColor::Orange},
      {"paused at 2 h", 7200000, false, TimerState::Pause, AnimationType::Dismiss, "99:59",
       TimerColor::Gray},
  };
  auto controller = std::make_shared<TimerController>();
  setTimer(61000, true);
  auto model = ZelkMeetingTemplateViewModel::create(Json::object(), controller);
  int notified = 0;
  // Added after the holder is built, so nothing that happens during creation is counted.
  model->addListener([&] { ++notified; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setTimer(c.ttl, c.running);
    model->onCustomTimerChanged();
    EXPECT_EQ(model->timerState, c.state);
    EXPECT_EQ(model->animation, c.animation);
    // The digits and their colour are read from the controller, the state and the animation from
    // the model: one call has to bring both up to date.
    EXPECT_EQ(digits(controller->value()), c.digits);
    EXPECT_EQ(controller->value().color, c.color);
  }
  // One notification for each change, including the first case, which repeats the 61 s the holder
  // was created with.
  EXPECT_EQ(notified, static_cast<int>(cases.size()));
  EXPECT_EQ(model->opUserName, "Alice");
  // A tick of a paused timer in its last seconds flashes; its operator stays.
  model->onCustomTimerPeriod(4000);
  // The state stays Pause although 4 s left would be Ending in a running timer. Only the animation
  // differs from the paused case above, where a change at 4 s gave Dismiss.
  EXPECT_EQ(model->timerState, TimerState::Pause);
  EXPECT_EQ(model->animation, AnimationType::Red);
  // An operator who left the meeting has no name.
  setTimer(30000, true, 999);
  // The entity carries only the operator's id. An id that matches nobody must clear the name and
  // not leave "Alice" standing.
  model->onCustomTimerChanged();
  EXPECT_EQ(model->opUserName, "");
  model->dispose();
}

TEST_F(TimerWindowsTest, ThePanelDisplayShowsTheCapAndTheOvertimesSize) {
  struct Case {
    TimerState state;
    int64_t seconds;
    std::string digits;
    QColor ink;  // of the digits' segments
    QColor dot;
  };
  // 6000 s is 100 minutes and is capped, in overtime too, where the sign is dropped: -75 is 1
  // minute and 15 seconds over. In overtime the dots have an orange of their own, so ink and dot
  // are given separately.
  const Case cases[] = {
      {TimerState::Running, 5999, "99:59", QColor(0x41, 0xda, 0x4c), QColor(0x41, 0xda, 0x4c)},
      {TimerState::Running, 6000, "99:59", QColor(0x41, 0xda, 0x4c), QColor(0x41, 0xda, 0x4c)},
      {TimerState::Overtime, -75, "01:15", QColor(0xfa, 0xae, 0x57), QColor(0xff, 0xba, 0x26)},
      {TimerState::Overtime, -6000, "99:59", QColor(0xfa, 0xae, 0x57), QColor(0xff, 0xba, 0x26)},
  };
  auto controller = std::make_shared<TimerController>();
  // The widget and the test share the controller, so a time set on it reaches the display without
  // a view model between them.
  ZelkTimerWidget display(controller);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds));
    controller->onTimerTimeChanged(c.state, c.seconds);
    EXPECT_EQ(digits(display.shown()), c.digits);
    // What it draws is in the state's colour only.
    const QImage shown = display.grab().toImage();
    // A channel may be off by less than 24. That is narrow enough to keep the two overtime oranges
    // apart, whose blue values are 87 and 38.
    auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
             std::abs(a.blue() - b.blue()) < 24;
    };
    int inked = 0, other = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QColor at = shown.pixelColor(x, y);
        // Mostly transparent pixels, such as the soft edges of a shape, are not judged by colour.
        if (at.alpha() < 128) continue;
        if (near(at, c.ink)) {
          ++inked;
        } else if (!near(at, c.dot)) {
          ++other;
        }
      }
    }
    // An empty picture would have no pixel of a wrong colour either, so a fair amount of ink is
    // required first.
    EXPECT_GT(inked, 100);
    EXPECT_EQ(other, 0);
  }
}

TEST_F(TimerWindowsTest, WithoutATimerThePanelIsToldToGoButATickChangesNothing) {
  setTimer(30000, true);
  auto model =
      ZelkMeetingTemplateViewModel::create(Json::object(), std::make_shared<TimerController>());
  int gone = 0;
  model->noTimerCallback = [&] { ++gone; };
  // An expiry of 0 is what marks the timer as gone; the ttl and the running flag are left as they
  // were.
  conference->customTimerEntity.expiry = 0;
  // A tick brings only the time left and does not ask whether there is still a timer. The state
  // stays Ending, which fits both the 30 s before and the 1 s passed here.
  model->onCustomTimerPeriod(1000);
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(model->timerState, TimerState::Ending);
  model->onCustomTimerChanged();
  EXPECT_EQ(gone, 1);
  // The service's changes reach it until it is disposed.
  auto service = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
  ASSERT_TRUE(service);
  // Until here the handler was called directly. This goes through the service and shows that the
  // holder subscribed itself when it was created.
  service->_notifyCustomTimerChange();
  EXPECT_EQ(gone, 2);
  // Disposing has to end the subscription, or the service would go on calling a holder that is
  // finished with.
  model->dispose();
  service->_notifyCustomTimerChange();
  EXPECT_EQ(gone, 2);
}

TEST_F(TimerWindowsTest, AFloatPageFlagOfAnotherKindFailsTheHolder) {
  auto controller = std::make_shared<TimerController>();
  // A text "true" and the number 1 would both pass a loose test for truth; the holder takes a JSON
  // boolean and nothing else.
  for (const Json& flag : {Json("true"), Json(1)}) {
    SCOPED_TRACE(flag.dump());
    EXPECT_THROW(
        ZelkMeetingFloatPageViewModel::create(
            Json{{"floatPage", flag}, {"timerMap", timerMap(90000, true)}, {"opUserName", "Ann"}},
            controller),
        std::invalid_argument);
  }
  // Absent or null, the holder follows the conference's timer.
  for (const Json& params : {Json::object(), Json{{"floatPage", nullptr}}}) {
    // The same controller serves holder after holder, so each is disposed before the next is made.
    auto model = ZelkMeetingTemplateViewModel::create(params, controller);
    EXPECT_FALSE(model->floatPage);
    model->dispose();
  }
}

TEST_F(TimerWindowsTest, AFloatPageFollowsItsOpenersUpdates) {
  // The float page's engine hears its host's messages.
  AppRuntime::instance().init();
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  DesktopChannelManager::instance().init();
  auto controller = std::make_shared<TimerController>();
  auto model = ZelkMeetingFloatPageViewModel::create(
      Json{{"floatPage", true}, {"timerMap", timerMap(90000, true)}, {"opUserName", "Ann"}},
      controller);
  EXPECT_EQ(model->timerState, TimerState::Running);
  EXPECT_EQ(model->opUserName, "Ann");
  int notified = 0, gone = 0;
  model->addListener([&] { ++notified; });
  model->noTimerCallback = [&] { ++gone; };
  // As the opener's calls come: host messages to this engine.
  auto update = [&](const Json& message) {
    host.toFrontMessage(NA2FrontMessage{"update", message.dump()});
    clock.flush();
  };
  // The tick's own remaining time counts, not the timer's.
  update({{"type", "onTimerPeriod"},
          {"data", {{"timerMap", timerMap(90000, true)}, {"localRemainTimeMs", 4500}}}});
  // The map's 90 s alone would keep the state at Running with 01:30 shown. The 4500 ms of
  // localRemainTimeMs win and round down to 4 s, which is Ending with the red animation.
  EXPECT_EQ(model->timerState, TimerState::Ending);
  EXPECT_EQ(model->animation, AnimationType::Red);
  EXPECT_EQ(digits(controller->value()), "00:04");
  EXPECT_EQ(notified, 1);
  update({{"type", "noNextTimer"}});
  // This message notifies the listeners once but leaves the time as it was, whereas an unknown
  // type below is dropped without a notification.
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(digits(controller->value()), "00:04");
  update({{"type", "somethingElse"}});
  EXPECT_EQ(notified, 2);
  update({{"type", "onTimerChanged"},
          {"data", {{"timerMap", timerMap(60000, false, 0)}, {"opUserName", "Bo"}}}});
  // The expiry of 0 makes the change end in noTimerCallback. The new name is not taken over, so
  // the model still says "Ann" and not "Bo".
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(model->opUserName, "Ann");
  // A running timer's change names who set it, in text, or fails and
  // changes nothing.
  const Json running = timerMap(30000, true);
  // The text "erase" is only a mark for this loop: the key is then removed, which covers a missing
  // name beside a null and a number.
  for (const Json& name : {Json("erase"), Json(nullptr), Json(7)}) {
    SCOPED_TRACE(name.dump());
    Json data{{"timerMap", running}, {"opUserName", name}};
    if (name == "erase") data.erase("opUserName");
    // Called directly and not through a host message, so that the exception arrives here.
    EXPECT_THROW(model->onFloatPageTimerChanged(data), std::invalid_argument);
  }
  // Name and count are unchanged after three failures, so the name must be checked before anything
  // is stored or announced.
  EXPECT_EQ(model->opUserName, "Ann");
  EXPECT_EQ(notified, 2);
  // An empty name is still text and is accepted, unlike a missing one.
  update({{"type", "onTimerChanged"}, {"data", {{"timerMap", running}, {"opUserName", ""}}}});
  EXPECT_EQ(model->opUserName, "");
  EXPECT_EQ(notified, 3);
  model->dispose();
  // After dispose the host's messages must no longer reach the holder.
  update({{"type", "noNextTimer"}});
  EXPECT_EQ(notified, 3);
}

TEST_F(TimerWindowsTest, TheSelectorListsItsDurationsAndTakesATypedOne) {
  QWidget window;
  window.resize(400, 400);
  // The window owns the panel as its parent. Both callbacks do nothing here, since the test reads
  // the choice from durationMinutes.
  auto* panel = new ZelkMeetingSetupTimerWidget([](int, bool) {}, [] {}, &window);
  window.show();
  EXPECT_EQ(panel->durationMinutes, 3);
  panel->openSelector();
  ASSERT_TRUE(panel->selector());
  EXPECT_TRUE(panel->selectorOpen);
  std::vector<int> minutes;
  std::vector<int> marked;
  // Collects the minutes in the list's order, so the comparison also fixes the order, and gathers
  // every marked item to show that the current duration is the one marked.
  for (auto* item : panel->selector()->items()) {
    minutes.push_back(item->minutes());
    if (item->isCurrent()) marked.push_back(item->minutes());
  }
  EXPECT_EQ(minutes, (std::vector<int>{3, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}));
  EXPECT_EQ(marked, std::vector<int>{3});
  // Below the entry, 3 apart.
  EXPECT_EQ(panel->selector()->mapTo(&window, QPoint(0, 0)), QPoint(16, 16 + 28 + 3));

  QLineEdit* input = panel->selector()->input();
  // A lone zero is wiped at once, as a duration has to be at least 1.
  input->setText("0");
  EXPECT_EQ(input->text(), "");
  // What a user types or pastes: two characters at most, then only digits.
  struct Entry {
    const char* typed;
    bool paste;
    const char* shown;
  };
  // The cut to two characters comes before the filter for digits, which "a56" shows: it becomes
  // "a5" and then "5". Filtering first would have given "56".
  const Entry entries[] = {{"123", false, "12"}, {"123", true, "12"}, {"5a", true, "5"},
                           {"a5", true, "5"},    {"x", false, ""},     {"a56", true, "5"}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.typed);
    input->clear();
    input->setFocus();
    // insert puts the whole text in at once, as a paste does, while keyClicks sends one key after
    // another, so the limits are met in two different ways.
    if (e.paste) {
      input->insert(QString::fromLatin1(e.typed));
    } else {
      QTest::keyClicks(input, QString::fromLatin1(e.typed));
    }
    EXPECT_EQ(input->text(), QString::fromLatin1(e.shown));
  }
  input->clear();
  input->setText("7");
  // Closing is what takes over the typed 7; until then it is only text in the input.
  panel->closeSelector();
  // The selector does not go within the call, so the queues have to run before it can be expected
  // to be null.
  settle();
  EXPECT_FALSE(panel->selector());
  EXPECT_FALSE(panel->selectorOpen);
  EXPECT_EQ(panel->durationMinutes, 7);

  // A pick counts over what was typed.
  panel->openSelector();
  panel->selector()->input()->setText("9");
  // Index 4 is the 20 minutes, after 3, 5, 10 and 15. The item gets a fixed size so that the click
  // has an area to land on.
  panel->selector()->items()[4]->setFixedSize(185, 28);
  pointer_events::click(panel->selector()->items()[4]);
  settle();
  EXPECT_EQ(panel->durationMinutes, 20);
  // Dismissed with nothing typed or picked: unchanged.
  panel->openSelector();
  panel->closeSelector();
  settle();
  EXPECT_EQ(panel->durationMinutes, 20);
}

TEST_F(TimerWindowsTest, TheFloatPagesAskTheMainEngine) {
  ZelkMeetingSetupTimerWindow setup;
  setup.show();
  // The voice starts switched off: a single toggle gives the true in the command below.
  setup.panel()->togglePlayVoice();
  settle();
  setup.panel()->start();
  settle();
  // The duration goes out in minutes, here the panel's default of 3, and the list holds this one
  // command only.
  EXPECT_EQ(relayed(),
            std::vector<std::string>{
                R"(timer_status_page_action {"action":"setTimer","duration":3,"playVoice":true})"});
  // Starting also asks the host, once, to close the page.
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
  // A duration below 1 cannot start.
  setup.panel()->durationMinutes = 0;
  EXPECT_FALSE(setup.panel()->startEnabled());
  // Called in spite of the disabled button: start itself has to refuse, so the count of commands
  // stays at 1.
  setup.panel()->start();
  EXPECT_EQ(relayed().size(), 1u);

  host.clearSent();
  ZelkMeetingTimerWidget display(
      Json{{"floatPage", true}, {"timerMap", timerMap(90000, true)}, {"opUserName", "Abcdefg"}});
  EXPECT_TRUE(display.isFloatPage());
  // A name of seven characters is cut to six and three dots. One of exactly six stays whole, as
  // the shortName check further down shows.
  EXPECT_EQ(display.operatorText(), "Abcdef... Start");
  display.stopAction();
  display.pauseAction();
  display.startAction();
  // Each control sends its own command, in the order of the calls, and leaves the timer to the
  // main engine.
  EXPECT_EQ(relayed(), (std::vector<std::string>{
                           R"(timer_status_page_action {"action":"stopTimer","timer_id":""})",
                           R"(timer_status_page_action {"action":"pauseTimer","timer_id":""})",
                           R"(timer_status_page_action {"action":"startTimer","timer_id":""})"}));
  EXPECT_EQ(ZelkMeetingTimerWidget::shortName("Abcdef"), "Abcdef");
  // Its timer gone, the float page closes its window.
  DesktopEventBroadcast::fireNativeEvent(
      "update", Json{{"type", "onTimerChanged"}, {"data", {{"timerMap", nullptr}}}}.dump());
  // A null timerMap counts as no timer, like an expiry of 0. The page then asks for its window to
  // be closed without a control being used.
  settle();
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
}

// The red glow spans the window the panel shows in; the set-up panel sits
// centred at the top of its float page; the operator row is drawn half a
// pixel under its whole-pixel box (4.5 under the timer row).
TEST_F(TimerWindowsTest, ThePanelsSitWhereTheyShould) {
  QWidget window;
  window.resize(480, 300);
  // The glow is asked for while the display is built or settles, so earlier messages have to be
  // cleared before it is constructed.
  host.clearSent();
  // With 4000 ms left the timer is within its last five seconds, so the red animation belongs to
  // it from the start.
  ZelkMeetingTimerWidget display(
      Json{{"floatPage", true}, {"timerMap", timerMap(4000, true)}, {"opUserName", "Ann"}},
      &window);
  settle();
  const auto red = host.sentMessages("start_texture_lottie");
  ASSERT_EQ(red.size(), 1u);
  const Json asked = Json::parse(red[0].params.value_or("{}"));
  EXPECT_EQ(asked["path"], "images/meeting/timer/meeting_template_timer_panel.json");
  // 480 is the window's width, so the glow is sized by the window and not by the panel.
  EXPECT_EQ(asked["width"], 480.0);
  EXPECT_EQ(asked["height"], 150.0);

  // Centred in its area of 272, and at the left edge of a window narrower
  // than the panel.
  ZelkMeetingSetupTimerWindow setup;
  setup.show();
  EXPECT_EQ(setup.width(), 272);
  EXPECT_EQ(setup.panel()->x(), (272 - setup.panel()->width()) / 2);
  EXPECT_EQ(setup.panel()->y(), 0);
  setup.resize(216, 270);
  // Plain centring would give a negative x at a width of 216 and cut off the panel's left side, so
  // x stops at 0.
  EXPECT_EQ(setup.panel()->x(), 0);

  // The ink's centre of the operator row against the same text drawn
  // centred in its box as outlines, at whole pixels.
  auto* row = display.findChild<QLabel*>("TimerOperator");
  ASSERT_NE(row, nullptr);
  QWidget holder;  // not a window, which would paint a background
  // Draws the label's text as a filled outline, so that no snapping of glyphs to pixels moves the
  // ink the row is compared with.
  class Plain : public QLabel {
   public:
    using QLabel::QLabel;
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QFontMetricsF m(font());
      QPainterPath outline;
      // addText wants the baseline, hence the top of the centred line plus the font's ascent.
      outline.addText(QPointF((width() - m.horizontalAdvance(text())) / 2,
                              (height() - m.height()) / 2 + m.ascent()),
                      font(), text());
      p.fillPath(outline, Qt::black);
    }
  } plain(&holder);
  plain.setFont(row->font());
  plain.setText(row->text());
  // Gives the mean height of the ink, each pixel row weighted by its alpha: equal ink on rows 3
  // and 4 gives 3.5, so shifts of less than a pixel can be measured. A picture without ink gives
  // -1.
  auto centre = [](QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise count as ink.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const double a = qAlpha(image.pixel(x, y));
        sum += a * y;
        weight += a;
      }
    return weight > 0 ? sum / weight : -1;
  };
  const double shifted = centre(*row);
  // Same size, font and text as the row, so what remains between the two centres is the row's own
  // shift.
  plain.setFixedSize(row->size());
  const double whole = centre(plain);
  ASSERT_GT(whole, 0);
  // The tolerance of 0.2 lets neither an unshifted row nor one moved by a whole pixel pass.
  EXPECT_NEAR(shifted - whole, 0.5, 0.2);
}

TEST_F(TimerWindowsTest, TheDialogFormClosesOnce200MsAfterItsTimerWent) {
  setTimer(30000, false);
  QWidget window;
  // Without floatPage the display follows the conference's timer, and its end calls closeRoute.
  auto* display = new ZelkMeetingTimerWidget(Json::object(), &window);
  window.show();
  int closed = 0;
  display->closeRoute = [&] { ++closed; };
  EXPECT_EQ(display->operatorText(), "Alice Pause");
  conference->customTimerEntity.expiry = 0;
  display->viewModel().onCustomTimerChanged();
  // The change is announced twice on purpose: the second one must not lead to a second close.
  display->viewModel().onCustomTimerChanged();
  // 199 ms and then 1 ms more pin the delay to exactly 200 ms; the 1000 ms after that would bring
  // out a second close still waiting.
  clock.advance(199);
  EXPECT_EQ(closed, 0);
  clock.advance(1);
  EXPECT_EQ(closed, 1);
  clock.advance(1000);
  EXPECT_EQ(closed, 1);
}

TEST_F(TimerWindowsTest, EveryPictureThePanelsDrawIsBundled) {
  // A missing picture leaves a control that cannot be seen or found.
  const char* pictures[] = {
      "images/meeting/timer/btn_stop_normal.svg",
      "images/meeting/timer/btn_stop_press.svg",
      "images/meeting/timer/btn_pause_normal.svg",
      "images/meeting/timer/btn_pause_press.svg",
      "images/meeting/timer/btn_start_normal.svg",
      "images/meeting/timer/btn_start_press.svg",
      "images/meeting/titlebar/setup_timer/setup_timer_dropdown.svg",
      "images/meeting/titlebar/setup_timer/setup_timer_checkbox_select.svg",
      "images/meeting/titlebar/setup_timer/setup_timer_checkbox_select_h.svg",
      "images/meeting/titlebar/setup_timer/setup_timer_checkbox.svg",
      "images/meeting/titlebar/setup_timer/setup_timer_checkbox_h.svg",
      "images/meeting/titlebar/setup_timer/setup_timer_selector_selected.svg",
  };
  for (const char* path : pictures) {
    // Goes through the application's own path lookup and renderer, so a wrong path shows as a null
    // image.
    const QImage image = renderImageFile(resolveImagePath(path, {}), QSize(28, 28));
    ASSERT_FALSE(image.isNull()) << path;
    // A picture that loads but draws nothing would be just as invisible, so at least one pixel
    // must have some alpha. Both loops stop at the first one found.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << path;
  }
}

// In the main window the display operates the timer itself: each control
// reports its use and asks the timer service, and nothing goes to the
// main engine's command channel.
TEST_F(TimerWindowsTest, TheDialogFormsControlsReportAndOperateTheTimer) {
  setTimer(30000, true);
  QWidget window;
  auto* display = new ZelkMeetingTimerWidget(Json::object(), &window);
  window.show();
  ASSERT_FALSE(display->isFloatPage());
  struct Case {
    const char* control;
    std::function<void()> act;
    const char* report;
    const char* action;
  };
  // The service's words differ from the controls' names: stop sends "cancel" and start sends
  // "resume".
  const Case cases[] = {
      {"stop", [&] { display->stopAction(); }, "20004.2.6", "cancel"},
      {"pause", [&] { display->pauseAction(); }, "20004.2.5", "pause"},
      {"start", [&] { display->startAction(); }, "20004.2.4", "resume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    host.clearSent();
    // Both records are emptied before each control, so every case sees only its own report and its
    // own request.
    sent.clear();
    c.act();
    clock.runUntilIdle();
    std::vector<std::string> reports;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      // A report may carry its fields as JSON text under "data"; then that text is parsed again to
      // get at rep_id.
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      reports.push_back(params.value("rep_id", ""));
    }
    EXPECT_EQ(reports, std::vector<std::string>{c.report});
    std::vector<std::string> actions;
    for (const auto& s : sent)
      if (s.key == "multimedia:timer") actions.push_back(s.head("action"));
    EXPECT_EQ(actions, std::vector<std::string>{c.action});
    // Commands to the main engine belong to the float page; here the same methods must leave that
    // channel empty.
    EXPECT_TRUE(relayed().empty());
  }
}

// The set-up float page closes on a tap under its panel, not on one inside.
TEST_F(TimerWindowsTest, ATapUnderTheSetUpPanelClosesItsFloatPage) {
  host.answerHostEvent("close_global_float_page", Value());
  ZelkMeetingSetupTimerWindow setup;
  setup.show();
  settle();
  // Cleared once the page is up, so only what the taps cause is counted.
  host.clearSent();
  const QRect panel = setup.panel()->geometry();
  // Beside the panel at half its height: outside it, yet not under it, so the page stays open.
  QTest::mouseClick(&setup, Qt::LeftButton, {}, QPoint(panel.right() + 3, panel.center().y()));
  // Given in the panel's own coordinates, 4 above its lower edge and so still inside.
  QTest::mouseClick(setup.panel(), Qt::LeftButton, {}, QPoint(panel.width() / 2, panel.height() - 4));
  settle();
  EXPECT_TRUE(host.sentMessages("close_global_float_page").empty());
  QTest::mouseClick(&setup, Qt::LeftButton, {}, QPoint(setup.width() / 2, panel.bottom() + 20));
  settle();
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
  // Closing the page in this way sets no timer.
  EXPECT_TRUE(relayed().empty());
}

// Through the page's window: the area under the panel closes the page on
// a tap of the primary button, and the selector's barrier dismisses it on
// the release of a tap, not on the press.
TEST_F(TimerWindowsTest, TheSetUpPageAndItsSelectorBarrierTakeTapsNotPresses) {
  host.answerHostEvent("close_global_float_page", Value());
  ZelkMeetingSetupTimerWindow setup;
  setup.show();
  settle();
  host.clearSent();
  window_events::Pointer pointer(setup);
  const QRect panel = setup.panel()->geometry();
  const QPointF below(setup.width() / 2.0, panel.bottom() + 40);
  // This point is in the panel's coordinates, the one below it in the page's; each is used with
  // the widget it belongs to.
  const QPointF onPanel(panel.width() / 2.0, 8);
  // Counts all requests since the last clear. It has to stay at 0 through the refused gestures and
  // reach 1 with the one real tap.
  auto closes = [&] { return host.sentMessages("close_global_float_page").size(); };

  pointer.press(setup, below);
  settle();
  EXPECT_EQ(closes(), 0u) << "a press alone is no tap";
  pointer.release(*setup.panel(), onPanel);
  settle();
  EXPECT_EQ(closes(), 0u) << "pressed below, released far away on the panel";
  // The reverse of the gesture before: a release on the area below is not enough when the press
  // was elsewhere.
  pointer.press(*setup.panel(), onPanel);
  pointer.release(setup, below);
  settle();
  EXPECT_EQ(closes(), 0u) << "pressed on the panel, released below";
  pointer.click(setup, below, Qt::RightButton);
  settle();
  EXPECT_EQ(closes(), 0u) << "the secondary button";
  pointer.click(setup, below);
  settle();
  EXPECT_EQ(closes(), 1u);

  // The selector open over the page: its barrier.
  ZelkMeetingSetupTimerWidget* setupPanel = setup.panel();
  QWidget* entry = setupPanel->findChild<QWidget*>("TimerDurationEntry");
  ASSERT_NE(entry, nullptr);
  // Opens the selector as a user does, by a click at half the height of the entry, which is 28
  // high.
  pointer.click(*entry, QPointF(20, 14));
  settle();
  ASSERT_TRUE(setupPanel->selector());
  QWidget* barrier = setup.findChild<QWidget*>("TimerSelectorBarrier");
  ASSERT_NE(barrier, nullptr);
  // Near the barrier's upper right corner, away from the selector on the left.
  const QPointF outside(barrier->width() - 10.0, 10);
  pointer.press(*barrier, outside);
  settle();
  EXPECT_TRUE(setupPanel->selector()) << "held: still open";
  // 60 to the left and 60 down is about 85 in all, too far for the release to count as a tap.
  pointer.dragTo(*barrier, outside, outside + QPointF(-60, 60));
  pointer.release(*barrier, outside + QPointF(-60, 60));
  settle();
  EXPECT_TRUE(setupPanel->selector()) << "moved too far: no tap";
  pointer.click(*barrier, outside);
  settle();
  EXPECT_FALSE(setupPanel->selector());
  EXPECT_FALSE(setupPanel->selectorOpen);
  // The count is still the 1 from the earlier tap, although the barrier lies over the page that
  // closes on taps.
  EXPECT_EQ(closes(), 1u) << "the barrier's tap does not reach the page";
}

// The durations' list bounces at its ends under a trackpad and springs back
// when the gesture ends; a mouse wheel stops at the end.
TEST_F(TimerWindowsTest, TheSelectorsListBouncesPastItsEndsUnderATrackpad) {
  QWidget window;
  window.resize(400, 400);
  auto* panel = new ZelkMeetingSetupTimerWidget([](int, bool) {}, [] {}, &window);
  window.show();
  settle();
  window_events::Pointer pointer(window);
  QWidget* entry = panel->findChild<QWidget*>("TimerDurationEntry");
  ASSERT_NE(entry, nullptr);
  pointer.click(*entry, QPointF(20, 14));
  settle();
  ASSERT_TRUE(panel->selector());
  auto* list = panel->selector()->findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  QWidget& viewport = *list->viewport();
  ASSERT_EQ(viewport.height(), ZelkMeetingTimerSelectorWidget::kHeight);
  // The rows: the input's, 4, thirteen items and 4.
  const int extent = 44 + 4 + 13 * 28 + 4 - ZelkMeetingTimerSelectorWidget::kHeight;
  // The content's top within the viewport: 0 at the upper end, -extent at the lower end, and
  // beyond these two while it is pulled past an end.
  auto top = [&] { return list->widget()->mapTo(&viewport, QPoint()).y(); };
  const QPointF at(100, 120);
  // The spring back runs on the test clock, so time is advanced by hand and Qt then handles what
  // that brought about.
  auto spring = [&](int64_t ms) {
    clock.advance(ms);
    QApplication::processEvents();
  };

  // The list already lies at its upper end, so a notch upwards must not move it, not even for a
  // bounce.
  pointer.wheel(viewport, at, QPoint(0, 120));
  EXPECT_EQ(top(), 0) << "a wheel notch at the top";
  bounce_checks::expectPullsPastBothEnds(pointer, viewport, at, top, extent, 40, spring);
  pointer.wheel(viewport, at, QPoint(0, -120));
  EXPECT_EQ(top(), -extent) << "a wheel notch at the bottom";
  panel->closeSelector();
  settle();
}

}  // namespace
