/*
 * Checks the three kinds of tip: one around a given child, one for a text and one for an image.
 * The tests look at the tooltip requests each sends, whether it takes or passes on a click, and
 * the rectangle it reports. Most send enter, click and leave straight to the view and compare the
 * result of requests(), which runs the clock first. The last test moves a pointer through the
 * window to see the region and a button inside it share the hover.
 */
#include "app/shell/controls/hover_tip_widget.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class HoverTipTest : public ServicesTest {
 protected:
  HoverTipTest() {
    ensureTestApplication();
    window.resize(200, 120);
  }
  // The tooltip requests sent so far: name and parameters ("" without).
  std::vector<std::pair<std::string, std::string>> requests() {
    // Sends out what still waits on the clock. Unlike a draining read this leaves the host's list
    // as it is, so a test has to call clearSent() before the part it wants to count.
    clock.runUntilIdle();
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event != "show_tooltip" && m.event != "hide_tooltip") continue;
      EXPECT_FALSE(m.msgType.has_value());
      // Parsing and dumping again evens out the spacing, so the text can be compared with what
      // show() builds.
      out.emplace_back(*m.event, m.params ? Json::parse(*m.params).dump() : "");
    }
    return out;
  }
  static std::string show(const std::string& tips, double l, double t, double w, double h) {
    return Json{{"tips", tips}, {"rect", {{"left", l}, {"top", t}, {"width", w}, {"height", h}}}}
        .dump();
  }
  // Runs before the window member is built, which the call in the constructor's body would be too
  // late for: a QWidget needs the application to exist.
  int app_ = (ensureTestApplication(), 0);
  QWidget window;
};

QWidget* box(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->resize(30, 20);
  return w;
}

TEST_F(HoverTipTest, TipWidgetAsksOnlyWithATipAndOnTapWhenAsked) {
  struct Case {
    const char* tips;
    bool showOnTap;
    size_t expected;
  } cases[] = {{"", false, 0}, {"", true, 0}, {"Mute", false, 2}, {"Mute", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tips) + (c.showOnTap ? " tap" : ""));
    host.clearSent();
    QWidget* view = HoverTipWidget{box, c.tips, c.showOnTap}.build(&window);
    view->move(10, 40);
    window.show();
    sendEnter(view);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    sendLeave(view);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), c.expected);
    // With nothing sent there is no first or last request to look at.
    if (c.expected == 0) continue;
    // The rectangle is the view's place in the window, 10,40, with the 30x20 size that box() gives
    // it.
    EXPECT_EQ(sent[0], std::make_pair(std::string("show_tooltip"), show("Mute", 10, 40, 30, 20)));
    if (c.showOnTap) EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(sent.back().first, "hide_tooltip");
    EXPECT_EQ(sent.back().second, "");
    delete view;
  }
}

TEST_F(HoverTipTest, TipTextSendsItsTipsEvenEmptyElseItsText) {
  struct Case {
    std::optional<QString> tips;
    std::string shown;
  } cases[] = {{std::nullopt, "Weekly sync"}, {QString(""), ""}, {QString("All hands"), "All hands"}};
  for (const Case& c : cases) {
    host.clearSent();
    HoverTipText text{"Weekly sync", c.tips, baseTextStyle(12), 1, {}};
    QWidget* view = text.build(&window);
    view->setGeometry(50, 5, 80, 22);
    window.show();
    sendEnter(view);
    sendLeave(view);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, show(c.shown, 50, 5, 80, 22));
    EXPECT_EQ(sent[1].first, "hide_tooltip");
    // The window belongs to the fixture and outlives the loop, so the view is removed before the
    // next case puts one in the same place.
    delete view;
  }
}

