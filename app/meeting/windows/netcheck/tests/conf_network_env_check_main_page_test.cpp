// The network-check page in its own engine: the main engine's messages reach
// the check's model, the exit asks the parent to close the window, a press
// elsewhere drags it, and the page's handler goes with the page.
#include "app/meeting/windows/netcheck/conf_network_env_check_main_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <algorithm>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_view_model.h"
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_widget.h"
#include "app/services/json_params.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using im_testing::Json;
using Model = ZelkNetworkEnvCheckViewModel;

// Runs the page against a scripted host that answers each multi-window call with success and
// keeps, in order, the methods the page invoked on its parent.
class NetworkCheckPageTest : public im_testing::IMPanelsTest {
 protected:
  NetworkCheckPageTest() {
    // The tests find buttons by their English text, so the language is fixed first.
    S::load(Locale{"en", {}, {}});
    // The handler map is shared by the whole process, so it is reset before and after each test.
    MultiWindowManager::resetForTesting();
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      const Json args = fromEncodable(call.arguments);
      if (call.method == "invoke_parent_window_method") parentMethods.push_back(args.value("method", ""));
      return engine::testing::ScriptedHost::MethodReply::success();
    });
  }
  ~NetworkCheckPageTest() override {
    // The page goes before the reset so that its own destructor still runs against the live
    // handler map. Deleting it also detaches it from root, which then does not delete it again.
    delete page;
    MultiWindowManager::resetForTesting();
  }

  // Overwrites the page pointer, so a test that opens a second page deletes the first one
  // beforehand.
  ConfNetworkEnvCheckMainPage& open(bool simple) {
    page = new ConfNetworkEnvCheckMainPage(simple, root.get());
    root->show();
    page->show();
    settle();
    return *page;
  }
  void fromParent(const std::string& method, const Json& args) {
    // The id -1 has to match the one the page registers under. Detaching sends a failed message to
    // the uncaught-error handler instead of throwing into the test.
    engine::detach(MultiWindowManager::handleCall(
        method, toEncodable(Json{{"windowId", -1}, {"args", args}})));
    settle();
  }
  void pressAt(QWidget* on, QPoint at) {
    // Press and release fall on the same point with no move between them, which makes this a click
    // and not a drag.
    QTest::mousePress(on, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, at);
    settle();
  }
  // A press of `button` that moves by `by` while held, then lets go.
  void dragFrom(QWidget* on, QPoint at, QPoint by, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(on, button, Qt::NoModifier, at);
    const QPoint to = at + by;
    // A move has no button of its own, so the held one goes into the buttons state. sendEvent
    // delivers it before returning, which puts the move between press and release.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(on->mapToGlobal(to)), Qt::NoButton,
                     button, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
    QTest::mouseRelease(on, button, Qt::NoModifier, to);
    settle();
  }

  // Deleted by the fixture; a test that deletes it early must set it to null.
  ConfNetworkEnvCheckMainPage* page = nullptr;
  std::vector<std::string> parentMethods;
};

