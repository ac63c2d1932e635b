/*
 * Shows the gallery model's members as 16:9 tiles, either as one page of centred wrapping rows or
 * as grid pages side by side on a strip that slides inside a container. Model changes and resizes
 * lead to the same build steps for body, arrows and tag. Arrow taps, drags, wheel notches and
 * touchpad swipes end in animateToPage, and the model hears of the new page when that animation
 * finishes. offset_ is where the strip stands and shownPage_ the page it is heading for, so the
 * two differ during a turn or a pull.
 */
#include "app/meeting/extras/gallery/desktop_gallery_page.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/content/conf_video_list_widgets.h"
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/shell/controls/bounce_scroll.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr double kGap = ZelkGalleryPageViewModel::kTileGap;

// The pointer and press events of the hover button.
class PicRegion : public PointerRegion {
 public:
  PicRegion(GalleryHoverPicButton* owner, std::function<void()> onTap)
      : PointerRegion(owner), owner_(owner), onTap_(std::move(onTap)) {}

 protected:
  void pointerEnter() override { owner_->_handleHover(true); }
  void pointerExit() override { owner_->_handleHover(false); }
  void pointerDown(QPointF) override { owner_->_handlePress(true); }
  void pointerUp(QPointF) override { owner_->_handlePress(false); }
  // A cancelled tap clears the pressed state too, or the button would keep its pressed look.
  void tapCancel() override { owner_->_handlePress(false); }
  void tap() override {
    if (onTap_) onTap_();
  }

 private:
  GalleryHoverPicButton* owner_;
  std::function<void()> onTap_;
};

// The callback holds the member list model weakly, so it does not keep the model alive, and a
// double click after the model is gone does nothing.
std::function<void(const MemberPtr&)> pinOnDoubleClick(const ConfRenderViewHolders& holders) {
  std::weak_ptr<ConfMemberListViewModel> members = holders.members;
  return [members](const MemberPtr& m) {
    if (auto model = members.lock()) engine::detach(model->forceMaster(m, false));
  };
}

// The width follows from the height: 180 high gives a tile 320 wide.
GalleryMemberItem* tile(const MemberPtr& m, double height, const ConfRenderViewHolders& holders,
                        QWidget* parent) {
  return new GalleryMemberItem(height * 16 / 9, height, m, pinOnDoubleClick(holders), holders, parent);
}

}  // namespace

// ---- hover picture button ------------------------------------------------------------------

GalleryHoverPicButton::GalleryHoverPicButton(Args args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)) {
  setFixedSize(static_cast<int>(args_.width.value_or(24)), static_cast<int>(args_.height.value_or(40)));
  build();
}

// Disabled wins over hover, and a press brings back the plain picture even under the pointer. With
// no hover picture given, a path ending in "conf_gallery_pre" becomes
// "conf_gallery_pre_disable.svg" when disabled, "conf_gallery_pre_down.svg" when hovered and
// "conf_gallery_pre.svg" otherwise.
QString GalleryHoverPicButton::picturePath() const {
  QString path;
  if (disabled_) path = args_.imagePath + "_disable";
  else if (hovered && !pressed) path = args_.hoverImagePath.value_or(args_.imagePath + "_down");
  else path = args_.imagePath;
  if (!path.contains(".svg")) path += ".svg";
  return path;
}

void GalleryHoverPicButton::_handleHover(bool value) {
  hovered = value;
  build();
}

void GalleryHoverPicButton::_handlePress(bool value) {
  pressed = value;
  build();
}

// Runs on each hover or press change and replaces the picture widget. region_ is made once and
// kept, as these changes come from its own event handlers and deleting it here would destroy the
// object being called.
void GalleryHoverPicButton::build() {
  disabled_ = args_.disabled;
  delete picture_;
  ImageLoader loader = ImageLoader::fromPath(picturePath(), width(), height());
  picture_ = loader.build(this);
  picture_->setGeometry(rect());
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPainterPath corners;
  corners.addRoundedRect(QRectF(rect()), 6, 6);
  picture_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
  auto* opacity = new QGraphicsOpacityEffect(picture_);
  opacity->setOpacity(disabled_ ? 0.5 : 1);
  picture_->setGraphicsEffect(opacity);
  picture_->show();
  if (!region_) {
    region_ = new PicRegion(this, [this] {
      // Hover and press still reach a disabled button; the tap is what gets dropped.
      if (!args_.disabled && args_.onPressed) args_.onPressed();
    });
    region_->setGeometry(rect());
  }
  // A new picture is stacked above its older siblings, so the region has to be raised again to
  // stay on top and get the pointer.
  region_->raise();
}

