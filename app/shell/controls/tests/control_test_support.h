#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <ostream>

// A QApplication for widget tests, on the offscreen platform unless one is set.
void ensureTestApplication();

// Ends the network managers the application owns. The application outlives
// the tests, so what it owns is never destroyed, and ending a manager waits
// for its network thread, which would otherwise still run during the exit.
void endApplicationNetwork();

// The widget (and what floats above it in its window) as painted now.
QImage renderWidget(QWidget* widget);

// Writes `image` under the temp directory as `name`.png and returns the path.
QString saveTestImage(const QImage& image, const QString& name);

// Colour distance: the largest difference of any channel.
int colorDistance(const QColor& a, const QColor& b);

// Fills `widget`'s background with `color`; returns it.
QWidget* fillBackground(QWidget* widget, const QColor& color);

// Shows `window`, makes it the active window and waits until it is exposed.
void showAndActivate(QWidget* window);

inline std::ostream& operator<<(std::ostream& os, const QColor& c) {
  return os << c.name(QColor::HexArgb).toStdString();
}
