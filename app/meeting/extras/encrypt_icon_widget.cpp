/*
 * Builds a 16 by 16 view of the enhanced or standard encryption picture; the tip is optional, and
 * an unset one becomes an empty string before it reaches the HoverTipImage.
 */
#include "app/meeting/extras/encrypt_icon_widget.h"

#include "app/shell/controls/hover_tip_widget.h"

QString EncryptIconWidget::imagePath(bool enhanced) {
  return enhanced ? QStringLiteral("images/meeting/titlebar/enhanced_encrypt.svg")
                  : QStringLiteral("images/meeting/titlebar/standard_encrypt.svg");
}

QWidget* EncryptIconWidget::build(QWidget* parent) const {
  HoverTipImage image;
  image.normalImage = imagePath(enhanced);
  image.tips = tip.value_or(QString());
  image.width = 16;
  image.height = 16;
  auto* view = image.createState(parent);
  view->setObjectName(QStringLiteral("EncryptIconWidget"));
  return view;
}
