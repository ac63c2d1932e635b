#pragma once
// The meeting timers' four nixie digits (MM:SS) in the tube's colour: the
// pictures "images/meeting/titlebar/num/num_<colour>_<digit>.svg" and the
// colon's two "num_<colour>_dot.svg" dots, laid out by the caller's sizes.
#include <QRectF>
#include <QString>

#include "app/meeting/service/conf_timer_state.h"

class QPainter;

struct NixieDigitsLook {
  double digitWidth;
  double digitHeight;
  double digitGap;     // between the two digits of a pair
  double beforeColon;
  double afterColon;
  double dot = 1.5;
  double dotsApart = 3;

  double width() const { return digitWidth * 4 + digitGap * 2 + beforeColon + dot + afterColon; }
};

QString nixieDigitImage(NixieTubeColor color, int64_t digit);
// Draws from `left`, centred in a row `rowHeight` high.
void paintNixieDigits(QPainter& p, const ConfTemplateTimerNixieTube& tube, double left,
                      double rowHeight, const NixieDigitsLook& look);
