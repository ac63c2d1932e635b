/*
 * Reports which rows of a scrolled list are in view whenever its vertical scroll bar moves. Each
 * move becomes a notification with the position and viewport height; getScrollIndex finds the row
 * container under the list's widget and checks its rows against that span, and the callback gets
 * the first and last index. FixedExtentRowColumn is such a container, with rows at a fixed step.
 */
#include "app/meeting/extras/gallery/scroll_view_index_widget.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "app/meeting/model/report/meeting_log.h"

namespace {
constexpr char kTag[] = "ScrollViewIndex";
}

// Searches depth first and takes the first container it meets, the element itself included.
ScrollRowContainer* findScrollRowContainer(QObject* element) {
  if (!element) return nullptr;
  if (auto* container = dynamic_cast<ScrollRowContainer*>(element)) return container;
  for (QObject* child : element->children()) {
    if (auto* found = findScrollRowContainer(child)) return found;
  }
  return nullptr;
}

// A result with last at -1 means no row counts as visible: {0, -1} without a container, {row
// count, -1} when no row passes.
std::pair<int64_t, int64_t> getScrollIndex(QObject* element, double start, double end) {
  ScrollRowContainer* container = findScrollRowContainer(element);
  if (!container) {
    MeetingLog::waring(kTag, MeetingContext::video, "no row container under the scrolled list");
    return {0, -1};
  }
  int64_t first = container->estimatedRowCount();
  int64_t last = -1;
  const double inside = kScrollVisibleShare * kScrollRowExtent;
  const double outside = (1 - kScrollVisibleShare) * kScrollRowExtent;
  for (const ScrollRow& row : container->builtRows()) {
    if (!row.layoutOffset) {
      MeetingLog::waring(kTag, MeetingContext::video, "a built row without a layout offset");
      continue;
    }
    const double o = *row.layoutOffset;
    // Take a share of 0.75, an extent of 40 and a view from 100 to 300. A row at 270 counts, as
    // 270 + 30 reaches just 300; one at 90 counts, as 90 + 10 reaches 100; one at 89 does not.
    const bool counts = o >= start ? o + inside <= end : o + outside >= start;
    if (!counts) continue;
    const int64_t i = row.index.value_or(0);
    first = std::min(first, i);
    last = std::max(last, i);
  }
  return {first, last};
}

ScrollViewIndexWidget::ScrollViewIndexWidget(QScrollArea* list, Callback callback, QWidget* parent)
    : QWidget(parent), list_(list), callback_(std::move(callback)) {
  list_->setParent(this);
  QScrollBar* bar = list_->verticalScrollBar();
  QObject::connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
    notify(ScrollNotification::Kind::update);
    // A wheel step or a change from code is an update and an end at once. While the slider is
    // held, the end waits for its release.
    if (!bar->isSliderDown()) notify(ScrollNotification::Kind::end);
  });
  QObject::connect(bar, &QScrollBar::sliderReleased, this,
                   [this] { notify(ScrollNotification::Kind::end); });
}

void ScrollViewIndexWidget::notify(ScrollNotification::Kind kind) {
  ScrollNotification notification;
  notification.kind = kind;
  notification.pixels = list_->verticalScrollBar()->value();
  notification.viewportExtent = list_->viewport()->height();
  _onNotification(notification);
}

void ScrollViewIndexWidget::_onNotification(const ScrollNotification& notification) {
  const double p = notification.pixels;
  const auto [first, last] = getScrollIndex(list_->widget(), p, p + notification.viewportExtent);
  if (callback_) callback_(first, last, notification);
}

FixedExtentRowColumn::FixedExtentRowColumn(double extent, QWidget* parent)
    : QWidget(parent), extent_(extent) {}

int64_t FixedExtentRowColumn::estimatedRowCount() const { return static_cast<int64_t>(rows_.size()); }

std::vector<ScrollRow> FixedExtentRowColumn::builtRows() const {
  std::vector<ScrollRow> out;
  out.reserve(rows_.size());
  // With a top margin of 8 and an extent of 40, row 2 is at 88.
  for (size_t i = 0; i < rows_.size(); ++i)
    out.push_back(ScrollRow{top_ + static_cast<double>(i) * extent_, static_cast<int64_t>(i)});
  return out;
}

void FixedExtentRowColumn::addRow(QWidget* row) {
  row->setParent(this);
  rows_.push_back(row);
  // setParent hides a widget, so the row has to be shown again.
  row->show();
  layoutRows();
  updateGeometry();
}

void FixedExtentRowColumn::clearRows() {
  for (QWidget* row : rows_) delete row;
  rows_.clear();
  updateGeometry();
}

void FixedExtentRowColumn::setMargins(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  layoutRows();
  updateGeometry();
}

QSize FixedExtentRowColumn::sizeHint() const {
  int width = 0;
  for (QWidget* row : rows_) width = std::max(width, row->sizeHint().width());
  return QSize(left_ + width + right_,
               top_ + static_cast<int>(extent_ * static_cast<double>(rows_.size())) + bottom_);
}

void FixedExtentRowColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutRows();
}

void FixedExtentRowColumn::layoutRows() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    QWidget* row = rows_[i];
    // A row without a valid size hint keeps its current size.
    const QSize hint = row->sizeHint().isValid() ? row->sizeHint() : row->size();
    // Rows are centred between the margins; one too wide for them starts at the left margin.
    const int x = left_ + std::max(0, (width() - left_ - right_ - hint.width()) / 2);
    row->setGeometry(x, top_ + static_cast<int>(extent_ * static_cast<double>(i)), hint.width(),
                     hint.height());
  }
}