TEST_F(NetworkCheckPageTest, TheMainEnginesMessagesReachTheModel) {
  Model& vm = open(false).viewModel();
  struct Case {
    const char* method;
    Json args;
    // The expected netQualityState: 1 after "good", 2 after "bad", unchanged by other words or a
    // missing key.
    int quality;
    bool qeCore, regist, media;
  };
  // Each row: the model after the message, on top of the rows before it.
  const Case cases[] = {
      {"net_quality", {{"netQuality", "good"}}, 1, false, false, false},
      {"net_quality", {{"netQuality", "medium"}}, 1, false, false, false},
      {"net_quality", Json::object(), 1, false, false, false},
      {"net_quality", {{"netQuality", "bad"}}, 2, false, false, false},
      {"qecore_state", {{"qecoreState", true}}, 2, true, false, false},
      {"tekl_sdk_regist_state", {{"onRegistState", true}}, 2, true, true, false},
      {"media_server_state", {{"mediaServerState", true}}, 2, true, true, true},
      {"qecore_state", Json::object(), 2, false, true, true},
      {"tekl_sdk_regist_state", nullptr, 2, false, false, true},
      {"media_server_state", nullptr, 2, false, false, false},
      {"window_release", {{"qecoreState", true}}, 2, false, false, false},
  };
  // The rows share one model, so their order matters: the eighth, qecore_state without its key,
  // turns only that flag back to false while quality stays 2 and the other two stay true. The last
  // row carries a valid qecoreState under an unknown method, showing that the method name decides.
  for (const Case& c : cases) {
    fromParent(c.method, c.args);
    EXPECT_EQ(vm.netQualityState(), c.quality) << c.method << " " << c.args.dump();
    EXPECT_EQ(vm.qeCoreState(), c.qeCore) << c.method << " " << c.args.dump();
    EXPECT_EQ(vm.onRegistState(), c.regist) << c.method << " " << c.args.dump();
    EXPECT_EQ(vm.mediaServerState(), c.media) << c.method << " " << c.args.dump();
  }
  const Json info{{"cid", "7"}, {"meeting_source", "2"}, {"front", "1"}, {"anonymous", "1"},
                  {"mediaStatus", "ok"}};
  fromParent("conf_info", info);
  EXPECT_EQ(vm.reportParams(), info);
  fromParent("conf_info", nullptr);
  EXPECT_EQ(vm.reportParams(), Json::object());
  // A flag that is no truth value, or parameters that are no map, fail the
  // message to the engine's report and change nothing.
  vm.setQeCoreState(true);
  // Refills the report emptied just above, so that the bad conf_info below has something it could
  // wrongly change.
  fromParent("conf_info", info);
  std::vector<std::string> failures;
  // The lambda refers to the local list, so the previous handler must be back before this test
  // ends.
  const auto previous = engine::setUncaughtErrorHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      failures.push_back(error.what());
    }
  });
  fromParent("qecore_state", {{"qecoreState", "no"}});
  fromParent("tekl_sdk_regist_state", {{"onRegistState", 1}});
  fromParent("media_server_state", Json::array({true}));
  fromParent("conf_info", "not a map");
  engine::setUncaughtErrorHandler(previous);
  // One failure for each message: two flags of the wrong type, then a list and a text where a map
  // belongs.
  EXPECT_EQ(failures.size(), 4u);
  EXPECT_TRUE(vm.qeCoreState());
  EXPECT_EQ(vm.reportParams(), info);
}

TEST_F(NetworkCheckPageTest, EachMessageFromTheMainEngineIsLoggedUnderItsCheck) {
  open(false);
  struct Case {
    const char* method;
    Json args;
    const char* line;
  };
  // Whole lines are expected, tag in brackets first. The registration row sends no key and so must
  // log false.
  const Case cases[] = {
      {"net_quality", {{"netQuality", "bad"}},
       "[Desktop-ConfNetworkEnvCheckMainPage-netcheck3]--接收主引擎数据-netQualityState: 2"},
      {"qecore_state", {{"qecoreState", true}},
       "[Desktop-ConfNetworkEnvCheckMainPage-netcheck4]--接收主引擎数据-qecoreState: true"},
      {"tekl_sdk_regist_state", Json::object(),
       "[Desktop-ConfNetworkEnvCheckMainPage-netcheck4]--接收主引擎数据-onRegistState: false"},
      {"media_server_state", {{"mediaServerState", true}},
       "[Desktop-ConfNetworkEnvCheckMainPage-netcheck5]--接收主引擎数据-mediaServerState: true"},
      {"conf_info", {{"cid", "7"}},
       "[Desktop-ConfNetworkEnvCheckMainPage-reportParams]--接收主引擎数据-confInfo: {\"cid\":\"7\"}"},
  };
  for (const Case& c : cases) {
    fromParent(c.method, c.args);
    // The log is read afresh after each message and searched, so other lines in it do not matter.
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line;
  }
}

