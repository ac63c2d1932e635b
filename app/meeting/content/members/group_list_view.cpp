/*
 * Stacks headers and rows from the callbacks in one column inside a scroll area, and lays a
 * second, separately built copy of the current section's header over it. A rebuild replaces the
 * whole column and then runs the scroll handler, which also runs on each change of the scroll
 * bar's value. That handler picks the current section from the headers' positions, and a resize
 * only places the floating copy again.
 */
#include "app/meeting/content/members/group_list_view.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

GroupListView::GroupListView(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), scroll_(new QScrollArea(this)) {
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
  initSectionData();
}

QWidget* GroupListView::sectionHeader(int section) const {
  for (const auto& s : sections_)
    if (s.index == section) return s.header;
  return nullptr;
}

void GroupListView::initSectionData() {
  const int offset = scroll_->verticalScrollBar()->value();
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  sections_.clear();
  itemCount_ = 0;
  const int count = callbacks_.numberOfSection ? callbacks_.numberOfSection() : 0;
  for (int s = 0; s < count; ++s) {
    // The row count and header callbacks must be set once there is a section; the other two may be
    // empty.
    const int rows = std::max(0, callbacks_.numberOfRowsInSection(s));
    QWidget* header = callbacks_.sectionHeaderBuild(s);
    if (!header) header = new QWidget;
    column->addWidget(header);
    for (int r = 0; r < rows; ++r) {
      QWidget* cell = callbacks_.cellBuild ? callbacks_.cellBuild(s, r) : nullptr;
      column->addWidget(cell ? cell : new QWidget);
    }
    // The range runs from the header's index to the last row's: sections of 3 and 2 rows give 0-3
    // and 4-6, 7 items in all.
    sections_.push_back({s, itemCount_, itemCount_ + rows, header});
    itemCount_ += rows + 1;
  }
  column->addStretch(1);
  // A header's own tap may be what rebuilds the list.
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  scroll_->setWidget(content);
  content_ = content;
  column_ = column;
  content->adjustSize();
  // The bar clamps the old offset to its new range, so a shorter list ends up at its bottom.
  scroll_->verticalScrollBar()->setValue(offset);
  // The first header floats until the list reports where it is.
  dropFloating();
  current_ = sections_.empty() ? std::nullopt : std::optional<int>(0);
  onScroll();
}

void GroupListView::onScroll() {
  const int pixels = scroll_->verticalScrollBar()->value();
  std::optional<int> current;
  int offset = 0;
  if (pixels > 0 && content_) {
    // Layouts place their children lazily; without this, freshly built headers would not yet have
    // their real y.
    content_->layout()->activate();
    for (const auto& s : sections_)
      if (s.header->y() <= pixels) current = s.index;
    if (current && *current + 1 < static_cast<int>(sections_.size())) {
      const QWidget* next = sections_[*current + 1].header;
      const int distance = next->y() - pixels;
      const int height = sections_[*current].header->height();
      // With a 30 high header and the next one 20 below the top edge, the offset is -10, so the
      // two just touch.
      if (distance < height) offset = distance - height;
    }
  }
  floatingOffset_ = offset;
  // The second test builds the copy again after a rebuild dropped it, though the section is the
  // same.
  if (current != current_ || (current && !floating_)) {
    dropFloating();
    current_ = current;
    if (current_) {
      floating_ = callbacks_.sectionHeaderBuild(*current_);
      if (floating_) {
        floating_->setParent(this);
        floating_->setObjectName(QStringLiteral("floatingHeader"));
        floating_->show();
      }
    }
  }
  placeFloating();
}

void GroupListView::dropFloating() {
  if (!floating_) return;
  floating_->hide();
  floating_->setParent(nullptr);
  floating_->deleteLater();
  floating_ = nullptr;
}

void GroupListView::placeFloating() {
  if (!floating_) return;
  const int height = floating_->sizeHint().height();
  // The viewport's width keeps the copy off the vertical scroll bar.
  floating_->setGeometry(0, floatingOffset_, scroll_->viewport()->width(), std::max(1, height));
  floating_->raise();
}

void GroupListView::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  placeFloating();
}