// A row that counts the clicks that reach it.
class ClickedRow : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0, releases = 0;

 protected:
  // Counts without calling the base handler, which would ignore the event and let it travel on to
  // the window.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST_F(HoverTipTest, ATipWithoutATapOfItsOwnLeavesTheClickToTheRowBeneath) {
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> build;
    bool reachesRow;
  };
  const Case cases[] = {
      {"tip text",
       [](QWidget* p) {
         return HoverTipText{"Gallery view", std::nullopt, baseTextStyle(12), 1, {}}.build(p);
       },
       true},
      {"tip widget",
       [](QWidget* p) {
         return HoverTipWidget{box, "Mute", false}.build(p);
       },
       true},
      {"tip widget shown on tap",
       [](QWidget* p) {
         // Showing on tap needs the click, so this tip keeps it and the row counts neither press
         // nor release. The other two let Qt pass it up to their parent.
         return HoverTipWidget{box, "Mute", true}.build(p);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* row = new ClickedRow(&window);
    row->setGeometry(0, 0, 200, 32);
    QWidget* tip = c.build(row);
    tip->setGeometry(20, 6, 80, 20);
    window.show();
    QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(row->presses, c.reachesRow ? 1 : 0);
    EXPECT_EQ(row->releases, c.reachesRow ? 1 : 0);
    // Deletes the tip too, as the row is its parent.
    delete row;
  }
}

TEST_F(HoverTipTest, TipImageTipsWhileDisabledAndAlwaysHidesButTapsOnlyEnabled) {
  const QString normal = solidImage("tip_normal", QColor(0xFF112233), 16);
  const QString disabled = solidImage("tip_disabled", QColor(0xFF999999), 16);
  const QString hover = solidImage("tip_hover", QColor(0xFF33AA33), 16);
  struct Case {
    bool enable;
    const char* tips;
    size_t shows;
    int taps;
    QColor hovered;
  } cases[] = {{true, "Share", 1, 1, QColor(0xFF33AA33)},
               {false, "Share", 1, 0, QColor(0xFF999999)},
               {true, "", 0, 1, QColor(0xFF33AA33)}};
  for (const Case& c : cases) {
    host.clearSent();
    int taps = 0;
    HoverTipImage image;
    image.enable = c.enable;
    // The padding goes on both sides, 16 + 2 x 4 = 24, so the rectangles for the tap and for the
    // tooltip are 24x24 and not the size of the picture.
    image.hasPadding = true;
    image.padding = 4;
    image.normalImage = normal;
    image.hoverImage = hover;
    image.disableImage = disabled;
    image.tips = c.tips;
    image.width = image.height = 16;
    image.onTap = [&](QRectF r) {
      ++taps;
      EXPECT_EQ(r, QRectF(70, 30, 24, 24));
    };
    auto* view = image.createState(&window);
    view->move(70, 30);
    window.show();
    sendEnter(view);
    // Read between enter and click, while the hovered picture is up; a disabled image keeps its
    // own picture instead.
    EXPECT_LT(colorDistance(centre(view), c.hovered), 8);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(8, 8));
    sendLeave(view);
    const auto sent = requests();
    size_t shows = 0;
    for (const auto& [name, params] : sent) {
      if (name == "show_tooltip") {
        ++shows;
        EXPECT_EQ(params, show(c.tips, 70, 30, 24, 24));
      }
    }
    EXPECT_EQ(shows, c.shows);
    // Holds for the case without a show request as well, where the list still has to end in a
    // hide.
    EXPECT_EQ(sent.back().first, "hide_tooltip");
    EXPECT_EQ(taps, c.taps);
    delete view;
  }
}

}  // namespace

// The region hovers around its child and the child keeps its clicks: a
// button in it takes the click the user gives it, through the window, and
// the pointer over the button still counts as over the region.
TEST_F(HoverTipTest, TheChildTakesItsOwnClicksWhileTheRegionHovers) {
  auto* row = new ClickedRow(&window);
  row->setGeometry(0, 0, 200, 60);
  int clicked = 0;
  // Set inside the child function, so it is null until build() has run.
  QPushButton* button = nullptr;
  HoverTipWidget tip;
  tip.tips = "Unmute";
  tip.child = [&](QWidget* parent) -> QWidget* {
    auto* box = new QWidget(parent);
    box->resize(80, 40);
    button = new QPushButton("Unmute", box);
    button->setGeometry(40, 10, 30, 20);
    QObject::connect(button, &QPushButton::clicked, [&clicked] { ++clicked; });
    return box;
  };
  QWidget* view = tip.build(row);
  view->move(10, 10);
  window.show();
  window_events::Pointer pointer(window);
  pointer.leave();
  // Starts over the row but outside the region, which covers x 10 to 89 and y 10 to 49. Clearing
  // the host afterwards drops whatever the arrival caused.
  pointer.move(window, {150, 50});
  host.clearSent();

  // Moves from the region onto the button, clicks it and moves back. The button takes the click,
  // so the row beneath has counted nothing so far.
  pointer.move(*view, {5, 5});
  pointer.move(*button, {5, 5});
  pointer.click(*button, {15, 10});
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(row->presses, 0);
  EXPECT_EQ(row->releases, 0);
  pointer.move(*view, {5, 5});
  // A click beside the button falls through to the row beneath.
  pointer.click(*view, {5, 5});
  EXPECT_EQ(row->presses, 1);
  EXPECT_EQ(row->releases, 1);
  pointer.move(window, {150, 50});

  const auto sent = requests();
  // One show and one hide for the whole trip: crossing onto the button and back neither hides the
  // tooltip nor asks for it again.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], std::make_pair(std::string("show_tooltip"), show("Unmute", 10, 10, 80, 40)));
  EXPECT_EQ(sent[1].first, "hide_tooltip");
}
