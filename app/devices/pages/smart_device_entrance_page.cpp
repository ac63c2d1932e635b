#include "app/devices/pages/smart_device_entrance_page.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/device_event_command.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/link/smart_device_event.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"
#include "app/devices/pages/smart_device_entrance_code_area.h"
#include "app/devices/pages/smart_device_network_state_bar.h"
#include "app/l10n/s.h"
#include "app/services/log_utils.h"
#include "app/services/tcp_channel.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/desktop_dialog.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {
constexpr char kAutoLinkEvent[] = "smart_device_auto_link";
constexpr int64_t kEndLink = 22;

const char* statusName(LinkStatus status) {
  switch (status) {
    case LinkStatus::Idle: return "Idle";
    case LinkStatus::Connecting: return "Connecting";
    case LinkStatus::Connected: return "Connected";
    case LinkStatus::Error: return "Error";
  }
  return "?";
}

// Ends the link on the device; its outcome is not awaited.
void sendEndLink() {
  engine::detach([]() -> QCoro::Task<void> {
    co_await LinkChannel::getInstance().qetvOperation(kEndLink);
  }());
}

// The help link under the tiles.
class HelpLink : public QLabel {
 public:
  explicit HelpLink(QWidget* parent) : QLabel(QStringLiteral("使用oSK遇到问题？"), parent) {
    setObjectName(QStringLiteral("SmartDeviceHelpLink"));
    setCursor(Qt::PointingHandCursor);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0x33, 0x77, 0xFF));
    setPalette(palette);
    adjustSize();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("open_help_page"));
  }
};

}  // namespace

