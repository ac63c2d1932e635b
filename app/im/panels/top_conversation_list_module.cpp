/*
 * Holds the pinned conversations as shared items and turns host events, mouse input and drags into
 * changes to them. A list event replaces the items, a change event updates one or appends it, and
 * a selection event moves the selected flag. A change to one item is posted on
 * topConversationItemBus() for its tile, while changed() asks for the strip to be built again.
 * Code that alters the count or the folding must run _checkHeight() afterwards, or the host keeps
 * the old height.
 */
#include "app/im/panels/top_conversation_list_module.h"

#include <QGuiApplication>
#include <QPointer>
#include <cstdio>

#include "app/im/panels/im_app_router.h"
#include "app/im/panels/im_main_window_view_model.h"
#include "app/im/panels/top_conversation_receiver.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using namespace top_conversation_desktop;
using Json = nlohmann::ordered_json;

constexpr char kHeightTag[] = "top_conversation_height_change";

void post(const TopConversationItemRef& item) { topConversationItemBus().fire(TopConversationItemPosted{item}); }

bool isHiddenBadge(const TopConversationDesktop& c) { return c.chatType == 10 && c.chatId == 1001; }

TopConversationItemRef expandTile(const std::vector<TopConversationItemRef>& hidden,
                                  const std::string& name) {
  auto tile = std::make_shared<TopConversationDesktop>();
  tile->chatId = tile->chatType = kExpandTileId;
  tile->displayName = name;
  // Sums the hidden unread counts into three groups. Chat 1002 is tested first, so it counts as
  // dot whatever its msgScheme. With 3 unread there, 2 in a msgScheme 1 chat and 5 in another, the
  // tile gets dot 3, red 2, grey 5 and a total of 10.
  for (const auto& c : hidden) {
    if (isHiddenBadge(*c)) continue;
    if (c->chatId == 1002) {
      tile->dotUnreadCount += c->unreadCount;
    } else if (c->msgScheme == 1) {
      tile->redUnreadCount += c->unreadCount;
    } else {
      tile->greyUnreadCount += c->unreadCount;
    }
    if (c->isAtMe == 1) tile->isAtMe = 1;
    if (c->isAtAll == 1) tile->isAtAll = 1;
    if (c->isFollow == 1) tile->isFollow = 1;
    if (c->isReceipt == 1) tile->isReceipt = 1;
  }
  tile->unreadCount = tile->dotUnreadCount + tile->redUnreadCount + tile->greyUnreadCount;
  return tile;
}

std::string decimalOfReal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

EventBus& topConversationItemBus() {
  static EventBus bus;
  return bus;
}

void changeHover(const TopConversationItemRef& item, bool hovered) {
  item->isHovered = hovered;
  post(item);
}

void changeSelected(const TopConversationItemRef& item, bool selected) {
  item->isSelected = selected;
  post(item);
}

bool updateWithNewData(const TopConversationItemRef& target, const TopConversationDesktop& s) {
  TopConversationDesktop& t = *target;
  // Compared before the copy below overwrites the old count. The chat id and type and the hover
  // and selected flags are left alone, so the item keeps its identity and its highlight.
  const bool unreadChanged = t.unreadCount != s.unreadCount;
  t.displayName = s.displayName;
  t.headFilePath = s.headFilePath;
  t.headBase64 = s.headBase64;
  t.order = s.order;
  t.setTime = s.setTime;
  t.unreadCount = s.unreadCount;
  t.isAtMe = s.isAtMe;
  t.isAtAll = s.isAtAll;
  t.isFollow = s.isFollow;
  t.isReceipt = s.isReceipt;
  t.msgScheme = s.msgScheme;
  t.honorPhotoFramePath = s.honorPhotoFramePath;
  t.honorPhotoFrameMd5 = s.honorPhotoFrameMd5;
  t.goldenFlowerPath = s.goldenFlowerPath;
  t.goldenFlowerMd5 = s.goldenFlowerMd5;
  t.robotVersion = s.robotVersion;
  post(target);
  return unreadChanged;
}

TopConversationListModule::TopConversationListModule(EventBus& bus, QObject* parent)
    : QObject(parent) {
  subscriptions_.push_back(
      bus.on<TopConListDataEvent>([this](const TopConListDataEvent& e) { onList(e); }));
  subscriptions_.push_back(
      bus.on<TopConversationChange>([this](const TopConversationChange& e) { onChange(e); }));
  subscriptions_.push_back(
      bus.on<SelectTopConversation>([this](const SelectTopConversation& e) { onSelect(e); }));
}

