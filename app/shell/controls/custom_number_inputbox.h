#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>

// One edit of the box after its input rules: the text and the caret.
struct GroupedDigitsEdit {
  QString text;
  int caret = 0;
  bool operator==(const GroupedDigitsEdit&) const = default;
};

// Applies the box's rules to an edit from `oldText` to `newText` whose caret
// stands at `caret`: cut to `maxLength` (an edit that grows a full text is
// refused and gives the old text back), digits only, then groups of three
// separated by blanks.
GroupedDigitsEdit groupDigitsEdit(const QString& oldText, const QString& newText, int caret,
                                  int maxLength);

// The caller's hint text and border of the box.
struct InputDecoration {
  QString hintText;
  QColor hintColor{0xFF, 0xFF, 0xFF, 0x80};
};

class CustomNumberInputboxState;
class CaretView;

// One-line digits box for meeting numbers and device codes; the caller owns
// the editing controller (the line edit) and reads the grouped text from it.
// The rules apply before the edit lands, so the controller's text (and its
// textChanged) only ever holds their result: a refused edit changes nothing.
struct CustomNumberInputbox {
  std::function<void(const QString&)> onSubmitted;
  double width = 0;
  double height = 0;
  QColor backgroundColor;
  double borderRadius = 0;
  QLineEdit* controller = nullptr;
  int maxLength = 11;
  QColor textColor;
  double fontSize = 14;
  QColor cursorColor;
  InputDecoration decoration;

  // Hosts `controller` (made here when the caller gives none) in the box.
  CustomNumberInputboxState* createState(QWidget* parent = nullptr) const;
};

class CustomNumberInputboxState : public QWidget {
 public:
  CustomNumberInputboxState(CustomNumberInputbox widget, QWidget* parent = nullptr);
  QLineEdit* controller() const { return edit_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CustomNumberInputbox widget_;
  QLineEdit* edit_;
  // The text as the rules last left it: the edit before the next one.
  QString lastText_;
  // Where the rules put the caret after an edit they gave back unchanged.
  std::optional<int> pendingCaret_;
  // The caret in the caller's colour.
  CaretView* caret_ = nullptr;
};
