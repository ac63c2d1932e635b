#pragma once
// Scrolling past either end of a list, table or key pad shows no glow and no
// stretch: the list stops at its end.
class QAbstractScrollArea;

class NoShadowScrollBehavior {
 public:
  static void apply(QAbstractScrollArea* list);
  // Whether `list` scrolls without any overscroll indication.
  static bool isApplied(QAbstractScrollArea* list);
};
