/*
 * Places chips in rows within a limited height, hides the ones that do not fit, and draws a
 * contact pill one row high. Qt reads the size of a plain wrap through sizeHint and
 * heightForWidth, then hands setGeometry a rectangle. From there performLayout works out the
 * children's rectangles and setGeometry carries them over to the widgets. The row rules sit in
 * layoutInto, which works on the data passed in, so performLayout runs it on the stored children
 * and measure on copies. The last item added is treated as the overflow view, so it has to come
 * after the chips.
 */
#include "app/im/card_views/ellipsis_wrap.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWidgetItem>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/controls/round_head_view.h"
#include "app/shell/controls/top_conversation.h"

namespace {
// No height compares greater than this, so a layout with it as the limit hides nothing.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each value is rounded on its own, halves away from zero: an item 19 high in a row 24 high sits
// 2.5 down and lands at 3.
QRect toRect(const QRectF& r) {
  return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
               int(std::lround(r.height())));
}
}  // namespace

EllipsisRenderWrap::EllipsisRenderWrap(OverflowCallback callback, Qt::LayoutDirection direction,
                                       double runSpacing, double spacing)
    : callback_(std::move(callback)),
      direction_(direction),
      runSpacing_(runSpacing),
      spacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass. Deleting a widget's item does not delete the widget,
// which belongs to its parent widget.
EllipsisRenderWrap::~EllipsisRenderWrap() {
  for (auto& child : data_) delete child.item;
}

void EllipsisRenderWrap::setWrapSpacing(double spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  invalidate();
}

void EllipsisRenderWrap::setRunSpacing(double runSpacing) {
  if (runSpacing == runSpacing_) return;
  runSpacing_ = runSpacing;
  invalidate();
}

void EllipsisRenderWrap::setTextDirection(Qt::LayoutDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  invalidate();
}

// A new item takes over the role of overflow view from the one before it, because layoutInto goes
// by position alone.
void EllipsisRenderWrap::addItem(QLayoutItem* item) {
  data_.push_back(ChildData{item});
  invalidate();
}

// Qt walks a layout by raising the index until it gets null, so an index past the end must be
// answered and not asserted.
QLayoutItem* EllipsisRenderWrap::itemAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return data_[size_t(index)].item;
}

// The caller owns the returned item from here on. Taking the last one turns the item before it
// into the overflow view.
QLayoutItem* EllipsisRenderWrap::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = data_[size_t(index)].item;
  data_.erase(data_.begin() + index);
  invalidate();
  return item;
}

// A child laid out under width 0..maxWidth and an unlimited height.
QSizeF EllipsisRenderWrap::childSize(const ChildData& child, double maxWidth) const {
  const QSize hint = child.item->sizeHint();
  // An item too wide is narrowed to the limit (hint 300, limit 200 gives 200), and its height is
  // then asked for at that width. The inner max keeps std::clamp's bounds in order when the limit
  // is negative.
  const double width = std::clamp(double(hint.width()), 0.0, std::max(0.0, maxWidth));
  double height = hint.height();
  if (child.item->hasHeightForWidth()) height = child.item->heightForWidth(int(width));
  return {width, std::max(0.0, height)};
}

// The callback runs once the rectangles and rows are final, and only for a count above zero.
// Within setGeometry it runs before the widgets are moved, while the guard there still holds.
QSizeF EllipsisRenderWrap::performLayout(const QSizeF& maxSize, const QPointF& origin) {
  int hiddenCount = 0;
  const QSizeF box = layoutInto(data_, runs_, maxSize, origin, hiddenCount);
  if (hiddenCount > 0 && callback_) callback_(hiddenCount);
  return box;
}

QSizeF EllipsisRenderWrap::measure(const QSizeF& maxSize, double* contentBottom) const {
  // The copies share the item pointers but have their own rectangles and flags, so a trial size
  // leaves the real layout as it was.
  std::vector<ChildData> data = data_;
  std::vector<Run> runs;
  int hiddenCount = 0;
  const QSizeF box = layoutInto(data, runs, maxSize, {}, hiddenCount);
  if (contentBottom) {
    *contentBottom = 0;
    for (const auto& child : data)
      if (!child.rect.isEmpty()) *contentBottom = std::max(*contentBottom, child.rect.bottom());
  }
  return box;
}

