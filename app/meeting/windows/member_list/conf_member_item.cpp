/*
 * Draws one fixed-size tile and reports right presses on it. The avatar is a child widget built
 * once in the constructor, while the name and the hover shade are painted with each repaint. Enter
 * and leave only flip a flag and ask for that repaint.
 */
#include "app/meeting/windows/member_list/conf_member_item.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/round_head_view.h"

namespace {

constexpr int kNameTop = ConfMemberItem::kAvatar + 8;

TextStyle nameStyle() { return baseTextStyle(12, 400, Qt::white); }

}  // namespace

// The member must not be null: the constructor and shownName() read through it unchecked.
ConfMemberItem::ConfMemberItem(MemberPtr member, std::function<void(const MemberPtr&)> onMenu,
                               QWidget* parent)
    : QWidget(parent), member_(std::move(member)), onMenu_(std::move(onMenu)) {
  setObjectName(QStringLiteral("ConfMemberItem"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kWidth, kHeight);
  const bool hasHead = member_->head && !member_->head->empty();
  auto* head = new HeadStack(kAvatar, kAvatar, this);
  QWidget* picture =
      ImageLoader::fromPath(hasHead ? QString::fromStdString(*member_->head) : kDefaultHead,
                            kAvatar, kAvatar)
          .build();
  head->addLayer(picture, kAvatar / 2.0);
  // The avatar lets the mouse through, so a right press on the picture still reaches
  // mousePressEvent() of the tile.
  head->setAttribute(Qt::WA_TransparentForMouseEvents);
  head->move((kWidth - kAvatar) / 2, 6);
}

QString ConfMemberItem::shownName() const {
  return QString::fromStdString(member_->_getShowName());
}

void ConfMemberItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ConfMemberItem::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ConfMemberItem::mousePressEvent(QMouseEvent* event) {
  // Calling an empty std::function would throw, hence the second test.
  if (event->button() == Qt::RightButton && onMenu_) onMenu_(member_);
}

void ConfMemberItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x40));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
  }
  const TextStyle style = nameStyle();
  p.setFont(style.font);
  p.setPen(style.color);
  // The text box runs from 6 + 38 = 44 to 62 of the tile's 70; a name wider than its 56 is cut
  // with an ellipsis.
  const QRect line(2, 6 + kNameTop, kWidth - 4, 18);
  p.drawText(line, Qt::AlignCenter,
             QFontMetricsF(style.font).elidedText(shownName(), Qt::ElideRight, line.width()));
}
