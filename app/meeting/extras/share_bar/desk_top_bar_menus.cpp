/*
 * Builds the JSON entries, parameters and rectangles of the share bar's menus and float pages, and
 * opens them. The builders work from their arguments and the interface strings and keep no state
 * of their own. The coroutines at the end read the bar and hand the builders' results to the
 * common menu or to the desktop channel. Those using the channel first await the window's frame,
 * because button rectangles come in window coordinates while float pages are placed on the screen.
 * They read the bar's fields after that wait, so the page gets current values.
 */
#include "app/meeting/extras/share_bar/desk_top_bar_menus.h"

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/user_manager.h"
#include "app/shell/desktop_channel_manager.h"

namespace desk_top_bar_menus {

namespace {

Json item(const std::string& desc, const char* tag) {
  return Json{{"type", 0}, {"desc", desc}, {"tag", tag}};
}
Json separator() { return Json{{"type", 1}}; }

// Without a conference this gives a JSON null, so the key it fills stays present.
Json confInfo(const Conference* conference) { return conference ? conference->toJson() : Json(); }

}  // namespace

Json moreMenuItems(const Conference* conference, bool subtitleShown,
                   std::optional<bool> userAnonymous) {
  Json items = Json::array();
  // No conference counts as not sharing: the entry then offers to switch the audio on and carries
  // the value false.
  const bool sharing = conference && conference->shareAudio;
  Json audio = item(sharing ? S().conf_share_audio_close() : S().conf_share_audio_open(),
                    "share_audio_now");
  audio["value"] = sharing;
  items.push_back(std::move(audio));
  items.push_back(separator());
  if (conference && conference->canShowMoreSubTitlesEntry()) {
    Json subtitles = subtitleShown ? item(S().more_close_subtitles(), "close_subtitle")
                                   : item(S().more_open_subtitles(), "open_subtitle");
    subtitles["value"] = Json{{"source", 1}, {"from", 3}};
    items.push_back(std::move(subtitles));
  }
  items.push_back(item(S().conf_toolbar_face(), "face"));
  // An empty optional also compares unequal to true, so an unknown user still gets the chat entry;
  // a definite true alone drops it.
  if (userAnonymous != true) items.push_back(item(S().conf_tool_bar_menu_open_chat(), "open_chat"));
  items.push_back(separator());
  items.push_back(item(S().live_setting(), "setting"));
  items.push_back(separator());
  items.push_back(item(S().conf_titlebar_feedback(), "feedback"));
  items.push_back(separator());
  Json hangup = item(S().voip_media_hangup(), "hangup");
  // An opaque ARGB colour. It lies above the signed 32-bit range and goes into the JSON as the
  // unsigned number 4294533973.
  hangup["textColorARGB"] = 0xFFF96355u;
  items.push_back(std::move(hangup));
  return items;
}

Json aigcMenuItems(bool showAigcBar, bool hostOrCoHost) {
  Json items = Json::array();
  items.push_back(showAigcBar ? item(S().conf_aigc_close(), "close_aigc")
                              : item(S().conf_aigc_expand(), "expand_aigc"));
  if (hostOrCoHost) items.push_back(item(S().common_close(), "stop_aigc"));
  return items;
}

Json deviceMenuParams(const std::string& page, const QRectF& windowOnScreen, const QRectF& button,
                      const Conference* conference, bool hostOrCoHost) {
  // The button's rectangle is relative to the window, so the window's corner is added: a window at
  // (100, 50) and a button whose bottom right corner is (66, 52) give the origin (154, 102). A
  // page name that matches no branch below gets these three values alone.
  Json params{{"originX", windowOnScreen.left() + button.right() - 12},
              {"originY", windowOnScreen.top() + button.bottom()},
              {"arrowEdge", 1}};
  if (page == "conf_audio_menu") {
    params["params"] = confInfo(conference);
    params["mic"] = true;
    params["speaker"] = true;
  } else if (page == "conf_camera_menu") {
    params["params"] = confInfo(conference);
  } else if (page == "conf_share_menu") {
    params["isAdmin"] = hostOrCoHost;
    params["shareAudioNextTime"] = conference && conference->shareAudioSelected;
    params["params"] = confInfo(conference);
  } else if (page == "conf_manage_menu") {
    const MemberPtr self = conference ? conference->currentMember() : nullptr;
    params["isAdmin"] = hostOrCoHost;
    params["isLocked"] = conference && conference->locked;
    params["isAnonymous"] = self && self->isAnonymous;
    params["isVideoConf"] = conference && conference->mediaType == MediaType::video;
  } else if (page == "conf_annotate_menu") {
    // One branch is nullptr, so the conditional yields a temporary, which the const reference
    // keeps alive for the reads below. Without data, adding and displaying are allowed and
    // modifying is not.
    const auto& data = conference ? conference->shareData.rezizOdiviData : nullptr;
    params["allowAdd"] = data ? data->allowAdd : true;
    params["allowModify"] = data ? data->allowModify : false;
    params["allowDisplay"] = data ? data->allowDisplay : true;
  }
  return params;
}

Json timerPlacement(const QRectF& windowOnScreen, const QRectF& button) {
  return Json{{"rect",
               {{"left", windowOnScreen.left() + button.left()},
                {"top", windowOnScreen.top() + button.bottom() + 7},
                {"width", button.width()},
                {"height", button.height()}}}};
}

QRectF timerPageRect(const Json& placement, bool statusPage) {
  const Json& rect = placement.at("rect");
  // 108 is half the page width: a rectangle at left 400 and 80 wide has its middle at 440, so the
  // page starts at 332.
  const double left = rect.at("left").get<double>() + rect.at("width").get<double>() / 2 - 108;
  return QRectF(left, rect.at("top").get<double>(), 216, statusPage ? 134 : 270);
}

Json timerStatusParams(const DeskTopBarStateChangeNotifier& bar) {
  const ConfTemplateTimer& timer = bar.templateTimer();
  // With no timer entity "timerMap" is sent as null rather than left out.
  return Json{{"floatPage", true},
              {"timerMap", timer.customTimerEntity ? timer.customTimerEntity->toJson() : Json()},
              {"opUserName", timer.opUserName}};
}

QRectF networkPageRect(const QRectF& windowOnScreen, const QRectF& icon) {
  // An icon at left 20 and 14 wide, in a window at 100, has its middle at 127, so the 120 wide
  // page starts at 67.
  return QRectF(windowOnScreen.left() + icon.left() + icon.width() / 2 - 60,
                windowOnScreen.top() + icon.bottom(), 120, 112);
}

QCoro::Task<void> showMoreMenu(DeskTopBarStateChangeNotifier& bar, QRectF button) {
  CommonMenuOptions options;
  options.arrowEdge = ArrowEdge::top;
  options.hOffset = button.width() / 2;
  options.params = confInfo(bar.conference());
  options.widgetRect = button;
  co_await ConfIndependentMenu::showCommonMenu(
      moreMenuItems(bar.conference(), bar.subtitleShown(),
                    UserManager::instance().currentUser().isAnonymous),
      "more_menu_desktop_bar", std::move(options));
}

QCoro::Task<void> showAIGCMenu(DeskTopBarStateChangeNotifier& bar, QRectF button) {
  CommonMenuOptions options;
  options.arrowEdge = ArrowEdge::top;
  options.hOffset = button.width() / 2;
  options.widgetRect = button;
  co_await ConfIndependentMenu::showCommonMenu(aigcMenuItems(bar.showAigcBar(), bar.isHostOrCoHost()),
                                               "agic_menu_desktop_bar", std::move(options));
}

// The page name and the rectangle are taken by value because the coroutine still needs them after
// it has been suspended.
QCoro::Task<void> showArrowMenu(DeskTopBarStateChangeNotifier& bar, std::string page, QRectF button) {
  auto& channel = DesktopChannelManager::instance();
  const QRectF frame = co_await channel.getViewFrameOnScreen();
  Json params = deviceMenuParams(page, frame, button, bar.conference(), bar.isHostOrCoHost());
  // Read back before params is moved into the call below.
  const QRectF at(params["originX"].get<double>(), params["originY"].get<double>(), 200, 1);
  FloatPageOptions options;
  options.show = false;
  co_await channel.showGlobalFloatPage(std::move(page), std::move(params), at, std::move(options));
}

QCoro::Task<void> showTimerPage(DeskTopBarStateChangeNotifier& bar, QRectF button, bool statusShown) {
  auto& channel = DesktopChannelManager::instance();
  const QRectF frame = co_await channel.getViewFrameOnScreen();
  const Json placement = timerPlacement(frame, button);
  FloatPageOptions options;
  options.windowLevel = 20;
  if (statusShown) {
    co_await channel.showGlobalFloatPage("conf_template_timer", timerStatusParams(bar),
                                         timerPageRect(placement, true), std::move(options));
    co_return;
  }
  // The main engine gets the placement before the set-up page opens; the status page needs no such
  // step and has returned above.
  ConfEngineStateUtil::instance().voipMain->showSetupTimerPage(placement);
  options.keyWindow = true;
  co_await channel.showGlobalFloatPage("conf_setup_timer_page", Json::object(),
                                       timerPageRect(placement, false), std::move(options));
}

QCoro::Task<void> showNetworkStatusFloatPage(DeskTopBarStateChangeNotifier& bar, QRectF icon) {
  auto& channel = DesktopChannelManager::instance();
  const QRectF frame = co_await channel.getViewFrameOnScreen();
  const auto& quality = bar.networkQuality();
  // Built before the await: gcc cannot keep a braced list across it.
  Json params = Json::object();
  // A missing quality is sent as the text "null", not as a JSON null.
  params["data"] = quality ? quality->toString() : std::string("null");
  co_await channel.showGlobalFloatPage("conf_top_net_info", std::move(params),
                                       networkPageRect(frame, icon));
}

}  // namespace desk_top_bar_menus
