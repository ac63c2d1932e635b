#pragma once
// Fits a page's own window to its content: asks the host where the view is
// on the screen and requests a frame at the same corner with the content's
// size, rounded up to whole points (sent as whole numbers). While it runs
// the view is marked as being laid out, so that a picture waits for it; the
// mark is cleared once the request is answered (or fails).
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <string>

struct WindowFitting {
  bool animate = false;
  std::string page;
  // The tag of the info line that tells the values sent; none: no line.
  const char* logTag = nullptr;
};

// Gives the frame the host answered.
QCoro::Task<QRectF> fitWindowToSize(QPointer<QWidget> view, QSizeF size, WindowFitting how);
// The same, on its own; a failure goes to the engine's report.
void fitWindowToContent(QPointer<QWidget> view, QSizeF size, WindowFitting how);