// ---- single page ---------------------------------------------------------------------------

ZelkFirstPageGridView::ZelkFirstPageGridView(std::vector<MemberPtr> members,
                                             std::shared_ptr<ZelkGalleryPageViewModel> model,
                                             ConfRenderViewHolders holders, QWidget* parent)
    : QWidget(parent) {
  // The layout is requested for these members before the item height is read, and that one height
  // serves all tiles of the page.
  model->requestLayout(members);
  const double height = model->calculateItemHeight();
  for (const auto& m : members) tiles_.push_back(tile(m, height, holders, this));
}

void ZelkFirstPageGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Centred rows that wrap, 2 apart both ways.
  std::vector<std::vector<GalleryMemberItem*>> rows(1);
  double rowWidth = 0;
  for (auto* t : tiles_) {
    const double w = t->width();
    // With a gap of 2 and a width of 1000, three tiles 320 wide take 964 and a fourth would need
    // 1286, so it starts a new row. The 0.5 lets a row run over by a fraction without breaking,
    // and a tile wider than the page still gets a row of its own.
    if (!rows.back().empty() && rowWidth + kGap + w > width() + 0.5) {
      rows.emplace_back();
      rowWidth = 0;
    }
    rowWidth += (rows.back().empty() ? 0 : kGap) + w;
    rows.back().push_back(t);
  }
  double total = 0;
  for (const auto& row : rows)
    if (!row.empty()) total += row.front()->height();
  // There is at least one row, even without tiles, so the unsigned size() - 1 cannot wrap around.
  total += kGap * static_cast<double>(rows.size() - 1);
  double y = (height() - total) / 2;
  for (const auto& row : rows) {
    if (row.empty()) continue;
    double w = 0;
    for (auto* t : row) w += t->width();
    w += kGap * static_cast<double>(row.size() - 1);
    double x = (width() - w) / 2;
    for (auto* t : row) {
      t->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
      x += t->width() + kGap;
    }
    y += row.front()->height() + kGap;
  }
}

// ---- the page ------------------------------------------------------------------------------

DesktopGalleryPage::DesktopGalleryPage(std::shared_ptr<ZelkGalleryPageViewModel> model,
                                       ConfRenderViewHolders holders, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), holders_(std::move(holders)) {
  // Named, as its pages are by the tiles they hold, for the host's scenarios
  // to see which layout the window shows.
  setObjectName(QStringLiteral("ConfGallery"));
  // No tiles, arrows or tag are made here; they come with the first resize or model change.
  shownPage_ = static_cast<int>(model_->currentSelectPage());
  container_ = new QWidget(this);
  // The model is shared and may call the listener after this page is gone. Both guards fail by
  // then, so refresh is not called on a destroyed page.
  model_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (alive.lock() && self) self->refresh();
  });
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kPageAnimationMs);
  animation_->setEasingCurve(QEasingCurve::InOutCubic);
  QObject::connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    offset_ = v.toDouble();
    placeStrip();
  });
  // Stopping an animation does not emit finished, so a turn broken off by a press or a swipe does
  // not report its page.
  QObject::connect(animation_, &QVariantAnimation::finished, this, [this] {
    // The page the view settled on reaches the model, when it is another.
    if (shownPage_ != static_cast<int>(model_->currentSelectPage()))
      model_->changeSelectIndex(shownPage_);
  });
}

DesktopGalleryPage::~DesktopGalleryPage() {
  // The pending timer's callback holds this page's address, so it is cancelled along with the
  // page.
  if (swipeSettle_) engine::Scheduler::current().cancel(swipeSettle_);
}

void DesktopGalleryPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(0x12, 0x12, 0x14));
}

void DesktopGalleryPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Tile and cell sizes depend on the page's size, so the body is rebuilt here even when the
  // member list is the same.
  buildBody();
  buildArrows();
  buildTag();
}

void DesktopGalleryPage::refresh() {
  // The list is compared by address: a new list object rebuilds the tiles, and a notification
  // about something else, such as the speaker, leaves them alone. The arrows and the tag make
  // their own checks.
  if (model_->memberListState.get() != shownList_) buildBody();
  buildArrows();
  buildTag();
}

QWidget* DesktopGalleryPage::buildGridPage(int page, QWidget* parent) {
  // The grid is a scroll view of its own, down the page, bouncing at its
  // ends; a sideways swipe and a wheel at an end still reach the page view.
  auto* view = new BouncingScrollArea(parent);
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->viewport()->setAutoFillBackground(false);
  auto* grid = new QWidget;
  // At least one column, as the width is divided by it. A container 1288 wide with 4 columns gives
  // cells of (1288 - 2 - 6) / 4 = 320, and so 180 high.
  const int span = std::max(1, model_->getSpanCount());
  // The page is as wide as the container; inside 1 of padding left and
  // right, the columns share the rest with 2 between them, each cell 16:9.
  const double cellW =
      std::max(0.0, (model_->calculateContainerWidth() - 2 - (span - 1) * kGap) / span);
  const double cellH = cellW * 9 / 16;
  // A tile asks for its item height at 16:9 and is held within its cell.
  const double h = std::min(model_->calculateItemHeight(), cellH);
  // In a cell of 320 by 180, an item height of 160 gives a tile about 284.4 wide, with about 17.8
  // left free on either side.
  const double w = std::min(h * 16 / 9, cellW);
  const auto& members = model_->pages[static_cast<size_t>(page)];
  const int cells = model_->getGridViewItemCount();
  // Kept on the widget so that gridCells can read it back.
  view->setProperty("cells", cells);
  view->setObjectName(QStringLiteral("ConfGallery.pageOf%1").arg(cells));
  // A page with fewer members than cells leaves its last cells empty.
  for (int i = 0; i < cells && i < static_cast<int>(members.size()); ++i) {
    auto* t = new GalleryMemberItem(w, h, members[static_cast<size_t>(i)],
                                    pinOnDoubleClick(holders_), holders_, grid);
    const int col = i % span;
    const int row = i / span;
    const double x = 1 + col * (cellW + kGap) + (cellW - w) / 2;
    const double y = row * (cellH + kGap) + (cellH - h) / 2;
    t->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  }
  // Sized to its rows.
  const int rows = (cells + span - 1) / span;
  // 9 cells in 4 columns round up to 3 rows, which at a cell height of 180 make 3 * 182 - 2 = 544.
  // Cells are counted, not members, so a partly filled page is as high as a full one.
  grid->setFixedSize(static_cast<int>(std::ceil(model_->calculateContainerWidth())),
                     static_cast<int>(std::ceil(std::max(0.0, rows * (cellH + kGap) - kGap))));
  view->setWidget(grid);
  // QScrollArea::setWidget turns the widget's background filling on, so this has to come after it
  // for the dark page to show through.
  grid->setAutoFillBackground(false);
  return view;
}

