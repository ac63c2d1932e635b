/*
 * Lays out a scrolling column of widgets and keeps alive just those near the visible part. Changes
 * of rows, size or offset lead to layoutRows, which alternates placeRows (build, measure,
 * position, drop) with updateRange (scroll range from the known heights) until the offset holds
 * still. These steps share heights_ and live_, both indexed by list position. Setting the range
 * can itself move the offset, so laying_ blocks re-entry and such a move is reported after the
 * layout.
 */
#include "app/shell/controls/lazy_list_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

class HighlightView : public QWidget {
 public:
  explicit HighlightView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};

}  // namespace

LazyListView::LazyListView(QWidget* parent)
    : QAbstractScrollArea(parent),
      highlightView_(new HighlightView(viewport())),
      bounce_(*this, [this] { layoutRows(); }) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(20);
  // While the bar is dragged, scrollContentsBy sends updates without an end; the release supplies
  // it.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
          [this] { notify(ScrollNotificationKind::end); });
}

LazyListView::~LazyListView() { onScrollNotification = nullptr; }

void LazyListView::setRows(int count, RowBuilder builder) {
  for (auto& [position, row] : live_) {
    if (row) {
      row->hide();
      row->deleteLater();
    }
  }
  live_.clear();
  count_ = std::max(0, count);
  builder_ = std::move(builder);
  heights_.assign(count_, -1);
  layoutRows();
}

void LazyListView::updateRows(int count, RowBuilder builder, const PreviousPosition& previous) {
  // `previous` may still look at the old rows (liveRow) while it answers.
  std::map<int, QPointer<QWidget>> old = live_;
  std::map<int, QPointer<QWidget>> kept;
  const std::vector<int> oldHeights = std::move(heights_);
  const int oldCount = count_;
  count_ = std::max(0, count);
  builder_ = std::move(builder);
  heights_.assign(count_, -1);
  for (int p = 0; p < count_ && previous; ++p) {
    const std::optional<int> from = previous(p);
    if (!from || *from < 0 || *from >= oldCount) continue;
    heights_[p] = oldHeights[*from];
    auto it = old.find(*from);
    if (it == old.end() || !it->second) continue;
    kept[p] = it->second;
    // An old row can serve one new position: if 4 and 5 both map to old 2, 4 gets the widget,
    // while 5 gets just its height and is built anew.
    old.erase(it);
  }
  live_ = std::move(kept);
  for (auto& [position, row] : old) {
    if (!row) continue;
    // Out of the list at once, deleted later: the row's own tap may be what
    // updates the list.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  layoutRows();
}

double LazyListView::offset() const { return verticalScrollBar()->value(); }

void LazyListView::jumpTo(double offset) {
  // Rows down to the target must be measured before the range admits it.
  const int target = static_cast<int>(std::lround(std::max(0.0, offset)));
  contentExtent(target + viewport()->height());
  updateRange();
  // Clamped to the range; a real move runs scrollContentsBy, so layout and notifications follow
  // from here.
  verticalScrollBar()->setValue(target);
}

double LazyListView::maxScrollExtent() { return verticalScrollBar()->maximum(); }

int LazyListView::measure(QWidget* row) const {
  const int width = viewport()->width();
  int height = 0;
  if (row->hasHeightForWidth()) {
    height = row->heightForWidth(width);
  } else {
    height = std::max(row->minimumHeight(), row->sizeHint().height());
  }
  return std::clamp(height, 0, row->maximumHeight());
}

int LazyListView::heightAt(int position) {
  if (heights_[position] >= 0) return heights_[position];
  if (QWidget* row = liveRow(position)) return heights_[position] = measure(row);
  // Measured off screen and thrown away: it is built again when it shows.
  QWidget* row = builder_(position, viewport());
  heights_[position] = measure(row);
  delete row;
  return heights_[position];
}

// A negative limit measures every row. With ten rows of 40 and a limit of 100, three are measured
// (120) and the other seven count 40 apiece, so the result is 400. A limit of 0 stops before the
// first row and gives 0.
double LazyListView::contentExtent(double limit) {
  double total = 0;
  int measured = 0;
  for (; measured < count_; ++measured) {
    if (limit >= 0 && total >= limit) break;
    total += heightAt(measured);
  }
  if (measured == count_ || measured == 0) return total;
  return total + total / measured * (count_ - measured);
}

double LazyListView::rowTop(int position) {
  double top = 0;
  for (int p = 0; p < std::min(position, count_); ++p) top += heightAt(p);
  return top;
}

QWidget* LazyListView::liveRow(int position) const {
  auto it = live_.find(position);
  return it == live_.end() ? nullptr : it->second.data();
}

std::optional<QRectF> LazyListView::liveRowBox(int position) const {
  QWidget* row = liveRow(position);
  if (!row) return std::nullopt;
  return QRectF(row->geometry());
}

void LazyListView::setHighlight(std::optional<int> position, QColor color) {
  highlight_ = position;
  static_cast<HighlightView*>(highlightView_)->color = color;
  placeHighlight();
}

// Runs again after a layout, since rows move and new ones stack above the overlay. highlight_
// stays set while its row is not built, so the colour returns with the row.
void LazyListView::placeHighlight() {
  QWidget* row = highlight_ ? liveRow(*highlight_) : nullptr;
  if (!row) {
    highlightView_->hide();
    return;
  }
  highlightView_->setGeometry(row->geometry());
  highlightView_->raise();
  highlightView_->show();
  highlightView_->update();
}

void LazyListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  layoutRows();
}

