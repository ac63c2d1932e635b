/*
 * Gives the widget tests one shared QApplication and helpers that paint, compare and save
 * pictures. ensureTestApplication has to run before a test makes its first widget; when it creates
 * the application it also registers a gtest environment, whose TearDown calls
 * endApplicationNetwork after the last test. Later calls return at once, so fixtures and tests may
 * call it freely.
 */
#include "app/shell/controls/tests/control_test_support.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

namespace {

// Before the statics go.
class EndNetworkAtTearDown : public ::testing::Environment {
 public:
  void TearDown() override { endApplicationNetwork(); }
};

}  // namespace

void ensureTestApplication() {
  if (QApplication::instance()) return;
  // Has to be set before the QApplication is constructed, which is when Qt reads it.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv for as long as it lives, so they are static.
  static int argc = 1;
  static char name[] = "controls_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  ::testing::AddGlobalTestEnvironment(new EndNetworkAtTearDown);
}

void endApplicationNetwork() {
  if (!QCoreApplication::instance()) return;
  for (auto* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>(
           Qt::FindDirectChildrenOnly))
    delete manager;
}

QImage renderWidget(QWidget* widget) {
  QApplication::processEvents();
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QString saveTestImage(const QImage& image, const QString& name) {
  const QString dir = QDir::tempPath() + "/velacord_controls";
  QDir().mkpath(dir);
  const QString path = dir + "/" + name + ".png";
  image.save(path);
  return path;
}

int colorDistance(const QColor& a, const QColor& b) {
  // Alpha counts like the other channels: opaque white against white at alpha 128 gives 127.
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

QWidget* fillBackground(QWidget* widget, const QColor& color) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  return widget;
}

void showAndActivate(QWidget* window) {
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  (void)QTest::qWaitForWindowExposed(window);
  (void)QTest::qWaitForWindowActive(window);
}
