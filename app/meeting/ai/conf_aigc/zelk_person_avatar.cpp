/*
 * Draws the picture of a person in layers. The widget paints the bundled default head itself, and
 * for a file or web path adds a child image on top, cut to the same round shape. The path is
 * sorted once, in the constructor, and the result decides whether that child exists at all.
 */
#include "app/meeting/ai/conf_aigc/zelk_person_avatar.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include "app/meeting/extras/asset_picture.h"
#include "app/shell/controls/first_frame_image.h"

ZelkPersonAvatar::ZelkPersonAvatar(const QString& path, double width, double height,
                                   QWidget* parent)
    : QWidget(parent), source_(sourceOf(path)) {
  setFixedSize(qRound(width), qRound(height));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // With no child made, paintEvent alone supplies the picture.
  if (source_ == Source::defaultHead) return;
  const ImageSourceRef image =
      source_ == Source::file ? ImageSourceRef::file(path) : ImageSourceRef::network(path);
  auto* picture = new FirstFrameImage(image, width, height, BoxFit::cover, true, this);
  picture->setGeometry(rect());
  // Round like the default head drawn beneath it, which shows until the
  // picture is there and stays when it cannot be had.
  picture->setMask(QRegion(rect(), QRegion::Ellipse));
}

ZelkPersonAvatar::Source ZelkPersonAvatar::sourceOf(const QString& path) {
  if (path.isEmpty()) return Source::defaultHead;
  // The file test comes before the prefix test, so an existing file whose name begins with "http"
  // counts as a file. A path that is neither falls through to the default head.
  if (QFileInfo(path).isFile()) return Source::file;
  if (path.startsWith("http")) return Source::network;
  return Source::defaultHead;
}

void ZelkPersonAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath round;
  // Half the width as both radii turns a square widget into a circle: 40 by 40 gives radius 20.
  round.addRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
  painter.setClipPath(round);
  paintAsset(painter, kDefaultHead, QRectF(rect()));
}
