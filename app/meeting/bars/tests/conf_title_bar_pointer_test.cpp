// The meeting title bar under the user's pointer, through the window it is
// shown in: presses that drag the window or are the buttons' own, clicks
// that start and end on an element, double clicks, hovering and keys.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_title_bar.h"
#include "app/meeting/bars/conf_title_bar_button.h"
#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/shell/controls/hover_container_widget_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace main_window_testing;
using Json = nlohmann::ordered_json;
using T = ConfTitleItemType;

class ConfTitleBarPointerTest : public MainWindowStatesTest {
 protected:
  ConfTitleBarPointerTest() {
    ensureTestApplication();
    S::load(Locale{"en", std::nullopt, std::nullopt});
    host.answerHostEvent(
        "get_view_frame_on_screen",
        Value(channels::EncodableMap{
            {"left", 100.0}, {"top", 50.0}, {"width", 1360.0}, {"height", 800.0}}));
    host.answerHostEvent("show_global_float_page", Value(true));
  }
  ~ConfTitleBarPointerTest() override {
    bar.reset();
    if (model) model->dispose();
  }
  // A bar of `width` across the top of a shown window; the pointer starts
  // outside it.
  void show(int width) {
    bar.reset();
    if (!model) model = ConfTitleBarViewModel::create();
    ConfTitleBarWindow peers;
    peers.idleShouldCancel = [] { return false; };
    peers.toggleZoomStyle = [this] { ++zooms; };
    peers.waitingRoomStatus = [] { return ZelkMeetingWaitingRoomStatus::normal; };
    window = std::make_unique<QWidget>();
    window->resize(width + 40, 820);
    bar = std::make_unique<ConfTitleBar>(model, peers, window.get());
    bar->setGeometry(0, 0, width, ConfTitleBar::kHeight);
    window->show();
    clock.runUntilIdle();
    pointer = std::make_unique<window_events::Pointer>(*window);
    pointer->leave();
    host.clearSent();
    logs.clear();
  }
  void settle() {
    QCoreApplication::processEvents();
    clock.runUntilIdle();
  }
  size_t count(const std::string& event) const { return host.sentMessages(event).size(); }
  size_t reports(const std::string& id) const {
    size_t n = 0;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json data = Json::parse(Json::parse(*m.params)["data"].get<std::string>());
      if (data.value("rep_id", "") == id) ++n;
    }
    return n;
  }
  std::vector<std::string> pages() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_global_float_page"))
      out.push_back(Json::parse(*m.params)["page"].get<std::string>());
    return out;
  }
  std::vector<std::string> tips() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_tooltip"))
      out.push_back(Json::parse(*m.params).value("tips", ""));
    return out;
  }

  std::shared_ptr<ConfTitleBarViewModel> model;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<ConfTitleBar> bar;
  std::unique_ptr<window_events::Pointer> pointer;
  int zooms = 0;
};

TEST_F(ConfTitleBarPointerTest, APressDragsTheWindowUnlessTheButtonsTakeIt) {
  current(ConfClientStatus::onGoing);
  show(1360);
  QWidget* title = bar->element(T::title);
  QWidget* feedback = bar->element(T::feedback);
  QWidget* mode = bar->element(T::videoMode);
  ASSERT_TRUE(title && feedback && mode);
  // The title: its press drags, its click opens the detail.
  pointer->click(*title, {10, 11});
  settle();
  EXPECT_EQ(count("start_drag_window"), 1u);
  EXPECT_EQ(reports("20003.9.15"), 1u);
  // A press on the empty bar released on the title drags and opens nothing;
  // a press on the title released far away opens nothing either.
  pointer->press(*bar, {700, 5});
  pointer->move(*title, {10, 11});
  pointer->release(*title, {10, 11});
  pointer->press(*title, {10, 11});
  pointer->move(*bar, {900, 30});
  pointer->release(*bar, {900, 30});
  settle();
  EXPECT_EQ(count("start_drag_window"), 3u);
  EXPECT_EQ(reports("20003.9.15"), 1u);
  // The two buttons take their presses: no drag.
  host.clearSent();
  pointer->click(*feedback);
  pointer->click(*mode);
  settle();
  EXPECT_EQ(count("start_drag_window"), 0u);
  EXPECT_GE(reports("20003.9.14"), 1u);
  EXPECT_EQ(pages(), (std::vector<std::string>{"conf_title_gallery_menu"}));
  // A press on a button released beside it opens nothing, and the next
  // press on the bar drags again.
  host.clearSent();
  logs.clear();
  pointer->press(*mode);
  pointer->move(*bar, {700, 30});
  pointer->release(*bar, {700, 30});
  settle();
  EXPECT_TRUE(pages().empty());
  pointer->click(*bar, {700, 5});
  settle();
  EXPECT_EQ(count("start_drag_window"), 1u);
  // A double click zooms the window; each of its presses may drag.
  host.clearSent();
  pointer->doubleClick(*bar, {700, 5});
  settle();
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(count("start_drag_window"), 2u);
  // The wheel and keys do nothing.
  host.clearSent();
  pointer->wheel(*bar, {700, 5}, {0, 120});
  window_events::keyClick(*window, Qt::Key_Return);
  settle();
  EXPECT_EQ(count("start_drag_window"), 0u);
  EXPECT_TRUE(pages().empty());
}