void EllipsisRenderWrap::setLayoutHeight(std::optional<double> height) {
  if (height == layoutHeight_) return;
  layoutHeight_ = height;
  invalidate();
}

// Goes through the children once to form rows and choose what to hide, then once per row to set
// positions. A hidden chip gets an empty rectangle, which is how setGeometry recognises it.
QSizeF EllipsisRenderWrap::layoutInto(std::vector<ChildData>& data, std::vector<Run>& runs,
                                      const QSizeF& maxSize, const QPointF& origin,
                                      int& hiddenCount) const {
  runs.clear();
  hiddenCount = 0;
  if (data.empty()) return {0, 0};
  const double W = maxSize.width(), H = maxSize.height();
  const double S = spacing_, R = runSpacing_, L = kWrapHeight;
  // The empty case has returned above, so this cannot wrap below zero.
  const size_t overflow = data.size() - 1;

  double widest = 0, total = 0, runWidth = 0, runHeight = 0;
  int runChildren = 0;
  bool overflowing = false, hideRest = false;
  auto finishRun = [&] {
    widest = std::max(widest, runWidth);
    total += runHeight + (runs.empty() ? 0 : R);
    runs.push_back({runWidth, runHeight, runChildren});
  };

  // Example: chips of 80, 80 and 80 by 24, an overflow view of 30 by 24, spacing 8, box 200 by 24.
  // The second chip needs 80 + 16 + 80 + 30 = 206, over 200, and another row would reach 48, over
  // 24, so it is hidden, and the third likewise. The overflow view then lands at x 88, the count
  // is 2 and the row is 118 wide.
  for (size_t i = 0; i < data.size(); ++i) {
    ChildData& c = data[i];
    ChildData& o = data[overflow];
    QSizeF cs = childSize(c, W);
    c.rect.setSize(cs);
    // Measured again for each child, as every chip is tested together with the overflow view that
    // may have to follow it.
    const QSizeF os = childSize(o, W);
    o.rect.setSize(os);
    double cw = cs.width(), ch = cs.height();
    const double ow = os.width();
    // The overflow view collapses when nothing is hidden; its measured size
    // still counts for the row it ends.
    if (!overflowing && i == overflow && H != kInfinity) o.rect.setSize({0, 0});
    // Once a hidden last row is open, the remaining chips go into it with no size; only the
    // overflow view is still laid out.
    if (hideRest && overflowing && i != overflow) {
      c.rect.setSize({0, 0});
      c.hidden = true;
      c.runIndex = int(runs.size());
      ++hiddenCount;
      continue;
    }
    const bool hasNext = i + 1 < data.size();
    const bool nextIsOverflow = i + 1 == overflow;
    bool hiddenNow = false;
    // A row's first child skips these tests, so it is placed even when it fills the width. For
    // later ones the sum keeps room for the overflow view and both gaps.
    if (runChildren > 0 && runWidth + 2 * S + cw + ow > W) {
      if (cw + ow > W && total + runHeight + ch + L > H && hasNext &&
          (!nextIsOverflow || overflowing)) {
        // Too wide for any row and no row left: it opens a hidden last row.
        c.hidden = true;
        c.rect.setSize({0, 0});
        cw = ch = 0;
        finishRun();
        total += L;
        runWidth = runHeight = 0;
        runChildren = 1;
        hiddenNow = overflowing = hideRest = true;
      } else if (total + runHeight + ch > H && hasNext &&
                 (!nextIsOverflow || overflowing || runWidth + S + cw > W)) {
        // No row for this chip is left below. Unlike the case above, hideRest stays unset, so a
        // later, narrower chip can still be placed. The last chip escapes this if nothing was
        // hidden before and it fits the row by itself, since the overflow view then collapses.
        c.hidden = true;
        ++hiddenCount;
        c.rect.setSize({0, 0});
        cw = ch = 0;
        hiddenNow = overflowing = true;
      }
      // A chip hidden just above counts as zero wide here, so it seldom ends the row.
      if (runWidth + S + cw > W) {
        finishRun();
        runWidth = runHeight = 0;
        runChildren = 0;
      }
    }
    // A chip hidden in this step adds neither width nor gap, so the overflow view follows the last
    // visible chip directly.
    runWidth += cw + (runChildren > 0 && !hiddenNow ? S : 0);
    runHeight = std::max(runHeight, ch);
    c.runIndex = int(runs.size());
    ++runChildren;
  }
  if (runChildren > 0) {
    widest = std::max(widest, runWidth);
    // A single row adds nothing, which leaves the box with no height; measure reports the real
    // reach through contentBottom.
    if (!runs.empty() && runHeight == L) total += runHeight + R;
    runs.push_back({runWidth, runHeight, runChildren});
  }

  const QSizeF box(std::clamp(widest, 0.0, W), std::clamp(total, 0.0, H));
  // Rows start at the top with only the run spacing between them.
  const double between = R;
  double y = 0;
  const bool rtl = direction_ == Qt::RightToLeft;
  for (size_t run = 0; run < runs.size(); ++run) {
    double x = rtl ? box.width() : 0;
    for (auto& child : data) {
      if (child.runIndex != int(run)) continue;
      const QSizeF size = child.rect.size();
      // Positions are top left corners, so from right to left the width comes off before the item
      // is placed.
      if (rtl) x -= size.width();
      child.rect.moveTopLeft(origin + QPointF(x, y + (runs[run].height - size.height()) / 2));
      if (rtl)
        x -= S;
      else
        x += size.width() + (child.hidden ? 0 : S);
    }
    y += runs[run].height + between;
  }
  return box;
}

