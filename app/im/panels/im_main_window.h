#pragma once
// The IM main window's engine view. The host's own views make up the
// messaging window (navigation bar, conversation list, chat area); this view
// draws the panels that the app logic owns, at the places the host's layout
// gives: the coloured bar's space at the top of the conversation column, the
// quick-filter panel and the pinned-conversation strip.
#include <QWidget>
#include <memory>

#include "app/services/event_bus.h"

class ConversationTopAvatar;
class IMMainWindowViewModel;

// The window's top 44 points: the host draws there.
class IMTopBar : public QWidget {
 public:
  static constexpr int kHeight = 44;
  explicit IMTopBar(QWidget* parent = nullptr);
};

// The 64-point column of the host's navigation bar: a plain background.
class IMLeftBar : public QWidget {
 public:
  static constexpr int kWidth = 64;
  explicit IMLeftBar(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The conversation column's panels, top to bottom; for a list other than
// the recent chats it shows nothing.
class ChatLeftPanel : public QWidget {
 public:
  static constexpr int kQuickFilterHeight = 44;
  ChatLeftPanel(IMMainWindowViewModel& model, QWidget* parent = nullptr);

  // The three boxes; hidden while the layout leaves them out.
  QWidget* colorBarBox() const { return colorBar_; }
  QWidget* quickFilterBox() const { return quickFilter_; }
  QWidget* topChatBox() const { return topChat_; }
  ConversationTopAvatar* topChatPanel() const { return strip_; }

 private:
  void rebuild();

  IMMainWindowViewModel& model_;
  QWidget* colorBar_;
  QWidget* quickFilter_;
  QWidget* topChat_;
  ConversationTopAvatar* strip_;
};

// Everything right of the navigation column and below the top bar: for the
// recent chats a column `chatListWidth` wide holding the panels, else nothing.
class IMMainContent : public QWidget {
 public:
  IMMainContent(IMMainWindowViewModel& model, QWidget* parent = nullptr);
  // Null while the section shows nothing.
  ChatLeftPanel* chatLeftPanel() const { return panel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  IMMainWindowViewModel& model_;
  ChatLeftPanel* panel_ = nullptr;
};

class IMMainWindow : public QWidget {
 public:
  explicit IMMainWindow(QWidget* parent = nullptr);
  ~IMMainWindow() override;

  IMMainContent* content() const { return content_; }
  // Ends the engine's receivers of the window, as the engine's end does.
  static void endReceiversForTest();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  EventBus::Subscription firstLayout_;
  IMTopBar* topBar_;
  IMLeftBar* leftBar_;
  IMMainContent* content_;
  bool readySent_ = false;
};