SmartDeviceEntrancePage::SmartDeviceEntrancePage(std::map<std::string, std::string> routeParams,
                                                 FuncListModel& funcList,
                                                 std::shared_ptr<SmartDeviceConnViewModel> conn,
                                                 SmartDeviceInfoViewModel& info, QWidget* parent)
    : QWidget(parent),
      routeParams_(std::move(routeParams)),
      funcList_(funcList),
      connOwner_(std::move(conn)),
      conn_(*connOwner_),
      info_(info) {
  setObjectName(QStringLiteral("SmartDeviceEntrancePage"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  body_ = new QWidget(this);
  body_->setFixedSize(kWidth, kHeight);
  connectionArea_ = new QWidget(body_);
  connectionArea_->setGeometry(0, 0, kWidth, SmartDeviceEntranceCodeArea::kHeight);
  new SmartDeviceNetworkStateBar(body_);
  helpLink_ = new HelpLink(body_);
  helpLink_->move((kWidth - helpLink_->width()) / 2, kHeight - 30 - helpLink_->height());

  // The device's answers to this engine's events.
  engine::detach(TcpChannel::registerReceiver({kDeviceEventKey, kDeviceEventNotifyKey}));
  DesktopSmartDeviceDelegate::instance().changePageTitleBarColor("home");
  Global::createConfListeners().add(this);
  Global::confListeners().add(this);
  // A suggestion list that arrives now asks for the room's meeting.
  info_.autoShowSuggest = false;
  if (conn_.connectState.linkStatus == LinkStatus::Connected)
    info_.showContentType(ShowType::ShowConnect, [this] { update(); });
  clickCloseWindow_ = makeListener<void()>([this] { onCloseClicked(); });
  DesktopEventBroadcast::registerCloseWindowListener(clickCloseWindow_);
  autoLink_ = makeListener<NativeEventSignature>(
      [this](const std::string&, const std::optional<std::string>& params) {
        return _smartDeviceAutoLink(params);
      });
  DesktopEventBroadcast::registerNativeEvent(kAutoLinkEvent, autoLink_);
  conn_.linkStatusCallback = [this](LinkStatus status) {
    LogUtils::i(kTag, std::string("linkStatus = ") + statusName(status));
    if (status == LinkStatus::Connected) onLinkStatus();
  };
  connListener_ = conn_.addListener([this] { buildConnectionArea(); });
  buildConnectionArea();
  built_ = true;
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("get_suggestion_device"));
  Json params = Json::object();
  for (const auto& [key, value] : routeParams_) params[key] = value;
  conn_.autoLinking(params);
}

SmartDeviceEntrancePage::~SmartDeviceEntrancePage() {
  _reset();
  conn_.removeListener(connListener_);
  conn_.linkStatusCallback = nullptr;
  DesktopEventBroadcast::unRegisterCloseWindowListener(clickCloseWindow_);
  DesktopEventBroadcast::unRegisterNativeEvent(kAutoLinkEvent, autoLink_);
  // The views below listen to the models this page holds.
  delete body_;
}

void SmartDeviceEntrancePage::resizeEvent(QResizeEvent*) {
  body_->move(std::max(0, (width() - kWidth) / 2), std::max(0, (height() - kHeight) / 2));
}

void SmartDeviceEntrancePage::buildConnectionArea() {
  const bool connected = conn_.connectState.linkStatus == LinkStatus::Connected;
  LogUtils::i(kTag, std::string("connectStatus: ") + statusName(conn_.connectState.linkStatus));
  if (built_ && connected == shownConnected_) return;
  shownConnected_ = connected;
  // Replaced later: the change may come from inside the view it replaces.
  if (codeArea_) codeArea_->deleteLater();
  if (connected_) connected_->deleteLater();
  codeArea_ = nullptr;
  connected_ = nullptr;
  if (connected) {
    connected_ = new SmartDeviceEntranceConnected(
        info_, [this] { _disconnectMeetingRoom(); }, connectionArea_);
    connected_->show();
  } else {
    codeArea_ = new SmartDeviceEntranceCodeArea(
        conn_,
        [this](const std::string& code, bool updateAnimation) {
          _connectMeetingRoom(code, updateAnimation);
        },
        connectionArea_);
    codeArea_->show();
  }
}

void SmartDeviceEntrancePage::_connectMeetingRoom(const std::string& code, bool updateAnimation) {
  LogUtils::i(kTag, "_connectMeetingRoom 连接会议室 code is " + code);
  info_.linkCode = code;
  std::string digits;
  for (char c : code)
    if (c != ' ') digits += c;
  conn_.startConnect(digits, updateAnimation);
}

void SmartDeviceEntrancePage::_disconnectMeetingRoom() {
  LogUtils::i(kTag, "_disconnectMeetingRoom");
  sendEndLink();
  _reset();
  funcList_.init();
  conn_.reset();
}

void SmartDeviceEntrancePage::_reset() {
  Global::createConfListeners().remove(this);
  Global::confListeners().remove(this);
}

void SmartDeviceEntrancePage::onLinkStatus() {
  // A page that unlinked left the listener lists: the new link must hear a
  // later kick-out again.
  if (!Global::confListeners().contains(this)) Global::confListeners().add(this);
  if (!Global::createConfListeners().contains(this)) Global::createConfListeners().add(this);
  info_.showContentType(ShowType::ShowConnect);
  const auto device = info_.suggestDeviceState.devices.empty()
                          ? std::optional<DeviceItem>()
                          : std::optional<DeviceItem>(info_.suggestDeviceState.devices.front());
  info_.getSuggestionMeetingInfo(device ? device->code : info_.linkCode);
}

void SmartDeviceEntrancePage::onKickOutNotify(int64_t reason) {
  LogUtils::i(kTag, "onKickOutNotify SmartDeviceEntrancePage");
  if (reason != 3) return;
  ToastUtil::showToast(S().smart_device_quit_kick_out_tips());
  funcList_.init();
  conn_.reset();
}

bool SmartDeviceEntrancePage::_back() {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
    focused->clearFocus();
  if (info_.showType == ShowType::ShowInput && !info_.suggestDeviceState.devices.empty()) {
    info_.showContentType(ShowType::ShowSuggest);
    return false;
  }
  sendEndLink();
  SmartDeviceNavigatorUtils::popSystemNavigator();
  _reset();
  funcList_.init();
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("go_back"));
  return true;
}

void SmartDeviceEntrancePage::onCloseClicked() {
  if (conn_.connectState.linkStatus != LinkStatus::Connected) {
    DesktopSmartDeviceDelegate::instance().closeWindow();
    return;
  }
  DesktopDialog dialog;
  dialog.title = QStringLiteral("你已关联") + QString::fromStdString(info_.deviceName) +
                 QStringLiteral("会议室，关闭窗口将会退出关联，继续关闭？");
  dialog.cancelText = QStringLiteral("取消");
  dialog.confirmText = QStringLiteral("确认");
  dialog.onConfirm = [] { DesktopSmartDeviceDelegate::instance().closeWindow(); };
  auto* navigator = qobject_cast<nav::Navigator*>(SmartDeviceApp::navigatorKey().currentState());
  if (!navigator) {
    LogUtils::w(kTag, "close question: the window has no navigator");
    return;
  }
  dialog.show(navigator);
}

channels::EncodableValue SmartDeviceEntrancePage::_smartDeviceAutoLink(
    const std::optional<std::string>& params) {
  if (!params) return {};
  const Json parsed = Json::parse(*params, nullptr, false);
  if (parsed.is_discarded()) {
    LogUtils::w(kTag, "smart_device_auto_link: parameters are no JSON");
    return {};
  }
  conn_.autoLinking(parsed);
  return {};
}

}  // namespace device_link
