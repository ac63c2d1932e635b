/*
 * Lays out a confirmation card by hand: a running y moves down past the title, the content and the
 * gaps, and the buttons go where it ends. Both buttons report through the route's close callback,
 * so the answer reaches whoever holds the route.
 */
#include "app/shell/controls/custom_dialog.h"

#include <QLabel>

#include "app/shell/controls/desktop_dialog.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int kEdge = 20;
const QColor kDarkText(0xFF11141A);
const QColor kLightGrey(0xFFD9DDE1);
const QColor kLightRed(0xFFFFC2BD);

}  // namespace

QWidget* CustomDialog::build(DialogRoute<bool>::Close close, QWidget* parent) const {
  auto* panel = new DialogPanel(8, parent);
  panel->setObjectName(QStringLiteral("CustomDialog"));
  panel->setFixedWidth(kWidth);
  // The width left between the side edges: 264 - 2 * 20 = 224.
  const int inner = kWidth - 2 * kEdge;
  int y = kEdge;
  if (!title.isEmpty()) {
    auto* view = new OneLineText(title, baseTextStyle(14, 600, kDarkText), panel);
    view->setObjectName(QStringLiteral("title"));
    // A short title takes its natural width, a long one is held to the inner width.
    view->setGeometry(kEdge, y, std::min(inner, view->naturalWidth()), view->height());
    y += view->height();
  }
  if (!content.isEmpty()) {
    if (!title.isEmpty()) y += 8;
    auto* view = new QLabel(content, panel);
    view->setObjectName(QStringLiteral("content"));
    view->setFont(baseTextStyle(13).font);
    QPalette palette = view->palette();
    palette.setColor(QPalette::WindowText, kDarkText);
    view->setPalette(palette);
    view->setWordWrap(true);
    // The height depends on the font and the word wrap, so both must be set before this call.
    view->setGeometry(kEdge, y, inner, view->heightForWidth(inner));
    y += view->height();
  }
  // With a title 20 high and a content 36 high, y runs 20, 40, 48, 84 and the buttons start at
  // 100. With neither text they start at the top edge, 20.
  if (!title.isEmpty() || !content.isEmpty()) y += 16;

  // Two buttons and the gap of 8 share the inner width: (224 - 8) / 2 = 108 at most for one.
  const int maxButton = (inner - 8) / 2;
  auto* cancel = buildDialogButton(cancelText, outlinedButtonLook(kDarkText, kLightGrey), maxButton,
                                   closeThen(close, false, {}), panel);
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* confirm =
      buildDialogButton(confirmText, outlinedButtonLook(QColor::fromRgba(kWarningRed), kLightRed),
                        maxButton, closeThen(close, true, onConfirm), panel);
  confirm->setObjectName(QStringLiteral("confirm"));
  panel->setFixedHeight(placeDialogButtons(panel, cancel, confirm, y) + kEdge);
  return panel;
}

std::shared_ptr<DialogRoute<bool>> CustomDialog::show(nav::Navigator* navigator) const {
  // The builder holds a copy, so it does not depend on this struct still existing when the route
  // calls it.
  const CustomDialog self = *this;
  return DialogRoute<bool>::open(
      navigator, [self](DialogRoute<bool>::Close close) { return self.build(std::move(close)); });
}
