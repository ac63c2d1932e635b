/*
 * Builds a two-button question as a fixed-width white panel and hands it to a dialog route that
 * yields a bool. `show` gives the route a builder; when that runs, `build` lays the widgets out
 * from top to bottom and takes the panel's height from the end of the button row. The button
 * helpers receive their colours, limits and parent as arguments and keep no state of their own.
 */
#include "app/shell/controls/desktop_dialog.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/mac_desktop_exit_button.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int kEdge = 20;
constexpr int kButtonGap = 8;
const QColor kTitleColor(0xFF11141A);
const QColor kConfirmBlue(0xFF3377FF);
const QColor kConfirmBlueHovered(0xFF2E6BE6);
const QColor kConfirmBluePressed(0xFF295FCC);

}  // namespace

DialogPanel::DialogPanel(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void DialogPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBox(painter, QRectF(rect()), QColor(Qt::white), radius_);
}

QWidget* buildDialogButton(const QString& text, const DialogButtonLook& look, int maxWidth,
                           std::function<void()> onTap, QWidget* parent) {
  TextStyle style = baseTextStyle(12, 400, look.textColor);
  // The 36 is the padding of 18 on both sides, so a label 64 wide asks for a button of 100.
  const int natural = OneLineText(text, style).naturalWidth() + 36;
  CustomColorButton button;
  // std::clamp needs a lower limit no greater than the upper one, which the inner max ensures.
  // With limits 60 and 156, a natural width of 50 becomes 60 and one of 200 becomes 156.
  button.width = std::clamp(natural, look.minWidth, std::max(look.minWidth, maxWidth));
  button.height = 28;
  button.padding = QMarginsF(18, 0, 18, 0);
  button.radius = 16;
  button.normalText = [text, style](QWidget* p) -> QWidget* {
    return new OneLineText(text, style, p);
  };
  button.normalColor = look.color;
  button.hoverColor = look.hoverColor;
  button.downColor = look.downColor;
  button.border = look.border;
  button.cursor = Qt::PointingHandCursor;
  button.onTap = std::move(onTap);
  return button.createState(parent);
}

DialogButtonLook outlinedButtonLook(QColor textColor, QColor border) {
  // `fromRgba` keeps the alpha byte; the QColor constructor taking a plain 32-bit value would make
  // these tints opaque.
  return {textColor,
          Qt::white,
          QColor::fromRgba(0x33C7CDD9),
          QColor::fromRgba(0x66C7CDD9),
          BoxBorder{border, 1},
          60};
}

std::function<void()> closeThen(DialogRoute<bool>::Close close, bool value,
                                std::function<void()> action) {
  // The lambda owns both callbacks, so it can outlive the dialog description they came from.
  // Calling an empty std::function throws, hence the test before `action`.
  return [close = std::move(close), value, action = std::move(action)] {
    close(value);
    if (action) action();
  };
}

int placeDialogButtons(QWidget* panel, QWidget* cancel, QWidget* confirm, int top) {
  const int right = panel->width() - kEdge;
  // Confirm has to move first because cancel is placed from its x. In a panel 360 wide, a confirm
  // button of 100 lands at 240 and a cancel button of 80 at 240 - 8 - 80 = 152.
  confirm->move(right - confirm->width(), top);
  cancel->move(confirm->x() - kButtonGap - cancel->width(), top);
  return top + std::max(cancel->height(), confirm->height());
}

QWidget* DesktopDialog::build(DialogRoute<bool>::Close close, QWidget* parent) const {
  auto* panel = new DialogPanel(6, parent);
  panel->setObjectName(QStringLiteral("DesktopDialog"));
  panel->setFixedWidth(kWidth);

  auto* exit = MacDesktopExitButton{[close] { close(std::nullopt); }}.build(panel);
  exit->setObjectName(QStringLiteral("exit"));
  exit->move(8, 9);

  auto* title = new QLabel(this->title, panel);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(baseTextStyle(13).font);
  QPalette palette = title->palette();
  palette.setColor(QPalette::WindowText, kTitleColor);
  title->setPalette(palette);
  title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  title->setWordWrap(true);
  const int titleWidth = kWidth - 2 * kEdge;
  // The font and word wrap must be set by now, since `heightForWidth` measures the wrapped text
  // with them.
  title->setGeometry(kEdge, exit->y() + exit->height() + 8, titleWidth,
                     title->heightForWidth(titleWidth));

  // (360 - 40 - 8) / 2 = 156, so two buttons of full width and their gap exactly fill the space
  // between the edges.
  const int maxButton = (kWidth - 2 * kEdge - kButtonGap) / 2;
  auto* cancel = buildDialogButton(cancelText, outlinedButtonLook(kTitleColor, QColor(0xFFD9DDE1)),
                                   maxButton, closeThen(close, false, onCancel), panel);
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* confirm = buildDialogButton(
      confirmText,
      {Qt::white, kConfirmBlue, kConfirmBlueHovered, kConfirmBluePressed, std::nullopt, 20},
      maxButton, closeThen(close, true, onConfirm), panel);
  confirm->setObjectName(QStringLiteral("confirm"));
  // QRect's `bottom()` is the last row inside the rectangle, so the 1 steps past it and 16 is the
  // gap.
  const int bottom =
      placeDialogButtons(panel, cancel, confirm, title->geometry().bottom() + 1 + 16);
  panel->setFixedHeight(bottom + kEdge);
  // Siblings created later are stacked above earlier ones; raising the exit button keeps it
  // clickable where the title might overlap it.
  exit->raise();
  return panel;
}

std::shared_ptr<DialogRoute<bool>> DesktopDialog::show(nav::Navigator* navigator) const {
  // The builder holds a copy, so it does not depend on this object still existing when it runs.
  const DesktopDialog self = *this;
  return DialogRoute<bool>::open(
      navigator, [self](DialogRoute<bool>::Close close) { return self.build(std::move(close)); });
}
