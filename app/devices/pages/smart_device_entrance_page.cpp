/*
 * Runs the entrance page: it ties the link state of the room device to the views and turns taps on
 * the function tiles into device operations, calls and dialogs. The constructor first registers
 * its listeners and starts the automatic link, and only then builds the views from the state it
 * finds. From then on a change of the connection model swaps the upper area between code input and
 * linked room, while the link callback fetches the room's name and meeting. Unlinking, going back
 * and being kicked out each put the function list back through init. Listeners registered here are
 * undone in _reset and the destructor.
 */
#include "app/devices/pages/smart_device_entrance_page.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/device_event_command.h"
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/link/smart_device_event.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/models/quick_info_conf_model.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"
#include "app/devices/pages/smart_device_entrance_code_area.h"
#include "app/devices/pages/smart_device_entrance_fun_aera.h"
#include "app/devices/pages/smart_device_join_meeting_widget.h"
#include "app/devices/pages/smart_device_network_state_bar.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/devices/pages/smart_device_receive_call_dialog.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/services/log_utils.h"
#include "app/services/tcp_channel.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/dialog_route.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {
constexpr char kAutoLinkEvent[] = "smart_device_auto_link";
constexpr int64_t kEndLink = 22;
constexpr int kSideInset = 48;
constexpr int kCaptionTop = 300;
constexpr int kFuncTop = 340;
constexpr int kFuncBottom = 70;

// For log lines only. The final return covers a value outside the enumerators.
const char* statusName(LinkStatus status) {
  switch (status) {
    case LinkStatus::Idle: return "Idle";
    case LinkStatus::Connecting: return "Connecting";
    case LinkStatus::Connected: return "Connected";
    case LinkStatus::Error: return "Error";
  }
  return "?";
}

void sendEndLink() { sendDeviceOperation(kEndLink); }

// One match is enough, and an entry with an empty realFuncId matches nothing. The tap handlers use
// this to tell which operations the device offers at the moment.
bool holds(const QeTvFuncEntity& entry, std::initializer_list<int64_t> ids) {
  for (int64_t id : ids)
    if (std::find(entry.realFuncId.begin(), entry.realFuncId.end(), id) != entry.realFuncId.end())
      return true;
  return false;
}

// The help link under the tiles.
class HelpLink : public QLabel {
 public:
  explicit HelpLink(QWidget* parent)
      : QLabel(QString::fromStdString(WindowTexts().smart_device_help_link()), parent) {
    setObjectName(QStringLiteral("SmartDeviceHelpLink"));
    setCursor(Qt::PointingHandCursor);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0x33, 0x77, 0xFF));
    setPalette(palette);
    // The page centres the link by its width right after creating it, so the size has to be final
    // here.
    adjustSize();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (!tap_.press(event)) return QLabel::mousePressEvent(event);
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    tap_.move(event);
    QLabel::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    if (tap_.release(event))
      SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("open_help_page"));
  }

 private:
  PrimaryTap tap_;
};

}  // namespace

