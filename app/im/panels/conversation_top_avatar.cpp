/*
 * Draws the strip of pinned conversations and turns pointer input on its tiles into module calls
 * and host messages. The strip asks its list module for the items and builds new tiles each time
 * the module signals a change, so nothing kept in a tile outlives a rebuild. A tile sorts raw
 * mouse events into click, double click, drop or context menu and passes its index to the strip,
 * which updates the module or sends an event over the desktop channel. A change to one item takes
 * a shorter path: a post on the item bus refreshes the matching tile in place.
 */
#include "app/im/panels/conversation_top_avatar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/im/panels/im_app_router.h"
#include "app/im/panels/top_conversation_receiver.h"
#include "app/im/panels/interface_language.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/desktop_hover_container.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/round_head_view.h"
#include "app/shell/controls/thin_scroll_bar.h"
#include "app/shell/controls/unread_text.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace top_conversation_desktop;

const QColor kSelected(0xF2, 0xF4, 0xF7);
const QColor kHovered(0xF7, 0xF8, 0xFA);
const QColor kName(0x1F, 0x23, 0x29);
constexpr int kDragDistance = 4;

// Shared by the painting and the eliding, which must measure with the same font or a cut name
// would not fit its tile.
QFont nameFont() {
  QFont font;
  font.setPixelSize(12);
  return font;
}

// The language code of the window's locale.
class RobotLabel : public QWidget {
 public:
  explicit RobotLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RobotLabel"));
    // The label lies over the tile; without this it would take the presses and releases meant for
    // the tile below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // The language is asked at each paint, so a switch shows with the next repaint. The image is
  // rendered at twice the label's size, 76 x 32 for 38 x 16, and drawn into the label's rect,
  // which leaves detail for dense screens.
  void paintEvent(QPaintEvent*) override {
    const QString asset = isEnglishInterface(this) ? "images/at_selector/at_selector_robot_new_en.svg"
                                          : "images/at_selector/at_selector_robot_new_cn.svg";
    QPainter painter(this);
    painter.drawImage(QRectF(rect()), renderImageFile(resolveImagePath(asset), size() * 2));
  }
};

}  // namespace

TopConversationItem::TopConversationItem(TopConversationItemRef item, int index,
                                         ConversationTopAvatar& strip, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), index_(index), strip_(strip) {
  // The fold tiles are told apart by name, as the user tells them apart by their text.
  setObjectName(item_->chatType == kExpandTileId     ? QStringLiteral("TopConversationExpand")
                : item_->chatType == kCollapseTileId ? QStringLiteral("TopConversationCollapse")
                                                     : QStringLiteral("TopConversationItem"));
  setFixedSize(kWidth, kHeight);
  setMouseTracking(true);
  head_ = new RoundHeadView(item_, 40, 40, this);
  head_->move(4, 4);
  head_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Decided once, at construction: refresh() does not look at the robot version again. Qt stacks
  // later siblings higher, so the label covers the head and the badge made in refresh() lies above
  // both.
  if (showsRobotLabel()) {
    // Over the avatar's lower edge.
    auto* label = new RobotLabel(this);
    label->setGeometry(5, 32, 38, 16);
  }
  refresh();
  // The bus carries posts for all items, so those for other tiles are dropped here. The handler
  // uses head_, which therefore has to exist before the subscription.
  posts_ = topConversationItemBus().on<TopConversationItemPosted>(
      [this](const TopConversationItemPosted& posted) {
        if (posted.item == item_) refresh();
      });
}

TopConversationItem::~TopConversationItem() {
  cancelTooltip();
  if (clickTimer_) engine::Scheduler::current().cancel(clickTimer_);
}

// Both values must match to suppress the badge: type 10 with id 1001 shows none at any unread
// count, while type 10 with another id follows its count.
bool TopConversationItem::showsBadge() const {
  return !(item_->chatType == 10 && item_->chatId == 1001) && item_->unreadCount > 0;
}

QString TopConversationItem::nameText() const {
  return QFontMetrics(nameFont())
      .elidedText(QString::fromStdString(item_->displayName), Qt::ElideRight, kWidth);
}

// The badge is replaced rather than updated, because its width sets its position at the tile's
// right edge. A badge 20 wide goes to x = 28; one wider than the tile is held at x = 0.
void TopConversationItem::refresh() {
  delete badge_;
  badge_ = nullptr;
  if (showsBadge()) {
    badge_ = new UnreadText(item_, this);
    badge_->move(std::max(0, kWidth - badge_->width()), 0);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent that is already visible stays hidden until it is shown.
    badge_->show();
  }
  head_->refresh();
  update();
}

void TopConversationItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (item_->isSelected || item_->isHovered) {
    painter.setPen(Qt::NoPen);
    // Selection wins over hover when an item has both flags.
    painter.setBrush(item_->isSelected ? kSelected : kHovered);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
  }
  painter.setFont(nameFont());
  painter.setPen(kName);
  painter.drawText(QRect(0, 46, kWidth, 16), Qt::AlignHCenter | Qt::AlignVCenter, nameText());
}

WindowTooltip* TopConversationItem::tooltip() const { return tooltip_.data(); }

void TopConversationItem::enterEvent(QEnterEvent*) {
  strip_.module().listItemMouseEnter(item_);
  // Clears a timer or tooltip left from an earlier entry, so a tile has at most one of them.
  cancelTooltip();
  // The fold tiles have no name to tell.
  if (!isRealConversation(*item_) || item_->displayName.empty()) return;
  QPointer<TopConversationItem> self(this);
  tooltipTimer_ = engine::Scheduler::current().singleShot(kTooltipDelayMs, [self] {
    if (!self) return;
    // The timer has fired, so its id is forgotten; otherwise cancelTooltip() would later cancel a
    // spent id.
    self->tooltipTimer_ = 0;
    QWidget* window = self->window();
    // A tile that is its own window has no surrounding widget to carry the tooltip. Elsewhere the
    // tooltip is a child of the window, not of the tile, so the scroll area does not clip it.
    if (window == self) return;
    self->tooltip_ = new WindowTooltip(QString::fromStdString(self->item_->displayName), window);
    // Beyond the tile's edge, below it where the window has no room above.
    self->tooltip_->placeFor(QRect(self->mapTo(window, QPoint(0, 0)), self->size()), kHeight / 2.0);
    self->tooltip_->raise();
    self->tooltip_->show();
  });
}

void TopConversationItem::leaveEvent(QEvent*) {
  if (isRealConversation(*item_)) strip_.module().listItemMouseExit(item_);
  cancelTooltip();
}

void TopConversationItem::cancelTooltip() {
  if (tooltipTimer_) engine::Scheduler::current().cancel(tooltipTimer_);
  tooltipTimer_ = 0;
  // The window owns the tooltip and may destroy it first. The QPointer is null by then, and
  // deleting null does nothing.
  delete tooltip_.data();
}

void TopConversationItem::mousePressEvent(QMouseEvent* event) {
  cancelTooltip();
  dragging_ = false;
  if (event->button() == Qt::RightButton) rightPressed_ = true;
  if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
}

void TopConversationItem::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !isRealConversation(*item_)) return;
  // Manhattan distance: 2 right and 2 down make 4 and start a drag, 3 to one side does not. Once
  // set, the flag stays for this press even if the pointer returns to its start.
  if ((event->position().toPoint() - *pressedAt_).manhattanLength() >= kDragDistance) dragging_ = true;
}

void TopConversationItem::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    // A right click is a press and a release on the tile.
    const bool pressed = rightPressed_;
    rightPressed_ = false;
    if (pressed && inside) strip_.tileContextMenu(index_);
    return;
  }
  if (event->button() != Qt::LeftButton || !pressedAt_) return;
  // Ends the press whatever follows, so a later move cannot start a drag without a new press.
  pressedAt_.reset();
  if (dragging_) {
    dragging_ = false;
    // A drop counts even outside this tile, unlike a click. mapTo() needs the strip to be an
    // ancestor of the tile, which holds as the tiles are made inside its content widget.
    strip_.tileDropped(index_, mapTo(&strip_, event->position().toPoint()));
    return;
  }
  if (inside) released();
}

// Fold tiles act at once. For a conversation the first release only starts the timer: a second
// release 200 ms later cancels it and reports a double click alone, while with no second one the
// click is reported after 300 ms.
void TopConversationItem::released() {
  if (!isRealConversation(*item_)) {
    strip_.tileClicked(index_);
    return;
  }
  if (clickTimer_) {
    engine::Scheduler::current().cancel(clickTimer_);
    clickTimer_ = 0;
    strip_.tileDoubleClicked(index_);
    return;
  }
  QPointer<TopConversationItem> self(this);
  clickTimer_ = engine::Scheduler::current().singleShot(kDoubleClickMs, [self] {
    if (!self) return;
    // Cleared before the call, because a rebuild set off by the click would delete this tile.
    self->clickTimer_ = 0;
    self->strip_.tileClicked(self->index_);
  });
}

void TopConversationItem::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: the release tells what it was.
  mousePressEvent(event);
}