// What lies in the bar's hover containers hears the pointer too: the
// title's and the network mark's tooltips show while the pointer is over
// them, and the timer with no timer set stands in a container of its own
// that takes the hover shade.
TEST_F(ConfTitleBarPointerTest, WhatTheHoverContainersHoldHearsThePointer) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->confName = "A rather long meeting title that is cut";
  model = ConfTitleBarViewModel::create();
  show(1360);
  ASSERT_TRUE(model->templateTimer().idle);
  QWidget* title = bar->element(T::title);
  QWidget* network = bar->findChild<QWidget*>("ConfTitle.network");
  QWidget* timer = bar->element(T::timer);
  ASSERT_TRUE(title && network && timer);
  const auto over = [&](QWidget* view, QPointF at) {
    host.clearSent();
    pointer->move(*view, at);
    settle();
    const auto shown = tips();
    pointer->move(*bar, {5, 5});
    settle();
    EXPECT_GE(count("hide_tooltip"), 1u);
    return shown;
  };
  EXPECT_EQ(over(title, {20, 11}),
            (std::vector<std::string>{"A rather long meeting title that is cut"}));
  EXPECT_EQ(over(network, {11, 11}), (std::vector<std::string>{networkLook(std::nullopt).tip}));
  // The timer's box is the container's: 22 high, shaded while hovered.
  auto* box = dynamic_cast<_HoverContainerWidgetButtonState*>(timer);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->height(), 22);
  host.clearSent();
  pointer->move(*timer, {timer->width() / 2.0, 11});
  settle();
  EXPECT_TRUE(box->isHovered);
  EXPECT_EQ(tips(), (std::vector<std::string>{model->templateTimer().title}));
  pointer->move(*bar, {5, 5});
  settle();
  EXPECT_FALSE(box->isHovered);
  // One click opens one set-up panel.
  pointer->click(*timer, {timer->width() / 2.0, 11});
  settle();
  EXPECT_EQ(count("float_widget_hit_test"), 1u);
  EXPECT_NE(window->findChild<QWidget*>("ConfTitleTimerPanel"), nullptr);
}

TEST_F(ConfTitleBarPointerTest, AShortMarkShowsItsTooltipAndItsPressedPicture) {
  current(ConfClientStatus::onGoing);
  // All five marks short.
  show(420);
  QWidget* feedback = bar->element(T::feedback);
  ASSERT_TRUE(bar->fitting().isShort(T::feedback));
  host.clearSent();
  pointer->move(*feedback, {11, 11});
  settle();
  EXPECT_EQ(tips(), (std::vector<std::string>{S().conf_titlebar_feedback()}));
  _HoverTipImageState* icon = nullptr;
  for (QWidget* child : feedback->findChildren<QWidget*>())
    if (!icon) icon = dynamic_cast<_HoverTipImageState*>(child);
  ASSERT_NE(icon, nullptr);
  pointer->press(*icon, {8, 8});
  EXPECT_EQ(icon->imageUrl().toStdString(), "images/meeting/titlebar/conf_feedback_icon_d.svg");
  pointer->release(*icon, {8, 8});
  settle();
  EXPECT_EQ(count("start_drag_window"), 0u);
  EXPECT_EQ(icon->imageUrl().toStdString(), "images/meeting/titlebar/conf_feedback_icon.svg");
  EXPECT_GE(reports("20003.9.14"), 1u);
  // A press that moves a little before its release: pressed all along, and
  // its release taps.
  host.clearSent();
  logs.clear();
  pointer->press(*icon, {8, 8});
  pointer->move(*icon, {10, 9});
  EXPECT_EQ(icon->imageUrl().toStdString(), "images/meeting/titlebar/conf_feedback_icon_d.svg");
  pointer->release(*icon, {10, 9});
  settle();
  EXPECT_EQ(icon->imageUrl().toStdString(), "images/meeting/titlebar/conf_feedback_icon.svg");
  EXPECT_EQ(count("start_drag_window"), 0u);
  EXPECT_GE(reports("20003.9.14"), 1u);
}

// With no timer set the timer has no background: it hears the pointer only
// over what it draws (its icon and label), the container around it over its
// whole box.
TEST_F(ConfTitleBarPointerTest, TheUnsetTimerHearsThePointerOnlyOverWhatItDraws) {
  current(ConfClientStatus::onGoing);
  show(1360);
  auto* box = dynamic_cast<_HoverContainerWidgetButtonState*>(bar->element(T::timer));
  ASSERT_NE(box, nullptr);
  // The 8 before the icon.
  pointer->move(*box, {3, 11});
  settle();
  EXPECT_TRUE(box->isHovered);
  EXPECT_TRUE(tips().empty());
  // The 14 x 14 icon after them, then the label.
  pointer->move(*box, {15, 11});
  settle();
  EXPECT_EQ(tips(), (std::vector<std::string>{model->templateTimer().title}));
  host.clearSent();
  pointer->move(*box, {30, 11});
  settle();
  EXPECT_TRUE(tips().empty());
  EXPECT_EQ(count("hide_tooltip"), 0u);
  // Past the label, in the 8.8 after it.
  pointer->move(*box, {box->width() - 3.0, 11});
  settle();
  EXPECT_EQ(count("hide_tooltip"), 1u);
  EXPECT_TRUE(box->isHovered);
}

}  // namespace
