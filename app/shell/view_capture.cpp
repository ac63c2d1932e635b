/*
 * Turns a widget into image bytes in two steps: captureWidget paints it into an off-screen image,
 * and encodeImage flattens that image if needed and compresses it. captureView only looks up the
 * key's current widget, so a key without one ends at captureWidget's null check. Refusals and
 * failures come back as nullopt.
 */
#include "app/shell/view_capture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace {

// Keeps a runaway ratio or view from asking for gigabytes of pixels.
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

}  // namespace

std::optional<QByteArray> captureWidget(QWidget* widget, double pixelRatio,
                                        ViewCaptureFormat format) {
  if (!widget || !std::isfinite(pixelRatio) || pixelRatio <= 0) return std::nullopt;
  const QSize points = widget->size();
  if (points.isEmpty()) return std::nullopt;
  // Rounded up so that a fractional edge keeps its pixel: 101 points at ratio 1.25 are 126.25,
  // hence 127 pixels.
  const QSize pixels(qCeil(points.width() * pixelRatio), qCeil(points.height() * pixelRatio));
  // Multiplied in 64 bits, since int sides such as 65536 by 65536 would overflow before the
  // comparison.
  if (qint64(pixels.width()) * pixels.height() > kMaxPixels) return std::nullopt;

  // What QWidget::grab does, at the asked ratio instead of the screen's.
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  // Set before painting, so that the widget draws in points and still fills the larger pixel grid.
  image.setDevicePixelRatio(pixelRatio);
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return encodeImage(image, format);
}

std::optional<QByteArray> encodeImage(const QImage& image, ViewCaptureFormat format) {
  if (image.isNull()) return std::nullopt;
  QImage out = image;
  // JPEG has no alpha: what is transparent comes out white, not black.
  if (format == ViewCaptureFormat::jpeg && image.hasAlphaChannel()) {
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.setDevicePixelRatio(image.devicePixelRatio());
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(QPoint(), image);
    // The painter has to let go of the image before it is moved away.
    painter.end();
    out = std::move(opaque);
  }

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!out.save(&buffer, format == ViewCaptureFormat::png ? "PNG" : "JPEG")) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<QByteArray> captureView(const ViewKey& key, double pixelRatio,
                                      ViewCaptureFormat format) {
  return captureWidget(key.currentWidget(), pixelRatio, format);
}
