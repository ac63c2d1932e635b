#pragma once
// Whether a vertical scroll bar has arrow buttons, as its style lays it out:
// the thin scroll bars of the windows' lists have none.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

inline bool hasArrowButtons(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.pageStep = bar->pageStep();
  option.rect = bar->rect();
  for (auto control : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
    if (!bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar).isEmpty())
      return true;
  return false;
}
