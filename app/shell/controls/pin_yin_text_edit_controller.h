#pragma once
// The text model of an edit field that underlines what an input method is
// still composing (pinyin, for example).
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/controls/text_style.h"
#include "app/shell/controls/value_notifier.h"

// A range of the text; -1 marks an invalid end.
struct TextRange {
  int start = -1;
  int end = -1;
  bool isValid() const { return start >= 0 && end >= 0; }
  bool isCollapsed() const { return start == end; }
  bool operator==(const TextRange&) const = default;
};

// A run of text in a style; children follow the span's own text and inherit
// its style.
struct TextSpan {
  std::optional<QString> text;
  std::optional<TextStyle> style;
  std::vector<TextSpan> children;

  // The text of the span and its children, in order.
  QString toPlainText() const;
};

class PinYinTextEditController {
 public:
  explicit PinYinTextEditController(QString text = {});
  ~PinYinTextEditController();
  PinYinTextEditController(const PinYinTextEditController&) = delete;
  PinYinTextEditController& operator=(const PinYinTextEditController&) = delete;

  const QString& text() const { return text_; }
  const TextRange& composing() const { return composing_; }
  // The text as last drawn outside a composition.
  const QString& committedText() const { return _lastText; }
  // Every change of the value is told to the listeners.
  void setText(QString text);
  void setValue(QString text, TextRange composing);

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }

  // What the edit field shows. Outside composition, a text that changed since
  // the last build is told to the listeners once more, after the frame.
  TextSpan buildTextSpan(const TextStyle& style, bool withComposing);

 private:
  QString text_;
  TextRange composing_;
  QString _lastText;
  NotifierListeners<> listeners_;
  // Notifications that wait for the frame end with the controller.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