// Deletes the current view with its tiles and builds anew: the single view for at most one page,
// otherwise a strip with one grid per page.
void DesktopGalleryPage::buildBody() {
  shownList_ = model_->memberListState.get();
  // Read before pages_ is cleared: the old last page is needed below to tell how far past the end
  // the strip was pulled.
  const double shownLast = std::max(0.0, static_cast<double>(pages_.size()) - 1);
  delete strip_;
  delete single_;
  strip_ = nullptr;
  single_ = nullptr;
  // The pages went with strip_, their parent, so these pointers are dangling by now.
  pages_.clear();
  const GallerySize available{static_cast<double>(width()), static_cast<double>(height())};
  if (model_->pages.size() <= 1) {
    model_->initItemWidthInfo(available);
    const QSize box(static_cast<int>(std::ceil(model_->calculateContainerWidth())),
                    static_cast<int>(std::ceil(model_->calculateContainerHeight())));
    container_->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                            box.height());
    const std::vector<MemberPtr> members =
        model_->pages.empty() ? std::vector<MemberPtr>{} : model_->pages.front();
    single_ = new ZelkFirstPageGridView(members, model_, holders_, container_);
    single_->setGeometry(container_->rect());
    single_->show();
    shownPage_ = 0;
    return;
  }
  model_->requestPageMember(model_->currentSelectPage());
  // The model gets the current size first; its container size is read right after, and its columns
  // and item height in buildGridPage.
  model_->initItemWidthInfo(available);
  const QSize box(static_cast<int>(std::ceil(model_->calculateContainerWidth())),
                  static_cast<int>(std::ceil(model_->calculateContainerHeight())));
  container_->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                          box.height());
  strip_ = new QWidget(container_);
  for (size_t p = 0; p < model_->pages.size(); ++p) {
    QWidget* page = buildGridPage(static_cast<int>(p), strip_);
    pages_.push_back(page);
  }
  const int last = static_cast<int>(pages_.size()) - 1;
  if (animating() || drag_ || swipeSettle_) {
    // A turn or a pull under way goes on over the new pages, to its page.
    shownPage_ = std::clamp(shownPage_, 0, last);
    // A pull past an end stays as far past the new end.
    const double past = offset_ < 0 ? offset_ : std::max(0.0, offset_ - shownLast);
    // If 5 pages shrink to 3 while the strip stands at 4.2, past is 0.2, the remaining 4 is
    // clamped to 2, and the pull goes on at 2.2. An offset of 1.5 stays as it is.
    offset_ = std::clamp(offset_ - past, 0.0, static_cast<double>(last)) + past;
    // A turn toward a page that no longer exists is aimed at the new last page, starting from
    // where the strip stands.
    if (animating() && animation_->endValue().toDouble() > last) animateToPage(last);
  } else {
    // At rest the model's selected page is taken over at once, without an animation.
    shownPage_ = static_cast<int>(model_->currentSelectPage());
    offset_ = shownPage_;
  }
  placeStrip();
  strip_->show();
}

void DesktopGalleryPage::placeStrip() {
  if (!strip_) return;
  const int w = container_->width();
  const int h = container_->height();
  // At offset 1.5 in a container 800 wide the strip starts at -1200, showing the right half of
  // page 1 and the left half of page 2, counted from 0.
  strip_->setGeometry(static_cast<int>(std::lround(-offset_ * w)), 0,
                      w * static_cast<int>(pages_.size()), h);
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->setGeometry(static_cast<int>(i) * w, 0, w, h);
}

// The page is clamped, so callers may step past either end. Nothing happens only when the strip
// already rests exactly on the page; one that was pulled away is brought back even though
// shownPage_ is unchanged.
void DesktopGalleryPage::animateToPage(int page) {
  if (!strip_) return;
  page = std::clamp(page, 0, static_cast<int>(pages_.size()) - 1);
  if (page == shownPage_ && !animating() && offset_ == page) return;
  animation_->stop();
  animation_->setStartValue(offset_);
  // The cast matters: QVariantAnimation interpolates between two values of the same type, and the
  // start value is a double.
  animation_->setEndValue(static_cast<double>(page));
  // Set as the turn starts, so another arrow tap or wheel notch during it counts from the target
  // and goes one page further.
  shownPage_ = page;
  animation_->start();
}

void DesktopGalleryPage::pullBy(double delta) {
  const double w = container_->width();
  if (!strip_ || w <= 0) return;
  animation_->stop();
  // In pixels: the pages span [0, last page], the rest is the pull past an end.
  const double last = static_cast<double>(pages_.size() - 1);
  // At offset 2.1 with last page 2 and a width of 800, the position is 1600 and the pull past the
  // end 80. Their sum after the move, divided by the width, is the new offset.
  const double inRange = std::clamp(offset_, 0.0, last);
  const ScrollBounce::Pull to =
      ScrollBounce::pulled({inRange * w, (offset_ - inRange) * w}, delta, 0, last * w, w);
  offset_ = (to.position + to.overscroll) / w;
  placeStrip();
}