TopConversationItemRef TopConversationListModule::find(int64_t chatId, int64_t chatType) const {
  for (const auto& item : conversations_) {
    if (item->chatId == chatId && item->chatType == chatType) return item;
  }
  return nullptr;
}

void TopConversationListModule::notifyLater() {
  QPointer<TopConversationListModule> self(this);
  engine::Scheduler::current().singleShot(10, [self] {
    if (self) emit self->changed();
  });
}

void TopConversationListModule::onList(const TopConListDataEvent& event) {
  conversations_.clear();
  for (const auto& c : event.list) conversations_.push_back(std::make_shared<TopConversationDesktop>(c));
  isExpand_ = event.isExpand;
  selectedChatId_ = event.selectChatId;
  selectedChatType_ = event.selectChatType;
  // These point at items of the old list; keeping them would send hover and selection posts to
  // items the strip no longer holds.
  hoveredItem_ = nullptr;
  selectedItem_ = nullptr;
  // heightFor() does not return -1, so a new list reports its height even when it is the same as
  // before.
  lastHeight_ = -1;
  // When the selected chat is not in the list, the ids stay and onChange() selects it once it
  // arrives.
  if (selectedChatId_ > 0) {
    if (auto item = find(selectedChatId_, selectedChatType_)) {
      item->isSelected = true;
      selectedItem_ = item;
    }
  }
  _checkHeight();
  notifyLater();
}

void TopConversationListModule::onChange(const TopConversationChange& event) {
  const auto& n = event.conversation;
  for (size_t i = 0; i < conversations_.size(); ++i) {
    // The update must stay first in the condition below, because && would otherwise skip the copy
    // for items that have a tile of their own.
    const auto& item = conversations_[i];
    if (item->chatId != n.chatId || item->chatType != n.chatType) continue;
    // A hidden item's count shows on the expand tile, which is rebuilt.
    if (updateWithNewData(item, n) && !isExpand_ && i > 8) emit changed();
    return;
  }
  auto item = std::make_shared<TopConversationDesktop>(n);
  conversations_.push_back(item);
  // A selection that came before its conversation takes effect here. The flags are set without
  // posts since changed() follows.
  if (item->chatId == selectedChatId_ && item->chatType == selectedChatType_) {
    item->isSelected = true;
    if (selectedItem_) selectedItem_->isSelected = false;
    selectedItem_ = item;
  }
  _checkHeight();
  emit changed();
}

void TopConversationListModule::onSelect(const SelectTopConversation& event) {
  if (event.chatId != 0 || event.chatType != 0) {
    if (event.isSelected) {
      if (selectedItem_) changeSelected(selectedItem_, false);
      selectedChatId_ = event.chatId;
      selectedChatType_ = event.chatType;
    }
    if (auto item = find(event.chatId, event.chatType)) {
      if (event.isSelected) selectedItem_ = item;
      changeSelected(item, event.isSelected);
    }
    return;
  }
  // A pair of zeros clears the selection. The flags drop silently, and the item that was selected
  // is posted so that its tile redraws.
  for (const auto& item : conversations_) item->isSelected = false;
  selectedChatId_ = selectedChatType_ = 0;
  if (selectedItem_) changeSelected(selectedItem_, false);
}

void TopConversationListModule::listItemMouseEnter(const TopConversationItemRef& item) {
  if (!isRealConversation(*item)) return;
  // Takes the highlight off the old item here too, so a missed exit does not leave two tiles
  // hovered.
  if (hoveredItem_ && hoveredItem_ != item) changeHover(hoveredItem_, false);
  hoveredItem_ = item;
  changeHover(item, true);
}

void TopConversationListModule::listItemMouseExit(const TopConversationItemRef& item) {
  changeHover(item, false);
}

void TopConversationListModule::listItemClick(const TopConversationItemRef& item) {
  // The click does not change isExpand_ itself. updateExpand() does that and emits nothing, so the
  // delayed changed() here brings the rebuild.
  if (!isRealConversation(*item)) {
    notifyLater();
    return;
  }
  if (selectedItem_ && selectedItem_ != item) changeSelected(selectedItem_, false);
  selectedItem_ = item;
  changeSelected(item, true);
}

