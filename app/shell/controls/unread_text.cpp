/*
 * Chooses and paints the unread badge of a conversation. getUnreadContent tests the record in a
 * fixed order and returns one of three small widgets of fixed size; UnreadText holds that widget
 * as its child and takes on its size. The badges copy what they need when they are built, so a
 * later change to the shared record shows only after another rebuild.
 */
#include "app/shell/controls/unread_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "app/shell/controls/image_source.h"

namespace {

const QColor kRed(0xFFF26D61);
const QColor kGrey(0xFFB8BBCA);

// Used both to measure the count and to draw it; the pill fits its text only while the two agree.
QFont badgeFont() {
  QFont font;
  font.setPixelSize(10);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

UnreadCountBadge::UnreadCountBadge(int64_t count, QColor colour, QWidget* parent)
    : QWidget(parent), text_(count < 100 ? QString::number(count) : "99+"), colour_(colour) {
  setAttribute(Qt::WA_TranslucentBackground);
  const int textWidth = QFontMetrics(badgeFont()).horizontalAdvance(text_);
  // At least as wide as high, so a short count sits in a circle; a text 14 wide gives a pill of
  // 24.
  setFixedSize(std::max(16, textWidth + 10), 16);
}

void UnreadCountBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour_);
  // At the fixed height of 16 this is 8, which makes the ends half circles.
  const double radius = std::min(9.0, height() / 2.0);
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  painter.setPen(Qt::white);
  painter.setFont(badgeFont());
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

UnreadIconBadge::UnreadIconBadge(QString asset, QWidget* parent)
    : QWidget(parent),
      asset_(std::move(asset)),
      icon_(renderImageFile(resolveImagePath(asset_), QSize(12, 12))) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(16, 16);
}

void UnreadIconBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kRed);
  painter.drawEllipse(QRectF(rect()));
  painter.drawImage(QRectF(2, 2, 12, 12), icon_);
}

UnreadGreyDot::UnreadGreyDot(QWidget* parent)
    : QWidget(parent),
      dot_(renderImageFile(resolveImagePath("images/head/unread_gray_icon.svg"), QSize(8, 8))) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(8, 8);
}

void UnreadGreyDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(rect(), dot_);
}

QWidget* getUnreadContent(const TopConversationDesktop& c, QWidget* parent) {
  // Comes before the icon tests, so this conversation shows the dot even with a receipt or a
  // mention waiting.
  if (c.chatType >= 10 && c.chatId == 1002) return new UnreadGreyDot(parent);
  QString icon;
  // The first match wins: a receipt hides a mention, and a mention hides a followed message. An
  // icon also replaces the count.
  if (c.isReceipt >= 1) {
    icon = "images/head/msg_receipt_icon.svg";
  } else if (c.isAtMe > 0 || c.isAtAll > 0) {
    icon = "images/head/msg_at_icon.svg";
  } else if (c.isFollow >= 1) {
    icon = "images/head/msg_follow_icon.svg";
  }
  if (!icon.isEmpty()) return new UnreadIconBadge(icon, parent);
  if (c.chatType == 99) {
    // The dot needs both counts at zero. Otherwise red goes before grey and they are not added up:
    // red 3 with grey 5 shows a red 3, red 0 with grey 5 a grey 5.
    if (c.redUnreadCount == 0 && c.greyUnreadCount == 0 && c.dotUnreadCount > 0) {
      return new UnreadGreyDot(parent);
    }
    const bool red = c.redUnreadCount >= 1;
    return new UnreadCountBadge(red ? c.redUnreadCount : c.greyUnreadCount, red ? kRed : kGrey,
                                parent);
  }
  return new UnreadCountBadge(c.unreadCount, c.msgScheme == 1 ? kRed : kGrey, parent);
}

UnreadText::UnreadText(std::shared_ptr<TopConversationDesktop> conversation, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  rebuild(std::move(conversation));
}

void UnreadText::rebuild(std::shared_ptr<TopConversationDesktop> conversation) {
  conversation_ = std::move(conversation);
  // Null on the first call, where delete does nothing. Later calls end the old badge, so a pointer
  // taken from content() does not outlast a rebuild. The conversation must not be null, as it is
  // dereferenced next.
  delete content_;
  content_ = getUnreadContent(*conversation_, this);
  setFixedSize(content_->size());
  // A child added to a parent that is already visible stays hidden until it is shown, so a rebuilt
  // badge needs this.
  content_->show();
}
