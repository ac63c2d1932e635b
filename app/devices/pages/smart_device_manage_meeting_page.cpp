/*
 * Shows a running meeting of the linked device in three stacked parts: a brief at the top, the
 * member tiles, and a bottom toolbar that can unfold into the camera control. The meeting model is
 * attached one event-loop turn after construction; from then on its notices feed memberViewModel_
 * and run refreshViews, while the tiles are renewed through memberViewModel_'s own listener. A
 * repeating timer has the model update the call duration. Window, conference and media events
 * arrive through global registrations, which the destructor undoes. The ways out, ending the link,
 * a cancelled conference and a kick-out, all meet in quitPage, which leaves for the entrance page
 * once.
 */
#include "app/devices/pages/smart_device_manage_meeting_page.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"
#include "app/devices/models/smart_device_member_manage_view_model.h"
#include "app/devices/pages/desktop_smart_device_gallery_change_widget.h"
#include "app/devices/pages/smart_device_camera_control.h"
#include "app/devices/pages/smart_device_member_item.h"
#include "app/devices/pages/smart_device_network_state_bar.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/devices/pages/smart_device_receive_call_dialog.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/meeting/bars/zelk_desktop_confirm_tip.h"
#include "app/services/json_params.h"
#include "app/services/log_utils.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/hover_color_svg_button.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {

constexpr char kAutoLinkEvent[] = "smart_device_auto_link";
constexpr int64_t kEndLink = 22;
constexpr QRgb kPageColour = 0xFF1B1C1F;
constexpr QRgb kPanelColour = 0xFF2A2B2F;
constexpr int kBriefHeight = 110;
constexpr int kTileWidth = SmartDeviceMemberItem::kWidth;
constexpr int kTileHeight = SmartDeviceMemberItem::kHeight;
constexpr int kTileGap = 12;
constexpr int kOneColumnWidth = 342;
constexpr int kTwoColumnWidth = 695;
constexpr int kFoldedHeight = 110;
constexpr int kToolbarHeight = 76;

// The bottom area's ground: dark, with rounded top corners.
class BottomPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kPanelColour));
    // Drawn 16 taller than the widget, so the lower rounded corners fall outside it and are
    // clipped; only the upper two show.
    painter.drawRoundedRect(QRectF(0, 0, width(), height() + 16), 16, 16);
  }
};

}  // namespace

