#pragma once
// The two in-app dialogs that pages open in a dialog route of their own: a
// title with a cancel and a confirm button, and (custom_dialog.h) the same
// with a content text and a warning confirm button.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/shell/controls/box_decoration.h"
#include "app/shell/controls/dialog_route.h"

namespace nav {
class Navigator;
}

struct DesktopDialog {
  static constexpr int kWidth = 360;

  std::function<void()> onCancel;
  std::function<void()> onConfirm;
  QString title;
  QString cancelText;
  QString confirmText;

  // The panel; its buttons close the route through `close`: cancel with
  // false, confirm with true, the close button with no value.
  QWidget* build(DialogRoute<bool>::Close close, QWidget* parent = nullptr) const;
  // Opens the dialog above the navigator's top route.
  std::shared_ptr<DialogRoute<bool>> show(nav::Navigator* navigator) const;
};

// A white panel with rounded corners, the ground of both dialogs.
class DialogPanel : public QWidget {
 public:
  DialogPanel(double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double radius_;
};

// A dialog's text button: 28 high, corner radius 16, a one-line label of size
// 12 cut with an ellipsis, 18 from either side; at least `minWidth` and at
// most `maxWidth` wide.
struct DialogButtonLook {
  QColor textColor;
  QColor color;
  QColor hoverColor;
  QColor downColor;
  std::optional<BoxBorder> border;
  int minWidth = 60;
};
QWidget* buildDialogButton(const QString& text, const DialogButtonLook& look, int maxWidth,
                           std::function<void()> onTap, QWidget* parent);
// A white button with a thin `border`, tinted light grey while hovered (20 %)
// and pressed (40 %).
DialogButtonLook outlinedButtonLook(QColor textColor, QColor border);
// Closes the route with `value`, then runs `action` when there is one.
std::function<void()> closeThen(DialogRoute<bool>::Close close, bool value,
                                std::function<void()> action);
// The two buttons right-aligned, 8 apart, under `top`, 20 from the right
// edge; answers the bottom of the row.
int placeDialogButtons(QWidget* panel, QWidget* cancel, QWidget* confirm, int top);
