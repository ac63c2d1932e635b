// The dial pad: the digits dialled so far, each key sent once to the
// opener, the long display, and the highlight held 100 ms after release.
#include "app/meeting/windows/dial/conf_desktop_dial_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

void mouse(QWidget* w, QEvent::Type type, QPointF at) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class ConfDesktopDialPageTest : public EngineStateFixture {
 protected:
  ConfDesktopDialPageTest() { ensureTestApplication(); }

  void tap(ConfDesktopDialPage& page, int index) {
    QWidget* key = page.key(index);
    const QPointF centre(key->width() / 2.0, key->height() / 2.0);
    mouse(key, QEvent::MouseButtonPress, centre);
    mouse(key, QEvent::MouseButtonRelease, centre);
  }
  // The keys the opener heard, in order.
  std::vector<std::string> sentKeys() {
    std::vector<std::string> keys;
    for (const auto& m : host.sentMessages("call_float_page_parent_method")) {
      const Json p = Json::parse(*m.params);
      EXPECT_EQ(p["method"], "on_dial_key_selected");
      keys.push_back(p["param"]["key"].get<std::string>());
    }
    return keys;
  }
};

TEST_F(ConfDesktopDialPageTest, ThePadStartsFromTheDialledDigitsAndSendsEachKeyOnce) {
  ConfDesktopDialPage page(Json{{"inputKeyNum", "123"}, {"arrowEdge", 0}, {"independent", true}});
  EXPECT_EQ(page.displayText(), "123");
  EXPECT_EQ(page.size(), QSize(346, 282));
  tap(page, 3);  // "4"
  clock.runUntilIdle();
  EXPECT_EQ(page.displayText(), "1234");
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"4"}));
  // "*" and "#" go like digits.
  tap(page, 9);
  tap(page, 11);
  clock.runUntilIdle();
  EXPECT_EQ(page.displayText(), "1234*#");
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"4", "*", "#"}));
  // A release outside the key sends nothing.
  QWidget* zero = page.key(10);
  mouse(zero, QEvent::MouseButtonPress, QPointF(5, 5));
  mouse(zero, QEvent::MouseButtonRelease, QPointF(-40, 5));
  clock.runUntilIdle();
  EXPECT_EQ(page.displayText(), "1234*#");
  EXPECT_EQ(sentKeys().size(), 3u);

  if (const char* dir = std::getenv("VELACORD_DIAL_SCREENSHOT")) {
    mouse(page.key(4), QEvent::MouseButtonPress, QPointF(5, 5));
    page.grab().save(QString("%1/dial-pad.png").arg(dir), "PNG");
  }
}

TEST_F(ConfDesktopDialPageTest, ArgumentsAndTheLongDisplay) {
  EXPECT_EQ(ConfDesktopDialPage(Json::object()).displayText(), "");
  EXPECT_EQ(ConfDesktopDialPage(Json{{"inputKeyNum", 7}}).displayText(), "");
  EXPECT_EQ(ConfDesktopDialPage::displayTextFor("1234567890123456"), "1234567890123456");
  ConfDesktopDialPage page(Json::object());
  for (int i = 0; i < 17; ++i) tap(page, i % 9);
  clock.runUntilIdle();
  // 17 keys: "123456789" then "12345678"; the first is cut off.
  EXPECT_EQ(page.displayText(), "...2345678912345678");
}

