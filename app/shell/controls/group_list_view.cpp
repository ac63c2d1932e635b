/*
 * Shows sections as one flat lazy list and keeps a second copy of the current section's header
 * floating over it. initSectionData lays the sections out on list positions. A scroll notification
 * then moves current_ and next_, works out how far the next header pushes the floating one, and
 * sends that offset through offsetStream_ to onOffset and showFloating. The push is measured on
 * live rows, so an update sets sections, rows and floating header in that order and measures again
 * from a timer.
 */
#include "app/shell/controls/group_list_view.h"

#include <QResizeEvent>

#include "app/shell/controls/no_shadow_scroll_behavior.h"

namespace {

// Keeps a header row findable and sized as its content.
class HeaderRow : public QWidget {
 public:
  HeaderRow(const ChildBuilder& header, QWidget* parent) : QWidget(parent) {
    child_ = header ? header(this) : nullptr;
    if (child_) child_->setParent(this);
  }
  QSize sizeHint() const override {
    return QSize(child_ ? child_->sizeHint().width() : 0, naturalHeight());
  }
  bool hasHeightForWidth() const override { return child_ && child_->hasHeightForWidth(); }
  int heightForWidth(int width) const override {
    return child_ ? child_->heightForWidth(width) : 0;
  }
  // Content that wraps is measured at the current width, so the width has to be set before the
  // height is asked.
  int naturalHeight() const {
    if (!child_) return 0;
    if (child_->hasHeightForWidth()) return child_->heightForWidth(width());
    return std::max(child_->minimumHeight(), child_->sizeHint().height());
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (child_) child_->setGeometry(rect());
  }

 private:
  QWidget* child_;
};

int heightOf(QWidget* view) {
  if (auto* header = dynamic_cast<HeaderRow*>(view)) return header->naturalHeight();
  if (view->hasHeightForWidth()) return view->heightForWidth(view->width());
  return std::max(view->minimumHeight(), view->sizeHint().height());
}

}  // namespace

_GroupListViewState* GroupListView::createState(QWidget* parent) const {
  return new _GroupListViewState(*this, parent);
}

_GroupListViewState::_GroupListViewState(GroupListView widget, QWidget* parent)
    : QWidget(parent),
      widget_(std::move(widget)),
      list_(new LazyListView(this)),
      clock_(ControlClock::current()) {
  NoShadowScrollBehavior::apply(list_);
  scrollController_.attach(list_);
  offsetStream_.add([this](double offset) { onOffset(offset); });
  list_->onScrollNotification = [this](ScrollNotificationKind kind) {
    if (kind == ScrollNotificationKind::end) offsetStream_.notify(floatingOffset_);
    _listViewNotificationCallback();
  };
  initSectionData();
  list_->setRows(itemCount_, [this](int p, QWidget* parent) { return _itemBuilder(p, parent); });
  showFloating(shownOffset_);
}

_GroupListViewState::~_GroupListViewState() {
  // Pending timers and the list's callback hold `this`, and the list, being a child, is deleted by
  // QWidget only after these members are gone.
  for (ControlClock::TimerId id : frameCallbacks_) clock_.cancelTimer(id);
  offsetStream_.clear();
  list_->onScrollNotification = nullptr;
}

void _GroupListViewState::didUpdateWidget(GroupListView widget) {
  widget_ = std::move(widget);
  initSectionData();
  list_->setRows(itemCount_, [this](int p, QWidget* parent) { return _itemBuilder(p, parent); });
  showFloating(shownOffset_);
  afterNextFrame([this] { _listViewNotificationCallback(); });
}

