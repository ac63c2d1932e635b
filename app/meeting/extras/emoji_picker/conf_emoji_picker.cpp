/*
 * Builds the picker from a snapshot of the emoji catalogue: sections are filled first, then turned
 * into a scrolling page of cell grids. A cell reports hover and taps to its section, which passes
 * them to the picker through callbacks. Hovering creates or removes a preview box placed on the
 * side away from the pointer, and a tap sends the emoji to the opener and closes the page. When
 * the catalogue reports that its resources are loaded, sections and page are built anew, so
 * pointers to the old views must not be kept.
 */
#include "app/meeting/extras/emoji_picker/conf_emoji_picker.h"

#include <QEvent>
#include <QGridLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/services/log_util.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int kEmojiSize = 24;
constexpr int kCellPadding = 6;
constexpr int kPreview = 80;
constexpr int kPreviewEmoji = 32;
// Left edge of the preview when it stands on the right: 256 + 80 = 336, which leaves 10 of the
// picker's 346 free.
constexpr int kPreviewLeftX = 256;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A grid cell: the emoji, rounded highlight under the pointer, the host
// tooltip "/name".
class EmojiCell : public PointerRegion {
 public:
  // The section is also the cell's parent, so the plain pointer to it stays valid for as long as
  // the cell lives. The picture lets mouse events through, which keeps hover and taps with the
  // cell.
  EmojiCell(SectionEmojiWidget* section, EmotionItemRef item, int side, QWidget* parent)
      : PointerRegion(parent), section_(section), item_(std::move(item)) {
    setObjectName(QStringLiteral("EmojiCell_") + q(item_->name));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    auto* picture = new EmojiItem(item_, kEmojiSize, this);
    picture->move((side - kEmojiSize) / 2, (side - kEmojiSize) / 2);
  }

 protected:
  void pointerEnter() override {
    hovered_ = true;
    update();
    DesktopChannelManager::instance().showToolTip("/" + item_->name, getWidgetRect(this));
    section_->cellEntered(item_);
  }
  void pointerExit() override {
    hovered_ = false;
    update();
    DesktopChannelManager::instance().hideToolTip();
    section_->cellLeft();
  }
  void tap() override { section_->cellTapped(item_); }
  void paintEvent(QPaintEvent*) override {
    if (!hovered_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    p.fillPath(path, QColor(255, 255, 255, 28));
  }

 private:
  SectionEmojiWidget* section_;
  EmotionItemRef item_;
  bool hovered_ = false;
};

}  // namespace

// ---- the emoji picture --------------------------------------------------------------------

