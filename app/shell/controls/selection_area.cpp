/*
 * Turns mouse and key input into selection events for the registered participants, and gathers
 * their contents for the clipboard. A pointer selection clears everyone, places the start edge
 * once and then sends the end edge again on each move. endHolder_ remembers the participant where
 * the end edge landed, and key extensions go on from there. Reading order is worked out from
 * screen positions at each use, so layout changes need no notice.
 */
#include "app/shell/controls/selection_area.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

// A widget gets key events only while it has focus; this policy accepts it by click and by Tab.
SelectionArea::SelectionArea(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

SelectionArea::~SelectionArea() {
  // Participants unregister while they die: let them do it while the area is whole.
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Left to the QWidget destructor, the children would die after selectables_ and call remove() on
  // a destroyed vector.
  qDeleteAll(children);
  selectables_.clear();
}

void SelectionArea::add(Selectable* selectable) {
  // A second entry would receive each event twice and put its text into the copy twice.
  if (std::find(selectables_.begin(), selectables_.end(), selectable) == selectables_.end()) {
    selectables_.push_back(selectable);
  }
}

void SelectionArea::remove(Selectable* selectable) {
  std::erase(selectables_, selectable);
  // extendByLine dereferences endHolder_, so it must not outlive the registration.
  if (endHolder_ == selectable) endHolder_ = nullptr;
}

// Global coordinates make participants with different parents comparable.
QRectF SelectionArea::globalRect(Selectable* selectable) const {
  QWidget* w = selectable->selectableWidget();
  return QRectF(w->mapToGlobal(QPointF(0, 0)), QSizeF(w->size()));
}

// Sorts by top, cuts the result into lines and sorts each line by left. With height 20, A at top 0
// and left 50, B at top 5 and left 0, and C at top 30 give the order B, A, C: the first line
// reaches down to 20, which takes in B but not C.
std::vector<Selectable*> SelectionArea::selectablesInReadingOrder() const {
  std::vector<std::pair<QRectF, Selectable*>> items;
  for (Selectable* s : selectables_) items.emplace_back(globalRect(s), s);
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first.top() < b.first.top(); });
  std::vector<Selectable*> ordered;
  size_t lineStart = 0;
  while (lineStart < items.size()) {
    // A line: everything starting above the bottom of its first item.
    const double lineBottom = items[lineStart].first.bottom();
    // The first item belongs to its line unconditionally, so the loop advances even when that item
    // has no height.
    size_t lineEnd = lineStart + 1;
    while (lineEnd < items.size() && items[lineEnd].first.top() < lineBottom) ++lineEnd;
    std::stable_sort(items.begin() + lineStart, items.begin() + lineEnd,
                     [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
    for (size_t i = lineStart; i < lineEnd; ++i) ordered.push_back(items[i].second);
    lineStart = lineEnd;
  }
  return ordered;
}

void SelectionArea::dispatchToAll(const SelectionEvent& event) {
  // Iterates over a copy, since add() or remove() during a dispatch would invalidate the iterators
  // of selectables_.
  const auto snapshot = selectables_;
  for (Selectable* s : snapshot) s->dispatchSelectionEvent(event);
}

void SelectionArea::startSelection(QPointF globalPosition) {
  dispatchToAll(SelectionEvent::clear());
  // Every participant places both edges by the drag-offset rule, so the ones
  // between the two edges in reading order end up wholly selected.
  dispatchToAll(SelectionEvent::startEdgeUpdate(globalPosition));
  dispatchEndEdge(globalPosition);
}

void SelectionArea::extendSelection(QPointF globalPosition) { dispatchEndEdge(globalPosition); }

// Sends the end edge to every participant without stopping at the one that holds it, because those
// before and after must adjust their selection too. The holder is the one answering end, else the
// last that the edge has passed, else the first. Answers of next, next, previous mean a point in
// the gap after the second, which becomes the holder.
void SelectionArea::dispatchEndEdge(QPointF globalPosition) {
  const auto ordered = selectablesInReadingOrder();
  Selectable* holder = nullptr;
  Selectable* lastBefore = nullptr;
  for (Selectable* s : ordered) {
    const SelectionResult r =
        s->dispatchSelectionEvent(SelectionEvent::endEdgeUpdate(globalPosition));
    if (r == SelectionResult::end) holder = s;
    if (r == SelectionResult::next) lastBefore = s;
  }
  endHolder_ = holder ? holder : lastBefore ? lastBefore : (ordered.empty() ? nullptr : ordered[0]);
}

void SelectionArea::selectWordAt(QPointF globalPosition) {
  const auto snapshot = selectables_;
  endHolder_ = nullptr;
  for (Selectable* s : snapshot) {
    bool hit = false;
    QWidget* w = s->selectableWidget();
    // Bounding boxes are in the participant's coordinates, so the point is mapped before the test.
    const QPointF local = w->mapFromGlobal(globalPosition);
    for (const QRectF& box : s->boundingBoxes()) hit = hit || box.contains(local);
    if (hit) {
      s->dispatchSelectionEvent(SelectionEvent::selectWord(globalPosition));
      endHolder_ = s;
    } else {
      // Whoever isn't hit is cleared, so a double-click on empty space removes the whole selection
      // and leaves no holder.
      s->dispatchSelectionEvent(SelectionEvent::clear());
    }
  }
}

void SelectionArea::selectAll() {
  dispatchToAll(SelectionEvent::selectAll());
  const auto ordered = selectablesInReadingOrder();
  endHolder_ = ordered.empty() ? nullptr : ordered.back();
}

void SelectionArea::clearSelection() {
  dispatchToAll(SelectionEvent::clear());
  endHolder_ = nullptr;
}

void SelectionArea::extend(const SelectionEvent& event, bool forward) {
  const auto ordered = selectablesInReadingOrder();
  if (ordered.empty()) return;
  // Without a holder the search fails, and the extension enters at the first participant going
  // forward or at the last going back.
  auto it = std::find(ordered.begin(), ordered.end(), endHolder_);
  size_t i = it != ordered.end() ? static_cast<size_t>(it - ordered.begin())
             : forward           ? 0
                                 : ordered.size() - 1;
  // A participant that the edge leaves answers next or previous; the edge then
  // moves on into its neighbour.
  for (;;) {
    // The same event goes to each neighbour in turn. If the first of three answers next and the
    // second answers end, the second becomes the holder. At either end of the order there is no
    // neighbour, and the edge stays where it is.
    const SelectionResult r = ordered[i]->dispatchSelectionEvent(event);
    if (r == SelectionResult::next && i + 1 < ordered.size()) {
      ++i;
    } else if (r == SelectionResult::previous && i > 0) {
      --i;
    } else {
      break;
    }
  }
  endHolder_ = ordered[i];
}

void SelectionArea::extendByUnit(bool forward) {
  extend(SelectionEvent::granularlyExtend(forward, /*isEnd=*/true), forward);
}

void SelectionArea::extendByLine(bool forward) {
  // Moving by line aims at the horizontal position of the current end edge; without one, the left
  // side of the area serves.
  double dx = mapToGlobal(QPointF(0, 0)).x();
  if (endHolder_) {
    if (const auto& end = endHolder_->value().endSelectionPoint) {
      dx = endHolder_->selectableWidget()->mapToGlobal(end->localPosition).x();
    }
  }
  extend(SelectionEvent::directionallyExtend(
             dx, /*isEnd=*/true,
             forward ? SelectionExtendDirection::nextLine : SelectionExtendDirection::previousLine),
         forward);
}

bool SelectionArea::hasSelection() const {
  return std::any_of(selectables_.begin(), selectables_.end(),
                     [](Selectable* s) { return s->value().hasSelection(); });
}

std::string SelectionArea::selectedText() const {
  std::string text;
  for (Selectable* s : selectablesInReadingOrder()) {
    // Contents are joined with no separator, even between lines.
    if (auto content = s->getSelectedContent()) text += content->plainText;
  }
  return text;
}

void SelectionArea::copySelection() const {
  const std::string text = selectedText();
  if (text.empty()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void SelectionArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPointF global = event->globalPosition();
  if (event->modifiers() & Qt::ShiftModifier) {
    // Extending sends no clear and no start edge, so the selection keeps its earlier start.
    extendSelection(global);
  } else {
    startSelection(global);
  }
  dragging_ = true;
  event->accept();
}

void SelectionArea::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  extendSelection(event->globalPosition());
  event->accept();
}

void SelectionArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void SelectionArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  selectWordAt(event->globalPosition());
  // Ends any drag, so moving the mouse before the button is released doesn't change the selected
  // word.
  dragging_ = false;
  event->accept();
}

void SelectionArea::keyPressEvent(QKeyEvent* event) {
  // matches() compares with the platform's own shortcuts, so the actual keys vary by system.
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    copySelection();
  } else if (event->matches(QKeySequence::SelectNextChar)) {
    extendByUnit(true);
  } else if (event->matches(QKeySequence::SelectPreviousChar)) {
    extendByUnit(false);
  } else if (event->matches(QKeySequence::SelectNextLine)) {
    extendByLine(true);
  } else if (event->matches(QKeySequence::SelectPreviousLine)) {
    extendByLine(false);
  } else {
    // The base class ignores the event, which lets unhandled keys travel on to the parent widget.
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}
