/*
 * Shows one casting scene at a time above a help link and swaps it when the main view model
 * reports another scene type. The constructor lays out the page, subscribes to the model and
 * builds the first scene; initState then connects code input and host messages and posts the start
 * of the casting module. An application-wide event filter announces presses inside the page and
 * closes the pop-ups. The destructor undoes these hooks, since they refer to the page.
 */
#include "app/casting/pages/wireless_main_page.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "app/casting/pages/casting_scene_widget.h"
#include "app/casting/pages/input_code_scene_widget.h"
#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/sug_scene_widget.h"
#include "app/casting/pages/wireless_app.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/casting/viewmodel/wireless_message_receivers.h"
#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWirelessMainPageState";

const char* nameOf(WirelessMainViewModel::ViewType type) {
  using T = WirelessMainViewModel::ViewType;
  switch (type) {
    case T::SCENE_INPUT_CODE: return "SCENE_INPUT_CODE";
    case T::SCENE_SELECT_SUG_DEVICES: return "SCENE_SELECT_SUG_DEVICES";
    case T::SCENE_CASTING: return "SCENE_CASTING";
    case T::SCENE_CAST_GUIDE: return "SCENE_CAST_GUIDE";
  }
  // Reached only for a value outside the enum; the name matches the scene buildScene falls back
  // to.
  return "SCENE_INPUT_CODE";
}

}  // namespace

WirelessDelegate& WirelessDelegate::instance() {
  static WirelessDelegate delegate;
  return delegate;
}

void WirelessDelegate::openHelp() { engine::detach(DesktopChannelManager::instance().openURL(kHelpUrl)); }

WirelessMainPage::WirelessMainPage(LaunchWireLessMainPageParam param, QWidget* parent)
    : QWidget(parent), param_(std::move(param)) {
  setObjectName(QStringLiteral("WirelessMainPage"));
  LogUtil::info("QZWirelessMainPage", "init::launchWireLessMainPageParam=" + param_.toString());
  LogUtil::info(kTag, "build");
  WirelessMainViewModel& vm = WirelessMainViewModel::instance();
  // Dialogs the view model opens later sit on this page.
  vm.initContext(this);
  setFixedSize(530, 640);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 24, 0, 16);
  page->setSpacing(0);
  sceneArea_ = new QVBoxLayout;
  sceneArea_->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 gives the scene all height the link leaves: 640 less the margins of 24 and 16
  // is 600 px for both.
  page->addLayout(sceneArea_, 1);
  const std::string caption = S().wireless_help();
  auto link = [caption](QWidget* p) -> QWidget* {
    QLabel* label = pageText(caption, 12, QColor(0xFF8F959E));
    label->setParent(p);
    label->setFixedSize(label->sizeHint());
    return label;
  };
  help_ = DesktopHoverButton{[] { WirelessDelegate::instance().openHelp(); }, {}, link, link}.createState();
  help_->setFixedSize(help_->size());
  page->addWidget(help_, 0, Qt::AlignHCenter);
  listener_ = vm.addListener([this] { buildScene(); });
  // Builds the first scene at once instead of waiting for the model to change.
  buildScene();
  // Presses on any child count too, so the filter sits on the application.
  qApp->installEventFilter(this);
  initState();
}

WirelessMainPage::~WirelessMainPage() {
  // The filter and the model's listener both point at this page, so they go before its members are
  // torn down.
  qApp->removeEventFilter(this);
  WirelessMainViewModel::instance().removeListener(listener_);
  dispose();
}

void WirelessMainPage::buildScene() {
  using T = WirelessMainViewModel::ViewType;
  WirelessMainViewModel& vm = WirelessMainViewModel::instance();
  const T type = vm.viewType();
  // The model notifies for other changes too; an unchanged type keeps the scene and what the user
  // has done in it. On the first call shownType_ is empty, which equals no number, so a scene is
  // built.
  if (shownType_ == static_cast<int>(type)) return;
  // Set before the new scene is constructed, so a notification of the same type raised meanwhile
  // returns above and does not build a second one.
  shownType_ = static_cast<int>(type);
  LogUtil::info(kTag, std::string("viewType=") + nameOf(type));
  // Freed later: the tap that switched the scene may come from inside it.
  if (scene_) {
    sceneArea_->removeWidget(scene_);
    scene_->hide();
    scene_->deleteLater();
  }
  switch (type) {
    case T::SCENE_SELECT_SUG_DEVICES: scene_ = new SugSceneWidget; break;
    case T::SCENE_CASTING: scene_ = new CastingSceneWidget; break;
    case T::SCENE_CAST_GUIDE:
      // Captures nothing and asks for the model at the time of the tap, so it holds no pointer to
      // the page.
      scene_ = new WirelessGuideWidget([] { WirelessMainViewModel::instance().onCancelCastBtnClick(); });
      break;
    default: scene_ = new InputCodeSceneWidget; break;
  }
  sceneArea_->addWidget(scene_);
}

bool WirelessMainPage::eventFilter(QObject* watched, QEvent* event) {
  // Each press is taken once, where the window system hands it to the window:
  // the widgets see it once per level it passes up, and the second press of a
  // double click only as a double click.
  QWidget* top = window();
  if (event->type() == QEvent::MouseButtonPress && watched == top->windowHandle()) {
    const auto* press = static_cast<QMouseEvent*>(event);
    QWidget* hit = top->childAt(press->position().toPoint());
    // childAt gives null over the window's bare area. The window itself then counts as hit, which
    // passes the next test only when this page is the window.
    if (!hit) hit = top;
    if (hit == this || isAncestorOf(hit)) {
      Api2FrontImpl::getEventBus().fire(WirelessPointerDownEvent{press->globalPosition(), press->button()});
      WirelessPopupWindowUtil::clearOverlay();
    }
  }
  // The base filter returns false, so the press still reaches the widget under the pointer.
  return QWidget::eventFilter(watched, event);
}

void WirelessMainPage::initState() {
  codeController_.addListener([this] { WirelessMainViewModel::instance().codeInputChange(codeController_.text()); });
  // Kept in a member because dispose must unregister this same listener.
  wirelessEventHandler_ = makeListener<WirelessEventSignature>([](const nlohmann::ordered_json& value) {
    WirelessMessageDesktopReceiverF().receiveMessage(value);
    return channels::EncodableValue();
  });
  DesktopEventBroadcast::registerWirelessListener(wirelessEventHandler_);
  // After the page is in place, as its first frame would be.
  engine::post([alive = alive_, param = param_] {
    // The task owns copies of the flag and the parameters. If the page goes before the loop turns,
    // dispose has set the flag to false and the module is not started.
    if (*alive) engine::detach(WirelessMainViewModel::instance().onWirelessMainPageInitState(param));
  });
}

void WirelessMainPage::dispose() {
  *alive_ = false;
  DesktopEventBroadcast::unRegisterWirelessListener(wirelessEventHandler_);
  codeController_.dispose();
  // The timer belongs to the shared model, so destroying the page would not stop it.
  WirelessMainViewModel::instance().stopTimer();
}

void WirelessMainPage::registerPage() {
  WirelessApp::setPageBuilder(WirelessApp::kMainPage, [](const LaunchWireLessMainPageParam& param) {
    return std::make_unique<WirelessMainPage>(param);
  });
}
