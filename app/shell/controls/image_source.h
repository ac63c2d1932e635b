#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

// How a picture fills the box it is given.
enum class BoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// Where a picture of `source` size is drawn, and which part of it, for `fit` in `box`.
struct FittedSizes {
  QRectF sourceRect;
  QRectF destinationRect;
};
FittedSizes applyBoxFit(BoxFit fit, const QSizeF& source, const QRectF& box);

// "images/..." is an asset of the bundle (of `package` when given), anything else a file.
QString resolveImagePath(const QString& path, const QString& package = {});

// The picture in `path` (vector images drawn at `size`), or a null image.
QImage renderImageFile(const QString& path, const QSize& size);
// The first frame of encoded picture bytes, or a null image.
QImage decodeFirstFrame(const QByteArray& bytes);

// Draws `image` into `box` as `fit` places it.
class QPainter;
void drawFitted(QPainter& painter, const QImage& image, const QRectF& box, BoxFit fit);
