/*
 * Reads the opener's JSON arguments into fields, builds the menu body from them and works out
 * where the float window goes. The constructor does this in a fixed order: placement function,
 * arguments, body. A tapped row is first offered to _clickMenuItem, which calls the meeting's
 * state objects; a row it does not know travels back to the opener as "conf_menu_item_click".
 * Coroutines and callbacks hold the page by QPointer, because they can run after it has been
 * deleted.
 */
#include "app/meeting/bars/common_conf_menu_window.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/log_util.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
namespace args = float_menu_args;

// Gives null for a missing key. The pointer leads into `map` itself, so it must not outlive it.
const Json* entry(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

QCoro::Task<> closePage() { co_await DesktopChannelManager::instance().closeGlobalFloatPage(); }

// Nobody waits for the click to reach the opener: a host that refuses it is the engine's
// uncaught error, and the menu closes all the same.
QCoro::Task<> sendBack(Json param) {
  try {
    std::string method = "conf_menu_item_click";
    co_await DesktopChannelManager::instance().callFloatPageParentMethod(std::move(method),
                                                                         std::move(param));
  } catch (...) {
    engine::reportUncaught(std::current_exception());
  }
  // Awaited once the click call has ended, so the opener is told before the float page is closed.
  co_await closePage();
}

}  // namespace

CommonConfMenuWindow::CommonConfMenuWindow(Json params, QWidget* parent)
    : FloatMenuPage(nullptr, parent),
      params_(std::move(params)),
      maxHeight_(std::numeric_limits<double>::infinity()) {
  setObjectName(QStringLiteral("CommonConfMenuWindow"));
  // The placement function may be called when the page has gone, hence the QPointer; placeMenu
  // then answers with an empty rectangle.
  setPlacement(
      [page = QPointer<CommonConfMenuWindow>(this)](QSize size) { return placeMenu(page, size); });
  _initData();
  build();
}

// A row without a string desc counts as empty text, so odd input narrows the result instead of
// failing. Texts 40 and 120 wide give 154; an empty list gives 84.
double CommonConfMenuWindow::measuredWidth(const Json& menuItems) {
  std::vector<QString> texts;
  if (menuItems.is_array()) {
    for (const auto& item : menuItems) {
      const Json* desc = item.is_object() ? entry(item, "desc") : nullptr;
      texts.push_back(desc && desc->is_string() ? QString::fromStdString(desc->get<std::string>())
                                                : QString());
    }
  }
  const QFontMetricsF metrics(baseTextStyle(13).font);
  double widest = 50;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest + 34;
}

void CommonConfMenuWindow::_initData() {
  // Each key counts only when given, and must then be of its kind.
  const Json& p = params_;
  constexpr auto emptyIsZero = args::EmptyText::zero;
  if (args::given(p, "arrowEdge")) arrowEdge_ = args::arrowEdge(p);
  if (const auto origin = args::object(p, "origin")) {
    origin_ = QPointF(args::number(*origin, "x", origin_.x(), emptyIsZero),
                      args::number(*origin, "y", origin_.y(), emptyIsZero));
  }
  Json items = Json::array();
  if (const Json* list = args::given(p, "menuItems")) {
    if (!list->is_array()) throw FloatMenuArgsError("\"menuItems\" is no list");
    items = *list;
  }
  entries_ = ConfMenuEntry::listFrom(items);
  menuWidth_ = args::number(p, "menuWidth", 100, emptyIsZero);
  tag_ = args::text(p, "tag", tag_);
  if (const Json* caller = args::given(p, "params")) callerParams_ = *caller;
  if (const auto rect = args::object(p, "parentRect")) parentRect_ = *rect;
  // Must come before the arrow is adjusted below, which halves the final width; a -1 left in place
  // would give a wrong left edge.
  if (menuWidth_ == -1) menuWidth_ = measuredWidth(items);
  maxHeight_ = args::number(p, "maxHeight", maxHeight_, emptyIsZero);
  if (args::truth(p, "isAdjustArrow", false)) {
    if (const auto screen = args::object(p, "screenRect")) {
      const double screenLeft = args::number(*screen, "left", 0, emptyIsZero);
      // Works with the requested width. With origin x 40, width 100 and a screen starting at 0,
      // the left edge is -10, and so is the arrow offset.
      calibrateArrowOffset(origin_.x() - menuWidth_ / 2, screenLeft);
    }
  }
}

void CommonConfMenuWindow::calibrateArrowOffset(double left, double visibleLeft) {
  // trunc drops the fraction towards zero: 95.5 wanted on a screen starting at 100 gives -4. A
  // menu that fits keeps the previous offset; it is not reset to 0.
  if (left < visibleLeft) arrowOffset_ = static_cast<int>(std::trunc(left - visibleLeft));
}

// Makes a new body from the current fields on each call, which is how placeMenu brings a changed
// arrow offset onto the screen.
void CommonConfMenuWindow::build() {
  ConfStandMenuWidget body;
  body.entries = entries_;
  body.width = menuWidth_;
  body.maxHeight = maxHeight_;
  body.arrowOffset = arrowOffset_;
  body.arrowEdge = arrowEdge_;
  body.onItemTap = [page = QPointer<CommonConfMenuWindow>(this)](const ConfMenuItem& item) {
    if (page) page->onItemTap(item);
  };
  setBody(body.build());
}

