#pragma once
// The field for the main box's six-digit cast code: digits only, shown as
// two groups of three ("123 456"). Every change of its text goes into the
// page's code controller; the border shows focus, completeness and a failed
// lookup.
#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/casting/model/casting_enums.h"
#include "app/casting/pages/code_text_field_controller.h"
#include "app/devices/models/base_view_model.h"

class QLineEdit;

// One edit of the field after its three formatters: at most 7 characters,
// digits only, a space after the third digit. `oldCursor` is where the cursor
// stood in `old` before the edit, `cursor` where the edit left it in `edited`.
struct CodeEdit {
  QString text;
  int cursor = 0;
};
CodeEdit formatCodeEdit(const QString& old, int oldCursor, const QString& edited, int cursor);

class CodeInputWidgetViewModel : public device_link::BaseViewModel {
 public:
  bool isInputComplete() const { return isInputComplete_; }
  bool hasFocus() const { return hasFocus_; }
  void onFocusChange(bool value);
  // Complete at 7 characters: six digits and the space.
  void onTextChange(const QString& text);
  // The exclusive-or of the two flags' hashes: changes whenever one flag does.
  size_t identify1HashCode() const;

 private:
  bool isInputComplete_ = false;
  bool hasFocus_ = false;
};

class CodeInputWidget : public QWidget {
 public:
  static constexpr QRgb kIdleBorder = 0xFFEAEAF8;
  static constexpr QRgb kFocusBorder = 0xFF2A88FC;
  static constexpr QRgb kFailBorder = 0xFFF5475A;

  CodeInputWidget(CodeTextFieldController& controller, const QString& hint, QSize size, QWidget* parent = nullptr);
  ~CodeInputWidget() override;

  // The result of the last lookup of the typed code.
  void setMainDeviceQueryState(MainDeviceQueryState state);
  QLineEdit* field() const { return field_; }
  CodeInputWidgetViewModel& viewModel() { return viewModel_; }
  QColor borderColor() const { return borderColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onEdited(const QString& edited);
  void _onTextChanged();
  void _onFocusChange();
  void rebuild();

  CodeTextFieldController& controller_;
  CodeInputWidgetViewModel viewModel_;
  QLineEdit* field_;
  QString text_;
  int cursorOffset_ = 0;
  int cursorBefore_ = 0;
  QColor borderColor_ = QColor::fromRgba(kIdleBorder);
  MainDeviceQueryState queryState_ = MainDeviceQueryState::UNKNOWN;
  size_t shownKey_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
