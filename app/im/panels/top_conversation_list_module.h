#pragma once
// The pinned strip's state: the host's list in its order, folding behind the
// expand tile, hover and selection in the items, the reorder by drag, and the
// height the strip needs, reported to the host and to the IM main window.
#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/event_bus.h"
#include "app/shell/controls/top_conversation.h"

namespace top_conversation_desktop {
struct TopConListDataEvent;
struct TopConversationChange;
struct SelectTopConversation;
}  // namespace top_conversation_desktop

using TopConversationItemRef = std::shared_ptr<TopConversationDesktop>;

// An item whose hover, selection or data changed; its tile redraws.
struct TopConversationItemPosted {
  TopConversationItemRef item;
};
// The strip's own bus for item posts, apart from the engine's.
EventBus& topConversationItemBus();

// Sets the flag and posts the item.
void changeHover(const TopConversationItemRef& item, bool hovered);
void changeSelected(const TopConversationItemRef& item, bool selected);
// Copies the host's fields of `source` into `target` and posts it; true when
// the unread count changed.
bool updateWithNewData(const TopConversationItemRef& target, const TopConversationDesktop& source);

// Pseudo tiles: the expand tile (99) and the collapse tile (101).
constexpr int64_t kExpandTileId = 99;
constexpr int64_t kCollapseTileId = 101;
// A real conversation's chat type lies below the pseudo tiles'.
inline bool isRealConversation(const TopConversationDesktop& c) { return c.chatType < 99; }

// The "drag_chat" of a reorder; the "to" pair is "" when dropped at the end.
struct TopConversationDrag {
  std::string fromChatId, fromChatType, toChatId, toChatType;
  int64_t dropIndex = 0;
};

class TopConversationListModule : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPerRow = 5;
  static constexpr int kMaxFolded = 10;
  static constexpr int kTileHeight = 62;
  static constexpr int kRowGap = 4;
  static constexpr int kMaxRows = 6;

  explicit TopConversationListModule(EventBus& bus, QObject* parent = nullptr);

  const std::vector<TopConversationItemRef>& conversations() const { return conversations_; }
  bool isExpand() const { return isExpand_; }
  double lastHeight() const { return lastHeight_; }
  const TopConversationItemRef& selectedItem() const { return selectedItem_; }
  const TopConversationItemRef& hoveredItem() const { return hoveredItem_; }
  int64_t selectedChatId() const { return selectedChatId_; }
  int64_t selectedChatType() const { return selectedChatType_; }

  void listItemMouseEnter(const TopConversationItemRef& item);
  void listItemMouseExit(const TopConversationItemRef& item);
  // A conversation becomes the selected one; a pseudo tile rebuilds the
  // strip 10 ms later.
  void listItemClick(const TopConversationItemRef& item);
  void updateExpand(bool expand);

  // The tiles in strip order, the expand or collapse tile included (named
  // with the given texts); fillers are not tiles.
  std::vector<TopConversationItemRef> buildTiles(const std::string& expandName,
                                                 const std::string& collapseName) const;
  // Moves the item at tile `from` to tile `to` of `tileCount`; nothing for a
  // move that cannot be made.
  std::optional<TopConversationDrag> reorder(int from, int to, int tileCount);

  // Rows the list needs and their height in points (0 without rows).
  static int rowsFor(size_t count, bool expanded);
  static double heightFor(int rows);
  // Reports the needed height when it changed since the last report.
  void _checkHeight();

 signals:
  void changed();

 private:
  void onList(const top_conversation_desktop::TopConListDataEvent& event);
  void onChange(const top_conversation_desktop::TopConversationChange& event);
  void onSelect(const top_conversation_desktop::SelectTopConversation& event);
  void notifyLater();
  TopConversationItemRef find(int64_t chatId, int64_t chatType) const;

  std::vector<TopConversationItemRef> conversations_;
  bool isExpand_ = false;
  double lastHeight_ = -1;
  TopConversationItemRef selectedItem_;
  TopConversationItemRef hoveredItem_;
  int64_t selectedChatId_ = 0;
  int64_t selectedChatType_ = 0;
  std::vector<EventBus::Subscription> subscriptions_;
};
