/*
 * Shows a card for the incoming call held by the function-list model, with the caller's picture,
 * the invitation text and buttons to hang up or answer. A model change reaches onModelChanged(),
 * which rebuilds the buttons and header only when the call differs from the copy last shown. The
 * buttons pass a label for the current call back to the model. The caller's picture may arrive
 * later from a host look-up, and a generation counter keeps an old answer off a newer card.
 */
#include "app/devices/pages/smart_device_receive_call_dialog.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <tuple>

#include "app/devices/link/conference_member.h"
#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/services/api2_host.h"
#include "app/services/log_utils.h"
#include "app/services/native_info.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {
constexpr char kTag[] = "[SmartDevice][CallCard]";
constexpr int kButtonHeight = 24;
constexpr int kAvatar = 48;

// What the card shows of a call.
bool sameCall(const IncomingEntity& a, const IncomingEntity& b) {
  // The leading flag keeps a missing inviter apart from one whose three fields are all empty. The
  // tuple gives both cases one comparable type.
  const auto caller = [](const IncomingEntity& e) {
    using Id = std::optional<std::string>;
    return e.inviter ? std::make_tuple(true, e.inviter->imid, e.inviter->roomId, e.inviter->plat)
                     : std::make_tuple(false, Id(), Id(), Id());
  };
  // A change in a field not compared here does not rebuild the card, so a newly displayed field
  // has to be added.
  return a.callLine == b.callLine && a.isCasting == b.isCasting &&
         a.inviterName == b.inviterName && a.isEncrypted == b.isEncrypted &&
         a.callMediaType == b.callMediaType && a.inviterImid == b.inviterImid &&
         caller(a) == caller(b);
}

// A pill with an icon and a label.
class CallButton : public TapArea {
 public:
  CallButton(QColor colour, QString icon, QString text, int width, std::function<void()> onTap,
             QWidget* parent)
      : TapArea(std::move(onTap), parent),
        colour_(colour),
        icon_(std::move(icon)),
        text_(std::move(text)) {
    setFixedSize(width, kButtonHeight);
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    const int textWidth = p.fontMetrics().horizontalAdvance(text_);
    // Centres icon, 4-pixel gap and text as one group. With a width of 80 and a text of 24, left
    // is (80 - 20 - 24) / 2 = 18, the text starts at 38 and ends at 62, which leaves 18 on the
    // right too.
    const int left = (width() - 16 - 4 - textWidth) / 2;
    drawAsset(p, icon_, QRectF(left, (height() - 16) / 2.0, 16, 16));
    p.setPen(Qt::white);
    p.drawText(QRect(left + 20, 0, textWidth + 1, height()), Qt::AlignVCenter, text_);
  }

 private:
  QColor colour_;
  QString icon_;
  QString text_;
};

// The caller's round picture; a click shows the caller's profile.
class Avatar : public TapArea {
 public:
  Avatar(const QString& picture, std::function<void()> onTap, QWidget* parent)
      : TapArea(std::move(onTap), parent), picture_(picture) {
    setFixedSize(kAvatar, kAvatar);
  }
  // Hides QWidget::show(), so an Avatar pointer finds only this version, which changes the picture
  // and not the visibility.
  void show(const QString& picture) {
    picture_ = picture;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An empty picture paints nothing but keeps the place clickable; this is the state during a
    // look-up and after a failed one.
    if (picture_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.setClipPath(circle);
    drawAsset(p, picture_, QRectF(rect()));
  }

 private:
  QString picture_;
};

}  // namespace

SmartDeviceReceiveCallDialog::SmartDeviceReceiveCallDialog(FuncListModel& funcList,
                                                           QWidget* parent)
    : QWidget(parent), funcList_(funcList) {
  setObjectName(QStringLiteral("SmartDeviceReceiveCallDialog"));
  setFixedSize(kWidth, kHeight);
  listener_ = funcList_.addListener([this] { onModelChanged(); });
  // Run once by hand to show a call that is already there; shown_ is still empty, so this first
  // pass always builds.
  onModelChanged();
}