// conn_ is a reference into the object connOwner_ keeps alive, so connOwner_ has to be initialised
// first. funcList and info are plain references and must outlive the page.
SmartDeviceEntrancePage::SmartDeviceEntrancePage(std::map<std::string, std::string> routeParams,
                                                 FuncListModel& funcList,
                                                 std::shared_ptr<SmartDeviceConnViewModel> conn,
                                                 SmartDeviceInfoViewModel& info,
                                                 std::shared_ptr<QuickInfoConfModel> quickInfo,
                                                 QWidget* parent)
    : QWidget(parent),
      routeParams_(std::move(routeParams)),
      funcList_(funcList),
      connOwner_(std::move(conn)),
      conn_(*connOwner_),
      info_(info),
      quickInfo_(std::move(quickInfo)) {
  setObjectName(QStringLiteral("SmartDeviceEntrancePage"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  // The device's answers to this engine's events.
  engine::detach(TcpChannel::registerReceiver({kDeviceEventKey, kDeviceEventNotifyKey}));
  DesktopSmartDeviceDelegate::instance().changePageTitleBarColor("home");
  // These lists refer to the page itself; _reset takes it out of both.
  Global::createConfListeners().add(this);
  Global::confListeners().add(this);
  // A suggestion list that arrives now asks for the room's meeting.
  info_.autoShowSuggest = false;
  // Covers a page opened while the room is already linked: the name is fetched at once instead of
  // waiting for the link callback set further down.
  if (conn_.connectState.linkStatus == LinkStatus::Connected) {
    // The name's look-up may end after the page has gone.
    info_.showContentType(ShowType::ShowConnect, [self = QPointer<SmartDeviceEntrancePage>(this)] {
      if (self) self->update();
    });
  }
  // The listener objects are kept as members because the destructor needs the same ones to
  // unregister them.
  clickCloseWindow_ = makeListener<void()>([this] { onCloseClicked(); });
  DesktopEventBroadcast::registerCloseWindowListener(clickCloseWindow_);
  autoLink_ = makeListener<NativeEventSignature>(
      [this](const std::string&, const std::optional<std::string>& params) {
        return _smartDeviceAutoLink(params);
      });
  DesktopEventBroadcast::registerNativeEvent(kAutoLinkEvent, autoLink_);
  // Outlives the page: a later link of the window (from the manage-meeting
  // page) still fetches the room's name and asks for its meeting.
  conn_.linkStatusCallback = [self = QPointer<SmartDeviceEntrancePage>(this),
                              &info = info_](LinkStatus status) {
    LogUtils::i(kTag, std::string("linkStatus = ") + statusName(status));
    if (status == LinkStatus::Connected) onLinkStatus(self, info);
  };
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("get_suggestion_device"));
  Json params = Json::object();
  for (const auto& [key, value] : routeParams_) params[key] = value;
  // Comes after the link callback is set, so that a link started here is reported to it. The views
  // do not exist yet; buildConnectionArea reads whatever state this leaves when it first runs.
  conn_.autoLinking(params);

  // The views come after the page's start, as its first build does.
  body_ = new QWidget(this);
  body_->setFixedSize(kWidth, kHeight);
  connectionArea_ = new QWidget(body_);
  connectionArea_->setGeometry(0, 0, kWidth, SmartDeviceEntranceCodeArea::kHeight);
  auto* divider = new SmartDeviceDivider(
      QString::fromStdString(WindowTexts().smart_device_linked_room_can()), body_);
  divider->setObjectName(QStringLiteral("SmartDeviceCaption"));
  divider->move(kSideInset, kCaptionTop);
  funcArea_ = new SmartDeviceEntranceFunAera(
      funcList_, conn_, [this](const QeTvFuncEntity& entry) { _handleMainFuncTap(entry); }, body_);
  // The row sits in the middle of its band, 340 from the top to 70 from the bottom.
  funcArea_->move(kSideInset,
                  kFuncTop + (kHeight - kFuncTop - kFuncBottom - funcArea_->height()) / 2);
  new SmartDeviceNetworkStateBar(body_);
  helpLink_ = new HelpLink(body_);
  helpLink_->move((kWidth - helpLink_->width()) / 2, kHeight - 30 - helpLink_->height());
  // Over the page's top edge while the device rings.
  callCard_ = new SmartDeviceReceiveCallDialog(funcList_, body_);
  callCard_->move((kWidth - callCard_->width()) / 2, 0);
  // Siblings created later are stacked higher; raising the card states outright that it lies over
  // the connection area.
  callCard_->raise();

  connListener_ = conn_.addListener([this] { buildConnectionArea(); });
  buildConnectionArea();
  // Set only after the first build, so that build cannot be skipped as unchanged.
  built_ = true;
}

// The body is deleted by hand because QWidget's own destructor would delete it only after the
// members, connOwner_ among them, were destroyed, and the views' destructors still call
// removeListener on the models.
SmartDeviceEntrancePage::~SmartDeviceEntrancePage() {
  _reset();
  conn_.removeListener(connListener_);
  DesktopEventBroadcast::unRegisterCloseWindowListener(clickCloseWindow_);
  DesktopEventBroadcast::unRegisterNativeEvent(kAutoLinkEvent, autoLink_);
  // The views below listen to the models this page holds.
  delete body_;
}

void SmartDeviceEntrancePage::resizeEvent(QResizeEvent*) {
  // A resize can arrive before the constructor has made the body. A page 100 wider than the body
  // puts it at x 50; a smaller page pins it to the top left corner so that its start stays
  // visible.
  if (body_)
    body_->move(std::max(0, (width() - kWidth) / 2), std::max(0, (height() - kHeight) / 2));
}

// Runs on each notification of the connection model but replaces the view only when the link is
// made or lost. Idle, Connecting and Error all count as not connected, so moving between them
// keeps the code area and the text typed in it.
void SmartDeviceEntrancePage::buildConnectionArea() {
  const bool connected = conn_.connectState.linkStatus == LinkStatus::Connected;
  LogUtils::i(kTag, std::string("connectStatus:") + statusName(conn_.connectState.linkStatus));
  if (built_ && connected == shownConnected_) return;
  shownConnected_ = connected;
  // Replaced later: the change may come from inside the view it replaces.
  if (codeArea_) codeArea_->deleteLater();
  if (connected_) connected_->deleteLater();
  // Cleared at once because the old view lives on until the event loop deletes it. After this
  // function exactly one of the two pointers is set.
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
  // Kept as received, since onLinkStatus may use it later to ask for the room's meeting. Only the
  // copy passed on loses its blanks: "123 456" is sent as "123456".
  info_.linkCode = code;
  std::string digits;
  for (char c : code)
    if (c != ' ') digits += c;
  conn_.startConnect(digits, updateAnimation);
}

// Called from the button inside the connected view, which is why that view is not deleted directly
// when the model changes. After _reset the page hears no conference events until onLinkStatus adds
// it again.
void SmartDeviceEntrancePage::_disconnectMeetingRoom() {
  LogUtils::i(kTag, "_disconnectMeetingRoom");
  sendEndLink();
  _reset();
  funcList_.init();
  conn_.reset();
}

// Runs on unlinking, on going back and again in the destructor, so unregistering a page that has
// already left the lists has to be harmless.
void SmartDeviceEntrancePage::_reset() {
  Global::unregisterCreateConfListener(this);
  Global::unregisterQeTvConfChangeListener(this);
}

// Static and given a guarded pointer because the callback can fire after the page is gone; the
// model part below then still runs. The contains checks keep a page that never left the lists from
// being added twice.
void SmartDeviceEntrancePage::onLinkStatus(QPointer<SmartDeviceEntrancePage> page,
                                           SmartDeviceInfoViewModel& info) {
  if (page) {
    // A page that unlinked left the listener lists: the new link must hear a
    // later kick-out again.
    if (!Global::confListeners().contains(page)) Global::confListeners().add(page);
    if (!Global::createConfListeners().contains(page)) Global::createConfListeners().add(page);
  }
  info.showContentType(ShowType::ShowConnect);
  // The first suggested device decides which meeting is asked for; the entered code is used only
  // when there are no suggestions.
  const auto device = info.suggestDeviceState.devices.empty()
                          ? std::optional<DeviceItem>()
                          : std::optional<DeviceItem>(info.suggestDeviceState.devices.front());
  info.getSuggestionMeetingInfo(device ? device->code : info.linkCode);
}

// Reacts to reason 3 alone. Unlike unlinking by hand it sends no end-link operation, and it leaves
// the page in the listener lists.
void SmartDeviceEntrancePage::onKickOutNotify(int64_t reason) {
  LogUtils::i(kTag, "onKickOutNotify SmartDeviceEntrancePage");
  if (reason != 3) return;
  ToastUtil::showToast(S().smart_device_quit_kick_out_tips());
  funcList_.init();
  conn_.reset();
}

// Returns false when the step back was used up inside the page, from code input to the
// suggestions, and true when the page itself was left.
bool SmartDeviceEntrancePage::_back() {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
    focused->clearFocus();
  if (info_.showType == ShowType::ShowInput && !info_.suggestDeviceState.devices.empty()) {
    info_.showContentType(ShowType::ShowSuggest);
    return false;
  }
  sendEndLink();
  // The lines after this still use the page's members, so popping must not destroy the page on the
  // spot.
  SmartDeviceNavigatorUtils::popSystemNavigator();
  _reset();
  funcList_.init();
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("go_back"));
  return true;
}

