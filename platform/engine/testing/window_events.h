#pragma once
// The user's pointer and keys as the window system hands them over: every
// event enters at the top-level window of the view it is aimed at (its
// QWindow, the same entry the platform's own input takes), so the window
// picks the view under the pointer, keeps the press's grab until the
// release, tells views the pointer entered or left and sends keys to the
// focused view. A test names a place in a view's own coordinates; what the
// user would hit there, and what the views behind take, is the window's
// business, as it is for a real click.
//
//   window_events::Pointer pointer(view);   // the view must be shown
//   pointer.click(field, {12, 8});          // press and release there
//   pointer.press(chip, at); pointer.release(card, elsewhere);
//   pointer.drag(thumb, from, {400, 5});     // moves in steps, then releases
//   window_events::keyClick(view, Qt::Key_Return);
#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QtTest/qtestspontaneevent.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace window_events {

// The window a view is shown in; a view not shown has none, and the window
// would drop what a test sends it.
inline QWindow* windowOf(const QWidget& view) {
  QWidget* top = view.window();
  QWindow* window = top ? top->windowHandle() : nullptr;
  if (!window || !top->isVisible()) {
    throw std::logic_error("window_events: view '" + view.objectName().toStdString() +
                           "' is not in a shown window");
  }
  return window;
}

// A point of `view` in its window's coordinates.
inline QPointF inWindow(const QWidget& view, QPointF at) {
  return view.mapTo(view.window(), at);
}

inline QPointF middleOf(const QWidget& view) { return QPointF(view.width() / 2.0, view.height() / 2.0); }

// One row of a table of pointer strokes on a control: whether the stroke
// should tap it.
struct TapStroke {
  const char* name;
  QPointF down;
  std::vector<QPointF> path;
  QPointF up;
  bool taps;
};

// One pointer: the buttons it holds, the time its events carry (so that two
// clicks are never read as a double click unless asked). Each event goes to
// the window of the view it names, so a pop-up's own window takes its clicks.
class Pointer {
 public:
  explicit Pointer(const QWidget& anyViewOfTheWindow) : window_(windowOf(anyViewOfTheWindow)) {}

  void press(const QWidget& view, QPointF at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    buttons_ |= button;
    send(view, at, button, QEvent::MouseButtonPress, mods);
  }
  void press(const QWidget& view) { press(view, middleOf(view)); }

  void release(const QWidget& view, QPointF at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    buttons_ &= ~Qt::MouseButtons(button);
    send(view, at, button, QEvent::MouseButtonRelease, mods);
    // A later press is a new click, not the second half of a double click.
    timestamp_ += QTest::mouseDoubleClickInterval;
  }
  void release(const QWidget& view) { release(view, middleOf(view)); }

  // The pointer moves there, holding what it holds; the window tells the
  // views it leaves and enters.
  void move(const QWidget& view, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    send(view, at, Qt::NoButton, QEvent::MouseMove, mods);
  }
  void move(const QWidget& view) { move(view, middleOf(view)); }

  // The press may take the view away (a tap on a row that closes its
  // panel): the release goes to the same place of the window all the same.
  void click(const QWidget& view, QPointF at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    move(view, at, mods);
    const QPointer<QWindow> window = windowOf(view);
    const QPointF local = inWindow(view, at);
    buttons_ |= button;
    sendAt(window, local, button, QEvent::MouseButtonPress, mods);
    buttons_ &= ~Qt::MouseButtons(button);
    sendAt(window, local, button, QEvent::MouseButtonRelease, mods);
    timestamp_ += QTest::mouseDoubleClickInterval;
  }
  void click(const QWidget& view) { click(view, middleOf(view)); }

  // Two clicks close enough in time to be one double click.
  void doubleClick(const QWidget& view, QPointF at) {
    move(view, at);
    const QPointer<QWindow> window = windowOf(view);
    const QPointF local = inWindow(view, at);
    for (int i = 0; i < 2; ++i) {
      buttons_ |= Qt::LeftButton;
      sendAt(window, local, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier);
      buttons_ &= ~Qt::MouseButtons(Qt::LeftButton);
      sendAt(window, local, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier);
    }
    timestamp_ += QTest::mouseDoubleClickInterval;
  }

  // A press at `from`, `steps` moves in a line to `to` (the points are in
  // the view's coordinates and may lie outside it), and the release there.
  void stroke(const QWidget& view, const TapStroke& s) { stroke(view, s.down, s.path, s.up); }
  // A press at `down` moved through each point of `path` and let go at `up`,
  // all in `view`'s coordinates.
  void stroke(const QWidget& view, QPointF down, const std::vector<QPointF>& path, QPointF up) {
    move(view, down);
    press(view, down);
    for (const QPointF& at : path) move(view, at);
    move(view, up);
    release(view, up);
  }