void LazyListView::scrollContentsBy(int, int) {
  // The range update inside layoutRows moved the bar: the running loop picks up the new offset, so
  // this just leaves a note for it.
  if (laying_) {
    movedWhileLaying_ = true;
    return;
  }
  layoutRows();
  notify(ScrollNotificationKind::update);
  if (!verticalScrollBar()->isSliderDown()) notify(ScrollNotificationKind::end);
}

void LazyListView::wheelEvent(QWheelEvent* event) {
  if (!bouncing || !bounce_.wheel(event)) QAbstractScrollArea::wheelEvent(event);
}

void LazyListView::notify(ScrollNotificationKind kind) {
  if (onScrollNotification) onScrollNotification(kind);
}

void LazyListView::layoutRows() {
  if (laying_) return;
  laying_ = true;
  movedWhileLaying_ = false;
  const int startOffset = verticalScrollBar()->value();
  // A clamp of the range moves the offset; lay out again at the new one.
  for (int pass = 0; pass < 3; ++pass) {
    const int offset = verticalScrollBar()->value();
    placeRows(offset);
    updateRange();
    // An unmoved offset means the rows stand where they should; the bound of three passes ends the
    // loop even if new measurements keep moving it.
    if (verticalScrollBar()->value() == offset) break;
  }
  laying_ = false;
  placeHighlight();
  // Compares with the offset at the start, so moves that cancel out stay silent.
  if (movedWhileLaying_ && verticalScrollBar()->value() != startOffset) {
    movedWhileLaying_ = false;
    notify(ScrollNotificationKind::update);
    notify(ScrollNotificationKind::end);
  }
}

void LazyListView::placeRows(int offset) {
  const int width = viewport()->width();
  // Heights depend on the width, so a new width voids them and rows are measured again as the loop
  // reaches them.
  if (width != measuredWidth_) {
    measuredWidth_ = width;
    std::fill(heights_.begin(), heights_.end(), -1);
  }
  // Rows pulled past an end stand that much further up or down.
  const int shift = bounce_.shift();
  const double low = offset + shift - cacheExtent;
  const double high = offset + shift + viewport()->height() + cacheExtent;
  std::set<int> kept;
  int top = 0;
  for (int p = 0; p < count_ && top <= high; ++p) {
    QWidget* row = liveRow(p);
    // A row known to end above the band is passed by its height alone; one of unknown height must
    // be built to learn where the next row starts.
    if (!row && heights_[p] >= 0 && top + heights_[p] < low) {
      top += heights_[p];
      continue;
    }
    bool built = false;
    if (!row) {
      row = builder_(p, viewport());
      built = true;
    }
    const int height = heights_[p] >= 0 ? heights_[p] : (heights_[p] = measure(row));
    // Above the band after all: a row built just for measuring goes now, while one from live_ is
    // missing from kept and goes in the sweep below.
    if (top + height < low) {
      if (built) delete row;
      top += height;
      continue;
    }
    if (built) live_[p] = row;
    kept.insert(p);
    // From list to viewport coordinates: a top of 500 at offset 450 gives y 50, and a shift of -20
    // moves that to 70.
    row->setGeometry(0, top - offset - shift, width, height);
    row->show();
    top += height;
  }
  for (auto it = live_.begin(); it != live_.end();) {
    if (kept.count(it->first)) {
      ++it;
      continue;
    }
    if (it->second) {
      it->second->hide();
      it->second->deleteLater();
    }
    it = live_.erase(it);
  }
}

void LazyListView::updateRange() {
  double extent = 0;
  int measured = 0;
  // Uses the leading run of known heights without building rows; the rest count at its average.
  // Three known rows of 40 out of ten, in a viewport of 300, give an extent of 400 and a maximum
  // of 100.
  for (; measured < count_ && heights_[measured] >= 0; ++measured) extent += heights_[measured];
  if (measured > 0 && measured < count_) extent += extent / measured * (count_ - measured);
  const int maximum = std::max(0, static_cast<int>(std::ceil(extent)) - viewport()->height());
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  verticalScrollBar()->setRange(0, maximum);
}
