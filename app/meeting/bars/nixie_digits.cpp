/*
 * Draws a timer as two digits, a colon of two dots and two more digits, moving one x position
 * rightward as it goes, so the sizes in the look alone decide the spacing and the drawing ends at
 * left plus look.width().
 */
#include "app/meeting/bars/nixie_digits.h"

#include <QPainter>

#include "app/meeting/extras/asset_picture.h"

namespace {

const char* colourWord(NixieTubeColor color) {
  switch (color) {
    case NixieTubeColor::red:
      return "red";
    case NixieTubeColor::orange:
      return "orange";
    case NixieTubeColor::gray:
      return "gray";
    // Green leaves the switch and shares the return below with values outside the enum.
    case NixieTubeColor::green:
      break;
  }
  return "green";
}

}  // namespace

QString nixieDigitImage(NixieTubeColor color, int64_t digit) {
  return QStringLiteral("images/meeting/titlebar/num/num_%1_%2.svg").arg(colourWord(color)).arg(digit);
}

void paintNixieDigits(QPainter& p, const ConfTemplateTimerNixieTube& tube, double left,
                      double rowHeight, const NixieDigitsLook& look) {
  double x = left;
  const double top = (rowHeight - look.digitHeight) / 2;
  auto digit = [&](int64_t d) {
    paintAsset(p, nixieDigitImage(tube.color, d), QRectF(x, top, look.digitWidth, look.digitHeight));
    x += look.digitWidth;
  };
  digit(tube.digits[0]);
  x += look.digitGap;
  digit(tube.digits[1]);
  x += look.beforeColon;
  const QString dot = QStringLiteral("images/meeting/titlebar/num/num_%1_dot.svg").arg(colourWord(tube.color));
  // The dots and the space between them are centred as one block: dots of 1.5 set 3 apart are 6
  // high, so in a row of 24 they start at 9 and 13.5.
  const double dotsTop = (rowHeight - look.dot * 2 - look.dotsApart) / 2;
  paintAsset(p, dot, QRectF(x, dotsTop, look.dot, look.dot));
  paintAsset(p, dot, QRectF(x, dotsTop + look.dot + look.dotsApart, look.dot, look.dot));
  x += look.dot + look.afterColon;
  digit(tube.digits[2]);
  x += look.digitGap;
  digit(tube.digits[3]);
}
