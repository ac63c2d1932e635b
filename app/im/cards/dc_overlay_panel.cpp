#include "app/im/cards/dc_overlay_panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kRadius = 4;
// 0x11141A at alpha 40, 2 down, blurred over 20.
constexpr int kShadowBlur = 20;
const QColor kShadow(0x11, 0x14, 0x1A, 40);

}  // namespace

DCPanelPlacement DCPanelPlacement::place(int rows, bool noResult, double extra, double cap,
                                         double y, double h, double windowHeight) {
  DCPanelPlacement p;
  p.height = noResult ? kNoResultHeight : std::min(rows * kRowHeight + extra, cap);
  const double above = y - kGap;
  const double below = windowHeight - y - h;
  // The rows that fit into `room`: at least 2, at most 5 and the list's own.
  auto fitted = [&](double room) {
    int n = static_cast<int>(std::floor((room - extra) / kRowHeight));
    n = std::min(n, rows);
    n = std::clamp(n, 2, 5);
    return n * kRowHeight + extra;
  };
  if (below >= p.height) {
    p.top = y + h + kGap;
  } else if (above <= below) {
    p.top = y + h + kGap;
    if (!noResult && below < cap) p.height = fitted(below);
  } else {
    if (!noResult && above < cap) p.height = fitted(above);
    p.below = false;
    p.top = above - p.height;
  }
  return p;
}

DCOverlayPanel::DCOverlayPanel(QWidget* window, QWidget* content,
                               std::function<void()> onBarrierTap)
    : QWidget(window), content_(content), onBarrierTap_(std::move(onBarrierTap)) {
  setObjectName(QStringLiteral("DCOverlayPanel"));
  setGeometry(window->rect());
  content_->setParent(this);
  window->installEventFilter(this);
  raise();
  show();
}

void DCOverlayPanel::setBox(const QRect& box) {
  box_ = box;
  content_->setGeometry(box);
  content_->show();
  update();
}

bool DCOverlayPanel::eventFilter(QObject* watched, QEvent* event) {
  // The barrier follows the window's size.
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void DCOverlayPanel::paintEvent(QPaintEvent*) {
  if (box_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A soft shadow: rings of fading colour round the box, 2 down.
  for (int i = kShadowBlur / 2; i > 0; --i) {
    QColor c = kShadow;
    c.setAlphaF(kShadow.alphaF() * (1.0 - static_cast<double>(i) / (kShadowBlur / 2 + 1)) / 4);
    QPainterPath ring;
    ring.addRoundedRect(QRectF(box_).translated(0, 2).adjusted(-i, -i, i, i), kRadius + i,
                        kRadius + i);
    p.fillPath(ring, c);
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(box_), kRadius, kRadius);
  p.fillPath(path, Qt::white);
}

// Every press on the panel and its release stay here: the views behind the
// barrier, the card among them, see none of them.
void DCOverlayPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) barrierPressed_ = !box_.contains(event->position().toPoint());
}

void DCOverlayPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool tapped = barrierPressed_ && rect().contains(event->position().toPoint()) &&
                      !box_.contains(event->position().toPoint());
  barrierPressed_ = false;
  // May delete this panel.
  if (auto tap = onBarrierTap_; tapped && tap) tap();
}
