#pragma once
// The name field of the edit page: at most 10 user-perceived characters
// (an emoji or a letter with its accents counts as one), a toast when the
// limit is hit, the edit module's name error under it.
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class WorkStatusEditModule;

// A field's value as the formatter sees it: the text, the selection and the
// range an input method is still composing (start -1: none).
struct WSTextValue {
  QString text;
  int selectionBase = 0;
  int selectionExtent = 0;
  int composingStart = -1;
  int composingEnd = -1;
  bool composing() const { return composingStart >= 0 && composingEnd > composingStart; }
  bool operator==(const WSTextValue&) const = default;
};

enum class WSLengthEnforcement { none, enforced, truncateAfterCompositionEnds };

// A length limit that shows the "Exceeds Character Limit" toast in
// `context`'s window (at most once per 2350 ms, and in the first mode once
// per formatter for a refused character).
class WorkStatusToastLengthLimitingTextInputFormatter {
 public:
  WorkStatusToastLengthLimitingTextInputFormatter(
      QWidget* context, std::optional<int> maxLength,
      std::optional<WSLengthEnforcement> enforcement = {});
  WSTextValue formatEditUpdate(const WSTextValue& oldValue, const WSTextValue& newValue);
  bool toastShown() const { return toastShown_; }

  // The first `count` user-perceived characters, selection and composing
  // range clipped to them.
  static WSTextValue truncate(const WSTextValue& value, int count);

 private:
  void toast();
  QPointer<QWidget> context_;
  std::optional<int> maxLength_;
  WSLengthEnforcement enforcement_;
  bool toastShown_ = false;
};

class WorkStatusEditTextField : public QWidget {
 public:
  static constexpr int kMaxLength = 10;
  WorkStatusEditTextField(QString text, bool enabled, bool autofocus, WorkStatusEditModule* module,
                          QWidget* parent = nullptr);
  ~WorkStatusEditTextField() override;

  QLineEdit* lineEdit() const;
  QString errorText() const;
  // Blue while focused; else red with an error, blue while the pointer is
  // over the box, else grey.
  QColor borderColor() const;
  // A rebuild: a new formatter, the error text again.
  void rebuild();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Edit;
  void onEdited(const WSTextValue& before);
  void afterChange();

  QPointer<WorkStatusEditModule> module_;
  Edit* edit_;
  QLabel* error_;
  std::optional<WorkStatusToastLengthLimitingTextInputFormatter> formatter_;
  bool enabled_;
  bool hovered_ = false;
};
