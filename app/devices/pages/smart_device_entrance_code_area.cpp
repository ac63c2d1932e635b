/*
 * Provides the two faces of the device entrance: a code box with a connect button, and the linked
 * device's name with an unlink button. In the code area, edits reset the connection state and
 * decide whether the button is enabled, while the connection model's listener updates the error
 * text, the frame, the button and the area's visibility. Linking itself is left to the onConnect
 * callback, reached by Enter or by the button. The connected view follows only the device name and
 * does not show or hide itself.
 */
#include "app/devices/pages/smart_device_entrance_code_area.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/shell/controls/custom_button.h"
#include "app/shell/controls/custom_number_inputbox.h"

namespace device_link {
namespace {
const QColor kBlue(0x33, 0x77, 0xFF);
const QColor kRed(0xFF, 0x4D, 0x3D);
const QColor kDark(0x1F, 0x23, 0x29);
const QColor kGrey(0x8F, 0x95, 0x9E);
const QColor kFill(0xF2, 0xF3, 0xF5);
constexpr int kBoxWidth = 280;
constexpr int kBoxHeight = 48;
constexpr int kCodeFontSize = 24;
constexpr int kHintFontSize = 18;

// Run once at construction and again after each edit, since the hint and the code use different
// sizes.
void fitBoxFont(QLineEdit* box) { fitHintFont(box, kHintFontSize, kCodeFontSize); }

// Paints the box's frame around the box, which fills it less one pixel.
class CodeBoxFrame : public QWidget {
 public:
  CodeBoxFrame(std::function<QColor()> colour, QWidget* parent)
      : QWidget(parent), colour_(std::move(colour)) {
    setFixedSize(kBoxWidth, kBoxHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QColor colour = colour_();
    // A fully transparent colour means no frame at all, which is the state of an unfocused box
    // without an error.
    if (colour.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset centres the 1 pixel pen on the outermost pixels, so the outline is
    // sharp and not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxHeight / 2.0,
                      kBoxHeight / 2.0);
  }

 private:
  std::function<QColor()> colour_;
};

// The unlink button: an outlined pill with the broken-link icon and its text.
class DisconnectButton : public TapArea {
 public:
  DisconnectButton(std::function<void()> onTap, QWidget* parent)
      : TapArea(std::move(onTap), parent) {
    setObjectName(QStringLiteral("SmartDeviceDisconnectButton"));
    setFixedSize(108, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    const QString text = QString::fromStdString(WindowTexts().smart_device_unlink());
    // The font has to be set before this measurement. Icon, gap and text are centred as one group:
    // a text 40 wide gives (108 - 16 - 4 - 40) / 2 = 24, so the icon starts at 24 and the text at
    // 44.
    const int textWidth = p.fontMetrics().horizontalAdvance(text);
    const int left = (width() - 16 - 4 - textWidth) / 2;
    drawAsset(p, QString::fromLatin1(SmartDeviceEntranceConnected::kDisconnectIcon),
              QRectF(left, (height() - 16) / 2.0, 16, 16));
    p.drawText(QRectF(left + 20, 0, textWidth + 2, height()), Qt::AlignVCenter, text);
  }
};

}  // namespace

SmartDeviceEntranceCodeArea::SmartDeviceEntranceCodeArea(SmartDeviceConnViewModel& conn,
                                                         ConnectAction onConnect, QWidget* parent)
    : QWidget(parent), conn_(conn), onConnect_(std::move(onConnect)) {
  setObjectName(QStringLiteral("SmartDeviceEntranceCodeArea"));
  setFixedSize(kWidth, kHeight);
  auto* column = new QVBoxLayout(this);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(0);
  column->addWidget(textLabel(QString::fromStdString(S().aimeeting_desktop_input_tips()), 18,
                              kDark, this));
  column->addSpacing(24);

  frame_ = new CodeBoxFrame([this] { return frameColor(); }, this);
  CustomNumberInputbox input;
  input.width = kBoxWidth - 2;
  input.height = kBoxHeight - 2;
  input.backgroundColor = kFill;
  input.borderRadius = (kBoxHeight - 2) / 2.0;
  input.maxLength = kCodeLength;
  input.textColor = kDark;
  input.fontSize = kCodeFontSize;
  input.cursorColor = kBlue;
  input.decoration.hintText = QString::fromStdString(S().aimeeting_input_placeholder());
  input.decoration.hintColor = kGrey;
  // The handler reads box_ when it runs, not when it is set here; box_ is assigned only after
  // createState below.
  input.onSubmitted = [this](const QString&) {
    // Enter links whatever the box holds; the device refuses a short code.
    if (onConnect_) onConnect_(box_->text().remove(' ').toStdString(), true);
  };
  auto* boxState = input.createState(frame_);
  // One pixel is left free on each side, where the parent frame draws its outline. The box's
  // radius of 23 follows the frame's 24.
  boxState->setGeometry(1, 1, kBoxWidth - 2, kBoxHeight - 2);
  box_ = boxState->controller();
  box_->setObjectName(QStringLiteral("SmartDeviceCodeBox"));
  box_->setAlignment(Qt::AlignCenter);
  fitBoxFont(box_);
  // The frame is a separate widget and does not notice the box gaining or losing focus, so
  // eventFilter watches for it.
  box_->installEventFilter(this);
  QObject::connect(box_, &QLineEdit::textChanged, this,
                   [this](const QString& text) { onTextChanged(text); });
  column->addWidget(frame_, 0, Qt::AlignHCenter);

  error_ = textLabel(QString(), 12, kRed, this);
  error_->setFixedHeight(24);
  column->addWidget(error_);
  column->addSpacing(12);

  // The button is replaced whenever its state changes. This slot of fixed size keeps its place, so
  // the column does not shift.
  buttonSlot_ = new QWidget(this);
  buttonSlot_->setFixedSize(kBoxWidth, 44);
  column->addWidget(buttonSlot_, 0, Qt::AlignHCenter);

  listener_ = conn_.addListener([this] { onStateChanged(); });
  // Brings a new area in line with a connection that may already be in progress, failed or linked.
  // It also creates the first button, so it must follow the creation of box_, error_, frame_ and
  // buttonSlot_.
  onStateChanged();
}

SmartDeviceEntranceCodeArea::~SmartDeviceEntranceCodeArea() { conn_.removeListener(listener_); }

QColor SmartDeviceEntranceCodeArea::frameColor() const {
  // Focus wins over an error: a focused box is blue even after a failed attempt, and turns red
  // once it loses focus while the state is still not normal.
  if (box_ && box_->hasFocus()) return kBlue;
  if (!conn_.connectState.isNormal) return kRed;
  return Qt::transparent;
}

bool SmartDeviceEntranceCodeArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    frame_->update();
  // Focus events are only observed and still reach the box.
  return QWidget::eventFilter(watched, event);
}

void SmartDeviceEntranceCodeArea::onStateChanged() {
  const ConnectState& state = conn_.connectState;
  // clear() emits textChanged at once, so onTextChanged runs inside this call and sets lastLength_
  // to 0. The error therefore stays visible until the next character is typed, which counts as the
  // first one and resets the connection.
  if (state.linkStatus == LinkStatus::Error && !box_->text().isEmpty()) {
    // The change rules see the emptied box like any edit: an empty box
    // resets nothing, and the box's own rules know its text is gone.
    box_->clear();
    box_->setCursorPosition(0);
  }
  setVisible(state.linkStatus != LinkStatus::Connected);
  error_->setText(state.isNormal ? QString()
                  : state.isCodeError
                      ? QString::fromStdString(S().aimeeting_meeting_code_error())
                      : QString::fromStdString(S().aimeeting_connect_error()));
  frame_->update();
  rebuildButton();
}

void SmartDeviceEntranceCodeArea::onTextChanged(const QString& text) {
  const int length = static_cast<int>(text.size());
  fitBoxFont(box_);
  // Only the step from empty to non-empty resets here; a second or third character leaves the
  // state alone.
  if (!text.isEmpty() && lastLength_ == 0) conn_.reset();
  const bool canConnect = length == kCodeLength;
  // Completing the code also resets, which covers an error that appeared while the box already
  // held text. Pasting a whole code into an empty box passes both conditions.
  if (canConnect) conn_.reset();
  lastLength_ = length;
  if (canConnect == canConnect_) return;
  // The button takes its new look one frame later, from the code the box
  // holds then: edits that land in the same frame must not leave it stale.
  QTimer::singleShot(0, this, [this] {
    // Several edits may queue several of these calls; each reads the box afresh, so they agree. If
    // a digit is deleted and retyped before the call runs, the length is full again and the button
    // stays enabled. Passing this as context drops the call if the area is destroyed first.
    canConnect_ = box_->text().size() == kCodeLength;
    rebuildButton();
  });
}

void SmartDeviceEntranceCodeArea::connect() {
  if (onConnect_) onConnect_(box_->text().remove(' ').toStdString(), true);
}

void SmartDeviceEntranceCodeArea::rebuildButton() {
  delete button_;
  CustomButton button;
  button.width = kBoxWidth;
  button.height = 44;
  button.enableColor = kBlue;
  button.disableColor = QColor(0x33, 0x77, 0xFF, 0x66);
  button.enable = canConnect_;
  button.isLoading = conn_.connectState.linkStatus == LinkStatus::Connecting;
  button.child = [](QWidget* parent) -> QWidget* {
    return textLabel(QString::fromStdString(S().aimeeting_connect_button_label()), 16, Qt::white,
                     parent);
  };
  // Without a complete code the button gets no tap handler at all, in addition to its disabled
  // look.
  if (canConnect_) button.onTap = [this] { connect(); };
  button_ = button.build(buttonSlot_);
  button_->setObjectName(QStringLiteral("SmartDeviceConnectButton"));
  // A child added to a parent that is already visible starts hidden, so each replacement must be
  // shown explicitly.
  button_->show();
}

SmartDeviceEntranceConnected::SmartDeviceEntranceConnected(SmartDeviceInfoViewModel& info,
                                                           std::function<void()> onDisconnect,
                                                           QWidget* parent)
    : QWidget(parent), info_(info) {
  setObjectName(QStringLiteral("SmartDeviceEntranceConnected"));
  // Has the same size as the code area, so one can take the other's place without changing the
  // layout around it.
  setFixedSize(SmartDeviceEntranceCodeArea::kWidth, SmartDeviceEntranceCodeArea::kHeight);
  auto* column = new QVBoxLayout(this);
  column->setAlignment(Qt::AlignCenter);
  name_ = textLabel(QString::fromStdString(info_.deviceName), 20, kDark, this, QFont::Medium);
  column->addWidget(name_);
  column->addSpacing(20);
  button_ = new DisconnectButton(std::move(onDisconnect), this);
  column->addWidget(button_, 0, Qt::AlignHCenter);
  // The label was filled from the current name above; from here each notification copies the name
  // again, even if it is unchanged.
  listener_ = info_.addListener([this] { name_->setText(QString::fromStdString(info_.deviceName)); });
}

// The listener writes to name_, so it must be removed before the label is destroyed with this
// widget.
SmartDeviceEntranceConnected::~SmartDeviceEntranceConnected() { info_.removeListener(listener_); }

}  // namespace device_link
