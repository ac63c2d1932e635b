/*
 * Supplies the casting scenes with ready-made labels, pictures, columns and scroll areas, plus a
 * filter that drops a field's focus on a press elsewhere. The label, picture and scroll area
 * builders without a parent argument return parentless widgets, so the caller has to place them;
 * the add helpers insert theirs into the given column. roomBlock sets a scroll area up once, and
 * fitRoomBlock sizes it again after its rows change.
 */
#include "app/casting/pages/page_parts.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/casting/pages/cast_mode_widgets.h"

#include "app/shell/controls/pointer_region.h"

#include "app/shell/controls/image_source.h"
#include "app/shell/controls/thin_scroll_bar.h"

namespace {

// Renders the picture once, at construction, and paints from that stored image, so the size is
// fixed together with it.
class TapImage : public PointerRegion {
 public:
  TapImage(const char* path, QSize size, std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), onTap_(std::move(onTap)) {
    setFixedSize(size);
    image_ = renderImageFile(resolveImagePath(QString::fromLatin1(path)), size);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void tap() override {
    // Calling an empty std::function would throw, so a picture without a callback ignores the tap.
    if (onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(rect(), image_); }

 private:
  std::function<void()> onTap_;
  QImage image_;
};

// Looks at each press once, where the window system hands it to the window.
class PressOutside : public QObject {
 public:
  // Being a child of the region, the filter is deleted with it, which keeps the plain region_
  // pointer valid; the field may go earlier, hence the QPointer.
  PressOutside(QWidget* region, QWidget* field, std::function<bool(QWidget*)> keep)
      : QObject(region), region_(region), field_(field), keep_(std::move(keep)) {
    // Installed on the application because a filter on the region would not see presses that land
    // on its siblings.
    qApp->installEventFilter(this);
  }
  ~PressOutside() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // This runs for every event in the application, so the cheap tests come first.
    if (event->type() != QEvent::MouseButtonPress || !field_ || !field_->hasFocus()) return false;
    QWidget* top = region_->window();
    // Only the native window's copy of the press has a position relative to the window, as childAt
    // needs; presses in other top-level windows are ignored.
    if (watched != top->windowHandle()) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    QWidget* hit = top->childAt(at);
    // childAt gives null on bare window background, which counts as outside.
    if (!hit) hit = top;
    if (hit == region_ || region_->isAncestorOf(hit)) return false;
    if (keep_ && keep_(hit)) return false;
    field_->clearFocus();
    // The press is never swallowed, so whatever was hit still reacts to it.
    return false;
  }

 private:
  QWidget* region_;
  QPointer<QWidget> field_;
  std::function<bool(QWidget*)> keep_;
};

}  // namespace

void leaveFieldOnPressOutside(QWidget* region, QWidget* field, std::function<bool(QWidget* hit)> keep) {
  new PressOutside(region, field, std::move(keep));
}

QLabel* pageImage(const char* path, QSize size) {
  auto* label = new QLabel;
  label->setFixedSize(size);
  label->setPixmap(QPixmap::fromImage(renderImageFile(resolveImagePath(QString::fromLatin1(path)), size)));
  return label;
}

QLabel* pageText(const std::string& value, int pixelSize, QColor color, int weight) {
  auto* label = new QLabel(QString::fromStdString(value));
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

QWidget* tapImage(const char* path, QSize size, std::function<void()> onTap, QWidget* parent) {
  return new TapImage(path, size, std::move(onTap), parent);
}

QVBoxLayout* pageColumn(QWidget* owner, int spacing) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QScrollArea* roomBlock(QWidget* block, int width) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(block);
  scroll->setFixedWidth(width);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget, which turns background filling on for the widget it takes.
  block->setAutoFillBackground(false);
  scroll->verticalScrollBar()->setStyleSheet(
      thinScrollBarStyle(kRoomScrollBarWidth, darkHandle()));
  return scroll;
}

void fitRoomBlock(QScrollArea* scroll, QWidget* block, int limit) {
  // Drops the cached size hint, so rows just added or removed are counted. The block must already
  // have a layout.
  block->layout()->invalidate();
  // With a limit of 260, rows needing 112 give a height of 112, while rows needing 400 give 260
  // and scroll.
  scroll->setFixedHeight(std::min(block->layout()->totalSizeHint().height(), limit));
}

CastModeSelectWidget* addModeSelect(QVBoxLayout* page) {
  auto* select = new CastModeSelectWidget;
  select->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  page->addWidget(select, 0, Qt::AlignHCenter);
  return select;
}

QWidget* addCastSlot(QVBoxLayout* page) {
  auto* slot = new QWidget;
  slot->setFixedSize(200, 44);
  page->addWidget(slot, 0, Qt::AlignHCenter);
  return slot;
}
