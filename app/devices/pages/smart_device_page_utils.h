#pragma once
// Small pieces the device window's pages share.
#include <QColor>
#include <QFont>
#include <QString>

class QImage;
class QLabel;
class QPainter;
class QRectF;
class QWidget;
namespace nav {
class Navigator;
}

namespace device_link {

// A centred label, its font `pixels` high, in `colour`.
QLabel* textLabel(const QString& text, int pixels, const QColor& colour, QWidget* parent,
                  QFont::Weight weight = QFont::Normal);

// The navigator `widget` is shown in, or null.
nav::Navigator* navigatorOf(QWidget* widget);

// Draws the app's picture `asset` ("images/...") into `target`; nothing when
// it is missing.
void drawAsset(QPainter& painter, const QString& asset, const QRectF& target);

}  // namespace device_link
