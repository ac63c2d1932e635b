// Text selection of the card view inside the selection areas of its tree:
// press and drag select the texts between, a secondary press selects the
// word under the pointer (unless it lies in the selection) and opens the
// area's menu, the copy shortcut goes to the area.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "app/im/card_views/dc_card_view.h"

namespace {

// A point on a part that has been scrolled out of sight doesn't count, because `clip` must hold it
// too. `roundClip` is not consulted, so a corner hidden by rounding still counts as the view.
bool contains(const DCPlacedView& v, const QPointF& p) {
  return v.rect.contains(p) && (!v.clip || v.clip->contains(p));
}

}  // namespace

// Depends on `placed_` listing parents before their children: the area's subtree is the unbroken
// run of deeper entries after it, so the scan ends at the first entry no deeper than the area.
// `area` is only compared by address, so a pointer to a view that is no longer placed gives an
// empty list.
std::vector<size_t> DCCardView::areaTexts(const DCViewNode* area) const {
  std::vector<size_t> out;
  size_t start = placed_.size();
  for (size_t i = 0; i < placed_.size(); ++i) {
    if (placed_[i].node == area && !placed_[i].isBackground) {
      start = i;
      break;
    }
  }
  if (start == placed_.size()) return out;
  const int depth = placed_[start].depth;
  // Depth of the excluded view whose subtree is being skipped, or -1. With an excluded view at
  // depth 4, the entries at 5 and 6 after it are passed over; the next one at depth 4 or less ends
  // the skip and is tested for exclusion itself.
  int excludedBelow = -1;
  for (size_t i = start + 1; i < placed_.size() && placed_[i].depth > depth; ++i) {
    const DCPlacedView& v = placed_[i];
    if (excludedBelow >= 0 && v.depth > excludedBelow) continue;
    excludedBelow = -1;
    if (v.node->excludeFromSelection) {
      excludedBelow = v.depth;
      continue;
    }
    if (v.text && !v.isBackground) out.push_back(i);
  }
  return out;
}

// Gives a null view only when the area has no texts. Any other point, even outside the area, maps
// to some text position, which lets a drag go on beyond the area's edges.
DCCardView::TextPoint DCCardView::textPointAt(const DCViewNode* area, const QPointF& point) const {
  const auto texts = areaTexts(area);
  if (texts.empty()) return {};
  // The text under the point; else, on the point's row, the nearest text
  // that starts left of it, or the row's first text when the point lies
  // left of them all (a position on its line, before its first character).
  const DCPlacedView* row = nullptr;
  // The last text in paint order that starts at or above the point, used when the point lies on no
  // text's row.
  const DCPlacedView* before = nullptr;
  for (size_t i : texts) {
    const DCPlacedView& v = placed_[i];
    if (contains(v, point)) {
      row = &v;
      break;
    }
    if (point.y() >= v.rect.top() && point.y() < v.rect.bottom()) {
      const bool leftOf = v.rect.left() <= point.x();
      const bool rowLeftOf = row && row->rect.left() <= point.x();
      // With texts starting at x 10, 100 and 200 and the point at x 150, `row` goes from the first
      // to the second and stays there. With the point at x 5, the text at 10 is kept.
      if (!row || (leftOf && (!rowLeftOf || v.rect.left() > row->rect.left())) ||
          (!leftOf && !rowLeftOf && v.rect.left() < row->rect.left()))
        row = &v;
    }
    if (v.rect.top() <= point.y()) before = &v;
  }
  if (row) {
    const int at = DCRichTextLayout::positionAt(*row->text, row->rect.width(),
                                                point.x() - row->rect.x(),
                                                point.y() - row->rect.y());
    // Right of the box the position is the end of the whole text, not of the line at that height.
    const bool pastEnd = point.x() > row->rect.right();
    return {row->node, pastEnd ? DCRichTextLayout::textLength(*row->text) : at};
  }
  // Above every text the point means the start of the first one; in a gap or below them, the end
  // of the text before it.
  if (!before) return {placed_[texts.front()].node, 0};
  return {before->node, DCRichTextLayout::textLength(*before->text)};
}

// Works out the part of one text between anchor and focus, whichever comes first. With the anchor
// at position 3 of the third text and the focus at position 5 of the first, the ends are swapped:
// the first text is selected from 5 to its end, the second whole, the third from 0 to 3.
std::optional<std::pair<int, int>> DCCardView::rangeIn(size_t index) const {
  if (!selection_ || selection_->anchor == selection_->focus) return std::nullopt;
  const auto texts = areaTexts(selection_->areaNode);
  auto order = [&](const DCViewNode* node) -> int {
    for (size_t k = 0; k < texts.size(); ++k) {
      if (placed_[texts[k]].node == node) return static_cast<int>(k);
    }
    return -1;
  };
  TextPoint a = selection_->anchor, b = selection_->focus;
  int ia = order(a.view), ib = order(b.view);
  // An end whose view is no longer among the area's texts leaves nothing selected.
  if (ia < 0 || ib < 0) return std::nullopt;
  if (ib < ia || (ia == ib && b.position < a.position)) {
    std::swap(a, b);
    std::swap(ia, ib);
  }
  const int me = order(placed_[index].node);
  if (me < ia || me > ib) return std::nullopt;
  const int length = DCRichTextLayout::textLength(*placed_[index].text);
  const int from = me == ia ? a.position : 0;
  const int to = me == ib ? b.position : length;
  // A text touched only at its edge has no range, such as the first text when the selection starts
  // at its very end.
  if (from >= to) return std::nullopt;
  return std::pair<int, int>{from, to};
}

