#pragma once
// Watches the primary-button presses on a view and on everything that lies
// in it, the views that take a press themselves (buttons, sliders, fields)
// included, as a gesture detector wrapped around a whole page sees them.
// Qt hands a press that a view leaves on to its parents as copies of the
// same time and place; each press is told once.
#include <QObject>
#include <QPointF>
#include <functional>

class QWidget;

// Installs `filter` on `root` and on every view in it, once each (a second
// call on the same views adds nothing): the watchers below, and a gesture
// detector, see the events of a whole page this way.
void filterViewTree(QWidget* root, QObject* filter);

class PressWatcher : public QObject {
 public:
  // Told at every press, the second press of a double click too.
  static PressWatcher* onPress(QWidget* root, std::function<void()> handler);
  // Told once a press has moved more than `slop` while held: the start of a
  // drag. A press that stays where it was tells nothing. The drag takes the
  // press from the view it began on: that view's release comes far outside
  // it, so a button's click is cancelled.
  static PressWatcher* onDragStart(QWidget* root, double slop, std::function<void()> handler);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PressWatcher(QWidget* root, double slop, std::function<void()> handler);
  // False for a copy of the event last seen.
  bool fresh(const QEvent* event);

  // Below 0: tell the press itself.
  double slop_;
  std::function<void()> handler_;
  bool held_ = false;
  // The held press became a drag; its release is still to come.
  bool dragging_ = false;
  bool cancelling_ = false;
  double moved_ = 0;
  QPointF last_;
  int lastType_ = 0;
  quint64 stamp_ = 0;
  QPointF global_;
};