SmartDeviceManageMeetingPage::SmartDeviceManageMeetingPage(
    FuncListModel& funcList, CurConfInfoModel& model,
    std::shared_ptr<SmartDeviceConnViewModel> conn, SmartDeviceInfoViewModel& info,
    QWidget* parent)
    : QWidget(parent),
      funcList_(funcList),
      model_(model),
      conn_(std::move(conn)),
      info_(info),
      memberViewModel_(std::make_shared<SmartDeviceMemberManageViewModel>()) {
  setObjectName(QStringLiteral("SmartDeviceManageMeetingPage"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(kPageColour));
  setPalette(palette);

  // The parts are children of this fixed-size body and use its coordinates; resizeEvent moves only
  // the body.
  body_ = new QWidget(this);
  body_->setFixedSize(kWidth, kHeight);
  _buildTopBriefMeetingInfo();
  new SmartDeviceNetworkStateBar(body_);
  _buildConferenceMemberListView();
  _buildBottomFunctionArea();
  refreshGallery();
  // Built after the other parts and raised, so that an incoming call lies over them.
  callCard_ = new SmartDeviceReceiveCallDialog(funcList_, body_);
  callCard_->move((kWidth - callCard_->width()) / 2, 0);
  callCard_->raise();

  // The reference is kept in a member because the destructor must unregister this same listener.
  autoLink_ = makeListener<NativeEventSignature>(
      [this](const std::string&, const std::optional<std::string>& params) {
        return _smartDeviceAutoLink(params);
      });
  DesktopEventBroadcast::registerNativeEvent(kAutoLinkEvent, autoLink_);
  DesktopSmartDeviceDelegate::instance().changePageTitleBarColor("conf");
  clickCloseWindow_ = makeListener<void()>([this] { _clickCloseWindow(); });
  DesktopEventBroadcast::registerCloseWindowListener(clickCloseWindow_);
  Global::manageListeners().add(this);
  Global::confListeners().add(this);
  Global::mediaListeners().add(this);
  callback_ = memberViewModel_->addListener([this] { _buildConferenceMemberListView(); });
  // The model is read once the page has been shown.
  QTimer::singleShot(0, this, [this] { _readConfModel(); });
  startCallDurationTimer();
}

SmartDeviceManageMeetingPage::~SmartDeviceManageMeetingPage() {
  // The timer's callback holds a bare `this`, so it must not tick once the page is gone.
  if (durationTimer_) engine::Scheduler::current().cancel(*durationTimer_);
  DesktopEventBroadcast::unRegisterCloseWindowListener(clickCloseWindow_);
  DesktopEventBroadcast::unRegisterNativeEvent(kAutoLinkEvent, autoLink_);
  Global::unregisterQeTvManageListener(this);
  Global::unregisterQeTvConfChangeListener(this);
  Global::unregisterQeTvMediaChangeListener(this);
  // confModel_ is still null if the page goes before its first event-loop turn; callback1_ was
  // then never registered.
  if (confModel_) confModel_->removeListener(callback1_);
  // Runs before body_ is deleted, so no notice can rebuild tiles in a dying view. The body in turn
  // goes here, not in QWidget's destructor, because memberViewModel_, which the tiles refer to, is
  // released before that one runs.
  memberViewModel_->removeListener(callback_);
  closePopMenu();
  // The views below listen to the models.
  delete body_;
}

void SmartDeviceManageMeetingPage::resizeEvent(QResizeEvent*) {
  // In a window smaller than the body the offset stops at 0, so the body is cut at the right and
  // bottom and its top left corner stays in view.
  body_->move(std::max(0, (width() - kWidth) / 2), std::max(0, (height() - kHeight) / 2));
}

// Until this has run, confModel_ is null, and the methods that test it act as if there were no
// meeting: voiceOnly answers false and the duration timer's ticks do nothing.
void SmartDeviceManageMeetingPage::_readConfModel() {
  confModel_ = &model_;
  // The first fill is made by hand, as the listener added next reports only later changes.
  memberViewModel_->updateData(confModel_);
  callback1_ = confModel_->addListener([this] {
    memberViewModel_->updateData(confModel_);
    refreshViews();
  });
  refreshViews();
}

// The member list is absent here on purpose of order: it follows memberViewModel_, whose listener
// rebuilds the tiles.
void SmartDeviceManageMeetingPage::refreshViews() {
  refreshBriefInfo();
  refreshToolbar();
  refreshGallery();
}

// A media type of 0 means voice only. The answer is part of what _buildConferenceMemberListView
// compares, so a switch between voice and video renews the tiles.
bool SmartDeviceManageMeetingPage::voiceOnly() const {
  return confModel_ && confModel_->mediaType == 0;
}

bool SmartDeviceManageMeetingPage::isSelfAdmin() const { return model_.isSelfAdmin(); }

QString SmartDeviceManageMeetingPage::memberName(const ConferenceMember& member) const {
  return QString::fromStdString(member.getShowName());
}

// The top: room, encryption and quit; lock, time, attendance and sharing.
void SmartDeviceManageMeetingPage::_buildTopBriefMeetingInfo() {
  brief_ = new QWidget(body_);
  brief_->setGeometry(0, 0, kWidth, kBriefHeight);
  encrypt_ = new AssetView(QStringLiteral("images/ai_meeting_room/img_encrypt_normal.svg"),
                           QSize(20, 20), nullptr, brief_);
  roomName_ = textLabel(QString(), 20, Qt::white, brief_, QFont::Medium);
  roomName_->setFixedHeight(28);
  quit_ = new AssetView(QStringLiteral("images/smart_device/quit_meeting.png"), QSize(20, 20),
                        [this] { disconnect(); }, brief_);
  quit_->setObjectName(QStringLiteral("SmartDeviceQuitMeeting"));
  lock_ = new AssetView(QStringLiteral("images/smart_device/locked.png"), QSize(16, 16), nullptr,
                        brief_);
  const QColor grey(0xA8, 0xAA, 0xB0);
  duration_ = textLabel(QString(), 14, grey, brief_);
  attendance_ = textLabel(QString(), 14, grey, brief_);
  sharing_ = textLabel(QString(), 14, grey, brief_);
  refreshBriefInfo();
}

// This and the text getters below read model_, not confModel_, so the brief built in the
// constructor can already show what the model holds. A state that is null gives the normal icon or
// an empty text.
const char* SmartDeviceManageMeetingPage::encryptIcon() const {
  return model_.encryptState && model_.encryptState->isEncrypt
             ? "images/ai_meeting_room/img_encrypt_e2e.svg"
             : "images/ai_meeting_room/img_encrypt_normal.svg";
}

QString SmartDeviceManageMeetingPage::roomNameText() const {
  return QString::fromStdString(model_.roomNameState ? model_.roomNameState->roomName : "");
}

QString SmartDeviceManageMeetingPage::durationText() const {
  return QString::fromStdString(model_.callDurationState ? model_.callDurationState->duration : "");
}

QString SmartDeviceManageMeetingPage::attendanceText() const {
  if (!model_.confMembersState)
    return QString::fromStdString(WindowTexts().smart_device_joined_of_all(0, 0));
  // The first number counts the members in the call, the second all members: five members of whom
  // three have joined give 3 and 5.
  return QString::fromStdString(WindowTexts().smart_device_joined_of_all(
      static_cast<std::int64_t>(model_.confMembersState->getInCallMemberList().size()),
      static_cast<std::int64_t>(model_.confMembersState->members.size())));
}

QString SmartDeviceManageMeetingPage::sharingText() const {
  // An empty text makes refreshBriefInfo hide the label and close the gap it would leave in the
  // row.
  if (!model_.sharingMemberState || !model_.sharingMemberState->member) return {};
  const ConferenceMember& sharer = *model_.sharingMemberState->member;
  // The linked device is named as local instead of by its name. The test for a positive deviceUid
  // keeps an unset 0 from matching a member whose imid is 0.
  const std::string name = sharer.imid == Global::deviceUid && Global::deviceUid > 0
                               ? WindowTexts().smart_device_local()
                               : sharer.getShowName();
  return QString::fromStdString(WindowTexts().smart_device_sharing_screen(name));
}

bool SmartDeviceManageMeetingPage::lockShown() const {
  return model_.confLockState && model_.confLockState->isLock;
}

void SmartDeviceManageMeetingPage::refreshBriefInfo() {
  Shown next = shown_;
  next.roomName = model_.roomNameState;
  next.encrypt = model_.encryptState;
  next.lock = model_.confLockState;
  next.duration = model_.callDurationState;
  next.members = model_.confMembersState;
  next.sharing = model_.sharingMemberState;
  static_cast<AssetView*>(encrypt_)->setAsset(QString::fromLatin1(encryptIcon()));
  // The elided name is worked out again only for a new state or while the label is empty; the
  // other texts are set on each call.
  if (roomName_->text().isEmpty() || next.roomName != shown_.roomName) {
    const QString full = roomNameText();
    // The name is cut to 202 pixels, and the tooltip keeps it whole.
    roomName_->setText(roomName_->fontMetrics().elidedText(full, Qt::ElideRight, 202));
    roomName_->setToolTip(full);
  }
  duration_->setText(durationText());
  attendance_->setText(attendanceText());
  sharing_->setText(sharingText());
  lock_->setVisible(lockShown());
  // Copied field by field because shown_ also holds the toolbar's states, which this method must
  // leave alone.
  shown_.roomName = next.roomName;
  shown_.encrypt = next.encrypt;
  shown_.lock = next.lock;
  shown_.duration = next.duration;
  shown_.members = next.members;
  shown_.sharing = next.sharing;

  // Two centred rows, 12 apart.
  const int top = 30;
  roomName_->adjustSize();
  const int gap = 8;
  // With a name 100 wide the row is 20 + 8 + 100 + 8 + 20 = 156, and x becomes (kWidth - 156) / 2.
  // The icons are 20 high beside a name of 28, hence the 4 added to their top.
  int rowWidth = encrypt_->width() + gap + roomName_->width() + gap + quit_->width();
  int x = (kWidth - rowWidth) / 2;
  encrypt_->move(x, top + 4);
  x += encrypt_->width() + gap;
  roomName_->move(x, top);
  x += roomName_->width() + gap;
  quit_->move(x, top + 4);
  // The second row starts at 30 + 28 + 12 = 70 and is 20 high, so it ends at 90, within the
  // brief's 110.
  const int second = top + 28 + 12;
  std::vector<QWidget*> row;
  // isVisible() would be false while the page itself is not shown yet, as in the constructor;
  // isVisibleTo asks only whether the lock was hidden within brief_.
  if (lock_->isVisibleTo(brief_)) row.push_back(lock_);
  for (QLabel* label : {duration_, attendance_, sharing_}) {
    label->adjustSize();
    label->setVisible(!label->text().isEmpty());
    if (!label->text().isEmpty()) row.push_back(label);
  }
  rowWidth = 0;
  // The gap of 12 is added before each item but the first: widths of 16, 50 and 60 give 16 + 62 +
  // 72 = 150.
  for (QWidget* w : row) rowWidth += w->width() + (rowWidth ? 12 : 0);
  x = (kWidth - rowWidth) / 2;
  for (QWidget* w : row) {
    w->move(x, second + (20 - w->height()) / 2);
    x += w->width() + 12;
  }
}

// The members of both sections, joined first, as tiles in one column up to
// three members and in two from four.
void SmartDeviceManageMeetingPage::_buildConferenceMemberListView() {
  // The scroll area is made on the first call only; later calls replace just the grid inside it.
  if (!memberArea_) {
    memberArea_ = new QScrollArea(body_);
    memberArea_->setObjectName(QStringLiteral("SmartDeviceMemberArea"));
    memberArea_->setGeometry(36, kBriefHeight, kMemberAreaWidth, kMemberAreaHeight);
    memberArea_->setFrameShape(QFrame::NoFrame);
    memberArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's dark ground shows through.
    memberArea_->setAutoFillBackground(false);
    memberArea_->viewport()->setAutoFillBackground(false);
  }
  std::vector<ConferenceMember> all;
  for (const auto& section : memberViewModel_->sections)
    all.insert(all.end(), section->members.begin(), section->members.end());
  // The view model renews its sections on every change of the model (the
  // call duration among them); tiles are made again only when what they
  // show differs, so a press or hover on them lives on.
  const bool voice = voiceOnly();
  // A text of everything the tiles show: the media kind, then for each member its JSON, head
  // picture path and display name. Anything new that a tile displays must be added here, or its
  // changes will not reach the screen.
  std::string shown = voice ? "voice" : "video";
  for (const ConferenceMember& m : all)
    shown += "\n" + m.toJson().dump() + "|" + memberViewModel_->getMemberHeadPath(m).value_or("") +
             "|" + memberViewModel_->getMemberDisplayName(m);
  // Without a grid the method goes on even if the texts agree, so that an empty meeting still gets
  // its empty grid.
  if (memberArea_->widget() && shown == shownTiles_) return;
  shownTiles_ = std::move(shown);
  const int scrolled = memberArea_->verticalScrollBar()->value();
  auto* grid = new QWidget;
  grid->setAutoFillBackground(false);
  // Drops only the pointers; the old tiles belong to the old grid and go with it.
  tiles_.clear();
  memberColumns_ = all.empty() ? 0 : all.size() <= 3 ? 1 : 2;
  memberGridWidth_ = memberColumns_ == 0 ? 0 : memberColumns_ == 1 ? kOneColumnWidth
                                                                   : kTwoColumnWidth;
  for (size_t i = 0; i < all.size(); ++i) {
    const int column = memberColumns_ == 2 ? static_cast<int>(i % 2) : 0;
    const int row = memberColumns_ == 2 ? static_cast<int>(i / 2) : static_cast<int>(i);
    // The callback takes its own copy of the member, since `all` ends with this call, but reads
    // confModel_ at the time of the tap.
    auto* tile = new SmartDeviceMemberItem(
        all[i], *memberViewModel_, voice, [] {},
        [this, member = all[i]](int, QWidget* moreKey) {
          showMemberMoreDialog(navigatorOf(this), moreKey, member, confModel_);
        },
        static_cast<int>(i), grid);
    // In two columns the even indexes stand at x 0 and the odd ones flush with the grid's right
    // edge; in one column x is 0 throughout. Index 3 of four members lands in column 1, row 1.
    tile->move(column * (memberGridWidth_ - kTileWidth), row * (kTileHeight + kTileGap));
    tiles_.push_back(tile);
  }
  // Rounds up: five members in two columns give (5 + 1) / 2 = 3 rows. The test for 0 columns
  // avoids a division by zero.
  const int rows = memberColumns_ == 0 ? 0
                                       : static_cast<int>((all.size() + memberColumns_ - 1) /
                                                          memberColumns_);
  // Three rows take three tile heights and two gaps of 12; with no rows the height is set to 0, as
  // the formula would give -12.
  grid->setFixedSize(memberGridWidth_, rows ? rows * kTileHeight + (rows - 1) * kTileGap : 0);
  // The old grid may hold the tap that brought this change.
  if (QWidget* old = memberArea_->takeWidget()) old->deleteLater();
  // setWidget deletes at once a widget the area still holds, so the old grid has to be taken out
  // first for its deletion to wait.
  memberArea_->setWidget(grid);
  // Puts the reader back where they were; the scroll bar bounds a value that a shorter list no
  // longer reaches.
  memberArea_->verticalScrollBar()->setValue(scrolled);
  memberArea_->setVisible(!inflated_);
}

void SmartDeviceManageMeetingPage::_buildBottomFunctionArea() {
  // Deletion waits because the call may come from within the old area, as when the camera
  // control's callback folds it.
  if (bottom_) bottom_->deleteLater();
  camera_ = nullptr;
  inflate_ = nullptr;
  // These point into the area just given up and must not be used through the new one; the toolbar
  // states in shown_ are cleared with them, as they describe the old widgets.
  recordingSlot_ = micSlot_ = cameraSlot_ = modeSlot_ = nullptr;
  volumeKey_ = modeKey_ = moreKey_ = nullptr;
  shown_.mute = nullptr;
  shown_.cameraMute = nullptr;
  shown_.mode = nullptr;
  shown_.recordingEntry = nullptr;
  shown_.recording = nullptr;
  shown_.admin = nullptr;
  bottom_ = new BottomPanel(body_);
  bottom_->setObjectName(QStringLiteral("SmartDeviceBottomFunctionArea"));
  if (inflated_)
    _buildBottomFunctionAreaInflate();
  else
    _buildBottomFunctionAreaFolded();
  // The height depends on the form just built, so the area is placed only now, flush with the
  // body's bottom.
  bottom_->move(0, kHeight - bottom_->height());
  // A child added to a parent that is already on screen stays hidden until it is shown.
  bottom_->show();
  if (memberArea_) memberArea_->setVisible(!inflated_);
  // The new area was created last and so lies above its siblings; the gallery control and then the
  // call card are lifted back over it, the card topmost.
  if (gallery_) gallery_->raise();
  if (callCard_) callCard_->raise();
}

void SmartDeviceManageMeetingPage::_buildBottomFunctionAreaFolded() {
  bottom_->setFixedSize(kWidth, kFoldedHeight);
  HoverColorSvgButton inflate;
  inflate.svgAsset = QStringLiteral("images/smart_device/toolbar_inflate.svg");
  inflate.normalColor = QColor(0xC4, 0xC4, 0xC4);
  inflate.hoverColor = Qt::white;
  inflate.downColor = QColor(0x4C, 0x88, 0xFF);
  inflate.cursor = Qt::PointingHandCursor;
  inflate.onTap = [this] { processInflate(); };
  inflate_ = inflate.createState(bottom_);
  inflate_->setObjectName(QStringLiteral("SmartDeviceInflate"));
  inflate_->adjustSize();
  inflate_->move((kWidth - inflate_->width()) / 2, 6);
  // The toolbar takes the lower 76 of the 110, starting at 34, which leaves the strip above for
  // the unfold button.
  _buildCommonToolbar(bottom_, kFoldedHeight - kToolbarHeight);
}

void SmartDeviceManageMeetingPage::_buildBottomFunctionAreaInflate() {
  bottom_->setFixedSize(kWidth, SmartDeviceCameraControl::kHeight + kToolbarHeight);
  camera_ = new SmartDeviceCameraControl(
      model_,
      [this] {
        // The flag must change before the rebuild, which reads it to choose the form and to show
        // the member area again.
        inflated_ = false;
        _buildBottomFunctionArea();
      },
      bottom_);
  camera_->move((kWidth - SmartDeviceCameraControl::kWidth) / 2, 0);
  _buildCommonToolbar(bottom_, SmartDeviceCameraControl::kHeight);
}

void SmartDeviceManageMeetingPage::refreshGallery() {
  const bool gallery = confModel_ && confModel_->curModeState &&
                       confModel_->curModeState->mode == kLocalGalleryMode;
  // Nothing to do when the control's presence already matches the mode; repeated notices therefore
  // neither rebuild it nor stack a second one.
  if (gallery == (gallery_ != nullptr)) return;
  if (gallery_) {
    gallery_->deleteLater();
    gallery_ = nullptr;
    return;
  }
  gallery_ = new DesktopSmartDeviceGalleryChangeWidget(model_, body_);
  gallery_->move(kWidth - gallery_->width(), 398);
  gallery_->show();
  gallery_->raise();
  if (callCard_) callCard_->raise();
}

void SmartDeviceManageMeetingPage::startCallDurationTimer() {
  LogUtils::i(kTag, "startCallDurationTimer");
  // The start is taken once, when the page is built, and each tick passes this same value. The
  // ticks carry no count, so a late or skipped one adds no error to it.
  startMs_ = static_cast<int64_t>(std::floor(static_cast<double>(engine::now())));
  durationTimer_ = engine::Scheduler::current().repeating(1000, [this] {
    if (confModel_) confModel_->updateCallDuration(startMs_);
  });
}

void SmartDeviceManageMeetingPage::_clickCloseWindow() { closeWindowAsking(conn_.get(), info_); }

channels::EncodableValue SmartDeviceManageMeetingPage::_smartDeviceAutoLink(
    const std::optional<std::string>& params) {
  // Without parameters or a connection model the event is ignored; the answer is empty either way.
  if (!params || !conn_) return {};
  // A text that is no JSON map fails the event (HostMessageFormatError).
  conn_->autoLinking(parseObjectParams(params));
  return {};
}

// Hides QObject::disconnect inside this class, so code here that wants Qt's own must name it with
// its class.
void SmartDeviceManageMeetingPage::disconnect() {
  LogUtils::i(kTag, "disconnect");
  // The end of the link is sent to the device first, and only then are the function list and the
  // connection model reset.
  sendDeviceOperation(kEndLink);
  funcList_.init();
  if (conn_) conn_->reset();
  quitPage();
}

// The meeting is over but the link is not: conn_ is left as it is, unlike in disconnect and
// onKickOutNotify.
void SmartDeviceManageMeetingPage::onConfCancelNotify() {
  LogUtils::w(kTag, "onConfCancelNotify");
  ToastUtil::showToast(S().smart_device_quit_conf_cancel_tips());
  _enterEntrancePage();
}

void SmartDeviceManageMeetingPage::onKickOutNotify(int64_t reason) {
  LogUtils::w(kTag, "onKickOutNotify " + std::to_string(reason));
  // Other reasons are only logged and leave the page and the link untouched.
  if (reason != 3) return;
  ToastUtil::showToast(S().smart_device_quit_kick_out_tips());
  funcList_.init();
  if (conn_) conn_->reset();
  // A confirm tip still open for this page is put away before the page is left.
  ZelkDesktopConfirmTip::of(this).hide();
  quitPage();
}

void SmartDeviceManageMeetingPage::onBatchCallNotCanCall() {
  LogUtils::w(kTag, "onBatchCallNotCanCall");
  ToastUtil::showToast(S().smart_device_batch_call_cannot_call());
}

void SmartDeviceManageMeetingPage::onBatchCalling() {
  LogUtils::w(kTag, "onBatchCalling");
  ToastUtil::showToast(S().smart_device_batch_call_calling());
}

void SmartDeviceManageMeetingPage::onLockStateChange(bool locked) {
  ToastUtil::showToast(locked ? S().smart_device_manager_lock_meeting()
                              : S().smart_device_manager_unlock_meeting());
}

void SmartDeviceManageMeetingPage::_enterEntrancePage() {
  // Starts the list from these four functions, where the exits that also reset the connection call
  // init without any.
  funcList_.init({12, 30, 24, 18});
  quitPage();
}

void SmartDeviceManageMeetingPage::quitPage() {
  // Several exits can come close together, such as a tap on quit followed by a cancel notice; only
  // the first may push the entrance page.
  if (quitting_) return;
  QPointer<nav::Navigator> navigator = navigatorOf(this);
  if (!navigator) return LogUtils::w(kTag, "quitPage: the page has no navigator");
  // Set only once a navigator is found, so a call that came too early does not block a later one.
  quitting_ = true;
  // The push waits a turn, because the call may come from a widget of the page that the push
  // removes. The timer hangs on the navigator, not on the page, so it still fires if the page goes
  // first.
  QTimer::singleShot(0, navigator, [navigator] {
    if (navigator) navigator->pushNamedAndRemoveUntil(SmartDeviceApp::kEntrancePage);
  });
}

void SmartDeviceManageMeetingPage::ask(const QString& text, const QString& left,
                                       const QString& right, std::function<void()> onLeft,
                                       std::function<void()> onRight) {
  askOnPage(this, text, left, right, std::move(onLeft), std::move(onRight));
}

}  // namespace device_link