void SmartDeviceEntrancePage::onCloseClicked() { closeWindowAsking(&conn_, info_); }

// Receives the entry of the half that was tapped, so the encrypted meeting in the start tile's
// lower half arrives as id 4. Other ids are logged and ignored.
void SmartDeviceEntrancePage::_handleMainFuncTap(const QeTvFuncEntity& entry) {
  LogUtils::i(kTag, "_handleMainFuncTap::" + entry.toString());
  LogUtils::i(kTag, "_handleMainFuncTap id is " + std::to_string(entry.id));
  switch (entry.id) {
    case 1: return processCreateMeeting(entry, false);
    case 2: return processJoinMeeting(entry);
    case 3: return processWirelessScreen(entry);
    case 4: return processCreateMeeting(entry, true);
  }
}

// Picks the operation from what the device lists in realFuncId. Each choice is a pair of ids, the
// plain one first and the encrypted one second.
void SmartDeviceEntrancePage::processCreateMeeting(const QeTvFuncEntity& entry, bool encrypted) {
  LogUtils::i(kTag, "processCreateMeeting");
  // Captures by value, since the question's buttons call their copies after this function has
  // returned.
  auto start = [encrypted](int64_t plain, int64_t encryptedId) {
    const int64_t funcId = encrypted ? encryptedId : plain;
    LogUtils::i(kTag, "processCreateMeeting funcId is " + std::to_string(funcId));
    // The id is a parameter, not a capture: a coroutine copies its parameters into its frame,
    // while the captures would vanish with this temporary lambda at the first suspension.
    engine::detach([](int64_t id) -> QCoro::Task<void> {
      auto call = DeviceLinkageLogic::getInstance().startQeTvCall(id, {}, {});
      co_await std::move(call);
    }(funcId));
  };
  // Starts at once if 12 or 30 is listed, or if none of the four casting ids is. An entry with 13
  // and 14 but not 12 or 30 asks instead: ending the cast sends 13, keeping it sends 14, or 31 and
  // 32 for an encrypted meeting.
  if (holds(entry, {12, 30}) || !holds(entry, {14, 13, 32, 31})) return start(12, 30);
  // The room is casting: end the cast first, or keep it.
  ask(
      qWindowText("smart_device_room_casting", "The meeting room is casting"),
      qWindowText("smart_device_end_cast_then_video", "End casting and start video"),
      qWindowText("smart_device_keep_cast_and_video", "Keep casting and start video"),
      [start] { start(13, 31); }, [start] { start(14, 32); });
}

