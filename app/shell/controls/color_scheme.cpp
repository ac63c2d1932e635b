/*
 * Computes colours channel by channel on 8-bit values, for changing opacity, layering and
 * blending.
 */
#include "app/shell/controls/color_scheme.h"

#include <algorithm>
#include <cmath>

QColor withOpacity(const QColor& color, double opacity) {
  QColor c = color;
  // An opacity of 0.5 gives 127.5, which rounds to 128.
  c.setAlpha(static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)));
  return c;
}

QColor alphaBlend(const QColor& foreground, const QColor& background) {
  const int fa = foreground.alpha();
  // Returning here also keeps outA above 0 for the divisions below.
  if (fa == 0) return background;
  const int invAlpha = 255 - fa;
  int ba = background.alpha();
  if (ba == 255) {
    return QColor((fa * foreground.red() + invAlpha * background.red()) / 255,
                  (fa * foreground.green() + invAlpha * background.green()) / 255,
                  (fa * foreground.blue() + invAlpha * background.blue()) / 255, 255);
  }
  // The background counts only as far as the foreground lets it through: with both alphas 128 it
  // keeps 128 * 127 / 255 = 63, and outA is 191.
  ba = (ba * invAlpha) / 255;
  const int outA = fa + ba;
  return QColor((foreground.red() * fa + background.red() * ba) / outA,
                (foreground.green() * fa + background.green() * ba) / outA,
                (foreground.blue() * fa + background.blue() * ba) / outA, outA);
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The cast drops the fraction: half way from 0 to 255 is 127.
  auto mix = [t](int x, int y) { return std::clamp(static_cast<int>(x + (y - x) * t), 0, 255); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}