  void drag(const QWidget& view, QPointF from, QPointF to, int steps = 8) {
    move(view, from);
    press(view, from);
    dragTo(view, from, to, steps);
    release(view, to);
  }
  // Moves with the button held, in steps, from `from` to `to`.
  void dragTo(const QWidget& view, QPointF from, QPointF to, int steps = 8) {
    for (int i = 1; i <= steps; ++i) move(view, from + (to - from) * (double(i) / steps));
  }

  // A wheel turn over the point: `angle` in eighths of a degree (120 is one
  // notch; positive is away from the user).
  void wheel(const QWidget& view, QPointF at, QPoint angle,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWindow* window = windowOf(view);
    const QPointF local = inWindow(view, at);
    QWheelEvent event(local, window->mapToGlobal(local), QPoint(), angle, buttons_, mods,
                      Qt::NoScrollPhase, false);
    event.setTimestamp(++timestamp_);
    // As the window system's own: the views behind take what the one under
    // the pointer leaves (Qt passes a made-up wheel event to nobody else).
    // (sendEvent would mark it made-up again).
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
    QCoreApplication::processEvents();
  }

  // One step of a trackpad's scroll gesture: `pixels` as the pad reports
  // them (positive is away from the user), in the gesture's `phase`.
  void scroll(const QWidget& view, QPointF at, QPoint pixels, Qt::ScrollPhase phase) {
    QWindow* window = windowOf(view);
    const QPointF local = inWindow(view, at);
    QWheelEvent event(local, window->mapToGlobal(local), pixels, pixels * 2, buttons_,
                      Qt::NoModifier, phase, false);
    event.setTimestamp(++timestamp_);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
    QCoreApplication::processEvents();
  }

  // The pointer comes into the window at a point of `view`: the window tells
  // the views under it that it entered, as for any move from outside.
  void enter(const QWidget& view, QPointF at) { move(view, at); }
  // The pointer leaves the window it was made for, as the window system
  // tells a window: the view last under the pointer hears it leave.
  void leave() {
    if (!window_) throw std::logic_error("window_events: the window is gone");
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(window_, &event);
    QCoreApplication::processEvents();
    outside_ = window_;
  }

  QWindow* window() const { return window_; }

 private:
  void send(const QWidget& view, QPointF at, Qt::MouseButton button, QEvent::Type type,
            Qt::KeyboardModifiers mods) {
    sendAt(windowOf(view), inWindow(view, at), button, type, mods);
  }
  // `local` in the window's coordinates.
  void sendAt(QWindow* window, QPointF local, Qt::MouseButton button, QEvent::Type type,
              Qt::KeyboardModifiers mods) {
    if (!window) throw std::logic_error("window_events: the window is gone");
    if (outside_ == window) {
      // Back from outside: the window system says so before the move.
      QEnterEvent enter(local, local, window->mapToGlobal(local));
      QCoreApplication::sendEvent(window, &enter);
      outside_ = nullptr;
    }
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), buttons_, button, type, mods,
                        ++timestamp_);
    QCoreApplication::processEvents();
  }

  QPointer<QWindow> window_;
  QPointer<QWindow> outside_;  // the window the pointer left, if it has not come back
  Qt::MouseButtons buttons_;
  // Past what QTest's own clicks use, so a test that mixes them makes no double click.
  int timestamp_ = 1'000'000;
};

// Keys go to the window; the window hands them to its focused view, and
// with none focused nothing takes them, as for the user's typing.
inline void keyClick(const QWidget& anyViewOfTheWindow, Qt::Key key,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(windowOf(anyViewOfTheWindow), key, mods);
}
// Typed text, one character a key, any script: each key carries its text as
// an input method's would.
inline void keyClicks(const QWidget& anyViewOfTheWindow, const QString& text) {
  QWindow* window = windowOf(anyViewOfTheWindow);
  for (QChar c : text) {
    const int key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0;
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
  }
  QCoreApplication::processEvents();
}
inline void keyPress(const QWidget& anyViewOfTheWindow, Qt::Key key,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyPress(windowOf(anyViewOfTheWindow), key, mods);
}
inline void keyRelease(const QWidget& anyViewOfTheWindow, Qt::Key key,
                       Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyRelease(windowOf(anyViewOfTheWindow), key, mods);
}

}  // namespace window_events