// Centres the menu on the origin's x and starts it at the origin's y, unless the edge asks for
// more. The bottom case tests `page` again after its wait because it goes on to use it; the none
// case needs just the copies taken before.
QCoro::Task<QRectF> CommonConfMenuWindow::placeMenu(QPointer<CommonConfMenuWindow> page,
                                                    QSize size) {
  if (!page) co_return QRectF();
  const double w = size.width(), h = size.height();
  const QPointF origin = page->origin_;
  const ArrowEdge edge = page->arrowEdge_;
  double left = origin.x() - w / 2;
  double top = origin.y();
  if (edge == ArrowEdge::bottom) {
    const QRectF visible = co_await DesktopChannelManager::instance().getVisibleFrameOfScreen();
    if (!page) co_return QRectF();
    if (left < visible.left()) {
      const int before = page->arrowOffset_;
      page->calibrateArrowOffset(left, visible.left());
      left = visible.left();
      // The same size with the arrow moved: no new placement follows.
      if (page->arrowOffset_ != before) page->build();
    }
    // The origin is the menu's lower edge here: y 500 with a height of 200 gives a top of 300.
    top = origin.y() - h;
  } else if (edge == ArrowEdge::none) {
    const QRectF visible = co_await DesktopChannelManager::instance().getVisibleFrameOfScreen();
    left = std::max(origin.x(), visible.left() + 10);
    // Applied after the left limit, so the right one wins when the menu is wider than the room. On
    // a screen from 0 to 1000, a menu 200 wide asked for at 900 lands at 790, and one asked for at
    // 3 lands at 10.
    left = std::min(left, visible.right() - 10 - w);
    top = std::min(origin.y(), visible.bottom() - 10 - h);
  }
  co_return QRectF(left, top, w, h);
}

void CommonConfMenuWindow::onItemTap(const ConfMenuItem& item) {
  if (_clickMenuItem(item)) {
    // The emoji pop-up's own float page takes this one's place.
    if (item.tag != "face") engine::detach(closePage());
    return;
  }
  // tag_ goes back as the opener gave it, next to the row's own tag and value.
  engine::detach(sendBack(Json{{"tag", tag_}, {"menuTag", item.tag}, {"menuValue", item.value}}));
}

// An unknown tag does nothing here beyond the log line, and onItemTap then passes the row on. A
// tag added to this chain is therefore no longer sent to the opener.
bool CommonConfMenuWindow::_clickMenuItem(const ConfMenuItem& item) {
  LogUtil::info(kLogTag, "_clickMenuItem menuItem: " + item.tag);
  ConfEngineStateUtil& sync = ConfEngineStateUtil::instance();
  const std::string& tag = item.tag;
  const Json& value = item.value;
  if (tag == "share_audio_now") {
    // The action gets the opposite of the row's value: true passes false and reports 2. False, or
    // a value that is no boolean, passes true and reports 1.
    const bool shared = value.is_boolean() && value.get<bool>();
    sync.voipMain->menuActionShareAudioNow(!shared);
    ZelkMeetingCommonReport::reportScreenShareAudio(shared ? 2 : 1);
  } else if (tag == "face") {
    // Without a parentRect in the arguments the pop-up gets an empty object.
    sync.deskTopBar->showEmojiPopup(parentRect_.value_or(Json::object()));
  } else if (tag == "open_chat") {
    sync.voipMain->openChat();
    ZelkMeetingCommonReport::reportMoreMenuClickInfo(4);
  } else if (tag == "setting") {
    ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::audio, callerParams_);
    ZelkMeetingCommonReport::reportMoreMenuClickInfo(5);
  } else if (tag == "feedback") {
    sync.voipMain->openFeedbackPage();
  } else if (tag == "hangup") {
    sync.voipMain->menuActionHangup();
  } else if (tag == "open_subtitle") {
    sync.voipMain->menuActionOpenSubtitle(value);
    ZelkMeetingCommonReport::reportMoreMenuClickInfo(1);
  } else if (tag == "close_subtitle") {
    sync.voipMain->menuActionCloseSubtitle(value);
  } else if (tag == "open_timer") {
    sync.voipMain->menuActionOpenTimer();
  } else if (tag == "open_barrage" || tag == "close_barrage") {
    // Both tags end in the same call, which is not told which of the two was chosen.
    sync.voipMain->menuActionOpenCloseBarrage();
  } else if (tag == "start_aigc") {
    sync.voipMain->startAigc();
  } else if (tag == "ask_aigc") {
    sync.voipMain->askAigc();
  } else if (tag == "close_aigc") {
    sync.voipMain->closeAigc();
  } else if (tag == "expand_aigc") {
    sync.voipMain->expandAigc();
  } else if (tag == "stop_aigc") {
    sync.voipMain->stopAigc();
  } else {
    return false;
  }
  return true;
}
