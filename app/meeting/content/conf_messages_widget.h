#pragma once
// The chat messages that float over the lower left corner of the main
// content area, newest at the bottom. It keeps no messages of its own: it
// shows the messages holder's list, and tells the holder how many fit the
// area. Its distance from the bottom edge follows what fills the main
// screen, so that it stays clear of the bars of shared content.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/engine/scheduler.h"

class ConfMainContentStateChangeNotifier;
class ConfMessagesStateChangeNotifier;
class ConfToolBarStateChangeNotifier;
class QScrollArea;
class _MessageCellWidget;

class ConfMessagesWidget : public QWidget {
 public:
  static constexpr int kLeft = 8;
  static constexpr int kWidth = 344;
  static constexpr int kRowHeight = 56;
  static constexpr int kGap = 8;
  static constexpr int64_t kScrollDelayMs = 5;
  static constexpr int64_t kScrollMs = 500;

  ConfMessagesWidget(std::shared_ptr<ConfMessagesStateChangeNotifier> messages,
                     std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                     std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                     QWidget* parent = nullptr);
  ~ConfMessagesWidget() override;

  // The main content area's size; the overlay places itself in it.
  void setConstraints(QSize area);
  // From the bottom edge, for what fills the main screen now.
  int bottomDistance() const;
  int maxMessageCount() const { return maxCount_; }
  const std::vector<_MessageCellWidget*>& cells() const { return cells_; }
  QScrollArea* list() const { return list_; }

 private:
  void rebuild();
  void place();
  void scrollToEnd();
  void stopScroll();

  std::shared_ptr<ConfMessagesStateChangeNotifier> messages_;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  QSize area_;
  int maxCount_ = 5;
  QScrollArea* list_ = nullptr;
  QWidget* column_ = nullptr;
  std::vector<_MessageCellWidget*> cells_;
  engine::TimerId scrollDelay_ = 0;
  engine::TimerId scrollTick_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