ConversationTopAvatar::ConversationTopAvatar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConversationTopAvatar"));
  EventBus& bus = Api2FrontImpl::getEventBus();
  // The page path decides the mode, and independent() later reads it from whether ownModule_ is
  // set. In the other branch the module is borrowed from the router and not owned here. module_
  // must be set before the connection and the rebuild below use it.
  if (currentPagePath() == std::optional<std::string>(kPath)) {
    ownModule_ = std::make_unique<TopConversationListModule>(bus);
    receiver_ = std::make_unique<TopConversationReceiver>(bus);
    receiver_->initNativeMsgListen();
    module_ = ownModule_.get();
  } else {
    module_ = IMAppRouter::providers().topConversations.get();
  }
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list's own bar would narrow the wrap and hide part of its fifth
  // column: a thin bar lies over the tiles instead, as the desktop's do.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // layoutTiles() sizes the content itself, and the scroll range follows from that height.
  scroll_->setWidgetResizable(false);
  overlayBar_ = new QScrollBar(Qt::Vertical, this);
  overlayBar_->setObjectName(QStringLiteral("TopConversationScrollBar"));
  showHandleWhileScrolling(overlayBar_, kScrollBarWidth, darkHandle());
  QScrollBar* own = scroll_->verticalScrollBar();
  // Copies the hidden bar's range to the visible one, which shows only while the content is taller
  // than the viewport.
  connect(own, &QScrollBar::rangeChanged, this, [this](int min, int max) {
    overlayBar_->setRange(min, max);
    overlayBar_->setPageStep(scroll_->viewport()->height());
    overlayBar_->setVisible(max > min);
    overlayBar_->raise();
  });
  // The two bars drive each other. This does not loop, since a QScrollBar signals only when its
  // value really changes.
  connect(own, &QScrollBar::valueChanged, overlayBar_, &QScrollBar::setValue);
  connect(overlayBar_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
  overlayBar_->hide();
  content_ = new QWidget();
  content_->setObjectName(QStringLiteral("TopConversationWrap"));
  scroll_->setWidget(content_);
  connect(module_, &TopConversationListModule::changed, this, [this] { rebuild(); });
  toasts_ = bus.on<SetTopConversationToast>(
      [this](const SetTopConversationToast& toast) { showToast(toast.type); });
  // As its state starts, before its first frame.
  if (independent()) engine::detach(DesktopChannelManager::instance().sendPageReady());
  rebuild();
}

// Defined here because the header only declares the receiver's class, and its unique_ptr needs the
// full type to delete it.
ConversationTopAvatar::~ConversationTopAvatar() = default;

// Replaces all tiles instead of matching old to new, as a tile's item and index are fixed when it
// is made. Pointers to tiles taken before this call are invalid after it.
void ConversationTopAvatar::rebuild() {
  for (auto* tile : tiles_) delete tile;
  for (auto* box : fillerBoxes_) delete box;
  tiles_.clear();
  fillerBoxes_.clear();
  const S s = S::maybeOf(this).value_or(S());
  const auto items = module_->buildTiles(s.top_conversation_expand(), s.top_conversation_collapse());
  for (size_t i = 0; i < items.size(); ++i) {
    auto* tile = new TopConversationItem(items[i], static_cast<int>(i), *this, content_);
    tile->show();
    tiles_.push_back(tile);
  }
  const int per = TopConversationListModule::kPerRow;
  // Empty boxes complete the last row: with five a row, 7 tiles get 3 fillers, while 10 tiles or
  // none get 0.
  fillers_ = items.size() % per == 0 ? 0 : per - static_cast<int>(items.size() % per);
  for (int i = 0; i < fillers_; ++i) {
    auto* box = new QWidget(content_);
    box->setFixedSize(TopConversationItem::kWidth, TopConversationItem::kHeight);
    box->show();
    fillerBoxes_.push_back(box);
  }
  layoutTiles();
}

void ConversationTopAvatar::layoutTiles() {
  const int per = TopConversationListModule::kPerRow;
  const int w = TopConversationItem::kWidth, h = TopConversationItem::kHeight;
  // Spaced evenly: the room a row leaves goes in equal parts before, between
  // and after its tiles, on top of the tiles' own spacing.
  const double free = std::max(0, width() - 2 * kSideSpace - per * w - (per - 1) * kTileSpacing);
  // With five a row and a width of 300, free is 300 - 20 - 240 - 4 = 36 and extra is 6. The
  // columns start at 16, 71, 126, 181 and 236, and the last ends at 284, leaving 16 on the right
  // as on the left. Below 264 free is held at 0.
  const double extra = free / (per + 1);
  std::vector<QWidget*> boxes(tiles_.begin(), tiles_.end());
  boxes.insert(boxes.end(), fillerBoxes_.begin(), fillerBoxes_.end());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const int row = static_cast<int>(i) / per, col = static_cast<int>(i) % per;
    const double x = kSideSpace + extra + col * (w + kTileSpacing + extra);
    // Each x is rounded from its exact value, so rounding errors do not add up along the row.
    boxes[i]->move(static_cast<int>(std::lround(x)),
                   kVerticalSpace + row * (h + TopConversationListModule::kRowGap));
  }
  // Rounds up to whole rows; no boxes give height 0, without the vertical margins.
  const int rows = static_cast<int>((boxes.size() + per - 1) / per);
  const int height = rows == 0 ? 0
                               : 2 * kVerticalSpace + rows * h +
                                     (rows - 1) * TopConversationListModule::kRowGap;
  content_->resize(std::max(0, width()), height);
}