// Unlike layoutInto, this reserves no room for the overflow view, hides nothing and counts the
// last row's height in full. Items of 80, 80, 80 and 30 by 24 with both spacings 8 in a width of
// 200 make two rows: 24 + 8 + 24 = 56.
QSizeF EllipsisRenderWrap::dryLayout(const QSizeF& maxSize) const {
  const double W = maxSize.width();
  double widest = 0, total = 0, runWidth = 0, runHeight = 0;
  int runChildren = 0;
  for (const auto& child : data_) {
    const QSizeF size = childSize(child, W);
    if (runChildren > 0 && runWidth + size.width() + spacing_ > W) {
      widest = std::max(widest, runWidth);
      total += runHeight + runSpacing_;
      runWidth = runHeight = 0;
      runChildren = 0;
    }
    runHeight = std::max(runHeight, size.height());
    runWidth += size.width() + (runChildren > 0 ? spacing_ : 0);
    ++runChildren;
  }
  total += runHeight;
  widest = std::max(widest, runWidth);
  return {std::clamp(widest, 0.0, W), std::clamp(total, 0.0, maxSize.height())};
}

QSize EllipsisRenderWrap::sizeHint() const {
  double width = 0;
  for (const auto& child : data_) width += child.item->sizeHint().width();
  return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

// The height of 0 lets a parent squeeze the wrap below its rows, and chips are then hidden. The
// width is that of the widest single item.
QSize EllipsisRenderWrap::minimumSize() const {
  int width = 0;
  for (const auto& child : data_) width = std::max(width, child.item->minimumSize().width());
  return {width, 0};
}

int EllipsisRenderWrap::heightForWidth(int width) const {
  return int(std::ceil(dryLayout(QSizeF(width, kInfinity)).height()));
}

void EllipsisRenderWrap::setGeometry(const QRect& rect) {
  // Showing or hiding a chip makes Qt activate this layout again at once.
  if (placing_) return;
  placing_ = true;
  QLayout::setGeometry(rect);
  // A height set through setLayoutHeight wins over the rectangle's own when deciding what to hide.
  performLayout(QSizeF(rect.width(), layoutHeight_.value_or(rect.height())), rect.topLeft());
  for (auto& child : data_) {
    QWidget* widget = child.item->widget();
    const bool collapsed = child.rect.isEmpty();
    if (widget && collapsed && !widget->isHidden()) {
      // A widget keeps its minimum size, so a collapsed one is hidden instead;
      // it still measures its full size for the next layout.
      QSizePolicy policy = widget->sizePolicy();
      policy.setRetainSizeWhenHidden(true);
      widget->setSizePolicy(policy);
      widget->hide();
      // Marks the widget as hidden by this layout, so that a widget its owner has hidden is not
      // shown again by the branch below.
      child.collapsedByWrap = true;
    } else if (widget && !collapsed && child.collapsedByWrap) {
      widget->show();
      child.collapsedByWrap = false;
    }
    if (!collapsed) child.item->setGeometry(toRect(child.rect));
  }
  placing_ = false;
}

EllipsisWrap::EllipsisWrap(const std::vector<QWidget*>& chips, QWidget* overflow,
                           double runSpacing, double spacing,
                           EllipsisRenderWrap::OverflowCallback overflowNumberCallback,
                           QWidget* parent)
    : QWidget(parent) {
  // setLayout below gives the widget ownership of the wrap and makes the added chips its children.
  // With no overflow view given, an empty widget takes the last place, or the last chip would be
  // treated as one.
  wrap_ = new EllipsisRenderWrap(std::move(overflowNumberCallback), layoutDirection(), runSpacing,
                                 spacing);
  for (QWidget* chip : chips) wrap_->addWidget(chip);
  // The overflow view is always the last child.
  wrap_->addWidget(overflow ? overflow : new QWidget);
  setLayout(wrap_);
}

// The direction is handed over only at construction, so a later change has to be passed on here.
void EllipsisWrap::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) wrap_->setTextDirection(layoutDirection());
  QWidget::changeEvent(event);
}

