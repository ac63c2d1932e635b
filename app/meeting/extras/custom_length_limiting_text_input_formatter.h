#pragma once
// Keeps an edit field within a number of user-perceived characters without
// cutting into what an input method is still composing: the composition may
// run past the limit and is cut only once it is committed.
#include <QString>
#include <optional>

#include "app/shell/controls/pin_yin_text_edit_controller.h"

class QLineEdit;

// A field's text with its selection and composing range (-1: invalid).
struct TextEditingValue {
  QString text;
  TextRange selection{0, 0};
  TextRange composing;
  bool operator==(const TextEditingValue&) const = default;
};

enum class MaxLengthEnforcement { none, enforced, truncateAfterCompositionEnds };

class CustomLengthLimitingTextInputFormatter {
 public:
  // A null or -1 maxLength sets no limit; an unset mode truncates after the
  // composition ends.
  explicit CustomLengthLimitingTextInputFormatter(
      std::optional<int> maxLength, std::optional<MaxLengthEnforcement> enforcement = {})
      : maxLength(maxLength), enforcement(enforcement) {}

  std::optional<int> maxLength;
  std::optional<MaxLengthEnforcement> enforcement;

  // The value the field shall take after an edit from oldValue to newValue.
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) const;

  // Grapheme clusters of `text`.
  static int characterCount(const QString& text);
  // `value` cut to `maxLength` grapheme clusters, its ranges kept inside.
  static TextEditingValue truncate(const TextEditingValue& value, int maxLength);

  // Applies the limit to the user's changes of a line field's text (as its
  // validator). The field's own composition is not part of its text until
  // committed, so an input method composes freely and its result is cut.
  void attach(QLineEdit& field) const;
  // Sets a limited field's text as the program does: whole, however long;
  // the limit applies to the user's edits from there on.
  static void setText(QLineEdit& field, const QString& text);
};
