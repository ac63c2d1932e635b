/*
 * Finds, decodes and places pictures for the views. resolveImagePath() turns a name into a file,
 * renderImageFile() and decodeFirstFrame() give an image, null when it cannot be read, and
 * drawFitted() paints it where applyBoxFit() says.
 */
#include "app/shell/controls/image_source.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

#include "app/shell/controls/asset_bundle.h"

// Returns which part of the source to draw and where in the box, both centred. An empty source or
// box returns early, which also keeps the divisions below from dividing by zero.
FittedSizes applyBoxFit(BoxFit fit, const QSizeF& source, const QRectF& box) {
  if (source.isEmpty() || box.isEmpty()) return {};
  const QSizeF out = box.size();
  QSizeF src = source, dst = out;
  switch (fit) {
    case BoxFit::fill:
      break;
    case BoxFit::contain:
      dst = source.scaled(out, Qt::KeepAspectRatio);
      break;
    case BoxFit::cover:
      // Crops the source to the box's shape: 200 by 200 for a box of 100 by 50 gives the middle
      // 200 by 100.
      src = out.scaled(source, Qt::KeepAspectRatio);
      break;
    case BoxFit::fitWidth:
      src = QSizeF(source.width(), source.width() * out.height() / out.width());
      // The box shows more height than the source has: 100 by 50 in a box of 50 by 50 asks for 100
      // rows, so all of it is drawn, 50 by 25.
      if (src.height() > source.height()) {
        src = QSizeF(source.width(), source.height());
        dst = QSizeF(out.width(), source.height() * out.width() / source.width());
      }
      break;
    case BoxFit::fitHeight:
      src = QSizeF(source.height() * out.width() / out.height(), source.height());
      if (src.width() > source.width()) {
        src = QSizeF(source.width(), source.height());
        dst = QSizeF(source.width() * out.height() / source.height(), out.height());
      }
      break;
    case BoxFit::none:
      src = QSizeF(std::min(source.width(), out.width()), std::min(source.height(), out.height()));
      dst = src;
      break;
    case BoxFit::scaleDown:
      dst = source.scaled(out, Qt::KeepAspectRatio);
      // Never enlarges: 40 by 20 in a box of 100 by 100 would become 100 by 50, so it keeps its
      // own size.
      if (dst.width() > source.width()) dst = source;
      break;
  }
  const QPointF srcOrigin((source.width() - src.width()) / 2, (source.height() - src.height()) / 2);
  const QPointF dstOrigin(box.left() + (out.width() - dst.width()) / 2,
                          box.top() + (out.height() - dst.height()) / 2);
  return {QRectF(srcOrigin, src), QRectF(dstOrigin, dst)};
}

QString resolveImagePath(const QString& path, const QString& package) {
  if (path.startsWith("images/")) return AssetBundle::filePath(path, package);
  return path;
}

QImage renderImageFile(const QString& path, const QSize& size) {
  if (path.isEmpty()) return {};
  if (path.endsWith(".svg")) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    QImage image(size.isEmpty() ? renderer.defaultSize() : size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show through where the drawing is clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
  }
  QImageReader reader(path);
  return reader.read();
}

QImage decodeFirstFrame(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (reader.imageCount() == 0 && !reader.canRead()) return {};
  return reader.read();
}

void drawFitted(QPainter& painter, const QImage& image, const QRectF& box, BoxFit fit) {
  if (image.isNull()) return;
  const FittedSizes sizes = applyBoxFit(fit, QSizeF(image.size()), box);
  painter.save();
  // Narrows any clip the painter already has instead of replacing it.
  painter.setClipRect(box, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(sizes.destinationRect, image, sizes.sourceRect);
  painter.restore();
}