namespace {
// The pill's inner space: left, top, right, bottom; then the avatar and the
// gap after it.
constexpr int kChipLeft = 4, kChipTop = 3, kChipRight = 8, kChipBottom = 3;
constexpr int kAvatar = 16, kAvatarGap = 4;
constexpr QRgb kChipFill = 0xFFF2F3F5, kChipText = 0xFF39404D;
constexpr double kChipRadius = 18;
}  // namespace

// The conversation must not be null. The name is read from the member because the parameter has
// been moved from by then, which relies on conversation_ being declared before name_. It is copied
// once, so a later change of the display name does not reach the chip.
ContactChip::ContactChip(std::shared_ptr<TopConversation> conversation, QWidget* parent)
    : QWidget(parent),
      conversation_(std::move(conversation)),
      name_(QString::fromStdString(conversation_->displayName)) {
  font_ = font();
  font_.setPixelSize(13);
  font_.setWeight(QFont::Normal);
  avatar_ = new RoundHeadView(conversation_, kAvatar, kAvatar, this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kHeight);
}

// The fixed parts take 4 + 16 + 4 + 8 = 32, so a name measuring 40.3 asks for 32 + 41 + 1 = 74.
QSize ContactChip::sizeHint() const {
  // Rounded up with a pixel to spare: the elision measures in fractions.
  const int text = int(std::ceil(QFontMetricsF(font_).horizontalAdvance(name_))) + 1;
  return {kChipLeft + kAvatar + kAvatarGap + text + kChipRight, kHeight};
}

QSize ContactChip::minimumSizeHint() const {
  return {kChipLeft + kAvatar + kAvatarGap + kChipRight, kHeight};
}

// A chip 100 wide leaves the name 100 - 24 - 8 = 68; below 32 the width stays at 0 instead of
// turning negative.
QRect ContactChip::nameRect() const {
  const int left = kChipLeft + kAvatar + kAvatarGap;
  return {left, kChipTop, std::max(0, width() - left - kChipRight),
          kHeight - kChipTop - kChipBottom};
}

// Measures with the font paintEvent draws with, so the cut matches the space on screen.
QString ContactChip::shownName() const {
  return QFontMetrics(font_).elidedText(name_, Qt::ElideRight, nameRect().width());
}

void ContactChip::resizeEvent(QResizeEvent* event) {
  // The avatar is centred in the row between the top and bottom space.
  avatar_->setGeometry(kChipLeft, kChipTop + (kHeight - kChipTop - kChipBottom - kAvatar) / 2,
                       kAvatar, kAvatar);
  QWidget::resizeEvent(event);
}

void ContactChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kChipFill));
  // A radius beyond half the height draws as a full pill.
  const double radius = std::min(kChipRadius, height() / 2.0);
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  painter.setFont(font_);
  painter.setPen(QColor::fromRgba(kChipText));
  // Centred: a name cut short keeps the space left over on both sides.
  painter.drawText(nameRect(), Qt::AlignHCenter | Qt::AlignVCenter, shownName());
}