SmartDeviceReceiveCallDialog::~SmartDeviceReceiveCallDialog() {
  // The listener captures this and must not stay in the model after the card is gone.
  funcList_.removeListener(listener_);
}

std::string SmartDeviceReceiveCallDialog::answerLabel(const IncomingEntity& call) {
  if (call.callLine == 2) return call.isCasting ? "二路-结束投屏并接听" : "二路-挂断并接听";
  return call.isCasting ? "一路-结束投屏并接听" : "一路-接听";
}

// Lines other than 1 and 2 have no label, and _processHangup() then does nothing.
std::optional<std::string> SmartDeviceReceiveCallDialog::hangupLabel(const IncomingEntity& call) {
  if (call.callLine == 2) return "二路-挂断";
  if (call.callLine == 1) return "一路-挂断";
  return std::nullopt;
}

void SmartDeviceReceiveCallDialog::_processHangup() {
  if (const auto label = hangupLabel(funcList_.incomingEntity))
    funcList_.processRejectBtnTap(*label);
}

void SmartDeviceReceiveCallDialog::_processAnswer() {
  // The call is read at the moment of the click, not when the button was built.
  funcList_.processJoinBtnTap(answerLabel(funcList_.incomingEntity));
}

QString SmartDeviceReceiveCallDialog::invitationText() const {
  return QString::fromStdString(funcList_.incomingEntity.callMediaType == 0
                                    ? WindowTexts().smart_device_invites_you_voice()
                                    : WindowTexts().smart_device_invites_you_video());
}

QString SmartDeviceReceiveCallDialog::answerButtonText() const {
  return QString::fromStdString(funcList_.incomingEntity.callLine == 2
                                    ? S().qetv_end_old_accept_call()
                                    : S().incall_answer_btn_accept());
}

void SmartDeviceReceiveCallDialog::onModelChanged() {
  // Only a different call record redraws the card.
  const IncomingEntity& call = funcList_.incomingEntity;
  if (shown_ && sameCall(*shown_, call)) return;
  // A copy is needed: call refers to the model's own record, and a kept reference would always
  // compare equal to it.
  shown_ = call;
  setVisible(call.callLine != 0);
  build();
}

void SmartDeviceReceiveCallDialog::build() {
  for (QWidget* w : {hangup_, answer_}) {
    if (!w) continue;
    // Replaced later: the change may come from a click on one of them.
    w->hide();
    w->deleteLater();
  }
  // Cleared at once so that a later build does not handle widgets already due for deletion, also
  // when the return below leaves the card without buttons.
  hangup_ = answer_ = nullptr;
  if (funcList_.incomingEntity.callLine == 0) return;
  hangup_ = new CallButton(
      QColor(0xF5, 0x4A, 0x45), QStringLiteral("images/smart_device/callin_hangup.svg"),
      QString::fromStdString(WindowTexts().smart_device_hang_up()), 80,
      [this] { _processHangup(); }, this);
  // The second line's answer text is a different one and gets a button of 122 instead of 80. The
  // row is then 80 + 8 + 122 = 210 wide, otherwise 168, and is centred either way.
  const bool second = funcList_.incomingEntity.callLine == 2;
  answer_ = new CallButton(QColor(0x2B, 0xC2, 0x5E),
                           QStringLiteral("images/smart_device/callin_answer.svg"),
                           answerButtonText(), second ? 122 : 80, [this] { _processAnswer(); },
                           this);
  const int row = hangup_->width() + 8 + answer_->width();
  const int top = kHeight - 24 - kButtonHeight;
  hangup_->move((kWidth - row) / 2, top);
  answer_->move((kWidth - row) / 2 + hangup_->width() + 8, top);
  hangup_->show();
  answer_->show();
  _buildHeader();
  update();
}

