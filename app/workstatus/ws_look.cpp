/*
 * Supplies the fonts, cached pictures and card painting that the work-status pages share, along
 * with their basic widgets. Pictures go through one cache, which drawPicture() reads at the size
 * of the box to fill. WSPressable turns pointer callbacks into hovered and pressed flags, repaints
 * on each change and forwards taps to onTap, while subclasses decide how these states look.
 */
#include "app/workstatus/ws_look.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <map>
#include <utility>

#include "app/shell/controls/image_source.h"
#include "platform/engine/scheduler.h"

namespace ws_look {

QFont wsFont(double size, int weight) { return baseTextStyle(size, weight).font; }

// Cached by path and size, so one file shown at two sizes has two entries. A null image is stored
// like any other and not tried again until the cache is cleared. The static map has no lock, so
// calls must stay on one thread.
QImage picture(const QString& path, const QSize& size) {
  static std::map<std::pair<QString, std::pair<int, int>>, QImage> cache;
  const auto key = std::make_pair(path, std::make_pair(size.width(), size.height()));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QImage image = renderImageFile(resolveImagePath(path), size);
  // Keep the cache to the few pictures these pages show.
  if (cache.size() > 256) cache.clear();
  cache.emplace(key, image);
  return image;
}

void drawPicture(QPainter& painter, const QString& path, const QRectF& box) {
  // Rendered at the box's size rounded to whole units, then fitted into the exact box, which may
  // be fractional.
  const QImage image = picture(path, box.size().toSize());
  if (image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(box, image);
  painter.restore();
}

void paintCard(QPainter& painter, const QRectF& card) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A light shadow: a few widening rims, fainter outwards, a little below.
  for (int i = 4; i >= 1; --i) {
    QPainterPath rim;
    // Each rim extends i beyond the card and sits 1 lower: at i = 4 it reaches 3 above the card
    // and 5 below it.
    rim.addRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), kCardRadius + i, kCardRadius + i);
    // The alpha is 5, 8, 11 and 14 from the outermost rim inwards. Inner rims are painted over
    // outer ones, so the shadow also adds up towards the card.
    painter.setBrush(QColor(0, 0, 0, 5 + (4 - i) * 3));
    painter.drawPath(rim);
  }
  QPainterPath body;
  body.addRoundedRect(card, kCardRadius, kCardRadius);
  // The white body comes last, covering the rims inside the card's outline.
  painter.setBrush(Qt::white);
  painter.drawPath(body);
  painter.restore();
}

double textWidth(const QString& text, const QFont& f) {
  if (text.isEmpty()) return 0;
  return QFontMetricsF(f).horizontalAdvance(text);
}

QLabel* label(const QString& text, const QFont& f, const QColor& color, QWidget* parent) {
  auto* view = new QLabel(text, parent);
  view->setFont(f);
  QPalette palette = view->palette();
  palette.setColor(QPalette::WindowText, color);
  view->setPalette(palette);
  return view;
}

// Removes the view at once but deletes it in a later task, so a view can be discarded from within
// its own event handler. It is hidden first because a widget without a parent counts as a window.
// The guarded pointer covers a view that was deleted before the task runs.
void discard(QWidget* view) {
  if (!view) return;
  view->hide();
  view->setParent(nullptr);
  engine::post([gone = QPointer<QWidget>(view)] { delete gone.data(); });
}

}  // namespace ws_look

WSPicture::WSPicture(QString path, int width, int height, QWidget* parent)
    : QWidget(parent), path_(std::move(path)) {
  setFixedSize(width, height);
  // Lets clicks and hovering pass through to the widget underneath, such as a row that contains
  // the picture.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WSPicture::setPath(QString path) {
  path_ = std::move(path);
  update();
}

void WSPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ws_look::drawPicture(painter, path_, QRectF(rect()));
}

// A horizontal divider fixes only its height and takes its width from the layout; a vertical one
// is always 1 by 12.
WSDivider::WSDivider(QWidget* parent, bool vertical) : QWidget(parent) {
  if (vertical) {
    setFixedSize(1, 12);
  } else {
    setFixedHeight(1);
  }
}

void WSDivider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), ws_look::kDivider); }

WSPressable::WSPressable(QWidget* parent) : PointerRegion(parent) {}

void WSPressable::pointerEnter() {
  // Set before onHover is called, so a callback that asks isHovered() already sees the new state.
  hovered_ = true;
  if (onHover) onHover(true);
  update();
}

// Leaves pressed_ alone: a press dragged off the widget ends with pointerUp() or tapCancel().
void WSPressable::pointerExit() {
  hovered_ = false;
  if (onHover) onHover(false);
  update();
}

void WSPressable::pointerDown(QPointF) {
  pressed_ = true;
  update();
}

void WSPressable::pointerUp(QPointF) {
  pressed_ = false;
  update();
}

// Separate from pointerUp() so that a subclass can keep its pressed look after the press stops
// counting as a tap, as the save button does.
void WSPressable::tapCancel() {
  pressed_ = false;
  update();
}

void WSPressable::tap() {
  if (onTap) onTap();
}
