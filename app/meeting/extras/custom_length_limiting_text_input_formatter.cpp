/*
 * Limits a line edit by counting grapheme clusters rather than UTF-16 units. The validator that
 * attach installs remembers the field's text and selection, hands them with each edit to
 * formatEditUpdate, and writes the outcome back through the arguments of validate. An edit over
 * the limit is let through, dropped in favour of the old value, or cut by truncate, depending on
 * the enforcement mode and on whether the old text was already full.
 */
#include "app/meeting/extras/custom_length_limiting_text_input_formatter.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace {

// Where the first `count` grapheme clusters of `text` end (in UTF-16 units).
int clusterEnd(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  int position = 0;
  // A flag emoji takes four units, so "a", a flag and "b" with a count of 2 end at 1 + 4 = 5. A
  // text with fewer clusters than asked for ends at its full size.
  while (seen < count) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return static_cast<int>(text.size());
    position = static_cast<int>(next);
    ++seen;
  }
  return position;
}

TextRange clamped(const TextRange& range, int length) {
  if (!range.isValid()) return range;
  return TextRange{std::min(range.start, length), std::min(range.end, length)};
}

// Sees each change before the field takes it. The field hands it the text
// after the edit, so the text and selection before it are kept here from
// the field's own signals.
class LimitValidator : public QValidator {
 public:
  LimitValidator(CustomLengthLimitingTextInputFormatter formatter, QLineEdit& field)
      : QValidator(&field), formatter_(std::move(formatter)), field_(&field) {
    // Read at once, since the field may already hold text and no signal has come yet.
    remember();
    const auto follow = [this] { remember(); };
    connect(&field, &QLineEdit::textChanged, this, follow);
    connect(&field, &QLineEdit::cursorPositionChanged, this, follow);
    connect(&field, &QLineEdit::selectionChanged, this, follow);
  }

  // Both paths return Acceptable; the limit works by rewriting input and pos. With a limit of 5,
  // pasting "defg" after "abc" makes 7 clusters, so input becomes "abcde" and pos drops from 7 to
  // 5.
  State validate(QString& input, int& pos) const override {
    TextEditingValue newValue;
    newValue.text = input;
    newValue.selection = TextRange{pos, pos};
    const TextEditingValue shown = formatter_.formatEditUpdate(before_, newValue);
    if (shown == before_ && input != before_.text) {
      // Kept as it was, also against a text set from code (which a field
      // takes even when its validator refuses it).
      input = before_.text;
      pos = before_.selection.end;
      return Acceptable;
    }
    input = shown.text;
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
  }

 private:
  void remember() {
    before_.text = field_->text();
    const int cursor = field_->cursorPosition();
    before_.selection = field_->hasSelectedText()
                            ? TextRange{field_->selectionStart(), field_->selectionEnd()}
                            : TextRange{cursor, cursor};
  }

  CustomLengthLimitingTextInputFormatter formatter_;
  QLineEdit* field_;
  TextEditingValue before_;
};

}  // namespace

int CustomLengthLimitingTextInputFormatter::characterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

TextEditingValue CustomLengthLimitingTextInputFormatter::truncate(const TextEditingValue& value,
                                                                  int maxLength) {
  const int end = clusterEnd(value.text, std::max(0, maxLength));
  TextEditingValue out;
  out.text = value.text.left(end);
  // Ranges count UTF-16 units, so they are clamped to the end of the cut and not to maxLength,
  // which counts clusters.
  out.selection = clamped(value.selection, end);
  const TextRange composing = clamped(value.composing, end);
  out.composing = composing.isValid() && !composing.isCollapsed() ? composing : TextRange{};
  return out;
}

TextEditingValue CustomLengthLimitingTextInputFormatter::formatEditUpdate(
    const TextEditingValue& oldValue, const TextEditingValue& newValue) const {
  if (!maxLength || *maxLength == -1) return newValue;
  const int limit = *maxLength;
  if (characterCount(newValue.text) <= limit) return newValue;
  switch (enforcement.value_or(MaxLengthEnforcement::truncateAfterCompositionEnds)) {
    case MaxLengthEnforcement::none:
      return newValue;
    case MaxLengthEnforcement::enforced:
      // In a full field a bare cursor keeps the old value, so typing in the middle does not push
      // out the last character. With a selection the edit replaces text, and the result is cut
      // instead.
      if (characterCount(oldValue.text) == limit && oldValue.selection.isCollapsed())
        return oldValue;
      return truncate(newValue, limit);
    case MaxLengthEnforcement::truncateAfterCompositionEnds:
      if (characterCount(oldValue.text) == limit && !newValue.composing.isValid()) return oldValue;
      if (newValue.composing.isValid()) return newValue;
      return truncate(newValue, limit);
  }
  return newValue;
}

void CustomLengthLimitingTextInputFormatter::attach(QLineEdit& field) const {
  // The validator takes a copy of this formatter, so later changes to maxLength or enforcement do
  // not reach the field.
  field.setValidator(new LimitValidator(*this, field));
}

void CustomLengthLimitingTextInputFormatter::setText(QLineEdit& field, const QString& text) {
  // The validator belongs to the field and is not deleted while it is off.
  const QPointer<const QValidator> validator = field.validator();
  // The validator's signal connections stay in place while it is off, so before_ takes up the new
  // text and the next edit is compared with it.
  field.setValidator(nullptr);
  field.setText(text);
  field.setValidator(validator);
}