void SmartDeviceReceiveCallDialog::_buildHeader() {
  const IncomingEntity& call = funcList_.incomingEntity;
  // Raised before any of the returns below, so a look-up still running for the previous header is
  // outdated even when this one needs none.
  ++headGeneration_;
  headImid_ = call.inviterImid;
  avatar_.clear();
  // Made once and kept across calls. Its click reads the inviter's id from the model at that time,
  // so it needs no update for a new caller.
  if (!avatarView_) {
    avatarView_ = new Avatar(QString(), [this] {
      DesktopSmartDeviceDelegate::instance().showMemberDetail(
          ConferenceMember(static_cast<double>(funcList_.incomingEntity.inviterImid)));
    }, this);
    avatarView_->move(156, 32);
    avatarView_->show();
  }
  // Keeps avatar_ and the painted picture in step.
  auto show = [this](const QString& picture) {
    avatar_ = picture;
    static_cast<Avatar*>(avatarView_)->show(picture);
  };
  // The built-in pictures are decided first: no inviter gives the default head, a meeting room its
  // own, and an inviter without an id the default again. Only a caller with an id is looked up.
  if (!call.inviter) return show(QString::fromLatin1(kDefaultHead));
  if (::ConferenceMember::isMeetingRoom(call.inviter->roomId, call.inviter->plat))
    return show(QString::fromLatin1(kMeetingRoomHead));
  if (!call.inviter->imid) return show(QString::fromLatin1(kDefaultHead));
  // Blanks the reused view, or the previous caller's picture would stay up until the answer comes.
  static_cast<Avatar*>(avatarView_)->show(QString());
  // The host is asked with the caller's id as the device gave it.
  engine::detach(lookUpHead(QPointer<SmartDeviceReceiveCallDialog>(this), headGeneration_,
                            *call.inviter->imid));
}

// The card may be destroyed or show another call while this waits, so it works through a QPointer
// and the generation it was started with. If it began as generation 3 and a new header made it 4,
// the answer is dropped.
QCoro::Task<void> SmartDeviceReceiveCallDialog::lookUpHead(
    QPointer<SmartDeviceReceiveCallDialog> self, int generation, std::string imid) {
  std::vector<User> users;
  try {
    auto lookUp = NativeInfo::getUsersInfoWithTexts({imid});
    for (const std::optional<User>& user : co_await std::move(lookUp)) {
      // One empty entry fails the whole look-up, even when other users in the list are usable.
      if (!user) throw HostAnswerTypeError("event_get_user_infos answered a list with a non-User");
      users.push_back(*user);
    }
  } catch (const std::exception& e) {
    // The avatar place stays empty.
    LogUtils::w(kTag, std::string("user look-up failed: ") + e.what());
    co_return;
  }
  // A later build started its own look-up.
  if (!self || self->headGeneration_ != generation) co_return;
  QString picture = QString::fromLatin1(kDefaultHead);
  // The first user with a non-empty head decides. If that path is not an existing file, the
  // default picture stays and later users are not tried.
  for (const User& user : users) {
    if (!user.head || user.head->empty()) continue;
    const QString path = QString::fromStdString(*user.head);
    if (QFileInfo(path).isFile()) picture = path;
    break;
  }
  self->avatar_ = picture;
  static_cast<Avatar*>(self->avatarView_)->show(picture);
}

void SmartDeviceReceiveCallDialog::paintEvent(QPaintEvent*) {
  const IncomingEntity& call = funcList_.incomingEntity;
  // With no call there is no background either, so a stray repaint leaves the widget blank.
  if (call.callLine == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(rect(), 6, 6);
  drawAsset(p,
            call.isEncrypted ? QStringLiteral("images/smart_device/encrypt.svg")
                             : QStringLiteral("images/ai_meeting_room/img_encrypt_normal.svg"),
            QRectF(8, 8, 16, 16));
  QFont font = p.font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  p.setFont(font);
  p.setPen(Qt::white);
  // Both text lines are one font height tall, with their tops fixed at 90 and 114. A name wider
  // than the card less 16 on each side is cut with an ellipsis.
  const int line = p.fontMetrics().height();
  p.drawText(QRect(16, 90, kWidth - 32, line), Qt::AlignCenter,
             p.fontMetrics().elidedText(QString::fromStdString(call.inviterName), Qt::ElideRight,
                                        kWidth - 32));
  p.drawText(QRect(16, 114, kWidth - 32, line), Qt::AlignCenter, invitationText());
}

}  // namespace device_link
