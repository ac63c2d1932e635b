#pragma once
// The pictures the meeting's painted views draw: an asset rendered once per
// size (vector images at twice the size, for a sharp result on any screen),
// optionally tinted, and drawn into a box.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// The asset "images/..." at `size` logical pixels (a null image when it is
// missing); tinted keeps its shape in one colour.
QImage assetPicture(const QString& path, QSizeF size, std::optional<QColor> tint = std::nullopt);
// Draws it filling `box`; nothing for a missing asset.
void paintAsset(QPainter& painter, const QString& path, const QRectF& box,
                std::optional<QColor> tint = std::nullopt);