// Joins the selected parts in reading order with no separator between texts. A live view may
// supply its own content for its range. A collapsed selection yields none, not an empty string.
std::optional<std::string> DCCardView::selectionContent() const {
  if (!selection_) return std::nullopt;
  std::string out;
  for (size_t i : areaTexts(selection_->areaNode)) {
    const auto range = rangeIn(i);
    if (!range) continue;
    const DCPlacedView& v = placed_[i];
    std::optional<std::string> own;
    if (v.node->live) own = v.node->live->selectedContent(range->first, range->second);
    out += own ? *own : DCRichTextLayout::selectedText(*v.text, range->first, range->second);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

void DCCardView::setSelection(TextPoint anchor, TextPoint focus) {
  if (!selection_) return;
  selection_->anchor = anchor;
  selection_->focus = focus;
  auto text = selectionContent();
  // Repaints before the comparison below, since the ends can move while the selected text stays
  // equal, as from one "a" to another.
  update();
  if (text == selection_->text) return;
  // Stored before the area is told, so a call back into `setSelection` compares with the new text.
  selection_->text = text;
  // The area may rebuild the card from what it hears.
  auto area = selection_->area;
  area->onSelectionChanged(text);
}

void DCCardView::selectAllIn(const DCViewNode* area) {
  ensureLayout();
  if (areaTexts(area).empty()) return;
  std::shared_ptr<DCTextSelectionArea> owner = area->textSelection;
  // Selecting all starts from nothing: the area hears the old selection
  // cleared before it hears the whole one (its pending select-all ends there).
  dropSelection();
  // The area's handler may have changed the card, so the layout and the texts are looked up again
  // before any node is read.
  ensureLayout();
  const auto texts = areaTexts(area);
  if (texts.empty()) return;
  selection_ = TextSelection{owner, area};
  const DCPlacedView& last = placed_[texts.back()];
  setSelection({placed_[texts.front()].node, 0},
               {last.node, DCRichTextLayout::textLength(*last.text)});
}

void DCCardView::dropSelection() {
  if (!selection_) return;
  auto area = selection_->area;
  const bool had = selection_->text.has_value();
  // Cleared before the area is told, so a nested `clearSelection` finds nothing to do. The area
  // hears of it only if there was selected content; a plain click leaves none.
  selection_.reset();
  update();
  if (had) area->onSelectionChanged(std::nullopt);
}

void DCCardView::hookSelectionAreas() {
  // A selection whose views went away (a rebuilt card) is over.
  if (selection_) {
    const bool alive = std::any_of(placed_.begin(), placed_.end(), [this](const DCPlacedView& v) {
      return v.node == selection_->areaNode;
    });
    // Ends without telling the area, unlike `dropSelection`.
    if (!alive) selection_.reset();
  }
  QPointer<DCCardView> self(this);
  bool any = false;
  for (const auto& v : placed_) {
    if (!v.node->textSelection) continue;
    any = true;
    const DCViewNode* node = v.node;
    // The area can keep these callbacks longer than the widget or the view lives: `self` turns
    // null with the widget, and `selectAllIn` looks `node` up by address before reading it.
    v.node->textSelection->selectAll = [self, node] {
      if (self) self->selectAllIn(node);
    };
    v.node->textSelection->clearSelection = [self] {
      if (self) self->dropSelection();
    };
  }
  // Copy and select-all arrive as key events, which need focus. A policy already set is left as it
  // is.
  if (any && focusPolicy() == Qt::NoFocus) setFocusPolicy(Qt::ClickFocus);
}

bool DCCardView::selectionPress(QMouseEvent* event) {
  ensureLayout();
  const QPointF at = event->position();
  const DCPlacedView* areaView = nullptr;
  for (const auto& v : placed_) {
    // The last match wins; as children follow their parents, that is the innermost area.
    if (v.node->textSelection && contains(v, at)) areaView = &v;
  }
  const QPointF inWindow = mapTo(window(), at.toPoint());
  if (event->button() == Qt::RightButton) {
    // The piece under the pointer becomes the card's menu target first.
    for (const auto& v : placed_) {
      if (!v.text || !contains(v, at)) continue;
      if (auto* piece = DCRichTextLayout::pieceAt(*v.text, v.rect.width(), at.x() - v.rect.x(),
                                                  at.y() - v.rect.y());
          piece && piece->onSecondaryPress) {
        piece->onSecondaryPress();
      }
    }
    if (!areaView) return false;
    auto area = areaView->node->textSelection;
    area->onPointerDown(2, inWindow);
    const TextPoint hit = textPointAt(areaView->node, at);
    bool inside = false;
    if (selection_ && selection_->areaNode == areaView->node) {
      for (size_t i : areaTexts(areaView->node)) {
        const auto range = rangeIn(i);
        // Both ends count as inside: with 3 to 8 selected, a press at position 8 keeps the
        // selection.
        if (range && placed_[i].node == hit.view && hit.position >= range->first &&
            hit.position <= range->second)
          inside = true;
      }
    }
    if (!inside && hit.view) {
      // The word under the pointer, as a secondary click selects it.
      for (const auto& v : placed_) {
        if (v.node != hit.view || !v.text) continue;
        const QString text = QString::fromStdString(DCRichTextLayout::displayText(*v.text));
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
        words.setPosition(std::clamp<int>(hit.position, 0, static_cast<int>(text.size())));
        // In "hello world", position 8 goes back to 6 and on to 11, selecting "world". Position 5
        // is already a boundary, so it selects the space from 5 to 6. At the very end there is no
        // next boundary and nothing new is selected.
        const auto start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
        words.setPosition(static_cast<int>(start));
        const auto end = words.toNextBoundary();
        if (start >= 0 && end > start) {
          if (!selection_ || selection_->areaNode != areaView->node)
            selection_ = TextSelection{area, areaView->node};
          setSelection({hit.view, static_cast<int>(start)}, {hit.view, static_cast<int>(end)});
        }
        break;
      }
    }
    area->onContextMenu();
    return true;
  }
  if (!areaView) {
    dropSelection();
    return false;
  }
  auto area = areaView->node->textSelection;
  // There is one selection per card, so a press in another area clears the old one, and its area
  // hears so.
  if (selection_ && selection_->areaNode != areaView->node) dropSelection();
  area->onPointerDown(1, inWindow);
  // A selection already in this area is reused with its stored text, so collapsing it below
  // reports the clearing to the area.
  if (!selection_) selection_ = TextSelection{area, areaView->node};
  const TextPoint hit = textPointAt(areaView->node, at);
  setSelection(hit, hit);
  selection_->dragging = true;
  // Not taken even though a selection has started: the press may still end as a tap.
  return false;
}

bool DCCardView::selectionMove(QMouseEvent* event) {
  if (!selection_ || !selection_->dragging || !(event->buttons() & Qt::LeftButton)) return false;
  ensureLayout();
  // The anchor stays put and only the focus follows the pointer, so the drag may run backwards
  // past the anchor.
  setSelection(selection_->anchor, textPointAt(selection_->areaNode, event->position()));
  return true;
}

bool DCCardView::selectionRelease(QMouseEvent* event) {
  ensureLayout();
  const QPointF at = event->position();
  const QPointF inWindow = mapTo(window(), at.toPoint());
  if (event->button() == Qt::RightButton) {
    for (const auto& v : placed_) {
      if (v.node->textSelection && contains(v, at)) {
        v.node->textSelection->onPointerUp(2, inWindow);
        return true;
      }
    }
    return false;
  }
  if (!selection_ || !selection_->dragging) return false;
  selection_->dragging = false;
  // Read before `onPointerUp`, whose handler may change the selection. A press and release at one
  // position returns false, leaving the release free to act as a tap.
  const bool dragged = selection_->anchor != selection_->focus;
  auto area = selection_->area;
  area->onPointerUp(1, inWindow);
  return dragged;
}

void DCCardView::paintSelection(QPainter& p) const {
  if (!selection_) return;
  const QColor color = QColor::fromRgba(selection_->area->highlight);
  for (size_t i : areaTexts(selection_->areaNode)) {
    const auto range = rangeIn(i);
    if (!range) continue;
    const DCPlacedView& v = placed_[i];
    // The rectangles are relative to the text's own box and are shifted to where it lies in the
    // card.
    for (const QRectF& r :
         DCRichTextLayout::selectionRects(*v.text, v.rect.width(), range->first, range->second))
      p.fillRect(r.translated(v.rect.topLeft()), color);
  }
}

void DCCardView::keyPressEvent(QKeyEvent* event) {
  if (selection_ && event->matches(QKeySequence::Copy)) {
    auto area = selection_->area;
    area->onCopy();
    event->accept();
    return;
  }
  if (selection_ && event->matches(QKeySequence::SelectAll)) {
    selectAllIn(selection_->areaNode);
    event->accept();
    return;
  }
  // Enter and Space tap the control that holds the focus.
  const int key = event->key();
  // Repeats from a held key are ignored, so holding it taps once.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
      !event->isAutoRepeat()) {
    if (const DCViewNode* control = focused(); control && control->onTap) {
      // The tap may rebuild the card and replace this tree.
      const auto tap = control->onTap;
      event->accept();
      tap();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}