void SmartDeviceEntrancePage::processJoinMeeting(const QeTvFuncEntity& entry) {
  LogUtils::i(kTag, "processJoinMeeting");
  // Without 25 or 26 in the entry there is nothing to ask and the dialog opens directly.
  if (!holds(entry, {25, 26})) return openJoinDialog();
  ask(
      qWindowText("smart_device_join_ends_cast",
                  "The meeting room is casting. Joining the meeting ends the cast"),
      QString::fromStdString(S().smart_device_cancel()), qWindowText("smart_device_OK", "OK"),
      [this] { openJoinDialog(); },
      [this] {
        sendDeviceOperation(25);
        openJoinDialog();
      });
}

void SmartDeviceEntrancePage::processWirelessScreen(const QeTvFuncEntity& entry) {
  LogUtils::i(kTag, "processWirelessScreen");
  // Tested before 4, so an entry that lists both gets the replace question. An entry with neither
  // does nothing.
  if (holds(entry, {18})) {
    ask(qWindowText("smart_device_replace_cast_ask",
                    "The meeting room is casting. Replace the cast?"),
        QString::fromStdString(S().smart_device_cancel()), qWindowText("smart_device_OK", "OK"),
        nullptr, [] {
          // Agreeing sends 18 first and then 4; the left button has no action.
          sendDeviceOperation(18);
          sendDeviceOperation(4);
        });
  } else if (holds(entry, {4})) {
    ask(qWindowText("smart_device_start_wireless_ask", "Start wireless projection?"),
        QString::fromStdString(S().smart_device_cancel()), qWindowText("smart_device_OK", "OK"),
        nullptr, [] { sendDeviceOperation(4); });
  }
}

void SmartDeviceEntrancePage::openJoinDialog() {
  nav::Navigator* navigator = navigatorOf(this);
  if (!navigator) return LogUtils::w(kTag, "join dialog: the page has no navigator");
  // The dialog's builder holds its own shared pointer and does not capture the page, so the model
  // stays alive for as long as the dialog needs it.
  auto model = quickInfo_;
  DialogRoute<bool>::open(
      navigator,
      [model](DialogRoute<bool>::Close close) -> QWidget* {
        // Closing passes an empty optional, so the route ends without a bool result.
        return new SmartDeviceJoinMeetingWidget(model, [close] { close(std::nullopt); });
      },
      QColor(Qt::transparent));
}

// Either action may be empty: processWirelessScreen passes nullptr for the left button.
void SmartDeviceEntrancePage::ask(const QString& text, const QString& left, const QString& right,
                                  std::function<void()> onLeft, std::function<void()> onRight) {
  askOnPage(this, text, left, right, std::move(onLeft), std::move(onRight));
}

// Takes the same path as the route parameters in the constructor, for a link requested while the
// page is already open. An event without parameters starts no link, and the answer is an empty
// value in both cases.
channels::EncodableValue SmartDeviceEntrancePage::_smartDeviceAutoLink(
    const std::optional<std::string>& params) {
  if (!params) return {};
  // Text that is no JSON fails the host's event, as the page's caller reports it.
  conn_.autoLinking(bounded_json::parseOrThrow<Json>(*params));
  return {};
}

}  // namespace device_link
