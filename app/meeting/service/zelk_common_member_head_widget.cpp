/*
 * Shows a member's avatar as one child of a fixed-size widget, rebuilt from scratch by each
 * buildHeaderWidget call. A member without a picture gets a drawn avatar as a direct child.
 * Otherwise a clip widget with OvalClipEffect holds the view, which is a local picture, the first
 * frame of an animated one, a network image or, for an unusable path, the drawn avatar. shown_ is
 * the child to delete on the next build and content_ is the view inside it, so the two must be set
 * together.
 */
#include "app/meeting/service/zelk_common_member_head_widget.h"

#include <QFileInfo>
#include <QGraphicsEffect>
#include <QPainter>

#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/zelk_headers.h"

namespace {

// Draws what its widget shows inside the oval of the widget's box, the edge
// smooth: a widget mask would cut whole pixels.
class OvalClipEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;

 protected:
  // Paints a smooth black oval into a transparent image, then lays the widget's picture over it
  // with SourceIn, which keeps the picture only where the oval has alpha. The oval has to come
  // first, since it is the mask.
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    QImage clipped(source.size(), QImage::Format_ARGB32_Premultiplied);
    // The pixmap size is in device pixels. At a ratio of 2, a 40 wide widget gives 80 pixels, and
    // with the ratio set the painter still works in 40 logical units.
    clipped.setDevicePixelRatio(source.devicePixelRatio());
    clipped.fill(Qt::transparent);
    QPainter clip(&clipped);
    clip.setRenderHint(QPainter::Antialiasing);
    clip.setPen(Qt::NoPen);
    clip.setBrush(Qt::black);
    clip.drawEllipse(QRectF(sourceBoundingRect(Qt::LogicalCoordinates)).translated(-offset));
    clip.setCompositionMode(QPainter::CompositionMode_SourceIn);
    clip.drawPixmap(0, 0, source);
    // The painter must let go of the image before the image is drawn.
    clip.end();
    painter->drawImage(offset, clipped);
  }
};

}  // namespace

ZelkCommonMemberHeadWidget::ZelkCommonMemberHeadWidget(MemberPtr member, double width,
                                                       double height, bool plainFile,
                                                       QWidget* parent)
    : QWidget(parent), member_(std::move(member)), width_(width), height_(height),
      plainFile_(plainFile) {
  // The cast drops fractions, so 36.5 becomes 36.
  setFixedSize(static_cast<int>(width_), static_cast<int>(height_));
  build();
}

QWidget* ZelkCommonMemberHeadWidget::build() { return buildHeaderWidget(); }

// The first match wins: rooms, then phone numbers and anonymous members, then web members, then
// the person avatar. A "pstn" member without a number ends at the person avatar unless anonymous.
QWidget* ZelkCommonMemberHeadWidget::_defaultHeader() {
  const auto& m = member_;
  if (!m) return zelkPersonDefaultHeader(height_, width_, this);
  const bool room = m->roomInfo || m->plat == "mrlon" || m->plat == "mrlat" || m->plat == "cisco";
  if (room) return zelkSmartRoomHeader(height_, width_, this);
  const QString name = QString::fromStdString(m->_getShowName());
  const QString phone = QString::fromStdString(m->phone.value_or(""));
  if ((m->plat == "pstn" && m->phone && !m->phone->empty()) || m->isAnonymous)
    return zelkPhoneContactHeader(name, phone, 11, height_, width_, false, this);
  if (m->plat == "webim") return zelkPhoneContactHeader(name, phone, 11, height_, width_, true, this);
  return zelkPersonDefaultHeader(height_, width_, this);
}

QWidget* ZelkCommonMemberHeadWidget::buildHeaderWidget() {
  // Deletes the picture along with its clip, so a pointer taken from content() earlier is invalid
  // after a rebuild.
  delete shown_;
  shown_ = nullptr;
  content_ = nullptr;
  const int w = static_cast<int>(width_);
  const int h = static_cast<int>(height_);
  const QString head = member_ && member_->head ? QString::fromStdString(*member_->head) : QString();
  if (head.isEmpty()) {
    // The drawn avatar is already round.
    content_ = _defaultHeader();
    content_->setParent(this);
    content_->setGeometry(0, 0, w, h);
    content_->show();
    shown_ = content_;
    return content_;
  }
  auto* clip = new QWidget(this);
  clip->setFixedSize(w, h);
  // The widget takes ownership of the effect, which also covers the clip's children.
  clip->setGraphicsEffect(new OvalClipEffect(clip));
  QWidget* view = nullptr;
  if (QFileInfo(head).isFile()) {
    const QString lower = head.toLower();
    const bool ordinary = plainFile_ || lower.endsWith(".jpg") || lower.endsWith(".png") ||
                          lower.endsWith(".bmp");
    if (ordinary) {
      view = new PictureView(renderImageFile(head, QSize(w, h)), width_, height_, BoxFit::cover,
                             std::nullopt, clip);
    } else {
      // An animated picture shows only its first frame.
      view = new FirstFrameImage(ImageSourceRef::file(head), width_, height_, BoxFit::cover, true,
                                 clip);
    }
  } else if (head.startsWith("http")) {
    view = networkImage(head, width_, height_, BoxFit::cover, [this] { return _defaultHeader(); },
                        clip);
  } else {
    view = _defaultHeader();
  }
  // The drawn avatar is created as a child of this widget and has to move into the clip. Changing
  // the parent hides a widget, hence the show() below.
  view->setParent(clip);
  // Centres the view; one 60 wide in a box of 40 would start at -10 and lose 10 on either side.
  view->move((w - view->width()) / 2, (h - view->height()) / 2);
  view->show();
  clip->show();
  content_ = view;
  shown_ = clip;
  return view;
}
