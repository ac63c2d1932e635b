// The casting main page: its scene by the view model's scene type, the help
// link and the press that closes the pop-ups, in a real window.
#include "app/casting/pages/wireless_main_page.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/casting_scene_widget.h"
#include "app/casting/pages/input_code_scene_widget.h"
#include "app/casting/pages/sug_scene_widget.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/layer_link.h"

namespace {

class WirelessMainPageTest : public CastingPageTest {
 protected:
  ~WirelessMainPageTest() override { WirelessPopupWindowUtil::clearOverlay(); }
  void open() {
    S::load(Locale{"en", {}, {}});
    window = std::make_unique<QWidget>();
    window->resize(530, 640);
    fillBackground(window.get(), QColor(0xFFF5F6F7));
    mainPage = new WirelessMainPage(LaunchWireLessMainPageParam{}, window.get());
    showAndActivate(window.get());
    // Without a code the page asks the calendar first; let that round end.
    ASSERT_TRUE(settle([this] {
      return logCount("searchLocations::result=") + logCount("queryCalendarLocationsError") > 0;
    }));
    settleUi();
  }
  void settleUi() {
    for (int i = 0; i < 3; ++i) {
      clock.flush();
      QApplication::processEvents();
    }
  }
  std::unique_ptr<QWidget> window;
  WirelessMainPage* mainPage = nullptr;
};

TEST_F(WirelessMainPageTest, TheSceneFollowsTheSceneTypeAndNothingElse) {
  open();
  EXPECT_EQ(mainPage->size(), QSize(530, 640));
  QWidget* input = mainPage->scene();
  ASSERT_NE(dynamic_cast<InputCodeSceneWidget*>(input), nullptr);
  EXPECT_EQ(logCount("viewType=SCENE_INPUT_CODE"), 1u);
  saveTestImage(renderWidget(window.get()), "wireless_main_page_en");

  // Other state changes leave the scene as it is.
  vm().codeInputChange("8888");
  settleUi();
  EXPECT_EQ(mainPage->scene(), input);

  castTo("888888");
  settleUi();
  EXPECT_NE(dynamic_cast<CastingSceneWidget*>(mainPage->scene()), nullptr);

  struct Case {
    ViewType type;
    const char* scene;
  } cases[] = {{ViewType::SCENE_SELECT_SUG_DEVICES, "sug"},
               {ViewType::SCENE_CAST_GUIDE, "guide"},
               {static_cast<ViewType>(42), "input"},
               {ViewType::SCENE_CASTING, "casting"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    vm().updateViewType(c.type);
    settleUi();
    QWidget* s = mainPage->scene();
    const std::string shown = dynamic_cast<SugSceneWidget*>(s)            ? "sug"
                              : dynamic_cast<WirelessGuideWidget*>(s)     ? "guide"
                              : dynamic_cast<InputCodeSceneWidget*>(s)    ? "input"
                              : dynamic_cast<CastingSceneWidget*>(s)      ? "casting"
                                                                          : "?";
    EXPECT_EQ(shown, c.scene);
  }

  // The guide's button cancels the cast and the page goes back to typing a code.
  vm().updateViewType(ViewType::SCENE_CAST_GUIDE);
  settleUi();
  auto* guide = dynamic_cast<WirelessGuideWidget*>(mainPage->scene());
  ASSERT_NE(guide, nullptr);
  QTest::mouseClick(guide->cancelButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_NE(dynamic_cast<InputCodeSceneWidget*>(mainPage->scene()), nullptr);
}

TEST_F(WirelessMainPageTest, APressInThePageClosesThePopUpsAndTheHelpLinkOpensTheHelp) {
  open();
  std::vector<QPointF> presses;
  auto heard = Api2FrontImpl::getEventBus().on<WirelessPointerDownEvent>(
      [&](const WirelessPointerDownEvent& e) { presses.push_back(e.globalPosition); });
  LayerLink anchor;
  anchor.setLeader(mainPage, QPointF(10, 10));
  WirelessPopupWindowUtil::showSearchResultOverlay(mainPage, new QLabel("results"), anchor);
  settleUi();
  ASSERT_NE(WirelessPopupWindowUtil::searchResultOverlay(), nullptr);

  // Presses as the window system delivers them, to the window; the page's
  // children let them pass on to the page.
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr);
  const auto press = [&](QWidget* widget, QPoint at) {
    QTest::mousePress(handle, Qt::LeftButton, {}, widget->mapTo(window.get(), at));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, widget->mapTo(window.get(), at));
    settleUi();
  };

  // A press inside the pop-up itself is not a press in the page.
  press(WirelessPopupWindowUtil::searchResultOverlay(), QPoint(2, 2));
  EXPECT_NE(WirelessPopupWindowUtil::searchResultOverlay(), nullptr);
  EXPECT_TRUE(presses.empty());

  // One press on a scene's background: one event, then the pop-ups close.
  ASSERT_NE(mainPage->childAt(QPoint(5, 600)), nullptr) << "the press lands on a child";
  press(mainPage, QPoint(5, 600));
  EXPECT_EQ(WirelessPopupWindowUtil::searchResultOverlay(), nullptr);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], QPointF(mainPage->mapToGlobal(QPoint(5, 600))));

  // Each press of a double click is a press (the toolkit reports the second
  // one to the widgets as a double click).
  WirelessPopupWindowUtil::showSearchResultOverlay(mainPage, new QLabel("results"), anchor);
  settleUi();
  QTest::mouseDClick(handle, Qt::LeftButton, {}, mainPage->mapTo(window.get(), QPoint(5, 600)));
  settleUi();
  EXPECT_EQ(presses.size(), 3u);
  EXPECT_EQ(WirelessPopupWindowUtil::searchResultOverlay(), nullptr);

  host.clearSent();
  auto* help = dynamic_cast<_DesktopHoverButtonState*>(mainPage->helpLink());
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
  settleUi();
  const auto sent = host.sentMessages("open_url");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(*sent[0].params)["url"], "https://static.velacord.com/velacord/privacy-policy.html?back=yes");
}

}  // namespace

namespace {

TEST_F(WirelessMainPageTest, TheHostsWindowCommandsReachThePageOnlyWhileItIsOpen) {
  auto closes = [this] {
    const auto events = hostEvents();
    return std::count(events.begin(), events.end(), "close_window");
  };
  const size_t listeners = DesktopEventBroadcast::onWirelessEventList().size();
  open();
  EXPECT_EQ(DesktopEventBroadcast::onWirelessEventList().size(), listeners + 1);
  EXPECT_TRUE(DesktopEventBroadcast::fireWirelessEvent({{"cmd", "close_window"}}).isNull());
  clock.flush();
  EXPECT_EQ(closes(), 1);
  window.reset();
  EXPECT_EQ(DesktopEventBroadcast::onWirelessEventList().size(), listeners);
  DesktopEventBroadcast::fireWirelessEvent({{"cmd", "close_window"}});
  clock.flush();
  EXPECT_EQ(closes(), 1);
}

}  // namespace
