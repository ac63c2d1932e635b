/*
 * Shows a member's avatar and lays a dark cover and a ringing animation over it according to the
 * member's status. The base class makes the picture; decorate() then replaces the two overlays, on
 * construction and again on each rebuild(). The two static avatars need no member and share one
 * helper for round images.
 */
#include "app/meeting/content/members/conf_member_head_widget.h"

#include <QPainter>
#include <QRegion>

#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/native_lottie.h"

namespace {

constexpr int kSearchHead = 24;

// Half-transparent black over the whole circle.
class HeadCover : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x80));
    p.drawEllipse(rect());
  }
};

QWidget* roundAsset(const char* path, QWidget* parent) {
  auto* frame = new QWidget(parent);
  frame->setFixedSize(kSearchHead, kSearchHead);
  frame->setObjectName(QString::fromLatin1(path));
  QWidget* view = ImageLoader::fromPath(QString::fromLatin1(path), kSearchHead, kSearchHead)
                      .build(frame);
  view->setGeometry(0, 0, kSearchHead, kSearchHead);
  // The image fills the whole square, so the mask on the frame is what makes it round.
  frame->setMask(QRegion(frame->rect(), QRegion::Ellipse));
  return frame;
}

}  // namespace

ConfMemberHeadWidget::ConfMemberHeadWidget(MemberPtr member, double width, double height,
                                           bool dim, bool plainFile, QWidget* parent)
    : ZelkCommonMemberHeadWidget(member, width, height, plainFile, parent),
      member_(std::move(member)), dim_(dim) {
  decorate();
}

void ConfMemberHeadWidget::rebuild() {
  build();
  decorate();
}

// Old overlays go first, so repeated calls do not stack them. A missing member on a dimmed avatar
// gets the cover but no animation.
void ConfMemberHeadWidget::decorate() {
  delete cover_;
  cover_ = nullptr;
  delete animation_;
  animation_ = nullptr;
  if (!dim_) return;
  if (member_ && member_->status() == ConfMemberStatus::inCall) return;
  cover_ = new HeadCover(this);
  cover_->setObjectName(QStringLiteral("ConfMemberHeadCover"));
  cover_->setGeometry(rect());
  cover_->show();
  if (!member_ || member_->status() != ConfMemberStatus::waiting) return;
  // A width of exactly 30 still takes the small animation; 36 takes the large one.
  const char* path = width() > kLargeFrom ? kLoadingLarge : kLoading;
  // Created after the cover, so it lies above it and is not darkened.
  animation_ = TextureLottie{QString::fromLatin1(path), static_cast<double>(width()),
                             static_cast<double>(height())}
                   .createState(this);
  animation_->setObjectName(QString::fromLatin1(path));
  animation_->setGeometry(rect());
  animation_->show();
}

QWidget* ConfMemberHeadWidget::smartRoom(QWidget* parent) { return roundAsset(kRoomHead, parent); }

QWidget* ConfMemberHeadWidget::dial(QWidget* parent) { return roundAsset(kDialHead, parent); }
