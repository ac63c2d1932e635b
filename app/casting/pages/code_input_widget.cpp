#include "app/casting/pages/code_input_widget.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "app/casting/model/wireless_device_item_entity.h"
#include "app/casting/pages/page_parts.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr int kMaxLength = 7;
constexpr char kTag[] = "_CodeInputWidgetState";

}  // namespace

CodeEdit formatCodeEdit(const QString& old, int oldCursor, const QString& edited, int cursor) {
  // At most 7 characters; a value already full takes nothing more, and keeps
  // its cursor, which the other two formatters then see.
  QString text = edited;
  if (text.size() > kMaxLength) {
    if (old.size() == kMaxLength) {
      text = old;
      cursor = oldCursor;
    } else {
      text.truncate(kMaxLength);
    }
  }
  cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
  // Digits only, the group space included; the cursor moves with the removals.
  QString digits;
  int digitsBeforeCursor = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (!text[i].isDigit() || text[i].unicode() > '9') continue;
    digits += text[i];
    if (i < cursor) ++digitsBeforeCursor;
  }
  // A space after the third digit, at most six digits.
  QString grouped;
  for (int i = 0; i < digits.size() && i <= 6; ++i) {
    if (i == 3) grouped += ' ';
    grouped += digits[i];
  }
  grouped.truncate(kMaxLength);
  const int k = digitsBeforeCursor;
  // Seven or more digits in one edit would put the cursor past the end.
  const int newCursor = std::min(k <= 3 ? k : k + 1, static_cast<int>(grouped.size()));
  return {grouped, newCursor};
}

void CodeInputWidgetViewModel::onFocusChange(bool value) {
  hasFocus_ = value;
  notifyListeners();
}

void CodeInputWidgetViewModel::onTextChange(const QString& text) {
  isInputComplete_ = text.size() == kMaxLength;
  notifyListeners();
}

size_t CodeInputWidgetViewModel::identify1HashCode() const {
  return flagHash(isInputComplete_) ^ flagHash(hasFocus_);
}

CodeInputWidget::CodeInputWidget(CodeTextFieldController& controller, const QString& hint, QSize size,
                                 QWidget* parent)
    : QWidget(parent), controller_(controller), field_(new QLineEdit(this)) {
  LogUtil::info(kTag, "initState");
  setObjectName(QStringLiteral("CodeInputWidget"));
  setFixedSize(size);
  field_->setFrame(false);
  field_->setAlignment(Qt::AlignCenter);
  field_->setPlaceholderText(hint);
  field_->setInputMethodHints(Qt::ImhDigitsOnly);
  QFont font = field_->font();
  font.setPixelSize(28);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  field_->setFont(font);
  field_->setGeometry(rect().adjusted(12, 4, -12, -4));
  field_->installEventFilter(this);
  leaveFieldOnPressOutside(this, field_);
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) { onEdited(t); });
  // Where the cursor stands before an edit: the user's moves within the
  // shown text, and where each edit left it. A move counts as the last change
  // seen, so a sixth digit typed inside the code leaves the focus in place.
  connect(field_, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
    if (field_->text() != text_) return;
    cursorBefore_ = now;
    cursorOffset_ = now;
  });
  viewModel_.addListener([this] { rebuild(); });
  // After the first frame: empty, the cursor at the start.
  engine::post([this, alive = alive_] {
    if (!*alive) return;
    field_->setText(QString());
    field_->setCursorPosition(0);
    text_.clear();
    _onTextChanged();
  });
  rebuild();
}

CodeInputWidget::~CodeInputWidget() {
  *alive_ = false;
  LogUtil::info(kTag, "dispose");
}

void CodeInputWidget::onEdited(const QString& edited) {
  const CodeEdit e = formatCodeEdit(text_, cursorBefore_, edited, field_->cursorPosition());
  if (field_->text() != e.text) field_->setText(e.text);
  field_->setCursorPosition(e.cursor);
  const bool changed = e.text != text_;
  text_ = e.text;
  cursorBefore_ = e.cursor;
  if (changed) _onTextChanged();
}

void CodeInputWidget::_onTextChanged() {
  viewModel_.onTextChange(text_);
  // Typing the last digit at the end ends the entry.
  if (text_.size() == kMaxLength && cursorOffset_ == 6) field_->clearFocus();
  cursorOffset_ = field_->cursorPosition();
  controller_.updateContent(text_.toStdString());
}

bool CodeInputWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    // The focus as it stands when the turn comes, not as this change left it.
    engine::post([this, alive = alive_] {
      if (*alive) viewModel_.onFocusChange(field_->hasFocus());
    });
  }
  return QWidget::eventFilter(watched, event);
}

void CodeInputWidget::setMainDeviceQueryState(MainDeviceQueryState state) {
  queryState_ = state;
  shownKey_ = 0;  // the scene rebuilds the field when the lookup's result changes
  rebuild();
}

void CodeInputWidget::rebuild() {
  const size_t key = rebuildKey({viewModel_.identify1HashCode(), static_cast<size_t>(queryState_)});
  if (key == shownKey_) return;
  shownKey_ = key;
  LogUtil::info(kTag, "build");
  if (viewModel_.hasFocus()) {
    borderColor_ = QColor::fromRgba(kFocusBorder);
  } else if (!viewModel_.isInputComplete()) {
    borderColor_ = QColor::fromRgba(kIdleBorder);
  } else if (queryState_ == MainDeviceQueryState::FAIL) {
    borderColor_ = QColor::fromRgba(kFailBorder);
  }
  update();
}

void CodeInputWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (viewModel_.hasFocus()) {
    // A soft shadow while focused.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(42, 136, 252, 28));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
  }
  p.setPen(QPen(borderColor_, 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(frame, 8, 8);
}
