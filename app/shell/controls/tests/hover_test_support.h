#pragma once
// Pointer events sent straight to a control, and plain pictures to show.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include "app/shell/controls/tests/control_test_support.h"

inline void sendEnter(QWidget* w) {
  QEnterEvent event(QPointF(1, 1), w->mapTo(w->window(), QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &event);
}

// Moves the pointer far from every window, so that a window shown next does
// not find it inside (Qt sends a view shown under the pointer an enter).
inline void parkPointer() {
  QCursor::setPos(-10000, -10000);
  QApplication::processEvents();
}

inline void sendLeave(QWidget* w) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(w, &event);
}

// A picture file of one colour. Each test process has its own folder: tests run in
// parallel and would otherwise read each other's half-written files.
inline QString solidImage(const QString& name, QColor color, int size = 40) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  const QString dir = QDir::tempPath() + "/velacord_hover_images_" +
                      QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  const QString path = dir + "/" + name + ".png";
  image.save(path);
  return path;
}

inline QColor centre(QWidget* w) {
  const QImage image = renderWidget(w);
  return image.pixelColor(image.width() / 2, image.height() / 2);
}
