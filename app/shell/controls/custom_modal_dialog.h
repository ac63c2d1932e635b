#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "app/shell/controls/pointer_region.h"

// The in-app button dialog in the style of a desktop alert.
struct CustomModalDialog {
  QString title;
  QString content;
  QString firstButtonText;
  QString secondButtonText;
  std::function<void()> onFirstButton;
  std::function<void()> onSecondButton;
  std::function<void()> onClose;
  bool firstIsDefault = false;
  bool cancelAble = false;

  enum class Arrangement { one, stacked, sideBySide };
  Arrangement arrangement() const;

  QWidget* build(QWidget* parent = nullptr) const;
};

// A button of the dialog: 28 high, corner radius 6, label size 13.
class ModalDialogButton : public PointerRegion {
 public:
  ModalDialogButton(QString text, bool isDefault, std::function<void()> onTap, int width,
                    QWidget* parent);
  bool isDefault() const { return isDefault_; }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void tap() override;

 private:
  QString text_;
  bool isDefault_;
  std::function<void()> onTap_;
};