void DesktopGalleryPage::mousePressEvent(QMouseEvent* event) {
  if (!strip_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A press holds the strip where it is, also midway through a turn.
  animation_->stop();
  drag_ = std::pair{event->position().x(), event->position().x()};
  event->accept();
}

void DesktopGalleryPage::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_ || !strip_ || container_->width() <= 0) return QWidget::mouseMoveEvent(event);
  const double x = event->position().x();
  // Moving the pointer left gives a positive delta, toward later pages.
  pullBy(drag_->second - x);
  drag_->second = x;
}

void DesktopGalleryPage::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_ || !strip_) return QWidget::mouseReleaseEvent(event);
  const double moved = event->position().x() - drag_->first;
  const int from = shownPage_;
  drag_.reset();
  // In a container 800 wide, a drag of 80 to the left from page 1 leaves the offset near 1.1,
  // which rounds back to 1; as 80 reaches kDragFlipPx, the page becomes 2. From the last page,
  // that step is clamped and the strip slides back.
  int page = static_cast<int>(std::lround(offset_));
  // A deliberate swipe turns the page even short of halfway.
  if (page == from && std::abs(moved) >= kDragFlipPx) page += moved < 0 ? 1 : -1;
  animateToPage(page);
}

void DesktopGalleryPage::wheelEvent(QWheelEvent* event) {
  if (!strip_ || container_->width() <= 0) return QWidget::wheelEvent(event);
  event->accept();
  const QPoint pixels = event->pixelDelta();
  if (pixels.isNull()) {
    // A mouse wheel: each notch is a page, across or down.
    const QPoint angle = event->angleDelta();
    const int notch = angle.x() != 0 ? angle.x() : angle.y();
    // One event turns one page however large its angle. A negative angle goes to the later page,
    // and a sideways angle takes precedence over a vertical one.
    if (notch != 0) animateToPage(shownPage_ + (notch < 0 ? 1 : -1));
    return;
  }
  // A touchpad: the strip follows the fingers and settles when they rest.
  const int delta = std::abs(pixels.x()) >= std::abs(pixels.y()) ? pixels.x() : pixels.y();
  pullBy(-delta);
  auto& scheduler = engine::Scheduler::current();
  // Each swipe event replaces the timer, so it fires only after a pause of kSwipeSettleMs.
  if (swipeSettle_) scheduler.cancel(swipeSettle_);
  swipeSettle_ = scheduler.singleShot(kSwipeSettleMs, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    // Cleared because buildBody takes a non-zero id as a swipe still under way.
    swipeSettle_ = 0;
    if (!strip_) return;
    const int from = shownPage_;
    int page = static_cast<int>(std::lround(offset_));
    // The drag's limit as a share of a page: 60 / 800 is 0.075, so an offset of 1.1 from page 1
    // goes on to page 2.
    if (page == from && std::abs(offset_ - from) >= kDragFlipPx / container_->width())
      page += offset_ > from ? 1 : -1;
    animateToPage(page);
  });
}

bool DesktopGalleryPage::animating() const {
  return animation_->state() == QAbstractAnimation::Running;
}

