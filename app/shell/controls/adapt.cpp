/*
 * Takes the size of the context's top-level window and derives the ratio from it; a window 375
 * wide gives 375 / 750 * 2 = 1.
 */
#include "app/shell/controls/adapt.h"

#include <QWidget>

QSizeF Adapt::mediaQueryData;
double Adapt::screenWidth = 0;
double Adapt::screenHeight = 0;
double Adapt::ratio = -1;

void Adapt::initialize(const QWidget* context) {
  if (ratio != -1) return;
  if (!context) return;
  mediaQueryData = QSizeF(context->window()->size());
  screenWidth = mediaQueryData.width();
  screenHeight = mediaQueryData.height();
  if (static_cast<int>(screenWidth) != 0 && static_cast<int>(screenHeight) != 0) {
    ratio = screenWidth / 750 * 2;
  }
}
