#include "app/meeting/extras/im/conf_span_text_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <map>

#include "app/im/card_views/dc_view_node.h"
#include "app/shell/controls/image_source.h"

namespace {

constexpr int kUnbounded = 100000;

BoxFit fitOf(const std::string& fit) { return fit == "cover" ? BoxFit::cover : BoxFit::contain; }

// Emoji pictures are few and small: each is decoded once per size.
const QImage& picture(const std::string& path, QSize size) {
  static std::map<std::pair<std::string, std::pair<int, int>>, QImage> cache;
  const auto key = std::make_pair(path, std::make_pair(size.width(), size.height()));
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(key, renderImageFile(resolveImagePath(QString::fromStdString(path)), size * 2))
             .first;
  return it->second;
}

}  // namespace

ConfSpanTextView::ConfSpanTextView(DCRichText text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ConfSpanTextView::sizeFor(int maxWidth) const {
  if (text_.pieces.empty()) return {0, 0};
  const auto laid = DCRichTextLayout::measure(text_, maxWidth);
  return {static_cast<int>(std::ceil(laid.width)), static_cast<int>(std::ceil(laid.height))};
}

int ConfSpanTextView::heightForWidth(int width) const { return sizeFor(width).height(); }

QSize ConfSpanTextView::sizeHint() const {
  const int limit = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : kUnbounded;
  return sizeFor(limit);
}

void ConfSpanTextView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  DCRichTextLayout::paint(p, text_, 0, 0, width(),
                          [&p](const DCViewNode& node, double x, double y, double w, double h) {
                            if (node.imagePath.empty()) return;
                            const double iw = node.width.value_or(w);
                            const double ih = node.height.value_or(h);
                            const QRectF box(x, y + (h - ih) / 2, iw, ih);
                            const QImage& image =
                                picture(node.imagePath, QSize(std::ceil(iw), std::ceil(ih)));
                            if (!image.isNull()) drawFitted(p, image, box, fitOf(node.imageFit));
                          });
}

void ConfSpanTextView::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const DCInlinePiece* piece = DCRichTextLayout::pieceAt(text_, width(), at.x(), at.y());
  if (event->button() == Qt::LeftButton && piece && piece->onTap) {
    const auto tap = piece->onTap;
    tap();
    return;
  }
  QWidget::mousePressEvent(event);
}

void ConfSpanTextView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const DCInlinePiece* piece = DCRichTextLayout::pieceAt(text_, width(), at.x(), at.y());
  setCursor(piece && piece->clickCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}
