/*
 * Lays a set of child widgets out in a line or a grid and lets the user move one by dragging it
 * with the left button. The cells' mouse events pass through the container's event filter: a press
 * records the cell, moves decide whether it is a drag, and the release finds the nearest cell and
 * hands both positions to _onReorder. The cell list and the shared order vector are permuted
 * together, so a later container given the same vector starts in the arrangement left here.
 */
#include "app/im/cards/custom_reorderable_container.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMouseEvent>
#include <algorithm>
#include <map>

CustomReorderableContainer::CustomReorderableContainer(std::string key,
                                                       std::vector<QWidget*> children,
                                                       std::string direction, QMargins padding,
                                                       std::string mode, int maxCount, Order order,
                                                       QWidget* parent)
    : QWidget(parent),
      key_(std::move(key)),
      order_(order ? std::move(order) : std::make_shared<std::vector<int>>()),
      direction_(std::move(direction)),
      mode_(std::move(mode)),
      maxCount_(std::max(1, maxCount)) {
  setContentsMargins(padding);
  // The order an earlier container of the state left, when it held these cells.
  if (order_->size() != children.size()) {
    // With another number of cells the kept positions could point past the children, so the order
    // restarts as 0, 1, 2 and so on. The vector is changed in place, so its other holders see the
    // reset too.
    order_->resize(children.size());
    for (size_t i = 0; i < order_->size(); ++i) (*order_)[i] = static_cast<int>(i);
  }
  // With children A, B, C and the order {2, 0, 1} the cells show as C, A, B.
  for (int i : *order_) children_.push_back(children[i]);
  for (QWidget* cell : children_) {
    cell->setParent(this);
    cell->installEventFilter(this);
    cell->setCursor(Qt::OpenHandCursor);
  }
  relayout();
}

CustomReorderableContainer::~CustomReorderableContainer() = default;

void CustomReorderableContainer::relayout() {
  // setLayout does not replace a layout the widget already has, so the old one goes first. The
  // cells survive this, as they belong to the container and not to the layout.
  delete layout();
  const bool horizontal = direction_ == "horizontal";
  if (mode_ == "flex") {
    auto* box = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (QWidget* cell : children_) box->addWidget(cell);
    box->addStretch();
    setLayout(box);
  } else {
    // Runs of exactly maxCount cells along the direction.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (size_t i = 0; i < children_.size(); ++i) {
      // With maxCount_ 3, the cell at index 5 has run 1 and place 2: row 1, column 2 when
      // horizontal, otherwise row 2, column 1.
      const int run = static_cast<int>(i) / maxCount_, at = static_cast<int>(i) % maxCount_;
      if (horizontal)
        grid->addWidget(children_[i], run, at);
      else
        grid->addWidget(children_[i], at, run);
    }
    setLayout(grid);
  }
  layout()->activate();
}

// newIndex counts after the removal: moving 0 to 2 in A, B, C gives B, C, A.
void CustomReorderableContainer::_onReorder(int oldIndex, int newIndex) {
  const int n = static_cast<int>(children_.size());
  if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex >= n || oldIndex == newIndex)
    return;
  auto& order = *order_;
  QWidget* moved = children_[oldIndex];
  const int first = order[oldIndex];
  children_.erase(children_.begin() + oldIndex);
  order.erase(order.begin() + oldIndex);
  children_.insert(children_.begin() + newIndex, moved);
  order.insert(order.begin() + newIndex, first);
  relayout();
  update();
}

// Gives -1 without cells, which _onReorder ignores; of two equally near cells the lower index
// wins.
int CustomReorderableContainer::indexAt(const QPoint& point) const {
  int best = -1;
  double bestDistance = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    const QPoint centre = children_[i]->geometry().center();
    const double d = std::hypot(centre.x() - point.x(), centre.y() - point.y());
    if (best < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

bool CustomReorderableContainer::eventFilter(QObject* watched, QEvent* event) {
  auto* cell = qobject_cast<QWidget*>(watched);
  if (!cell) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      dragged_ = cell;
      pressAt_ = cell->mapTo(this, e->position().toPoint());
      dragging_ = false;
      return false;
    }
    case QEvent::MouseMove: {
      if (!dragged_) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint at = cell->mapTo(this, e->position().toPoint());
      // Once set, the flag stays until the release, even if the pointer comes back to where it
      // started.
      if ((at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) dragging_ = true;
      if (dragging_) dragged_->setCursor(Qt::ClosedHandCursor);
      return dragging_;
    }
    case QEvent::MouseButtonRelease: {
      if (!dragged_) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint at = cell->mapTo(this, e->position().toPoint());
      QWidget* moved = dragged_;
      const bool wasDragging = dragging_;
      dragged_ = nullptr;
      dragging_ = false;
      moved->setCursor(Qt::OpenHandCursor);
      // A release without a drag goes on to the cell, so a plain click still works there.
      if (!wasDragging) return false;
      const auto from = std::find(children_.begin(), children_.end(), moved) - children_.begin();
      _onReorder(static_cast<int>(from), indexAt(at));
      return true;
    }
    default:
      return false;
  }
}
