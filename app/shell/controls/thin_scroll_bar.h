#pragma once
// The scroll bar of a list that scrolls inside a window: a thin handle
// without arrow buttons or trough over the list's own background, so that it
// never narrows the entries nor shows a desktop scroll bar.
#include <QString>

class QScrollBar;

// The style sheet of a vertical QScrollBar `width` wide with a handle of
// `handle` (a style sheet colour): light on a dark window, dark on a light
// one. Set on the bar itself, it leaves the list's own colours alone.
inline QString thinScrollBarStyle(int width, const QString& handle) {
  return QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
             "QScrollBar::handle:vertical { background: %3; border-radius: %2px;"
             " min-height: 24px; }"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none;"
             " background: none; }"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
      .arg(width)
      .arg(width / 2)
      .arg(handle);
}

// The handle on the meeting's dark windows.
inline const QString& lightHandle() {
  static const QString colour = QStringLiteral("rgba(255, 255, 255, 64)");
  return colour;
}

// The handle on light windows and cards.
inline const QString& darkHandle() {
  static const QString colour = QStringLiteral("rgba(0, 0, 0, 64)");
  return colour;
}

// How long a handle shown by showHandleWhileScrolling stays after the list
// last moved.
inline constexpr int kScrollHandleIdleMs = 600;

// Gives `bar` the thin style of `width` whose `handle` shows only while its
// list moves and for `idleMs` after, as the desktop's overlay scroll bars do:
// a list at rest draws no bar over its dark panel.
void showHandleWhileScrolling(QScrollBar* bar, int width, const QString& handle,
                              int idleMs = kScrollHandleIdleMs);