TEST_F(ConfDesktopDialPageTest, ThePressedKeyStaysHighlightedForATenthOfASecond) {
  ConfDesktopDialPage page(Json::object());
  QWidget* five = page.key(4);
  const QPointF centre(five->width() / 2.0, five->height() / 2.0);
  const QColor idle = five->grab().toImage().pixelColor(10, 10);
  mouse(five, QEvent::MouseButtonPress, centre);
  EXPECT_EQ(page.viewModel().tapDownKey, "5");
  EXPECT_NE(five->grab().toImage().pixelColor(10, 10), idle);
  mouse(five, QEvent::MouseButtonRelease, centre);
  clock.advance(99);
  EXPECT_EQ(page.viewModel().tapDownKey, "5");
  clock.advance(1);
  EXPECT_EQ(page.viewModel().tapDownKey, std::nullopt);
  EXPECT_EQ(five->grab().toImage().pixelColor(10, 10), idle);
  // A page that is gone meanwhile is not touched.
  auto gone = std::make_unique<ConfDesktopDialPage>(Json::object());
  mouse(gone->key(0), QEvent::MouseButtonPress, QPointF(5, 5));
  mouse(gone->key(0), QEvent::MouseButtonRelease, QPointF(5, 5));
  gone.reset();
  clock.advance(200);
}

TEST_F(ConfDesktopDialPageTest, TheFloatingPanelBuildsThePadByName) {
  GlobalFloatingPanelRoutes routes;
  addMeetingDialFloatPage(routes);
  std::unique_ptr<QWidget> page(routes.build("conf_desktop_dial_page", Json{{"inputKeyNum", "9"}}));
  ASSERT_NE(page, nullptr);
  auto* pad = dynamic_cast<ConfDesktopDialPage*>(page.get());
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->displayText(), "9");
}


// Keys as the user's pointer reaches the pad's window: a press is a tap
// while it stays within 18 of where it went down, wherever it is let go; a
// press moved further is cancelled then and there, its highlight going
// 100 ms later even while the button is still held.
TEST_F(ConfDesktopDialPageTest, AKeyIsTappedByAPressThatStaysNearWhereItWentDown) {
  QWidget window;
  auto* page = new ConfDesktopDialPage(Json{{"inputKeyNum", "12"}}, &window);
  window.resize(page->size());
  window.show();
  window_events::Pointer pointer(window);
  const auto settle = [&] { clock.advance(200); };

  pointer.click(*page->key(2));  // "3"
  settle();
  EXPECT_EQ(page->displayText(), "123");

  // Down near the right edge of "5", up 12 further on, over "6": a tap of "5".
  QWidget* five = page->key(4);
  const QPointF nearEdge(five->width() - 4, five->height() / 2.0);
  pointer.move(*five, nearEdge);
  pointer.press(*five, nearEdge);
  pointer.move(*five, nearEdge + QPointF(12, 0));
  pointer.release(*five, nearEdge + QPointF(12, 0));
  settle();
  EXPECT_EQ(page->displayText(), "1235");

  // Dragged past each end of "6" and back onto it: no tap, and the
  // highlight goes 100 ms after the press went too far.
  QWidget* six = page->key(5);
  const QPointF middle = window_events::middleOf(*six);
  for (const double x : {-30.0, six->width() + 30.0}) {
    pointer.move(*six, middle);
    pointer.press(*six, middle);
    EXPECT_EQ(page->viewModel().tapDownKey, "6");
    pointer.dragTo(*six, middle, {x, middle.y()});
    clock.advance(99);
    EXPECT_EQ(page->viewModel().tapDownKey, "6") << x;
    clock.advance(1);
    EXPECT_EQ(page->viewModel().tapDownKey, std::nullopt) << "still held, " << x;
    pointer.dragTo(*six, {x, middle.y()}, middle);
    pointer.release(*six, middle);
    settle();
    EXPECT_EQ(page->displayText(), "1235") << x;
    EXPECT_EQ(page->viewModel().tapDownKey, std::nullopt) << x;
  }

  // A press on the display let go on a key, the other buttons, the wheel
  // and keys dial nothing.
  pointer.press(*page, {20, 20});
  pointer.move(*six, middle);
  pointer.release(*six, middle);
  pointer.click(*six, middle, Qt::RightButton);
  pointer.click(*six, middle, Qt::MiddleButton);
  pointer.wheel(*six, middle, {0, 120});
  window_events::keyClick(window, Qt::Key_6);
  window_events::keyClick(window, Qt::Key_Return);
  settle();
  EXPECT_EQ(page->displayText(), "1235");
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"3", "5"}));
}
}  // namespace