void _GroupListViewState::updateWidget(GroupListView widget, const PreviousRow& previous) {
  const std::vector<_SectionModel> old = sections_;
  widget_ = std::move(widget);
  initSectionData();
  const auto oldSection = [&](int index) -> const _SectionModel* {
    for (const _SectionModel& before : old)
      if (before.index == index) return &before;
    return nullptr;
  };
  // A kept header keeps its version, so that its floating copy stays too.
  for (_SectionModel& section : sections_) {
    const auto was = previous ? previous(section.index, -1) : std::nullopt;
    const _SectionModel* before = was && was->second == -1 ? oldSection(was->first) : nullptr;
    if (before) section.headerVersion = before->headerVersion;
  }
  // Positions grow in step with the sections: the search goes on from the
  // last section found, so the whole list costs one pass.
  std::size_t at = 0;
  list_->updateRows(
      itemCount_, [this](int p, QWidget* parent) { return _itemBuilder(p, parent); },
      [&](int position) -> std::optional<int> {
        if (!previous) return std::nullopt;
        if (at >= sections_.size() || position < sections_[at].start) at = 0;
        while (at < sections_.size() && position > sections_[at].end) ++at;
        if (at >= sections_.size()) return std::nullopt;
        const _SectionModel& section = sections_[at];
        const int row = position - section.start - 1;
        const auto was = previous(section.index, row);
        // A header can take over only a header's view, and a row only a row's; otherwise the
        // position is built anew.
        if (!was || was->second < -1 || (row < 0) != (was->second < 0)) return std::nullopt;
        const _SectionModel* before = oldSection(was->first);
        // An old row beyond the old section's end is refused. If new row 1 of section 0 was row 0
        // before, position 2 maps to old position 0 + 1 + 0 = 1.
        if (!before || before->start + 1 + was->second > before->end) return std::nullopt;
        return before->start + 1 + was->second;
      });
  showFloating(shownOffset_);
  afterNextFrame([this] { _listViewNotificationCallback(); });
}

// Each section takes one position for its header plus its rows: with 2 and 3 rows, section 0 spans
// 0 to 2, section 1 spans 3 to 6, and itemCount_ is 7. Negative counts are taken as 0.
void _GroupListViewState::initSectionData() {
  const std::optional<int> keep = current_;
  itemCount_ = 0;
  sections_.clear();
  current_.reset();
  next_.reset();
  const int count = widget_.numberOfSection ? std::max(0, widget_.numberOfSection()) : 0;
  for (int s = 0; s < count; ++s) {
    const int rows =
        widget_.numberOfRowsInSection ? std::max(0, widget_.numberOfRowsInSection(s)) : 0;
    _SectionModel section;
    section.index = s;
    section.start = itemCount_;
    section.end = itemCount_ + rows;
    section.header = widget_.sectionHeaderBuild ? widget_.sectionHeaderBuild(s) : ChildBuilder();
    section.headerVersion = ++headerVersions_;
    // The section with the same index stays current, or the first when none was. If that index is
    // gone, none is current until _scrollingUp picks one.
    if (s == keep.value_or(0)) current_ = s;
    sections_.push_back(std::move(section));
    itemCount_ += rows + 1;
  }
  if (current_ && *current_ + 1 < static_cast<int>(sections_.size())) next_ = *current_ + 1;
}

QWidget* _GroupListViewState::_itemBuilder(int position, QWidget* parent) {
  for (const _SectionModel& section : sections_) {
    if (position < section.start || position > section.end) continue;
    if (position == section.start) return new HeaderRow(section.header, parent);
    QWidget* cell = widget_.cellBuild
                        ? widget_.cellBuild(section.index, position - section.start - 1, parent)
                        : nullptr;
    if (cell) {
      cell->setParent(parent);
      return cell;
    }
    break;
  }
  auto* empty = new QWidget(parent);
  empty->setFixedHeight(0);
  return empty;
}

// The pointer holds until sections_ is next rebuilt. An absent or out-of-range index gives null,
// which the callers test.
_SectionModel* _GroupListViewState::sectionAt(std::optional<int> index) {
  if (!index || *index < 0 || *index >= static_cast<int>(sections_.size())) return nullptr;
  return &sections_[*index];
}

// Besides telling whether the header's row is live, this stores its height, which
// _calculateOffsetY still uses after the row has scrolled away.
bool _GroupListViewState::_isSectionHeaderRender(_SectionModel* section) {
  if (!section) return false;
  QWidget* row = list_->liveRow(section->start);
  if (!row) return false;
  section->headerHeight = row->height();
  return true;
}

// A header with no live row is placed at the list's bottom edge, so it does not count as scrolled
// past the top.
double _GroupListViewState::_findRenderObjectOffsetY(_SectionModel* section) {
  if (!section) return list_->height();
  auto box = list_->liveRowBox(section->start);
  if (!box) return list_->height();
  section->headerHeight = box->height();
  return box->top();
}

