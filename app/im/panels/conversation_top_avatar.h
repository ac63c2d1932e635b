#pragma once
// The pinned-conversation strip: five avatar tiles a row above the
// conversation list, folded behind an expand tile past ten. Embedded in the
// IM main window it uses the window's list module; as its own engine
// ("/ConversationTopAvatar") it makes its own module and host receiver and
// reports "page_ready".
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/im/panels/top_conversation_list_module.h"
#include "app/services/event_bus.h"

class QScrollArea;
class QScrollBar;
class RoundHeadView;
class UnreadText;
class WindowTooltip;
class ConversationTopAvatar;

namespace top_conversation_desktop {
class TopConversationReceiver;
}

// One tile, 48 x 62: the avatar, the robot label, the name and the badge.
class TopConversationItem : public QWidget {
 public:
  static constexpr int kWidth = 48;
  static constexpr int kHeight = 62;
  static constexpr int kTooltipDelayMs = 500;
  // A click on a conversation waits this long for a second one: two make a
  // double click, which is not also a click.
  static constexpr int kDoubleClickMs = 300;

  TopConversationItem(TopConversationItemRef item, int index, ConversationTopAvatar& strip,
                      QWidget* parent = nullptr);
  ~TopConversationItem() override;

  const TopConversationItemRef& item() const { return item_; }
  int index() const { return index_; }
  bool showsBadge() const;
  bool showsRobotLabel() const { return item_->robotVersion > 0; }
  QString nameText() const;
  // The name's tooltip while it is shown, else null.
  WindowTooltip* tooltip() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void refresh();
  void cancelTooltip();
  void released();

  TopConversationItemRef item_;
  int index_;
  ConversationTopAvatar& strip_;
  RoundHeadView* head_ = nullptr;
  UnreadText* badge_ = nullptr;
  EventBus::Subscription posts_;
  uint64_t tooltipTimer_ = 0;
  QPointer<WindowTooltip> tooltip_;
  uint64_t clickTimer_ = 0;
  std::optional<QPoint> pressedAt_;
  bool rightPressed_ = false;
  bool dragging_ = false;
};

class ConversationTopAvatar : public QWidget {
 public:
  static constexpr const char* kPath = "/ConversationTopAvatar";
  static constexpr int kSideSpace = 10;
  static constexpr int kVerticalSpace = 4;
  // Within a row, before the room left over is shared out.
  static constexpr int kTileSpacing = 1;
  static constexpr int kScrollBarWidth = 6;

  explicit ConversationTopAvatar(QWidget* parent = nullptr);
  ~ConversationTopAvatar() override;

  bool independent() const { return static_cast<bool>(ownModule_); }
  TopConversationListModule& module() const { return *module_; }
  const std::vector<TopConversationItem*>& tiles() const { return tiles_; }
  int fillerCount() const { return fillers_; }
  QWidget* content() const { return content_; }
  QScrollArea* scrollArea() const { return scroll_; }

  // Tile input, by the tile's position in the strip.
  void tileClicked(int index);
  void tileDoubleClicked(int index);
  void tileContextMenu(int index);
  // A tile dragged from `from` and let go at `point` (the strip's coordinates).
  void tileDropped(int from, QPoint point);
  // The tile position under `point` of the content; the last tile position
  // past the end.
  int positionAt(QPoint point) const;

  // Joins the shell's route table under the page class of "/ConversationTopAvatar".
  static void registerPage();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void layoutTiles();
  void showToast(int64_t type);
  void send(const char* event, int index);

  std::unique_ptr<TopConversationListModule> ownModule_;
  std::unique_ptr<top_conversation_desktop::TopConversationReceiver> receiver_;
  TopConversationListModule* module_;
  QScrollArea* scroll_;
  QScrollBar* overlayBar_;
  QWidget* content_;
  std::vector<TopConversationItem*> tiles_;
  std::vector<QWidget*> fillerBoxes_;
  int fillers_ = 0;
  EventBus::Subscription toasts_;
};
