/*
 * Builds the rows of a drop-down menu from the parameters it was opened with and from button
 * states that arrive later. The constructor copies the first states, subscribes to the event bus
 * and builds the body; onScale() and onLumShareButton() then update the flags and build the body
 * again. A press on an enabled row calls a member function of the main engine and, for most rows,
 * asks the host to close the page. forceMasterType picks between two sets of rows, one for
 * lumShare and one for everything else.
 */
#include "app/meeting/bars/conf_more_share_menu_window.h"

#include <QHBoxLayout>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kIcons[] = "images/meeting/controlbar/";

// A coroutine of its own, because the press handler is a plain function that cannot await and has
// to detach it.
QCoro::Task<> closePage() { co_await DesktopChannelManager::instance().closeGlobalFloatPage(); }

// Looked up at the moment of the press rather than captured when the row is built.
ConfEngineVoipMain& mainEngine() { return *ConfEngineStateUtil::instance().voipMain; }

// One menu line as data. build() fills it by position, so the order of the fields must match the
// braces there.
struct Row {
  QString icon;
  QString label;
  QString tip;  // the label itself when empty
  bool enabled = true;
  // False for the two zoom steps, which leave the menu open for another press.
  bool closes = true;
  // rowView() calls it without a null check, so an enabled row must have one.
  void (ConfEngineVoipMain::*action)() = nullptr;
};