EmojiItem::EmojiItem(EmotionItemRef item, double size, QWidget* parent)
    : QWidget(parent), item_(std::move(item)) {
  setFixedSize(static_cast<int>(size), static_cast<int>(size));
  // Without this the picture would take the pointer from the cell it lies on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmojiItem::paintEvent(QPaintEvent*) {
  if (!item_) return;
  const QString path = q(item_->iconPng.value_or(""));
  // An item without an icon path leaves its place blank.
  if (path.isEmpty()) return;
  QPainter p(this);
  if (path.endsWith(QStringLiteral(".svg"))) {
    paintAsset(p, path, QRectF(rect()));
    return;
  }
  // A raster picture, scaled to the width.
  static std::map<QString, QImage> pictures;
  // The map is shared by all emoji pictures and keeps its entries until the program ends. A file
  // that fails to load is stored as a null image, so later paints skip it without reading the file
  // again.
  auto it = pictures.find(path);
  if (it == pictures.end()) it = pictures.emplace(path, renderImageFile(resolveImagePath(path), {})).first;
  if (it->second.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  drawFitted(p, it->second, QRectF(rect()), BoxFit::fitWidth);
}

// ---- a section --------------------------------------------------------------------------

SectionEmojiWidget::SectionEmojiWidget(EmojiSection section,
                                       std::function<void(const EmotionItemRef&)> onSelected,
                                       std::function<void(const EmotionItemRef&)> onHover,
                                       int width, QWidget* parent)
    : QWidget(parent),
      section_(std::move(section)),
      onSelected_(std::move(onSelected)),
      onHover_(std::move(onHover)) {
  setObjectName(QStringLiteral("SectionEmojiWidget"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!section_.title.empty()) {
    auto* title = new QLabel(q(section_.title), this);
    title->setObjectName(QStringLiteral("EmojiSectionTitle"));
    title->setFont(baseTextStyle(10).font);
    title->setStyleSheet(QStringLiteral("color: #A8A8B2;"));
    title->setContentsMargins(12, 8, 0, 8);
    column->addWidget(title);
  }
  auto* grid = new QGridLayout;
  grid->setContentsMargins(kInset, 0, kInset, 0);
  grid->setSpacing(0);
  // Whole-number division: (346 - 16) / 9 gives 36, so a 24 pixel emoji sits 6 from each edge of
  // its cell.
  const int side = (width - kInset * 2) / kColumns;
  for (size_t i = 0; i < section_.items.size(); ++i) {
    auto* cell = new EmojiCell(this, section_.items[i], side, this);
    cells_.push_back(cell);
    // Filled row by row: item 10 goes to row 1, column 1, both counted from 0.
    grid->addWidget(cell, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
  }
  // Gives the empty columns of a short row their width too, so three recent emojis stay in the
  // first three columns instead of spreading over the grid.
  for (int c = 0; c < kColumns; ++c) grid->setColumnMinimumWidth(c, side);
  column->addLayout(grid);
}

void SectionEmojiWidget::cellEntered(const EmotionItemRef& item) {
  // Repeated reports for the same emoji stop here, so the preview is not rebuilt while the pointer
  // stays on it.
  if (item == remembered_) return;
  remembered_ = item;
  if (onHover_) onHover_(item);
}

void SectionEmojiWidget::cellLeft() {
  if (!remembered_) return;
  remembered_ = nullptr;
  // A null item tells the listener that nothing is hovered any more.
  if (onHover_) onHover_(nullptr);
}

void SectionEmojiWidget::cellTapped(const EmotionItemRef& item) {
  // The item must not be null. Its recent use is recorded before the callback, which starts
  // closing the page. The sections on show are copies and do not change from this.
  item->updateRecent();
  if (onSelected_) onSelected_(item);
}

// ---- the picker ---------------------------------------------------------------------------

ConfEmojiPicker::ConfEmojiPicker(const Json& params, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConfEmojiPicker"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The height covers body and arrow, 255 + 7 = 262, whichever edge the arrow is on.
  setFixedSize(kWidth, kBodyHeight + kArrowHeight);
  // Read when given, by their kinds, before the picker joins the catalogue's
  // listeners: an index of the arrow's edge and a flag.
  if (float_menu_args::given(params, "arrowEdge")) arrowEdge = float_menu_args::arrowEdge(params);
  independent = float_menu_args::truth(params, "independent", independent);
  auto& manager = EmotionsManager::instance();
  manager.listeners.push_back(this);
  body_ = new QWidget(this);
  body_->setAttribute(Qt::WA_TranslucentBackground);
  // With the arrow on top the body moves down by 7 to make room for it; otherwise it starts at 0.
  // The edge must therefore be known before this line.
  body_->setGeometry(0, arrowEdge == ArrowEdge::top ? kArrowHeight : 0, kWidth, kBodyHeight);
  // Hover events are sent only to widgets with this attribute; eventFilter takes the pointer's
  // position from them.
  body_->setAttribute(Qt::WA_Hover);
  body_->installEventFilter(this);
  // The page is a child of body_ and is filled from sections_, so both must exist before buildPage
  // runs.
  _initEmoji();
  buildPage();
}

ConfEmojiPicker::~ConfEmojiPicker() {
  auto& listeners = EmotionsManager::instance().listeners;
  // The manager holds plain pointers, so the picker must take itself off the list before it is
  // gone. The cast yields the address of the listener base, which differs from that of the QWidget
  // base and is the one that was stored.
  std::erase(listeners, static_cast<EmotionsManagerListener*>(this));
  hoveredEmoji_.reset();
}

QColor ConfEmojiPicker::panelColor() const { return QColor(independent ? 0xFF48484D : 0xFF3A3A3D); }

void ConfEmojiPicker::_initEmoji() {
  sections_.clear();
  const auto& manager = EmotionsManager::instance();
  for (EmotionType type : emotionTypes) {
    const EmotionGroup* group = manager.fetchEmotionGroupWith(type);
    // The normal type yields two sections, recent and all, even when the catalogue has no group
    // for it yet; they are then titles without cells. Other types yield one section without a
    // title.
    if (type == EmotionType::normal) {
      EmojiSection recent{S().replyEmotion_Recent(), {}};
      EmojiSection all{S().replyEmotion_All(), {}};
      if (group) {
        recent.items = group->recentItems;
        // Keeps the first nine, one full row of the grid; a shorter list stays as it is.
        if (recent.items.size() > static_cast<size_t>(kRecentShown)) recent.items.resize(kRecentShown);
        all.items = group->items;
      }
      sections_.push_back(std::move(recent));
      sections_.push_back(std::move(all));
    } else {
      sections_.push_back(EmojiSection{"", group ? group->items : std::vector<EmotionItemRef>{}});
    }
  }
}

void ConfEmojiPicker::buildPage() {
  LogUtil::info("tag", independent ? "true" : "false");
  // Deleting the page also deletes its list, section views and cells, so sectionViews_ is cleared
  // with it. On the first call page_ is null and the delete does nothing.
  delete page_;
  sectionViews_.clear();
  auto* scroll = new QScrollArea(body_);
  page_ = scroll;
  scroll->setObjectName(QStringLiteral("EmojiPage"));
  scroll->setGeometry(0, 0, kWidth, kBodyHeight);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* list = new QWidget;
  list->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(6);
  // Both callbacks capture the picker and are held by section views that it owns, so they do not
  // outlive it.
  auto onSelected = [this](const EmotionItemRef& item) { _emojiSelectedCallback(item); };
  auto onHover = [this](const EmotionItemRef& item) { _emojiHoverChanged(item); };
  for (const auto& section : sections_) {
    auto* view = new SectionEmojiWidget(section, onSelected, onHover, kWidth, list);
    sectionViews_.push_back(view);
    column->addWidget(view);
  }
  column->addStretch();
  list->setFixedWidth(kWidth);
  // The scroll area does not resize its content by default, so the list gets its height from its
  // layout here, after the width is fixed and all sections are in.
  list->adjustSize();
  scroll->setWidget(list);
  // A child added to a parent that is already visible stays hidden until shown, as happens when
  // the catalogue loads late.
  scroll->show();
  // The new page is stacked above older children and would otherwise cover a preview that is
  // showing.
  if (preview_) preview_->raise();
}

void ConfEmojiPicker::emotionResourcesLoadedComplete() {
  _initEmoji();
  buildPage();
  update();
}

QRectF ConfEmojiPicker::previewRect() const {
  if (!hoveredEmoji_) return {};
  // The box stands opposite the pointer so it does not cover the emoji: at x = 200 it goes to the
  // left edge, at x = 100 to 256. Coordinates are those of the body.
  const double x = pointerX > kPreviewSwitchX ? 0 : kPreviewLeftX;
  return QRectF(x, 0, kPreview, kPreview);
}

void ConfEmojiPicker::_emojiHoverChanged(const EmotionItemRef& item) {
  hoveredEmoji_ = item;
  // The box is made afresh for each emoji; a null item just removes it.
  delete preview_;
  preview_ = nullptr;
  if (!item) return;
  const QRectF box = previewRect();
  const QColor colour = panelColor();
  class Preview : public QWidget {
   public:
    Preview(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
      // The box may lie over cells; letting the pointer through keeps them reachable.
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 8, 8);
      p.fillPath(path, colour_);
      p.setPen(QPen(QColor(255, 255, 255, 30), 1));
      p.drawPath(path);
    }

   private:
    QColor colour_;
  };
  preview_ = new Preview(colour, body_);
  preview_->setObjectName(QStringLiteral("EmojiPreview"));
  preview_->setGeometry(box.toRect());
  auto* picture = new EmojiItem(item, kPreviewEmoji, preview_);
  picture->move((kPreview - kPreviewEmoji) / 2, (kPreview - kPreviewEmoji) / 2);
  preview_->show();
  preview_->raise();
  // The pointer's move that brought the emoji reaches the body after the
  // cell heard it enter: the box takes its side from that move.
  placePending_ = true;
}

void ConfEmojiPicker::_emojiSelectedCallback(const EmotionItemRef& item) {
  // Turned into JSON now, so the detached task needs neither the item nor the picker.
  const Json emoji = item->toJson();
  // The lambda captures nothing and takes the JSON by value, which puts it in the coroutine's own
  // frame. It can thus carry on after this function returns and even if the picker is destroyed
  // meanwhile. The choice is awaited before the page is closed, so closing cannot overtake it.
  engine::detach([](Json emoji) -> QCoro::Task<> {
    auto& manager = DesktopChannelManager::instance();
    co_await manager.callFloatPageParentMethod("on_emoji_selected", std::move(emoji));
    co_await manager.closeGlobalFloatPage();
  }(emoji));
}

bool ConfEmojiPicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverEnter)) {
    pointerX = static_cast<QHoverEvent*>(event)->position().x();
    // Done once per new emoji. Later moves over the same cell update pointerX but leave the box
    // where it is, even when the pointer crosses 173.
    if (placePending_ && preview_) preview_->move(previewRect().topLeft().toPoint());
    placePending_ = false;
  }
  // The event is only observed; the base returns false, so the body still receives it.
  return QWidget::eventFilter(watched, event);
}

void ConfEmojiPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body = QRectF(body_->geometry());
  QPainterPath path;
  path.addRoundedRect(body, 8, 8);
  const double cx = width() / 2.0;
  if (arrowEdge == ArrowEdge::top) {
    QPainterPath arrow;
    // The arrow's base reaches 1 into the body so that the union has no seam. With the arrow on
    // top it runs from x = 166 to 180 at y = 8, with the tip at y = 0.
    arrow.moveTo(cx - kArrowWidth / 2.0, body.top() + 1);
    arrow.lineTo(cx, 0);
    arrow.lineTo(cx + kArrowWidth / 2.0, body.top() + 1);
    arrow.closeSubpath();
    path = path.united(arrow);
  } else if (arrowEdge == ArrowEdge::bottom) {
    QPainterPath arrow;
    arrow.moveTo(cx - kArrowWidth / 2.0, body.bottom() - 1);
    arrow.lineTo(cx, body.bottom() + kArrowHeight);
    arrow.lineTo(cx + kArrowWidth / 2.0, body.bottom() - 1);
    arrow.closeSubpath();
    path = path.united(arrow);
  }
  // Body and arrow are filled as one path. An edge other than top or bottom draws the body alone.
  p.fillPath(path, panelColor());
}
