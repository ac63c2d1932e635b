// The title bar's two menus and the more-share menu: their rows, their
// answers, and the more-share menu's enable flags that follow the main
// engine's zoom and knowledge-share news.
#include <gtest/gtest.h>

#include <memory>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_more_share_menu_window.h"
#include "app/meeting/bars/conf_title_more_window.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/meeting/extras/menu/menu_item_widget.h"
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"

namespace {

using Json = nlohmann::ordered_json;

class TitleAndShareMenusTest : public BarsTest {
 protected:
  TitleAndShareMenusTest() { S::load(Locale{"en", std::nullopt, std::nullopt}); }
  template <typename Menu, typename Arg>
  std::unique_ptr<Menu> open(Arg arg) {
    auto menu = std::make_unique<Menu>(std::move(arg));
    menu->resize(300, 300);
    menu->show();
    settle();
    return menu;
  }
  static QString text(const std::string& s) { return QString::fromStdString(s); }
  // Whether the row's check mark is ticked, by its picture.
  static bool ticked(QWidget* row) {
    for (auto* child : row->findChildren<QWidget*>())
      if (child->width() == 14 && child->height() == 14) return child->objectName() != "x";
    return false;
  }
};

TEST_F(TitleAndShareMenusTest, TheGalleryMenuAnswersTheChosenModesIndex) {
  for (auto [speaker, label, index] : {std::tuple{true, "speaker", 0}, std::tuple{false, "grid", 1}}) {
    host.clearSent();
    auto menu = open<ConfGalleryMenuWindow>(Json{{"is_speaker_mode", speaker}});
    EXPECT_EQ(menu->isSpeakerMode(), speaker);
    // The rows go by the names the dev host taps them by; a click lands on
    // what lies under the row's middle (the gallery row's tip text), as the
    // pointer's does.
    QWidget* row =
        menu->findChild<QWidget*>(index == 0 ? "ConfGalleryMenu.speaker" : "ConfGalleryMenu.gallery");
    ASSERT_NE(row, nullptr) << label;
    clickAt(row);
    settle();
    const auto calls = parentCalls();
    ASSERT_FALSE(calls.empty()) << label;
    EXPECT_EQ(calls[0], (Json{{"method", "conf_gallery_menu_item_click"}, {"param", {{"index", index}}}}));
    EXPECT_EQ(sent("close_global_float_page").size(), 1u);
    EXPECT_EQ(menu->body()->width(), ConfGalleryMenuWindow::kWidth);
    // No placement of its own: the opener gave the frame.
    EXPECT_TRUE(sent("set_window_frame_on_screen").empty());
  }
  EXPECT_FALSE(open<ConfGalleryMenuWindow>(Json::object())->isSpeakerMode());
}

TEST_F(TitleAndShareMenusTest, TheTitleMoreMenuShowsWhatItsFlagsAsk) {
  using T = ConfTitleMoreItemType;
  struct Case {
    Json args;
    std::vector<T> items;
  };
  const Case cases[] = {
      {Json{{"show_mode_switch", true}, {"show_feedback", true}}, {T::speaker, T::gallary, T::feedback}},
      {Json{{"show_mode_switch", true}}, {T::speaker, T::gallary}},
      {Json{{"show_feedback", true}}, {T::feedback}},
      {Json::object(), {}},
  };
  for (const Case& c : cases) {
    auto menu = open<ConfTitleMoreWindow>(c.args);
    EXPECT_EQ(menu->items(), c.items) << c.args.dump();
    // An empty menu is its margins and its arrow.
    if (c.items.empty()) EXPECT_EQ(menu->body()->height(), 8 + 7);
  }
  auto menu = open<ConfTitleMoreWindow>(Json{{"show_feedback", true}});
  click(BarsTest::row(menu.get(), text(S().conf_titlebar_feedback())));
  settle();
  EXPECT_EQ(parentCalls().at(0),
            (Json{{"method", "conf_titlebar_more_item_click"}, {"param", {{"index", 2}}}}));
}

TEST_F(TitleAndShareMenusTest, TheCurrentModeIsBlueInTheMoreMenu) {
  for (bool speaker : {true, false}) {
    auto menu = open<ConfTitleMoreWindow>(Json{{"show_mode_switch", true}, {"is_speaker_mode", speaker}});
    for (auto* child : menu->findChildren<QWidget*>()) {
      auto* label = dynamic_cast<OneLineText*>(child);
      if (!label) continue;
      const bool speakerRow = label->text() == text(S().conf_titlebar_speaker_view());
      const bool current = speakerRow == speaker;
      EXPECT_EQ(label->style().color, current ? QColor(0xFF5991FF) : QColor(Qt::white))
          << label->text().toStdString() << speaker;
    }
  }
}

TEST_F(TitleAndShareMenusTest, TheMoreShareMenusRowsFollowTheZoomAndBackStates) {
  ConfMoreShareParams params;
  params.originX = 700;
  params.originY = 60;
  params.arrowEdge = ArrowEdge::top;
  params.forceMasterType = ZelkMeetingForceMasterType::shareScreen;
  params.shareScreenScaleState = ShareScreenScaleState{true, true, false};
  auto menu = open<ConfMoreShareMenuWindow>(params);
  EXPECT_TRUE(menu->canZoomIn());
  EXPECT_FALSE(menu->canResetScale());
  // The disabled fit row: grey text, no hover, no click.
  QWidget* fit = BarsTest::row(menu.get(), text(S().conf_share_full_screen()));
  ASSERT_EQ(fit, nullptr);  // its label is a tooltip text
  const auto rows = menu->findChildren<QWidget*>("CommonHoverMenuItemContainer");
  ASSERT_EQ(rows.size(), 4);
  click(rows[3]);
  settle();
  EXPECT_TRUE(relayed().empty());
  // Zoom in stays open; the new limit arrives as news from the main engine.
  click(rows[1]);
  settle();
  EXPECT_EQ(relayed(), std::vector<std::string>{"zoom_in_screen_share"});
  EXPECT_TRUE(sent("close_global_float_page").empty());
  const int builds = menu->builds();
  Api2FrontImpl::getEventBus().fire(ShareScreenScaleState{false, true, true});
  settle();
  EXPECT_FALSE(menu->canZoomIn());
  EXPECT_TRUE(menu->canResetScale());
  EXPECT_EQ(menu->builds(), builds + 1);
  // The follow button's news rebuilds but leaves back alone.
  Api2FrontImpl::getEventBus().fire(LUMShareButtonState{LUMShareButton::lUMShareButtonFollow, true});
  settle();
  EXPECT_FALSE(menu->backEnable());
  EXPECT_EQ(menu->builds(), builds + 2);
  // Unpin closes.
  click(menu->findChildren<QWidget*>("CommonHoverMenuItemContainer")[0]);
  settle();
  EXPECT_EQ(relayed(), (std::vector<std::string>{"zoom_in_screen_share", "un_force_master"}));
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
}

// The main engine's news reaches the open menu as the host delivers it to
// the menu's engine: the back button's state as well as the share scale.
TEST_F(TitleAndShareMenusTest, TheHostsNewsReachesTheOpenMenusRows) {
  // The engine's own way in for host messages.
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  DesktopChannelManager::instance().init();
  ConfMoreShareParams params;
  params.originX = 700;
  params.originY = 60;
  params.arrowEdge = ArrowEdge::top;
  params.forceMasterType = ZelkMeetingForceMasterType::lumShare;
  auto menu = open<ConfMoreShareMenuWindow>(params);
  EXPECT_FALSE(menu->backEnable());
  auto hostSays = [&](const char* event, const char* params) {
    host.toFrontMessage(NA2FrontMessage{event, params});
    settle();
  };
  int builds = menu->builds();
  hostSays("event_lum_share_changed", R"({"enable": true, "button": 0})");
  EXPECT_TRUE(menu->backEnable());
  EXPECT_EQ(menu->builds(), ++builds);
  // The back row is live now and goes back.
  click(menu->findChildren<QWidget*>("CommonHoverMenuItemContainer")[1]);
  settle();
  EXPECT_EQ(relayed(), std::vector<std::string>{"back_lumshare_page"});
  hostSays("event_lum_share_changed", R"({"enable": false, "button": 1})");
  EXPECT_TRUE(menu->backEnable());
  EXPECT_EQ(menu->builds(), ++builds);
  hostSays("screen_share_scale_changed",
           R"({"canZoomIn": false, "canZoomOut": true, "canResetScale": true})");
  EXPECT_FALSE(menu->canZoomIn());
  EXPECT_TRUE(menu->canZoomOut());
  EXPECT_TRUE(menu->canResetScale());
  EXPECT_EQ(menu->builds(), ++builds);
  EXPECT_TRUE(uncaught.empty());
  // Closed, the menu listens no more.
  menu.reset();
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("event_lum_share_changed"));
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("screen_share_scale_changed"));
  Api2Front::setup(nullptr);
}

TEST_F(TitleAndShareMenusTest, TheKnowledgeShareRowsAndTheirPlaceAboveTheOrigin) {
  ConfMoreShareParams params;
  params.originX = 700;
  params.originY = 600;
  params.arrowEdge = ArrowEdge::bottom;
  params.forceMasterType = ZelkMeetingForceMasterType::lumShare;
  params.lumShareButtonState = LUMShareButtonState{LUMShareButton::lumShareButtonBack, true};
  auto menu = open<ConfMoreShareMenuWindow>(params);
  EXPECT_TRUE(menu->backEnable());
  const auto rows = menu->findChildren<QWidget*>("CommonHoverMenuItemContainer");
  ASSERT_EQ(rows.size(), 3);
  const auto frames = sent("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["top"].get<double>(), 600 - menu->body()->height());
  click(rows[1]);
  settle();
  EXPECT_EQ(relayed(), std::vector<std::string>{"back_lumshare_page"});
  EXPECT_EQ(ConfMoreShareMenuWindow::_getTextColor(false), QColor(233, 233, 235, 77));
  EXPECT_EQ(ConfMoreShareMenuWindow::hoverColorFor(false), QColor(Qt::transparent));
}

}  // namespace
