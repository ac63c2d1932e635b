#include "app/shell/controls/pin_yin_text_edit_controller.h"

#include "app/shell/controls/text_style_util.h"
#include "platform/engine/scheduler.h"

QString TextSpan::toPlainText() const {
  QString out = text.value_or(QString());
  for (const TextSpan& child : children) out += child.toPlainText();
  return out;
}

PinYinTextEditController::PinYinTextEditController(QString text) : text_(std::move(text)) {}

PinYinTextEditController::~PinYinTextEditController() { *alive_ = false; }

void PinYinTextEditController::setText(QString text) { setValue(std::move(text), TextRange{}); }

void PinYinTextEditController::setValue(QString text, TextRange composing) {
  if (text == text_ && composing == composing_) return;
  text_ = std::move(text);
  composing_ = composing;
  listeners_.notify();
}

TextSpan PinYinTextEditController::buildTextSpan(const TextStyle& style, bool withComposing) {
  const bool composingValid =
      composing_.isValid() && composing_.start <= composing_.end && composing_.end <= text_.size();
  if (!composingValid || !withComposing) {
    if (text_ != _lastText) {
      _lastText = text_;
      std::weak_ptr<bool> alive = alive_;
      engine::post([this, alive] {
        if (alive.lock()) listeners_.notify();
      });
    }
    return TextSpan{text_, style, {}};
  }
  // The base text style with an underline, laid over the field's style.
  TextStyle composingStyle = style;
  const TextStyle base =
      TextStyleUtil::customCopyWith({.decoration = static_cast<int>(TextDecoration::underline)});
  composingStyle.font.setFamily(base.font.family());
  composingStyle.font.setUnderline(true);
  return TextSpan{
      std::nullopt,
      style,
      {TextSpan{text_.left(composing_.start), std::nullopt, {}},
       TextSpan{text_.mid(composing_.start, composing_.end - composing_.start), composingStyle, {}},
       TextSpan{text_.mid(composing_.end), std::nullopt, {}}}};
}