QWidget* rowView(const Row& row, QWidget* parent) {
  auto content = [row](QWidget* holder) {
    auto* line = new QWidget(holder);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(2);
    QWidget* icon = ImageLoader::fromPath(kIcons + row.icon, 22, 22).build(line);
    // The mouse goes through the icon to what lies beneath, so the icon does not interrupt the
    // row's hover and press.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addSpacing(2);
    TextStyle style = baseTextStyle(13, 400, ConfMoreShareMenuWindow::_getTextColor(row.enabled));
    style.height = 1.1;
    layout->addWidget(
        HoverTipText{row.label, row.tip.isEmpty() ? std::nullopt : std::optional<QString>(row.tip),
                     style}
            .build(line),
        1);
    line->setFixedHeight(22);
    return line;
  };
  // Stays empty for a disabled row, so the container is given no action to run.
  std::function<void()> press;
  if (row.enabled) {
    press = [action = row.action, closes = row.closes] {
      (mainEngine().*action)();
      // The page is asked to close after the action has been called, and the handler does not wait
      // for the answer.
      if (closes) engine::detach(closePage());
    };
  }
  auto* view = CommonHoverMenuItemContainer{content, press,
                                            ConfMoreShareMenuWindow::hoverColorFor(row.enabled),
                                            QMargins(10, 0, 10, 0), kMenuBackground}
                   .createState(parent);
  if (!row.enabled) view->setCursor(Qt::ArrowCursor);
  return view;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QColor ConfMoreShareMenuWindow::hoverColorFor(bool enabled) {
  return enabled ? kMenuHover : QColor(Qt::transparent);
}

QColor ConfMoreShareMenuWindow::_getTextColor(bool enabled) {
  // An alpha of 77 out of 255 is about 0.3, which fades the label of a disabled row.
  return enabled ? QColor(Qt::white) : QColor(233, 233, 235, 77);
}

ConfMoreShareMenuWindow::ConfMoreShareMenuWindow(ConfMoreShareParams params, QWidget* parent)
    : FloatMenuPage(nullptr, parent), params_(std::move(params)) {
  setObjectName(QStringLiteral("ConfMoreShareMenuWindow"));
  setTracksPointer(false);
  setPlacement(centredOn(QPointF(params_.originX, params_.originY), params_.arrowEdge));
  _initChannel();
  // The flags must be set before build() at the end, which takes the icons and the enabled state
  // from them.
  canZoomIn_ = params_.shareScreenScaleState.canZoomIn;
  canZoomOut_ = params_.shareScreenScaleState.canZoomOut;
  canResetScale_ = params_.shareScreenScaleState.canResetScale;
  // A state for another button says nothing about going back, so backEnable_ then keeps its
  // default of false.
  if (params_.lumShareButtonState &&
      params_.lumShareButtonState->button == LUMShareButton::lumShareButtonBack) {
    backEnable_ = params_.lumShareButtonState->enable;
  }
  build();
}

ConfMoreShareMenuWindow::~ConfMoreShareMenuWindow() {
  // Cancelled by hand because the QPointer in the handlers is still set while this destructor runs
  // and would let an event through to a menu that is going away.
  scaleEvents_.cancel();
  lumShareEvents_.cancel();
  if (channel_) channel_->unRegisterNativeEvent();
}

void ConfMoreShareMenuWindow::_initChannel() {
  EventBus& bus = Api2FrontImpl::getEventBus();
  // The channel gets the same bus that the handlers below subscribe to.
  channel_ = std::make_unique<ConfMainWindowChannel>(&bus);
  channel_->registerNativeEvent();
  channel_->registerLumShareButtonEvent();
  QPointer<ConfMoreShareMenuWindow> self(this);
  scaleEvents_ = bus.on<ShareScreenScaleState>([self](const ShareScreenScaleState& state) {
    if (self) self->onScale(state);
  });
  lumShareEvents_ = bus.on<LUMShareButtonState>([self](const LUMShareButtonState& state) {
    if (self) self->onLumShareButton(state);
  });
}

void ConfMoreShareMenuWindow::onScale(const ShareScreenScaleState& state) {
  canZoomIn_ = state.canZoomIn;
  canZoomOut_ = state.canZoomOut;
  canResetScale_ = state.canResetScale;
  // The rows hold their enabled state by value, so a change shows only once they are built again.
  build();
}

void ConfMoreShareMenuWindow::onLumShareButton(const LUMShareButtonState& state) {
  // A change of another button leaves the flag alone, though the body is still built again.
  if (state.button == LUMShareButton::lumShareButtonBack) backEnable_ = state.enable;
  build();
}

void ConfMoreShareMenuWindow::build() {
  ++builds_;
  std::vector<Row> rows;
  const QString unpinTip = text(S().conf_control_bar_canceltop_tips());
  // The unpin row comes first in both sets with the same text and tip, but calls a different
  // engine method in each.
  if (params_.forceMasterType == ZelkMeetingForceMasterType::lumShare) {
    rows = {
        {"videoconf_controlbar_cancel_top_n.svg", text(S().remove_from_Top()), unpinTip, true,
         true, &ConfEngineVoipMain::unForceLumShareMaster},
        {backEnable_ ? "videoconf_controlbar_back.svg" : "videoconf_controlbar_back_dis.svg",
         text(S().lum_share_go_back_page()), {}, backEnable_, true,
         &ConfEngineVoipMain::backLumSharePage},
        {"videoconf_controlbar_refresh.svg", text(S().global_Refresh()), {}, true, true,
         &ConfEngineVoipMain::refreshLumSharePage},
    };
  } else {
    // The flag decides the icon and the row's behaviour together: with canZoomIn_ false the row
    // gets the _dis icon, faded text and no action.
    rows = {
        {"videoconf_controlbar_cancel_top_n.svg", text(S().remove_from_Top()), unpinTip, true,
         true, &ConfEngineVoipMain::unForceMaster},
        {canZoomIn_ ? "videoconf_controlbar_zoomin_n.svg" : "videoconf_controlbar_zoomin_dis.svg",
         text(S().conf_control_bar_zoomin_tips()), {}, canZoomIn_, false,
         &ConfEngineVoipMain::zoomInScreenShare},
        {canZoomOut_ ? "videoconf_controlbar_zoomout_n.svg"
                     : "videoconf_controlbar_zoomout_dis.svg",
         text(S().conf_control_bar_zoomout_tips()), {}, canZoomOut_, false,
         &ConfEngineVoipMain::zoomOutScreenShare},
        {canResetScale_ ? "videoconf_controlbar_auto_n.svg" : "videoconf_controlbar_auto_dis.svg",
         text(S().conf_share_full_screen()), {}, canResetScale_, true,
         &ConfEngineVoipMain::resetScreenShareScale},
    };
  }
  ConfCommonMenuWidget menu;
  menu.width = kWidth;
  menu.arrowEdge = ArrowEdge::top;
  // rows is local to build(), so each builder carries its own copy of its row.
  for (const Row& row : rows)
    menu.children.push_back([row](QWidget* parent) { return rowView(row, parent); });
  setBody(menu.build());
}
