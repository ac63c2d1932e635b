#pragma once
// The menus and float pages the screen-share bar opens: what each holds and
// where it goes on the screen. The bar window runs them with its buttons'
// rectangles and its own frame on the screen.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class Conference;
class DeskTopBarStateChangeNotifier;

namespace desk_top_bar_menus {

using Json = nlohmann::ordered_json;

// The more menu's entries: computer audio, subtitles where allowed,
// emoticons, the chat unless the user is known to be anonymous, settings,
// feedback and hang-up, with separators between the groups.
Json moreMenuItems(const Conference* conference, bool subtitleShown,
                   std::optional<bool> userAnonymous);
// Expand or collapse the AI-minutes bar; a host or co-host may also close it.
Json aigcMenuItems(bool showAigcBar, bool hostOrCoHost);

// One of the menus that hang below their arrow button ("conf_audio_menu",
// "conf_camera_menu", "conf_share_menu", "conf_manage_menu",
// "conf_annotate_menu"): its origin and parameters, in their order.
Json deviceMenuParams(const std::string& page, const QRectF& windowOnScreen, const QRectF& button,
                      const Conference* conference, bool hostOrCoHost);

// {"rect"} below the timer button, 7 apart.
Json timerPlacement(const QRectF& windowOnScreen, const QRectF& button);
// The set-up (216 × 270) or status page (216 × 134) centred under the button.
QRectF timerPageRect(const Json& placement, bool statusPage);
// {"floatPage", "timerMap", "opUserName"} of the bar's timer.
Json timerStatusParams(const DeskTopBarStateChangeNotifier& bar);
// The network page: 120 × 112, centred under the icon.
QRectF networkPageRect(const QRectF& windowOnScreen, const QRectF& icon);

// What the bar window opens, each from the button that asked, once the
// bar's frame on the screen is known.
QCoro::Task<void> showMoreMenu(DeskTopBarStateChangeNotifier& bar, QRectF button);
QCoro::Task<void> showAIGCMenu(DeskTopBarStateChangeNotifier& bar, QRectF button);
QCoro::Task<void> showArrowMenu(DeskTopBarStateChangeNotifier& bar, std::string page, QRectF button);
QCoro::Task<void> showTimerPage(DeskTopBarStateChangeNotifier& bar, QRectF button, bool statusShown);
QCoro::Task<void> showNetworkStatusFloatPage(DeskTopBarStateChangeNotifier& bar, QRectF icon);

}  // namespace desk_top_bar_menus