TEST_F(NetworkCheckPageTest, ModesSizeThePageAndTheExitAsksTheParentToClose) {
  open(true);
  EXPECT_EQ(page->size(), QSize(294, 241));
  EXPECT_EQ(page->panel()->size(), QSize(294, 241));
  EXPECT_EQ(page->panel()->list()->items().size(), 3u);

  for (auto* b : page->findChildren<QAbstractButton*>())
    if (b->text() == "Exit check") b->click();
  // The exit detaches its call to the parent, so the method is checked only once pending work has
  // run.
  settle();
  EXPECT_EQ(parentMethods, (std::vector<std::string>{"close_window"}));
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty()) << "a button press is no drag";

  // A press that moves drags the window, from the panel's background, the
  // title or a button alike; a press that stays drags nothing, and the close
  // icon closes.
  auto* header = page->panel()->findChild<QWidget*>("NetCheckHeader");
  ASSERT_NE(header, nullptr);
  pressAt(page->panel(), QPoint(150, 120));
  pressAt(header, QPoint(60, 12));
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty());
  // One pixel each way is about 1.4 pixels of travel, under the slop of 2; the 3-pixel moves below
  // are over it.
  dragFrom(page->panel(), QPoint(150, 120), QPoint(1, 1));
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty()) << "within the slop";
  // Far enough for a drag, so only the button can be what rules it out.
  dragFrom(page->panel(), QPoint(150, 120), QPoint(-3, 0), Qt::RightButton);
  EXPECT_TRUE(host.sentMessages("start_drag_window").empty()) << "the primary button only";
  dragFrom(page->panel(), QPoint(150, 120), QPoint(3, 0));
  dragFrom(header, QPoint(60, 12), QPoint(0, 3));
  // The count runs over the whole test: one drag from the panel and one from the header so far,
  // and the button's drag below makes three.
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 2u);
  QAbstractButton* exit = nullptr;
  for (auto* b : page->findChildren<QAbstractButton*>())
    if (b->text() == "Exit check") exit = b;
  ASSERT_NE(exit, nullptr);
  // Starts on the button itself: the drag has to take the press over, leaving the button up and
  // the parent without a second close request.
  dragFrom(exit, QPoint(10, 10), QPoint(4, 0));
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 3u);
  EXPECT_FALSE(exit->isDown());
  EXPECT_EQ(parentMethods, (std::vector<std::string>{"close_window"})) << "the drag is no click";
  // Six pixels in from the right edge is the middle of the close icon. The drag count stays at
  // three while a second close_window arrives.
  pressAt(header, QPoint(header->width() - 6, 12));
  EXPECT_EQ(host.sentMessages("start_drag_window").size(), 3u);
  EXPECT_EQ(parentMethods, (std::vector<std::string>{"close_window", "close_window"}));

  // Deleted by hand to see the destructor remove the map entry itself, not merely empty it; the
  // page opened next registers a new one.
  delete page;
  page = nullptr;
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(-1), 0u);
  open(false);
  EXPECT_EQ(page->size(), QSize(306, 309));
  EXPECT_EQ(page->panel()->list()->items().size(), 5u);
  EXPECT_EQ(MultiWindowManager::multiWndEventMap().count(-1), 1u);
}

// The close icon is 12 by 12: a click on it closes the window, one just
// beside it does not.
TEST_F(NetworkCheckPageTest, OnlyTheTwelvePixelCloseIconCloses) {
  open(false);
  auto* header = page->panel()->findChild<QWidget*>("NetCheckHeader");
  ASSERT_NE(header, nullptr);
  window_events::Pointer pointer(*page);
  // The icon spans the header's last 12 pixels, centred on its height.
  const double right = header->width();
  const double middle = header->height() / 2.0;
  // The points miss the icon by 4 pixels on the left and by 3 above and below: its half height is
  // 6, so 6 + 3 puts the click 9 from the middle.
  for (const QPointF beside : {QPointF(right - 12 - 4, middle), QPointF(right - 6, middle - 6 - 3),
                               QPointF(right - 6, middle + 6 + 3)}) {
    pointer.click(*header, beside);
    settle();
    EXPECT_TRUE(parentMethods.empty()) << beside.x() << "," << beside.y();
  }
  // One pixel inside the icon's top left corner, so the whole square has to take the click, not
  // just its centre.
  pointer.click(*header, QPointF(right - 11, middle - 5));
  settle();
  EXPECT_EQ(parentMethods, (std::vector<std::string>{"close_window"}));
}

// The panel is rounded: as a window of its own, the page leaves its corners
// clear, so the window shows nothing of its own ground there.
TEST_F(NetworkCheckPageTest, ThePanelsCornersAreClear) {
  for (const bool simple : {false, true}) {
    SCOPED_TRACE(simple ? "simple" : "full");
    // Has no parent, so it is a top-level window. It is destroyed at the end of each pass, which
    // clears its handler before the next page registers.
    ConfNetworkEnvCheckMainPage window(simple);
    window.show();
    settle();
    // If the grabbed picture had no alpha, this conversion would make every pixel opaque and the
    // corner checks would fail, not pass by accident.
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    const int right = picture.width() - 1;
    const int bottom = picture.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom),
                                QPoint(right, bottom)})
      EXPECT_EQ(qAlpha(picture.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // Without this, a picture that is clear all over would pass the corner checks.
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, 4)), 255) << "the panel itself";
  }
}

}  // namespace
