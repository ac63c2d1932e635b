/*
 * Shows a row of views for the meeting's AI content and, while there is no data, a pill that
 * grows, waits and shrinks. View model notifications and right panel changes lead to rebuild,
 * which lays out cells, matches them against the previous row and places the views from left to
 * right. row_ and rowViews_ run in parallel, one slot per cell, and have to change together.
 * Window size changes arrive through an event filter or the bar's own resize event and pass
 * through windowResized to didChangeMetrics. Callbacks that may outlive a widget hold a weak
 * pointer to alive_ and do nothing once it has expired.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"
#include "app/meeting/ai/conf_aigc/conf_topic_discussion.h"
#include "app/meeting/extras/aigc_markers/circle_animation.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/services/log_util.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/multi_window_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kCloseImage[] = "images/meeting/member_window_switch/conf_aigc_guide_close.svg";

}  // namespace

// ---- the guide pill -------------------------------------------------------------------

ConfAIGCGuide::ConfAIGCGuide(std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), onDone_(std::move(onDone)) {
  setFixedSize(static_cast<int>(kFull), 40);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  grow_ = std::make_unique<AnimationController>(kGrowMs);
  grow_->addListener([this] { update(); });
  grow_->forward();
  // The timer is not cancelled when rebuild removes the guide early, so the callback tests the
  // weak pointer before it touches this. The delay runs from construction: of the 7000 ms, 700 go
  // into growing and about 6300 are left at full width.
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().singleShot(kStayMs, [this, alive] {
    if (!alive.lock()) return;
    shrink_ = std::make_unique<AnimationController>(kShrinkMs);
    shrink_->addListener([this] { update(); });
    shrink_->addStatusListener([this, alive](AnimationStatus status) {
      if (status == AnimationStatus::completed && alive.lock() && onDone_) onDone_();
    });
    shrink_->forward();
  });
}

ConfAIGCGuide::~ConfAIGCGuide() { *alive_ = false; }

// Once shrink_ exists it alone sets the width, from 279 down to 110: a value of 0.5 gives 279 -
// 169 * 0.5 = 194.5. Early growth is held at kMin, so a value of 0.1 gives 50 and not 27.9.
double ConfAIGCGuide::pillWidth() const {
  double width = kFull * grow_->value();
  if (shrink_) width = kFull - (kFull - kShrunk) * shrink_->value();
  return std::max(kMin, width);
}

void ConfAIGCGuide::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(0, 8, pillWidth(), 24);
  // A speech bubble: round but for the bottom left corner.
  const double r = std::min(12.0, pill.width() / 2);
  QPainterPath shape(pill.bottomLeft());
  shape.lineTo(pill.left(), pill.top() + r);
  shape.arcTo(QRectF(pill.left(), pill.top(), 2 * r, 2 * r), 180, -90);
  shape.lineTo(pill.right() - r, pill.top());
  shape.arcTo(QRectF(pill.right() - 2 * r, pill.top(), 2 * r, 2 * r), 90, -90);
  shape.lineTo(pill.right(), pill.bottom() - r);
  shape.arcTo(QRectF(pill.right() - 2 * r, pill.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
  shape.closeSubpath();
  QLinearGradient fill(pill.topLeft(), pill.topRight());
  fill.setColorAt(0, QColor(0x1D, 0x40, 0x8A));
  fill.setColorAt(1, QColor(0x4C, 0x38, 0x8A));
  painter.fillPath(shape, fill);
  painter.setClipPath(shape);
  paintAsset(painter, "images/meeting/aigc/conf_aigc_guide_icon.png", QRectF(8, 12, 16, 16));
  QFont font = this->font();
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The text starts at 30, past the icon, and leaves 10 free at the right: 239 at full width, 70
  // when shrunk, 10 at kMin.
  const double room = std::max(0.0, pill.width() - 30 - 10);
  painter.drawText(QRectF(30, pill.top(), room, 24), Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(QString::fromStdString(S().conf_aigc_content()),
                                                    Qt::ElideRight, int(room)));
}

// ---- the bar ------------------------------------------------------------------------------

ConfAigcBar::ConfAigcBar(std::function<void()> onClose, bool independent,
                         std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                         std::function<void()> onMetricsChanged, QWidget* parent)
    : QWidget(parent),
      onClose_(std::move(onClose)),
      independent_(independent),
      place_{independent, toolBar},
      onMetricsChanged_(std::move(onMetricsChanged)),
      viewModel_(ConfAigcViewModel::create(independent)) {
  setObjectName(QStringLiteral("ConfAigcBar"));
  setFixedHeight(kHeight);
  std::weak_ptr<bool> alive = alive_;
  // Registered before loadAigcData, so that a notification during the load already reaches
  // rebuild.
  viewModel_->addListener([this, alive] {
    if (alive.lock()) rebuild();
  });
  // In the main window the row follows the right panel: opening or closing
  // it changes the room, so the row is laid out again.
  if (!independent_ && toolBar)
    toolBar->addListener([this, alive] {
      // Until a first rebuild has recorded the panel state each notification counts; after that
      // only a changed state does.
      if (alive.lock() && (!panelKnown_ || rightPanelOpen() != isRightPanelOpen_)) rebuild();
    });
  HoverImageButton close;
  close.normalImage = close.hoverImage = close.downImage = kCloseImage;
  close.size = QSizeF(16, 16);
  close.onTap = [this, alive] {
    if (!alive.lock()) return;
    if (onClose_) onClose_();
    ZelkAIGCReport::aigcPannelClickReport(4);
  };
  close_ = close.createState(this);
  sweep_ = new MyGradientContainer(this);
  watchWindow();
  _getWindowWidth();
  introEnd_ = windowWidth_ + ConfAigcBarLayout::kEdge + kSweepBeyond;
  intro_ = std::make_unique<AnimationController>(kIntroMs);
  // introEnd_ is read anew at each tick, which lets watchWindow correct the distance while the
  // sweep is running.
  intro_->addListener(
      [this] { sweep_->move(static_cast<int>(intro_->value() * introEnd_), height() - 1 - 1); });
  intro_->addStatusListener([this](AnimationStatus status) {
    if (status != AnimationStatus::completed) return;
    sweepVisible_ = false;
    sweep_->hide();
  });
  sweep_->move(0, height() - 2);
  intro_->forward();
  viewModel_->loadAigcData();
}

ConfAigcBar::~ConfAigcBar() {
  *alive_ = false;
  viewModel_->dispose();
}

void ConfAigcBar::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfAigcBar", [](const nlohmann::ordered_json& arguments) {
    // Without an argument object, or without its "flag" key, independent is false.
    const bool independent = arguments.is_object() && arguments.value("flag", false);
    return std::unique_ptr<QWidget>(
        // Not awaited: the parent's refusal is the engine's uncaught error.
        new ConfAigcBar(
            [] { engine::detach(MultiWindowManager::invokeParentWindowMethod("window_close")); },
            independent));
  });
}

bool ConfAigcBar::rightPanelOpen() const {
  if (independent_) return false;
  auto toolBar = place_.toolBar.lock();
  return toolBar && toolBar->showRightPanel();
}

// Measures the top window and not the bar, whose own width also follows the right panel:
// ConfAigcBarLayout::available takes the panel off later, and it would be counted twice.
void ConfAigcBar::_getWindowWidth() {
  const QWidget* top = window();
  const double logical = top && top != this ? top->width() : width();
  windowWidth_ = std::max(0.0, logical - ConfAigcBarLayout::kEdge);
  viewModel_->setScreenWidth(windowWidth_);
}

// Measures first, so that onMetricsChanged_ can already read the new windowWidth.
void ConfAigcBar::didChangeMetrics() {
  _getWindowWidth();
  ConfAigcPopup::close();
  if (onMetricsChanged_) onMetricsChanged_();
}

void ConfAigcBar::resizeEvent(QResizeEvent*) {
  // At the right end of the close area, centred in the bar's height.
  if (close_) close_->setGeometry(width() - 16, (kHeight - 16) / 2, 16, 16);
  // A bar that is itself the window installs no filter, so its own resize event stands in for the
  // filtered one.
  if (isWindow()) windowResized();
}

void ConfAigcBar::showEvent(QShowEvent*) { watchWindow(); }

// The window's size changes reach the bar from the window itself: the bar's
// own size also follows the right panel and its first placing. A bar made
// before it is placed (the separate window's page) finds its window when
// it is shown.
void ConfAigcBar::watchWindow() {
  QWidget* top = window();
  // Nothing changes when the window is the same, or when the bar is its own window and watched
  // none before. Otherwise the filter moves to the new window, or is just removed if the bar has
  // become a window itself.
  if (top == watchedWindow_ || (top == this && !watchedWindow_)) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top == this ? nullptr : top;
  if (watchedWindow_) watchedWindow_->installEventFilter(this);
  // Storing the size now keeps a later resize event with this same size from counting as a change.
  windowSize_ = top->size();
  // A bar made before it was placed measured itself: the window it is shown
  // in gives the width, for the row and for the sweep still running.
  if (!watchedWindow_ || !intro_) return;
  _getWindowWidth();
  if (intro_->isAnimating()) introEnd_ = windowWidth_ + ConfAigcBarLayout::kEdge + kSweepBeyond;
}

bool ConfAigcBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == watchedWindow_) windowResized();
  return QWidget::eventFilter(watched, event);
}

void ConfAigcBar::windowResized() {
  const QSize now = window()->size();
  if (now == windowSize_) return;
  windowSize_ = now;
  didChangeMetrics();
}

// deleteLater leaves a view alive until control is back in the event loop, in case it is still
// handling an event. Both vectors are emptied together to keep their indexes matched.
void ConfAigcBar::clearRow() {
  for (QWidget* view : rowViews_) {
    if (view) view->deleteLater();
  }
  rowViews_.clear();
  row_.clear();
}

namespace {

// What a cell of the row is built as; a view is built again in place only
// as what it was.
enum class CellView { none, more, text, pointIcon, icon };

CellView cellViewKind(const AigcBarCell& cell) {
  switch (cell.kind) {
    case AigcBarCell::Kind::more:
      return CellView::more;
    case AigcBarCell::Kind::text:
      return CellView::text;
    case AigcBarCell::Kind::icon:
      return cell.item->type == std::optional<std::string>("point") ? CellView::pointIcon
                                                                    : CellView::icon;
    case AigcBarCell::Kind::space:
    case AigcBarCell::Kind::gap:
      return CellView::none;
  }
  return CellView::none;
}

}  // namespace

// The row's views follow its cells as the toolkit's row keeps its children:
// from the start, and then from the end, each cell that is built as the one
// in its place was keeps that view (a chip keeps its hover, press and
// growth); the cells between are built anew.
QWidget* ConfAigcBar::reuseCellView(QWidget* old, const AigcBarCell& cell) {
  // Chips and the More button are updated in place. Icons are replaced even when the kind matches,
  // and for a space or gap old is null and cellView gives null again.
  if (auto* chip = dynamic_cast<ConfTopicDiscussion*>(old)) {
    chip->update(cell.width, QString::fromStdString(cell.item->content.value_or("")), cell.latest,
                 cell.item, nullptr, viewModel_->confBeginTime());
    return chip;
  }
  if (auto* more = dynamic_cast<ConfTopicMore*>(old)) {
    more->update(cell.groups, viewModel_->confBeginTime());
    return more;
  }
  if (old) old->deleteLater();
  return cellView(cell);
}

// Matches by kind of view and not by item, so a chip may take over another item's data. Example:
// old space, text, gap, text, gap against new space, more, gap, text, gap. The start keeps the
// space and stops at index 1; the end matches the last three; old view 1 is deleted and only new
// cell 1 is built.
std::vector<QWidget*> ConfAigcBar::reconcileRow(const std::vector<AigcBarCell>& cells) {
  const size_t oldCount = row_.size(), newCount = cells.size();
  std::vector<QWidget*> views(newCount, nullptr);
  std::vector<bool> kept(oldCount, false);
  size_t top = 0;
  while (top < oldCount && top < newCount &&
         cellViewKind(row_[top]) == cellViewKind(cells[top])) {
    views[top] = reuseCellView(rowViews_[top], cells[top]);
    kept[top] = true;
    ++top;
  }
  size_t oldEnd = oldCount, newEnd = newCount;
  while (oldEnd > top && newEnd > top &&
         cellViewKind(row_[oldEnd - 1]) == cellViewKind(cells[newEnd - 1])) {
    --oldEnd;
    --newEnd;
    views[newEnd] = reuseCellView(rowViews_[oldEnd], cells[newEnd]);
    kept[oldEnd] = true;
  }
  // kept also covers icons that reuseCellView replaced, since it has already scheduled the old
  // ones for deletion.
  for (size_t i = 0; i < oldCount; ++i) {
    if (!kept[i] && rowViews_[i]) rowViews_[i]->deleteLater();
  }
  for (size_t i = top; i < newEnd; ++i) views[i] = cellView(cells[i]);
  return views;
}

QWidget* ConfAigcBar::cellView(const AigcBarCell& cell) {
  const int64_t begin = viewModel_->confBeginTime();
  switch (cell.kind) {
    case AigcBarCell::Kind::more:
      return new ConfTopicMore(cell.groups, begin, place_, this);
    case AigcBarCell::Kind::icon:
      if (cell.item->type == std::optional<std::string>("point"))
        return new CircleAnimationClipImage(cell.item, begin, place_, this);
      return new CircleAnimation(cell.item, begin, place_, this);
    case AigcBarCell::Kind::text:
      return new ConfTopicDiscussion(cell.width,
                                     QString::fromStdString(cell.item->content.value_or("")),
                                     cell.latest, cell.item, nullptr, begin, place_, this);
    case AigcBarCell::Kind::space:
    case AigcBarCell::Kind::gap:
      return nullptr;
  }
  return nullptr;
}

void ConfAigcBar::rebuild() {
  const bool panel = rightPanelOpen();
  if (!independent_ && (!panelKnown_ || panel != isRightPanelOpen_)) {
    LogUtil::info(kTag,
                  std::string("not independent, isRightPanelOpen:") + (panel ? "true" : "false"));
  }
  isRightPanelOpen_ = panel;
  panelKnown_ = true;
  if (!viewModel_->hasData()) {
    clearRow();
    // rebuild can run repeatedly while there is no data; the guide and its timer are started once.
    if (!guide_) {
      std::weak_ptr<bool> alive = alive_;
      guide_ = new ConfAIGCGuide(
          [this, alive] {
            if (alive.lock()) viewModel_->setHasData();
          },
          this);
      // Unlike the item row, the guide row keeps no leading space.
      guide_->move(0, 0);
      guide_->show();
    }
    return;
  }
  if (guide_) {
    // The end of the guide's shrinking can lead here through setHasData, from inside the guide's
    // own animation callback, so it must not be deleted at once.
    guide_->deleteLater();
    guide_ = nullptr;
  }
  // layout writes showWidth and fullWidth into the view model's own items, which then hold the
  // widths of the latest pass.
  std::vector<AigcBarCell> cells =
      ConfAigcBarLayout::layout(viewModel_->list(),
                                ConfAigcBarLayout::available(windowWidth_, isRightPanelOpen_),
                                &ConfAigcBarLayout::measureText);
  // reconcileRow reads the old row_ and rowViews_, so row_ may take the new cells only afterwards.
  rowViews_ = reconcileRow(cells);
  row_ = std::move(cells);
  // x stays a double and is cut to whole pixels only for each move, so fractions do not add up to
  // a drift.
  double x = 0;
  for (size_t i = 0; i < row_.size(); ++i) {
    if (QWidget* view = rowViews_[i]) {
      view->move(static_cast<int>(x), 0);
      view->show();
    }
    x += row_[i].width;
  }
  // Views built in this pass are stacked above older children, so the sweep is raised over them
  // again.
  sweep_->raise();
}

void ConfAigcBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x1F, 0x22, 0x2C, 0xF2));
}
