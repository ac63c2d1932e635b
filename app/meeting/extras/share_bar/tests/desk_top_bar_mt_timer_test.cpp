// The timer button of the screen-share bar's status strip: its row, the red
// animation of the last seconds once the button has its size, the one
// delayed redraw, and the count-down sound asked of the main engine.
#include "app/meeting/extras/meeting_timer/desk_top_bar_mt_timer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <array>

#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

// Counts the events of one type that reach a view.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* target, QEvent::Type type, int& count)
      : target_(target), type_(type), count_(count) {
    target_->installEventFilter(this);
  }
  ~EventCounter() override { target_->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && event->type() == type_) ++count_;
    return false;
  }

 private:
  QObject* target_;
  QEvent::Type type_;
  int& count_;
};

class DeskTopBarMtTimerTest : public EngineStateFixture {
 protected:
  DeskTopBarMtTimerTest() {
    ensureTestApplication();
    become(ConfFrontEngineType::deskTopBar);
    bar = DeskTopBarStateChangeNotifier::create();
    clock.runUntilIdle();
    host.clearSent();
  }
  ~DeskTopBarMtTimerTest() override {
    bar->dispose();
    ConfEngineBase::resetForTest();
  }

  // Read without running the clock further.
  int countDownRequests() {
    int n = 0;
    for (const auto& v : host.sentOn(kMeetingToHostCommand)) {
      const auto& args = v.as<channels::EncodableList>();
      const std::string name = args.at(0).as<std::string>();
      const nlohmann::ordered_json params = fromEncodable(args.at(1));
      if (name == "engine_state_sync" && params["callMethod"] == "play_timer_count_down_audio") ++n;
    }
    host.clearSent();
    return n;
  }

  static DeskTopBarMtTimer timer(ConfTimerFlag flag, bool digits, QString title = {}) {
    DeskTopBarMtTimer t;
    t.flag = flag;
    t.showDigits = digits;
    t.isDefault = false;
    t.title = title;
    t.iconPath = "images/meeting/titlebar/meetingTemplate/mt_title_icon_start.svg";
    return t;
  }

  std::shared_ptr<DeskTopBarStateChangeNotifier> bar;
};

TEST_F(DeskTopBarMtTimerTest, TheRowsTrailingGapAndTitle) {
  // Icon 4 + 14; digits 2 + 30; the tail 6 only for overtime with digits.
  std::unique_ptr<_DeskTopBarMtTimerState> view(timer(ConfTimerFlag::timeout, true).createState(*bar));
  EXPECT_DOUBLE_EQ(view->rowWidth(), 4 + 14 + 2 + 30 + 6);
  view->rebuild(timer(ConfTimerFlag::timeout, false));
  EXPECT_DOUBLE_EQ(view->rowWidth(), 4 + 14 + 8);
  view->rebuild(timer(ConfTimerFlag::countdown, true));
  EXPECT_DOUBLE_EQ(view->rowWidth(), 4 + 14 + 2 + 30 + 8);
  view->rebuild(timer(ConfTimerFlag::unknown, false, "Timer"));
  EXPECT_GT(view->rowWidth(), 4 + 14 + 1 + 8);
  EXPECT_LE(view->rowWidth(), 4 + 14 + 1 + 106 + 8);
  EXPECT_EQ(view->height(), 20);
  EXPECT_EQ(_DeskTopBarMtTimerState::digitImage(NixieTubeColor::orange, 7),
            "images/meeting/titlebar/num/num_orange_7.svg");
}

TEST_F(DeskTopBarMtTimerTest, TheLastSecondsAnimateOnceSizedWithOneDelayedRedraw) {
  std::unique_ptr<_DeskTopBarMtTimerState> view(
      timer(ConfTimerFlag::lessFiveSecond, true).createState(*bar));
  // The first build has no size yet: the background, and one redraw asked.
  // Each build in the last seconds asks for the sound; the main engine
  // plays it only while the timer rings.
  EXPECT_EQ(view->redAnimation(), nullptr);
  EXPECT_EQ(view->builds(), 1);
  clock.advance(99);
  EXPECT_EQ(view->builds(), 1);
  clock.advance(1);
  EXPECT_EQ(view->builds(), 2);
  ASSERT_NE(view->redAnimation(), nullptr);
  EXPECT_EQ(view->redAnimation()->size(), view->size());
  // The row is drawn on top of the animation.
  auto* row = view->findChild<QWidget*>("DeskTopBarMtTimerRow");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->geometry(), view->rect());
  EXPECT_GT(view->children().indexOf(row), view->children().indexOf(view->redAnimation()));
  EXPECT_EQ(countDownRequests(), 2);
  // Later bar notices redraw at once and ask no further delayed redraw;
  // each of them asks for the sound again.
  bar->notifyListeners();
  view->rebuild(timer(ConfTimerFlag::lessFiveSecond, true));
  clock.advance(500);
  EXPECT_EQ(view->builds(), 4);
  EXPECT_EQ(countDownRequests(), 2);
  // Leaving the last seconds drops the animation.
  view->rebuild(timer(ConfTimerFlag::timeout, true));
  EXPECT_EQ(view->redAnimation(), nullptr);
  EXPECT_EQ(view->findChild<QWidget*>("DeskTopBarMtTimerRow"), nullptr);
  EXPECT_EQ(countDownRequests(), 0);
  // A timer that enters its last seconds again asks again.
  view->rebuild(timer(ConfTimerFlag::lessFiveSecond, true));
  EXPECT_EQ(countDownRequests(), 1);
}

