#pragma once
// The IM main window's layout state, kept in step with the host's own
// layout: the host sends its state ("im_main_window_state_sync") and the
// window's panels rebuild from here. One per engine.
#include <QObject>
#include <cstdint>

#include "app/services/event_bus.h"

struct IMMainWindowStateSyncEvent;

// The host's navigation-bar section, sent by its index.
enum class NavigateRoute {
  recentChatList,
  friendList,
  appCenter,
  confRecord,
  calendarList,
  workbench,
  document,
  knowledge,
  meeting,
};

// What the conversation column lists, sent by its index.
enum class ChatListType { recentChat, groupChat, publicChat, msgFilter };

class IMMainWindowViewModel : public QObject {
  Q_OBJECT

 public:
  // Subscribes to the engine's event bus; the subscription ends with the model.
  explicit IMMainWindowViewModel(EventBus& bus, QObject* parent = nullptr);

  double chatListWidth() const { return chatListWidth_; }
  double colorBarHeight() const { return colorBarHeight_; }
  NavigateRoute navigateRoute() const { return navigateRoute_; }
  bool showQuickFilterPanel() const { return showQuickFilterPanel_; }
  bool showTopChatPanel() const { return showTopChatPanel_; }
  double topChatPanelHeight() const { return topChatPanelHeight_; }
  ChatListType chatListType() const { return chatListType_; }

  // Each setter notifies only when the value changes.
  void setChatListWidth(double width);
  void setColorBarHeight(double height);
  void setNavigateRoute(NavigateRoute route);
  void setShowQuickFilterPanel(bool show);
  void setShowTopChatPanel(bool show);
  // Set by the pinned-conversation strip whenever its height changes.
  void setTopChatPanelHeight(double height);
  void setChatListType(ChatListType type);

  // Takes the fields the event carries; an index out of range is ignored.
  void syncNativeData(const IMMainWindowStateSyncEvent& event);

 signals:
  void changed();

 private:
  void _hookNativeEvent(EventBus& bus);

  EventBus::Subscription subscription_;
  double chatListWidth_ = 272.0;
  double colorBarHeight_ = 0.0;
  NavigateRoute navigateRoute_ = NavigateRoute::recentChatList;
  bool showQuickFilterPanel_ = false;
  bool showTopChatPanel_ = false;
  double topChatPanelHeight_ = 140.0;
  ChatListType chatListType_ = ChatListType::recentChat;
};