void TopConversationListModule::updateExpand(bool expand) {
  isExpand_ = expand;
  _checkHeight();
}

std::vector<TopConversationItemRef> TopConversationListModule::buildTiles(
    const std::string& expandName, const std::string& collapseName) const {
  const size_t n = conversations_.size();
  if (n <= static_cast<size_t>(kMaxFolded)) return conversations_;
  if (!isExpand_) {
    // Nine real tiles and the expand tile fill the two folded rows of five. With 11 conversations
    // the expand tile stands for the last two; ten or fewer are returned above without a pseudo
    // tile.
    std::vector<TopConversationItemRef> tiles(conversations_.begin(), conversations_.begin() + 9);
    tiles.push_back(expandTile({conversations_.begin() + 9, conversations_.end()}, expandName));
    return tiles;
  }
  std::vector<TopConversationItemRef> tiles = conversations_;
  auto collapse = std::make_shared<TopConversationDesktop>();
  collapse->chatId = collapse->chatType = kCollapseTileId;
  collapse->displayName = collapseName;
  tiles.push_back(collapse);
  return tiles;
}

std::optional<TopConversationDrag> TopConversationListModule::reorder(int a, int b, int t) {
  const int e = static_cast<int>(conversations_.size());
  // The last tile is refused while conversations lie beyond it, as it is then the expand tile. Of
  // 12 folded into 10 tiles, tile 9 gives 12 > 10 and is refused; expanded, the collapse tile at
  // 12 fails on a >= e.
  if (a == b || a < 0 || b < 0 || a >= t || a >= e || (a == t - 1 && e > a + 1)) return std::nullopt;
  // The item that will come after the moved one, found before the erase shifts the indices. Moving
  // 2 to 5 puts it before old item 6; moving 5 to 2 puts it before old item 2.
  const int next = a < b ? b + 1 : b;
  const TopConversationItemRef following = next < e ? conversations_[next] : nullptr;
  TopConversationItemRef moved = conversations_[a];
  conversations_.erase(conversations_.begin() + a);
  if (b < e) {
    conversations_.insert(conversations_.begin() + std::min(b, e - 1), moved);
  } else {
    conversations_.push_back(moved);
  }
  TopConversationDrag drag;
  drag.fromChatId = std::to_string(moved->chatId);
  drag.fromChatType = std::to_string(moved->chatType);
  if (b < e - 1 && following) {
    drag.toChatId = std::to_string(following->chatId);
    drag.toChatType = std::to_string(following->chatType);
  }
  drag.dropIndex = b;
  return drag;
}

int TopConversationListModule::rowsFor(size_t n, bool expanded) {
  // Rounds up to whole rows: 0 items give 0 rows and 11 give 3. Expanded, the collapse tile needs
  // room as well, so 15 items take 4 rows; folded, 11 or more stay at 2. kMaxRows then caps the
  // result at 6.
  int rows = static_cast<int>((n + kPerRow - 1) / kPerRow);
  if (rows > 2 && expanded) {
    rows = static_cast<int>((n + 1 + kPerRow - 1) / kPerRow);
  } else if (rows > 1) {
    rows = 2;
  }
  return std::min(rows, kMaxRows);
}

double TopConversationListModule::heightFor(int rows) {
  // One row gives 62 + 8 = 70, two give 136 and six give 400. Without the zero case an empty list
  // would come out as 0 + 8 - 4 = 4.
  return rows == 0 ? 0.0 : rows * kTileHeight + 8 + (rows - 1) * kRowGap;
}

void TopConversationListModule::_checkHeight() {
  const int rows = rowsFor(conversations_.size(), isExpand_);
  const double height = heightFor(rows);
  const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  LogUtil::waring(kHeightTag, "lines is " + std::to_string(rows) + " devicePixelRatio is " +
                                  decimalOfReal(ratio) + " height is " + decimalOfReal(height));
  if (height == lastHeight_) {
    LogUtil::waring(kHeightTag, "oldHeight == height");
    return;
  }
  lastHeight_ = height;
  if (auto* window = IMAppRouter::read<IMMainWindowViewModel>()) window->setTopChatPanelHeight(height);
  engine::detach(DesktopChannelManager::instance().sendMessage(
      "top_conversation_height_change",
      Json{{"top_conversation_view_height", decimalOfReal(height)}, {"is_expand", isExpand_ ? 1 : 0}}));
}