TEST_F(DeskTopBarMtTimerTest, EnteringTwiceRedrawsOnceAndAsksForTheTooltipEachTime) {
  struct Case {
    const char* name;
    DeskTopBarMtTimer look;
  };
  DeskTopBarMtTimer idle = timer(ConfTimerFlag::unknown, false, "Timer");
  idle.tooltip = "Timer";
  const Case cases[] = {
      {"no timer, titled", idle},
      // While the digits show, title and tooltip are empty: still asked.
      {"digits shown", timer(ConfTimerFlag::countdown, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(200, 40);
    auto* view = c.look.createState(*bar, &window);
    window.show();
    int paints = 0;
    EventCounter counter(view, QEvent::Paint, paints);
    QApplication::processEvents();
    host.clearSent();
    paints = 0;

    pointer_events::enter(view);
    QApplication::processEvents();
    EXPECT_TRUE(view->hover);
    EXPECT_EQ(paints, 1);
    pointer_events::enter(view);
    QApplication::processEvents();
    EXPECT_TRUE(view->hover);
    EXPECT_EQ(paints, 1);
    const auto tips = host.sentMessages("show_tooltip");
    ASSERT_EQ(tips.size(), 2u);
    for (const auto& tip : tips) {
      const auto shown = nlohmann::json::parse(*tip.params);
      EXPECT_EQ(shown["tips"], c.look.tooltip.toStdString());
      EXPECT_EQ(shown["rect"]["width"], view->width());
    }
    pointer_events::leave(view);
    QApplication::processEvents();
    EXPECT_FALSE(view->hover);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  }
}

TEST_F(DeskTopBarMtTimerTest, TheDigitsCapAt9959AndShowOvertimeAsItsSize) {
  struct Case {
    int64_t ms;
    bool running;
    std::array<int64_t, 4> digits;
    NixieTubeColor color;
    QColor ink;
  };
  const QColor green(0x41, 0xda, 0x4c), orange(0xfa, 0xae, 0x57);
  const Case cases[] = {
      {5999000, true, {9, 9, 5, 9}, NixieTubeColor::green, green},
      {6000000, true, {9, 9, 5, 9}, NixieTubeColor::green, green},
      {86400000, true, {9, 9, 5, 9}, NixieTubeColor::green, green},
      {5998999, true, {9, 9, 5, 8}, NixieTubeColor::green, green},
      {-75000, true, {0, 1, 1, 5}, NixieTubeColor::orange, orange},
      {-6000000, true, {9, 9, 5, 9}, NixieTubeColor::orange, orange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    CustomTimerEntity entity;
    entity.expiry = 300000;
    entity.ttl = c.ms;
    entity.running = c.running;
    entity.ringing = false;
    bar->toFrontCommand(
        "timer_period",
        toEncodable(nlohmann::ordered_json{
            {"timerMap", entity.toJson()}, {"opUserName", "Alice"}, {"localRemainTimeMs", c.ms}}));
    clock.runUntilIdle();
    ASSERT_TRUE(uncaught.empty());
    const ConfTemplateTimerNixieTube& tube = bar->nixieTube();
    EXPECT_EQ(tube.color, c.color);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tube.digits[i], c.digits[i]) << i;

    // The button draws the bar's tube: every lit segment in the tube's ink.
    DeskTopBarMtTimer look = timer(bar->templateTimer().flag, true);
    look.iconPath.clear();
    std::unique_ptr<_DeskTopBarMtTimerState> view(look.createState(*bar));
    const QImage shown = view->grab().toImage();
    int inked = 0, other = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QColor at = shown.pixelColor(x, y);
        if (at.alpha() < 128) continue;
        const bool near = std::abs(at.red() - c.ink.red()) < 24 &&
                          std::abs(at.green() - c.ink.green()) < 24 &&
                          std::abs(at.blue() - c.ink.blue()) < 24;
        (near ? inked : other)++;
      }
    }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(other, 0);
  }
}

TEST_F(DeskTopBarMtTimerTest, EachStatesBackgroundIsDrawnUnderTheRow) {
  const QString folder = "images/meeting/titlebar/meetingTemplate/";
  // The left edge of each normal background, translucent over the dark bar;
  // its hover is stronger.
  const std::pair<const char*, QColor> looks[] = {
      {"black", QColor(0x8a, 0x8f, 0x99)}, {"blue", QColor(0x2f, 0x6b, 0xf0)},
      {"green", QColor(0x13, 0xa8, 0x5b)}, {"red", QColor(0xe0, 0x38, 0x38)},
      {"orange", QColor(0xf0, 0x7d, 0x12)}, {"gray", QColor(0x7d, 0x83, 0x8c)},
  };
  for (const auto& [name, left] : looks) {
    const QString normal = folder + "mt_title_bg_" + name + "_n.png";
    const QString hover = folder + "mt_title_bg_" + name + "_d.png";
    const QImage n = assetPicture(normal, QSizeF(106, 20));
    const QImage d = assetPicture(hover, QSizeF(106, 20));
    ASSERT_FALSE(n.isNull()) << name;
    ASSERT_FALSE(d.isNull()) << name;
    EXPECT_GT(d.pixelColor(0, 30).alpha(), n.pixelColor(0, 30).alpha()) << name;

    DeskTopBarMtTimer look = timer(ConfTimerFlag::countdown, false, "Timer");
    look.normalBackground = normal;
    look.hoverBackground = hover;
    std::unique_ptr<_DeskTopBarMtTimerState> view(look.createState(*bar));
    view->resize(106, 20);
    const QImage shown = view->grab().toImage();
    const QColor at = shown.pixelColor(1, 18);
    EXPECT_NEAR(at.alpha(), 56, 3) << name;
    EXPECT_NEAR(at.red(), left.red(), 10) << name;
    EXPECT_NEAR(at.green(), left.green(), 10) << name;
    EXPECT_NEAR(at.blue(), left.blue(), 10) << name;
  }
}

}  // namespace
