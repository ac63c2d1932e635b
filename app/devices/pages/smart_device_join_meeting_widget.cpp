/*
 * Lays the dialog out by hand at fixed positions, then renews only the parts that change. Typing
 * drives one path: onTextChanged compares the text's length with the complete length, and when
 * that answer flips, a zero timer rebuilds the button and runs refresh. The model drives the
 * other: its listener calls refresh, which picks the encryption icon and the message line. A tap
 * on the button hands the number to the model, and the outcome comes back through the listener
 * methods: success pushes the manage page, failure and timeout show a toast.
 */
#include "app/devices/pages/smart_device_join_meeting_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "app/devices/link/smart_device_app.h"
#include "app/devices/models/quick_info_conf_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/window_text.h"
#include "app/services/log_utils.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/custom_button.h"
#include "app/shell/controls/custom_number_inputbox.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/mac_desktop_exit_button.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {
constexpr char kTag[] = "[SmartDevice][JoinMeeting]";
const QColor kBlue(0x4C, 0x88, 0xFF);
const QColor kRed(0xF9, 0x63, 0x55);
// The box is centred: 48 on each side and 384 between make the dialog's 480.
constexpr int kBoxLeft = 48;
constexpr int kBoxTop = 64;
constexpr int kBoxWidth = 384;
constexpr int kBoxHeight = 28;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
constexpr int kNumberFontSize = 20;
constexpr int kHintFontSize = 16;

}  // namespace

SmartDeviceJoinMeetingWidget::SmartDeviceJoinMeetingWidget(
    std::shared_ptr<QuickInfoConfModel> model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), close_(std::move(close)) {
  setObjectName(QStringLiteral("SmartDeviceJoinMeetingWidget"));
  setFixedSize(kWidth, kHeight);
  Global::createConfListeners().add(this);

  // Comes before refresh, which places the encryption icon from the geometry of exit_.
  buildTopBar();

  CustomNumberInputbox input;
  input.width = kBoxWidth;
  input.height = kBoxHeight;
  input.backgroundColor = Qt::transparent;
  input.maxLength = kCompleteLength;
  input.textColor = Qt::white;
  input.fontSize = kNumberFontSize;
  input.cursorColor = Qt::white;
  input.decoration.hintText = qWindowText("smart_device_meeting_id_hint", "Enter the meeting ID");
  input.decoration.hintColor = QColor(0x8F, 0x95, 0x9E);
  auto* boxState = input.createState(this);
  boxState->setGeometry(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
  box_ = boxState->controller();
  box_->setObjectName(QStringLiteral("SmartDeviceMeetingNumberBox"));
  box_->setAlignment(Qt::AlignCenter);
  fitHintFont(box_, kHintFontSize, kNumberFontSize);
  QObject::connect(box_, &QLineEdit::textChanged, this,
                   [this](const QString& text) { onTextChanged(text); });

  message_ = textLabel(QString(), 14, kRed, this);
  // The top is 64 + 28 + 16 = 108, so the line sits 16 below the number box.
  message_->setGeometry(kBoxLeft, kBoxTop + kBoxHeight + 16, kBoxWidth, 20);

  listener_ = model_->addListener([this] { refresh(); });
  buildButton();
  // Runs last, since it needs exit_ and message_ to exist; it fills in what the model already
  // holds, for which no notice will come.
  refresh();
}

SmartDeviceJoinMeetingWidget::~SmartDeviceJoinMeetingWidget() {
  Global::unregisterCreateConfListener(this);
  // The model is shared and can outlive the dialog, while the listener holds a bare `this`; left
  // registered, it would call into a destroyed widget.
  model_->removeListener(listener_);
}

void SmartDeviceJoinMeetingWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(rect(), 6, 6);
}

void SmartDeviceJoinMeetingWidget::buildTopBar() {
  exit_ = MacDesktopExitButton{[this] {
            if (close_) close_();
          }}.build(this);
  exit_->setObjectName(QStringLiteral("exit"));
  exit_->move(12, 12);
  // The button has no layout to hint its size: its width is the one it took.
  QWidget* divider = ImageLoader::fromPath(QStringLiteral("images/smart_device/divider.png"), 1, 12)
                         .build(this);
  // QRect::right() is left + width - 1, hence the + 1: the divider starts 8 past the button's true
  // edge.
  divider->move(exit_->geometry().right() + 1 + 8, 14);
}

