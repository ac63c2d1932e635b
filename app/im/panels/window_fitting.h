#pragma once
// Fits a page's own window to its content: asks the host where the view is
// on the screen and requests a frame at the same corner with the content's
// size, rounded up to whole pixels. The page's layout-pending mark is
// cleared once the request is answered (or fails).
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <string>

struct WindowFitting {
  bool animate = false;
  std::string page;
  const char* logTag = "";
};

void fitWindowToContent(QPointer<QWidget> page, QSize size, WindowFitting how);
