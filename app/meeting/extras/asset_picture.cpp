/*
 * Renders an asset at twice its logical size, tints it if asked, and keeps the result in one map
 * for the life of the process, which paintAsset also draws from. The map has no lock, so calls
 * must not overlap across threads.
 */
#include "app/meeting/extras/asset_picture.h"

#include <QPainter>
#include <map>
#include <tuple>

#include "app/shell/controls/image_source.h"

namespace {

constexpr double kScale = 2;

using Key = std::tuple<QString, int, int, QRgb, bool>;

std::map<Key, QImage>& cache() {
  static std::map<Key, QImage> pictures;
  return pictures;
}

}  // namespace

QImage assetPicture(const QString& path, QSizeF size, std::optional<QColor> tint) {
  const QSize pixels(qRound(size.width() * kScale), qRound(size.height() * kScale));
  if (pixels.isEmpty()) return {};
  // The last field tells a fully transparent black tint, whose rgba is also 0, from no tint.
  const Key key{path, pixels.width(), pixels.height(), tint ? tint->rgba() : 0, tint.has_value()};
  auto& pictures = cache();
  if (auto it = pictures.find(key); it != pictures.end()) return it->second;
  QImage image = renderImageFile(resolveImagePath(path), pixels);
  if (!image.isNull() && image.size() != pixels)
    image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the fill below works in logical units: 24 wide covers all 48 pixels.
    image.setDevicePixelRatio(kScale);
    if (tint) {
      QPainter p(&image);
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(QRectF(QPointF(0, 0), size), *tint);
    }
  }
  // Null images are stored too, so a missing file is not tried again.
  pictures.emplace(key, image);
  return image;
}

void paintAsset(QPainter& painter, const QString& path, const QRectF& box,
                std::optional<QColor> tint) {
  const QImage image = assetPicture(path, box.size(), tint);
  if (image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(box, image);
  painter.restore();
}