void _GroupListViewState::_listViewNotificationCallback() {
  const double pixels = scrollController_.offset();
  // At the top the real header row is in its place, so no copy floats: without a current section
  // showFloating deletes it.
  if (pixels <= 0) {
    current_.reset();
    offsetStream_.notify(0);
    return;
  }
  // An unchanged offset counts as scrolling up, so the pass after an update also fills in a
  // missing current section.
  if (pixels >= lastScrollOffset_) {
    _scrollingUp();
  } else {
    _scrollingDown();
  }
  _calculateOffsetY();
  lastScrollOffset_ = pixels;
}

void _GroupListViewState::_scrollingUp() {
  if (!current_ && !sections_.empty()) current_ = 0;
  next_.reset();
  if (current_ && *current_ + 1 < static_cast<int>(sections_.size())) next_ = *current_ + 1;
  _SectionModel* next = sectionAt(next_);
  // A negative top means the next header has passed the upper edge, so its section becomes
  // current. One call moves on by one section at most.
  if (_isSectionHeaderRender(next) && _findRenderObjectOffsetY(next) < 0) {
    current_ = next_;
    next_.reset();
    if (*current_ + 1 < static_cast<int>(sections_.size())) next_ = *current_ + 1;
  }
}

void _GroupListViewState::_scrollingDown() {
  _SectionModel* current = sectionAt(current_);
  // The current header's own row has come down from the edge again, so the section before it is
  // being read. Section 0 has none before it.
  if (_isSectionHeaderRender(current) && _findRenderObjectOffsetY(current) > 0 && *current_ > 0) {
    next_ = current_;
    current_ = *current_ - 1;
  }
}

void _GroupListViewState::_calculateOffsetY() {
  double offset = 0;
  _SectionModel* next = sectionAt(next_);
  if (_isSectionHeaderRender(next)) {
    const double distance = _findRenderObjectOffsetY(next);
    _SectionModel* current = sectionAt(current_);
    if (current && current->headerHeight == 0) _isSectionHeaderRender(current);
    const double height = current ? current->headerHeight : 0;
    // With the next header 20 below the top and a current header 30 high, the copy moves to 20 -
    // 30 = -10; from a distance of 30 on it stays at 0.
    if (distance < height) offset = distance - height;
  }
  floatingOffset_ = offset;
  offsetStream_.notify(offset);
}

void _GroupListViewState::onOffset(double offset) {
  shownOffset_ = offset;
  showFloating(offset);
}

void _GroupListViewState::showFloating(double offset) {
  const _SectionModel* section = sectionAt(current_);
  const std::optional<int> wanted = section ? std::optional(section->headerVersion) : std::nullopt;
  // Versions are compared and not indexes, since the same section can get a newly built header.
  if (wanted != floatingFor_) {
    delete floating_;
    floating_ = nullptr;
    floatingFor_ = wanted;
    if (section) {
      floating_ = new HeaderRow(section->header, this);
      floating_->setObjectName(QStringLiteral("floatingHeader"));
    }
  }
  if (!floating_) return;
  // Touched only when it moves or changes size: each touch repaints it, and
  // the list's updates come here every time.
  const int top = static_cast<int>(offset);
  // The width goes first because heightOf may depend on it.
  if (floating_->width() != width() || floating_->y() != top)
    floating_->setGeometry(0, top, width(), floating_->height());
  const QRect target(0, top, width(), heightOf(floating_));
  if (floating_->geometry() != target) floating_->setGeometry(target);
  // raise moves a widget to the end of its parent's child list, so the last child is on top
  // already.
  if (children().last() != floating_) floating_->raise();
  floating_->show();
}

void _GroupListViewState::afterNextFrame(std::function<void()> callback) {
  // Shared because the callback needs the id, which startTimer returns only after taking the
  // callback. The id is removed once the timer fires, so the destructor cancels just those still
  // pending.
  auto id = std::make_shared<ControlClock::TimerId>();
  *id = clock_.startTimer(0, [this, id, callback = std::move(callback)] {
    std::erase(frameCallbacks_, *id);
    callback();
  });
  frameCallbacks_.push_back(*id);
}

void _GroupListViewState::resizeEvent(QResizeEvent*) {
  list_->setGeometry(rect());
  showFloating(shownOffset_);
}
