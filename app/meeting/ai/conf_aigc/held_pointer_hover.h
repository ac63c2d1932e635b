#pragma once
// Qt tells a view of the pointer's entry and leave only once a press that
// another view (or the view itself) holds is let go; the toolkit's hover
// follows the pointer all the same. Views that hover as the toolkit's do
// watch the application's moves and ask this of each.
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <optional>

// For a move made with a button held in `view`'s window: whether it is on
// the view (its mask counts). None for any other event.
inline std::optional<bool> heldMoveOver(const QWidget& view, QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseMove || !watched->isWidgetType() || !view.isVisible())
    return std::nullopt;
  const auto* move = static_cast<QMouseEvent*>(event);
  QWidget* top = view.window();
  if (move->buttons() == Qt::NoButton || static_cast<QWidget*>(watched)->window() != top)
    return std::nullopt;
  QWidget* under = top->childAt(top->mapFromGlobal(move->globalPosition().toPoint()));
  return under == &view || view.isAncestorOf(under);
}
