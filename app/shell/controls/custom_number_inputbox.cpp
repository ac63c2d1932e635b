#include "app/shell/controls/custom_number_inputbox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

GroupedDigitsEdit groupDigitsEdit(const QString& oldText, const QString& newText, int caret,
                                  int maxLength) {
  QString text = newText;
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (maxLength >= 0 && text.size() > maxLength) {
    if (oldText.size() >= maxLength) {
      text = oldText;
      caret = std::min(caret, static_cast<int>(text.size()));
    } else {
      text.truncate(maxLength);
      caret = std::min(caret, maxLength);
    }
  }
  QString digits;
  int n = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (!text[i].isDigit() || text[i].unicode() > '9') continue;
    if (maxLength >= 0 && digits.size() >= maxLength) break;
    digits += text[i];
    if (i < caret) ++n;
  }
  QString grouped;
  for (int i = 0; i < digits.size(); ++i) {
    if (i == 3 || i == 6) grouped += ' ';
    grouped += digits[i];
  }
  if (maxLength >= 0 && grouped.size() > maxLength) grouped.truncate(maxLength);
  int position = n + (n > 3 ? 1 : 0) + (n > 6 ? 1 : 0);
  position = std::min(position, static_cast<int>(grouped.size()));
  return {grouped, position};
}

CustomNumberInputboxState* CustomNumberInputbox::createState(QWidget* parent) const {
  return new CustomNumberInputboxState(*this, parent);
}

CustomNumberInputboxState::CustomNumberInputboxState(CustomNumberInputbox widget, QWidget* parent)
    : QWidget(parent), widget_(std::move(widget)) {
  setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
  setAttribute(Qt::WA_TranslucentBackground);
  edit_ = widget_.controller ? widget_.controller : new QLineEdit(this);
  edit_->setParent(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  edit_->setAlignment(Qt::AlignCenter);
  edit_->setFrame(false);
  edit_->setPlaceholderText(widget_.decoration.hintText);
  QFont font = edit_->font();
  font.setPixelSize(static_cast<int>(widget_.fontSize));
  edit_->setFont(font);
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, widget_.textColor);
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::PlaceholderText, widget_.decoration.hintColor);
  edit_->setPalette(palette);
  edit_->setStyleSheet("QLineEdit { background: transparent; border: 1px solid transparent; }");
  lastText_ = edit_->text();
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) { onEdited(t); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (widget_.onSubmitted) widget_.onSubmitted(edit_->text());
  });
}

void CustomNumberInputboxState::onEdited(const QString& text) {
  const GroupedDigitsEdit edit = groupDigitsEdit(lastText_, text, edit_->cursorPosition(),
                                                 widget_.maxLength);
  lastText_ = edit.text;
  if (edit_->text() != edit.text) edit_->setText(edit.text);
  edit_->setCursorPosition(edit.caret);
}

void CustomNumberInputboxState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(widget_.backgroundColor);
  painter.drawRoundedRect(QRectF(rect()), widget_.borderRadius, widget_.borderRadius);
}
