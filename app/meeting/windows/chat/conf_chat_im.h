#pragma once
// The in-meeting chat window's page: the meeting's messages with
// pull-to-load of older ones and a scroll-to-end control, an input of up
// to 3000 characters with emoji, and in the separate-window style the
// title and the top-most toggle.
#include <QWidget>
#include <memory>
#include <vector>

#include "app/meeting/windows/chat/zelk_conf_im_view_model.h"
#include "app/services/emotions_manager.h"

class ChatItem;
class ChatInputEdit;
class QScrollArea;
class ChatScrollToEndControl;

class ConfChatIM : public QWidget, public ConfChatIMPageHooks, public EmotionsManagerListener {
 public:
  static constexpr int kWidth = 344;
  static constexpr int kHeight = 416;
  static constexpr int kMaxInputLength = 3000;
  static constexpr int kTopBarHeight = 32;
  static constexpr int kPopupPanelHeight = 409;
  static constexpr int kArrowWidth = 14;
  static constexpr int kArrowHeight = 7;
  static constexpr int kRadius = 6;
  static constexpr int kPullHeaderHeight = 30;
  static constexpr int64_t kPullEndMs = 600;
  static constexpr int64_t kJumpCheckMs = 100;
  // Nearer the end than this counts as at the end.
  static constexpr int kBottomSlack = 30;
  static constexpr int kInputTextWidth = 278;
  static constexpr int kInputMaxLines = 4;

  explicit ConfChatIM(QWidget* parent = nullptr);
  ~ConfChatIM() override;
  // The page of the route "ConfChatWindow".
  static void registerPage();

  // ---- asked by the view model ------------------------------------------------------
  void _jumpToBottom() override;
  void pullMoreEnd() override;
  void windowShow() override;
  void insertText(const QString& text);
  void emotionResourcesLoadedComplete() override;

  ZelkConfIMViewModel& viewModel() const { return *viewModel_; }
  const std::vector<ChatItem*>& items() const { return items_; }
  ChatInputEdit* input() const { return input_; }
  QScrollArea* list() const { return scroll_; }
  QWidget* topBarButton() const { return topBarButton_; }
  QWidget* emojiButton() const { return emojiButton_; }
  // Null while hidden.
  QWidget* scrollToEnd() const;
  QString scrollToEndText() const;
  bool pullHeaderShown() const;
  bool jumpingToBottom() const { return jumpingToBottom_; }
  double inputHeight() const { return inputHeight_; }
  // The pull-down gesture at the top of the list.
  void startPullToLoad();
  // Enter in the input.
  void submit();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildTopBar();
  void rebuildList();
  void rebuildScrollToEnd();
  void place();
  void onScrollChanged();
  void onInputChanged();
  QRect panelRect() const;

  std::shared_ptr<ZelkConfIMViewModel> viewModel_;
  int listenerId_ = 0;
  // What the page last built from, to rebuild only what changed.
  bool builtIndependent_ = false;
  bool builtTopMost_ = false;
  std::shared_ptr<const ConfImListState> builtList_;
  bool builtShowScrollToEnd_ = false;
  int builtCount_ = -1;

  QWidget* topBar_ = nullptr;
  QWidget* topBarButton_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* listBody_ = nullptr;
  QWidget* pullHeader_ = nullptr;
  QWidget* bottomInset_ = nullptr;
  std::vector<ChatItem*> items_;
  ChatScrollToEndControl* scrollToEnd_ = nullptr;
  QWidget* inputBar_ = nullptr;
  ChatInputEdit* input_ = nullptr;
  QWidget* emojiButton_ = nullptr;

  bool pulling_ = false;
  bool jumpingToBottom_ = false;
  int lastMaxScrollExtent_ = 0;
  double inputHeight_ = 0;
  bool cutting_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
