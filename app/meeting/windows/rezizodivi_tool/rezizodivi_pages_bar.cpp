/*
 * Shows the board's page text in a small white box and keeps it in step with two notifiers. A
 * change in either one runs refresh(), which works out the text, shows the widget or hides it when
 * the text is empty, and asks for a repaint if the text differs. paintEvent() then draws what
 * refresh() stored. The bar does not move itself: placement() gives its host the rectangle to use.
 */
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_pages_bar.h"

#include <QPainter>
#include <QPointer>

#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_bars.h"
#include "app/shell/controls/pointer_region.h"

RezizOdiviPagesBar::RezizOdiviPagesBar(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                                       std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board,
                                       QWidget* parent)
    : QWidget(parent), content_(std::move(content)), board_(std::move(board)) {
  setObjectName(QStringLiteral("RezizOdiviPagesBar"));
  // The shadow is painted inside the widget, so the 50 by 32 box becomes a 60 by 42 widget.
  setFixedSize(kBoxWidth + 2 * kShadow, kBoxHeight + 2 * kShadow);
  setAttribute(Qt::WA_TranslucentBackground);
  // The states outlive the bar and keep their listeners: each call checks
  // that the bar is still there.
  const auto listener = [bar = QPointer<RezizOdiviPagesBar>(this)] {
    if (bar) bar->refresh();
  };
  if (content_) content_->addListener(listener);
  if (board_) board_->addListener(listener);
  refresh();
}

QRect RezizOdiviPagesBar::placement(const QSize& area) const {
  // Insets are measured to the box, not to the shadow: in an area 600 high the widget starts at y
  // 543, the box at 548, and the box ends at 580, 20 above the bottom.
  return QRect(kInset - kShadow, area.height() - kInset - kBoxHeight - kShadow, width(), height());
}

void RezizOdiviPagesBar::refresh() {
  QString text;
  const bool boardIsMaster = content_ && !content_->isDisposed() &&
                             content_->forceMasterType == ZelkMeetingForceMasterType::rezizOdivi;
  if (boardIsMaster && board_ && !board_->isDisposed() && board_->pageText)
    text = QString::fromStdString(*board_->pageText);
  const bool changed = text != text_;
  text_ = text;
  setVisible(!text_.isEmpty());
  if (changed) update();
}

void RezizOdiviPagesBar::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(kShadow, kShadow, kBoxWidth, kBoxHeight);
  paintSoftShadow(p, box, 8, QColor(0, 0, 0), kShadow);
  QColor border = QColor::fromRgba(0xFFB8BFCC);
  border.setAlpha(122);
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::white);
  // Half a pixel inwards keeps the 1-wide border inside the box.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const TextStyle style = baseTextStyle(14, 400, QColor::fromRgba(0xFF11141A));
  p.setFont(style.font);
  p.setPen(style.color);
  p.drawText(box, Qt::AlignCenter, text_);
}