void SmartDeviceJoinMeetingWidget::refresh() {
  // The encryption icon follows the meeting the model last queried.
  const auto& encrypt = model_->queryResponse.linkEncrypt;
  const char* icon = encrypt && *encrypt == "1" ? kEncryptedIcon : kNormalIcon;
  // Compares addresses, not text. That is enough because `icon` is one of two static arrays, and
  // the null encryptIcon_ makes the first call build the view.
  if (icon != encryptIcon_) {
    delete encryptView_;
    encryptIcon_ = icon;
    encryptView_ = ImageLoader::fromPath(QString::fromLatin1(icon), 16, 16).build(this);
    encryptView_->setObjectName(QStringLiteral("SmartDeviceEncryptIcon"));
    // The offset of 17 is the 8 before the divider, its width of 1 and 8 after it.
    encryptView_->setGeometry(exit_->geometry().right() + 1 + 17, 10, 16, 16);
    encryptView_->show();
  }
  const std::string& text = model_->queryInvitationDetailResState->text;
  message_->setText(QString::fromStdString(text));
  // The line shows only for a complete number, and not while the model's text is merely the join
  // label that the button already carries.
  message_->setVisible(text != QuickInfoConfModel::kJoinText && isComplete_);
}

void SmartDeviceJoinMeetingWidget::buildButton() {
  // `enable` is fixed when the button is built, so a change of isComplete_ needs a new button; on
  // the first call the delete meets null and does nothing.
  delete button_;
  CustomButton button;
  button.width = kButtonWidth;
  button.height = kButtonHeight;
  button.radius = kButtonHeight / 2.0;
  button.enableColor = kBlue;
  button.disableColor = QColor(0x4C, 0x88, 0xFF, 0x66);
  button.enable = isComplete_;
  button.child = [](QWidget* parent) -> QWidget* {
    return textLabel(QString::fromUtf8(QuickInfoConfModel::kJoinText), 16, Qt::white, parent);
  };
  // Acts whether or not the number is complete: the model refuses a short one.
  button.onTap = [this] { processJoinMeeting(); };
  button_ = button.build(this);
  button_->setObjectName(QStringLiteral("SmartDeviceJoinButton"));
  // 180 is (480 - 120) / 2, and the top is 344 - 60 - 32 = 252.
  button_->move(180, kHeight - 60 - kButtonHeight);
  button_->show();
}

void SmartDeviceJoinMeetingWidget::onTextChanged(const QString& text) {
  fitHintFont(box_, kHintFontSize, kNumberFontSize);
  const bool complete = text.size() == kCompleteLength;
  // An edit below a full number drops the model's old answer.
  if (!complete) model_->onDeleteOneNum();
  // isComplete_ changes only in the timer below, so quick edits may queue several runs; each reads
  // the box afresh, and the last one leaves the right state.
  if (complete == isComplete_) return;
  // One frame later, from the number the box holds then (see the code box).
  QTimer::singleShot(0, this, [this] {
    isComplete_ = box_->text().size() == kCompleteLength;
    buildButton();
    refresh();
  });
}

void SmartDeviceJoinMeetingWidget::processJoinMeeting() {
  LogUtils::i(kTag, "processJoinMeeting");
  // text() returns a copy, so the blanks are removed from what the model gets while the box keeps
  // showing them.
  model_->intoConf(box_->text().remove(' ').toStdString());
}

void SmartDeviceJoinMeetingWidget::onCreateConfSuccess() {
  LogUtils::i(kTag, "onCreateConfSuccess");
  if (nav::Navigator* navigator = navigatorOf(this))
    navigator->pushNamed(SmartDeviceApp::kManageMeetingPage);
}

void SmartDeviceJoinMeetingWidget::onCreateConfFailed(const std::string& message) {
  // Only reports the failure: the dialog and the typed number stay, so the user can try again.
  ToastUtil::showToast(message);
}

void SmartDeviceJoinMeetingWidget::onCreateConfTimeout(int64_t) {
  ToastUtil::showToast(
      windowText("smart_device_request_timeout", "The request timed out, please try again later"));
}

}  // namespace device_link
