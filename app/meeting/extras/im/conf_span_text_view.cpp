/*
 * Paints a rich text, sizes itself from it and turns mouse and key events into link taps,
 * selection and copying. Painting and hit testing both lay the text out through DCRichTextLayout
 * at the current width, so a position found under the pointer matches what is on screen. The
 * selection is a pair of text positions: a press sets both, a move with the button held shifts the
 * cursor, and painting and copying put them in ascending order.
 */
#include "app/meeting/extras/im/conf_span_text_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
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
  // Entries stay until the program ends, so a file that changes on disk keeps its first picture.
  // References into a std::map survive later insertions, which lets the function return one.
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
  // Rounded up, because a width cut down to whole pixels could be too narrow for the text just
  // measured.
  return {static_cast<int>(std::ceil(laid.width)), static_cast<int>(std::ceil(laid.height))};
}

int ConfSpanTextView::heightForWidth(int width) const { return sizeFor(width).height(); }

QSize ConfSpanTextView::sizeHint() const {
  // QWIDGETSIZE_MAX is Qt's value for no maximum set; the text is then measured in a very wide
  // space instead.
  const int limit = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : kUnbounded;
  return sizeFor(limit);
}

void ConfSpanTextView::setSelectable(bool selectable) {
  selectable_ = selectable;
  // Key events reach only a focused widget, so copying needs the focus that a click gives.
  setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
  anchor_ = cursor_ = 0;
  update();
}

std::string ConfSpanTextView::selectedText() const {
  if (anchor_ == cursor_) return {};
  // A backward drag leaves the cursor before the anchor: anchor 8 and cursor 3 select 3 to 8.
  return DCRichTextLayout::selectedText(text_, std::min(anchor_, cursor_),
                                        std::max(anchor_, cursor_));
}

void ConfSpanTextView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The highlight goes first so that the text and pictures are painted over it.
  if (anchor_ != cursor_) {
    for (const QRectF& box : DCRichTextLayout::selectionRects(
             text_, width(), std::min(anchor_, cursor_), std::max(anchor_, cursor_)))
      p.fillRect(box, palette().color(QPalette::Highlight));
  }
  DCRichTextLayout::paint(p, text_, 0, 0, width(),
                          [&p](const DCViewNode& node, double x, double y, double w, double h) {
                            if (node.imagePath.empty()) return;
                            const double iw = node.width.value_or(w);
                            const double ih = node.height.value_or(h);
                            // Centred in height only: a 20 high picture in a 30 high slot starts 5
                            // down. Spare width stays on the right.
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
    // The local copy keeps the callable alive even if running it replaces the text. No member is
    // touched afterwards.
    const auto tap = piece->onTap;
    tap();
    return;
  }
  if (selectable_ && event->button() == Qt::LeftButton) {
    // A new press starts a new selection there.
    anchor_ = cursor_ = DCRichTextLayout::positionAt(text_, width(), at.x(), at.y());
    selecting_ = true;
    update();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void ConfSpanTextView::mouseReleaseEvent(QMouseEvent* event) {
  // Only the drag ends here; both positions stay, so the selection can still be copied.
  if (event->button() == Qt::LeftButton) selecting_ = false;
  QWidget::mouseReleaseEvent(event);
}

void ConfSpanTextView::keyPressEvent(QKeyEvent* event) {
  if (selectable_ && event->matches(QKeySequence::Copy)) {
    // With nothing selected the clipboard keeps its content, yet the key counts as handled.
    if (anchor_ != cursor_)
      QGuiApplication::clipboard()->setText(QString::fromStdString(selectedText()));
    event->accept();
    return;
  }
  if (selectable_ && event->matches(QKeySequence::SelectAll)) {
    anchor_ = 0;
    cursor_ = DCRichTextLayout::textLength(text_);
    update();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ConfSpanTextView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const DCInlinePiece* piece = DCRichTextLayout::pieceAt(text_, width(), at.x(), at.y());
  // Hit testing for the hand cursor runs on every move, but the selection follows only a drag that
  // began with a press in this view.
  if (selecting_ && (event->buttons() & Qt::LeftButton)) {
    const int position = DCRichTextLayout::positionAt(text_, width(), at.x(), at.y());
    if (position != cursor_) {
      cursor_ = position;
      update();
    }
  }
  setCursor(piece && piece->clickCursor ? Qt::PointingHandCursor
            : selectable_               ? Qt::IBeamCursor
                                        : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(event);
}