void ConversationTopAvatar::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  // The bar overlaps the scroll area's right edge but stays within the side space of 10, so it
  // covers no tile unless the strip is too narrow for a row.
  overlayBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
  layoutTiles();
}

// A point on a gap, a filler or outside the content also gives the last position, and an empty
// strip gives -1.
int ConversationTopAvatar::positionAt(QPoint point) const {
  const QPoint inContent = content_->mapFrom(this, point);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i]->geometry().contains(inContent)) return static_cast<int>(i);
  }
  return static_cast<int>(tiles_.size()) - 1;
}

// The index must name a current tile, as at() throws otherwise. Ids, type and index go out as
// strings, and the send is detached, so no caller waits for it.
void ConversationTopAvatar::send(const char* event, int index) {
  const auto& item = tiles_.at(index)->item();
  engine::detach(DesktopChannelManager::instance().sendMessage(
      event, Json{{"chat_id", std::to_string(item->chatId)},
                  {"chat_type", std::to_string(item->chatType)},
                  {"index", std::to_string(index)}}));
}

void ConversationTopAvatar::tileClicked(int index) {
  // The reference is copied from the tile, since a rebuild during the module calls would delete
  // the tile that holds it.
  const TopConversationItemRef item = tiles_.at(index)->item();
  if (item->chatType == kExpandTileId || item->chatType == kCollapseTileId) {
    // The expand tile passes true, the collapse tile false. Folding stays within the module, so
    // the host gets no message.
    module_->updateExpand(item->chatType == kExpandTileId);
    module_->listItemClick(item);
    return;
  }
  module_->listItemClick(item);
  send("open_chat", index);
}

void ConversationTopAvatar::tileDoubleClicked(int index) {
  if (isRealConversation(*tiles_.at(index)->item())) send("split_chat", index);
}

void ConversationTopAvatar::tileContextMenu(int index) {
  if (isRealConversation(*tiles_.at(index)->item())) send("contextmenu", index);
}

void ConversationTopAvatar::tileDropped(int from, QPoint point) {
  const int to = positionAt(point);
  auto drag = module_->reorder(from, to, static_cast<int>(tiles_.size()));
  // Without a result from the module the order stands, so nothing is sent and the tiles stay.
  if (!drag) return;
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "drag_chat", Json{{"from_chat_id", drag->fromChatId},
                        {"from_chat_type", drag->fromChatType},
                        {"to_chat_id", drag->toChatId},
                        {"to_chat_type", drag->toChatType},
                        {"drop_index", drag->dropIndex}}));
  rebuild();
}

void ConversationTopAvatar::showToast(int64_t type) {
  const S s = S::maybeOf(this).value_or(S());
  std::string text;
  switch (type) {
    case 1:
      text = s.top_conversation_set_success();
      break;
    case 2:
      text = s.top_conversation_set_failed();
      break;
    case 3:
      text = s.top_conversation_cancel_failed();
      break;
    default:
      // Other types show nothing.
      return;
  }
  if (independent()) {
    ToastUtil::showCommonToast(this, text, 0xA3000000, ToastGravity::top, 8.0);
    return;
  }
  // The strip is only part of the window here, so a callback works out the place in window
  // coordinates. It holds a QPointer because the strip may be gone when it runs.
  QPointer<ConversationTopAvatar> self(this);
  ToastUtil::showCommonToast(this, text, 0xA3000000, ToastGravity::top, std::nullopt,
                             [self](const QSize&, const QSize&) {
                               if (!self) return QRect(0, 8, 0, 0);
                               // At the strip's left edge, 8 below its top, as wide as the strip.
                               return QRect(self->mapTo(self->window(), QPoint(0, 8)),
                                            QSize(self->width(), 0));
                             });
}

// The builder ignores its argument and returns a strip without a parent, owned by the caller.
void ConversationTopAvatar::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConversationTopAvatar", [](const Json&) {
    return std::unique_ptr<QWidget>(new ConversationTopAvatar());
  });
}