void DesktopGalleryPage::buildArrows() {
  const size_t count = model_->pages.size();
  const std::pair<int64_t, int64_t> state{model_->pageState.currentPage,
                                          model_->pageState.totalPageCount};
  // With the same page count and page state, the existing arrows are only moved, which keeps their
  // hover and pressed state through resizes and unrelated model changes.
  if (shownPages_ == count && (count <= 1 || shownPageState_ == state) && (prev_ || count <= 1)) {
    if (prev_) prev_->move(10, (height() - prev_->height()) / 2);
    if (next_) next_->move(width() - 10 - next_->width(), (height() - next_->height()) / 2);
    return;
  }
  shownPages_ = count;
  shownPageState_ = state;
  delete prev_;
  delete next_;
  prev_ = next_ = nullptr;
  if (count <= 1) return;
  GalleryHoverPicButton::Args prev;
  prev.imagePath = "images/meeting/main/gallery/conf_gallery_pre";
  // Both arrows are disabled by the model's page state, not by shownPage_: with 3 pages,
  // "previous" at page 0 and "next" at page 2.
  prev.disabled = state.first == 0;
  prev.onPressed = [this] { animateToPage(shownPage_ - 1); };
  prev_ = new GalleryHoverPicButton(prev, this);
  GalleryHoverPicButton::Args next;
  next.imagePath = "images/meeting/main/gallery/conf_gallery_next";
  next.disabled = state.second == state.first + 1;
  next.onPressed = [this] { animateToPage(shownPage_ + 1); };
  next_ = new GalleryHoverPicButton(next, this);
  prev_->move(10, (height() - prev_->height()) / 2);
  next_->move(width() - 10 - next_->width(), (height() - next_->height()) / 2);
  prev_->show();
  next_->show();
}

void DesktopGalleryPage::buildTag() {
  const std::string desc = model_->speakingDesc;
  // shownDesc_ starts unset, so the first call gets in here even with an empty text.
  if (shownDesc_ != desc) {
    shownDesc_ = desc;
    delete tag_;
    tag_ = nullptr;
    if (!desc.empty()) {
      const QString speaking =
          QStringLiteral("<span style=\"color:#47CC74\">%1</span>")
              .arg(QString::fromStdString(S().speaking()).toHtmlEscaped());
      // The label shows rich text, so a name containing "<b>" has to be escaped or it would be
      // read as markup.
      const QString names = QStringLiteral("<span style=\"color:#ffffff\">%1</span>")
                                .arg(QString::fromStdString(desc).toHtmlEscaped());
      const bool chinese = MessageService::instance().currentLocale().rfind("zh", 0) == 0;
      // In Chinese the names come before the word for speaking, in other languages after it.
      tag_ = new QLabel(chinese ? names + speaking : speaking + names, this);
      tag_->setTextFormat(Qt::RichText);
      QFont font = tag_->font();
      font.setPixelSize(12);
      tag_->setFont(font);
      tag_->setStyleSheet(
          "background: rgba(48, 48, 51, 204); border-radius: 10px; padding: 4px 10px 3px 10px;");
      tag_->adjustSize();
      // One line 1.1 times the font size high, whatever the font's own
      // line spacing, between the top and bottom padding.
      tag_->setAlignment(Qt::AlignVCenter);
      // 12 * 1.1 + 7 is 20.2, so the tag is 20 high; its width is the one adjustSize found for the
      // text.
      tag_->setFixedSize(tag_->width(), static_cast<int>(std::lround(12 * 1.1 + 4 + 3)));
      tag_->show();
    }
  }
  // Also done for an unchanged text, so that after a resize the tag stays 19 from the right edge
  // and 20 from the bottom.
  if (tag_) tag_->move(width() - 19 - tag_->width(), height() - 20 - tag_->height());
}

// During a turn these are the tiles of the page it is heading for, as shownPage_ is already set to
// it. The single view holds its tiles directly, a grid page holds them in its scroll area's inner
// widget.
std::vector<GalleryMemberItem*> DesktopGalleryPage::visibleTiles() const {
  std::vector<GalleryMemberItem*> out;
  QWidget* root = single_ ? static_cast<QWidget*>(single_) : nullptr;
  if (!single_ && !pages_.empty())
    root = static_cast<QScrollArea*>(pages_[static_cast<size_t>(shownPage_)])->widget();
  if (!root) return out;
  for (QWidget* w : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* t = dynamic_cast<GalleryMemberItem*>(w)) out.push_back(t);
  return out;
}

// Gives 0 for a page out of range, and for page 0 too when the single view is shown, as pages_ is
// empty then.
int DesktopGalleryPage::gridCells(int page) const {
  if (page < 0 || page >= static_cast<int>(pages_.size())) return 0;
  return pages_[static_cast<size_t>(page)]->property("cells").toInt();
}
