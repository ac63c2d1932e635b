#pragma once
// The pages inside the subtitle box: the one-line live captions, the
// scrollable history with its pull-to-load header and go-to-bottom button,
// and one history row with its mark button.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/meeting/model/data/zelk_smart_record_message.h"

class AnimationController;
class ConfSubtitleViewModel;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class _HoverTipImageState;
class _RotationWidgetState;

class ConfSubtitleSinglePage : public QWidget {
 public:
  static constexpr int kWidth = 506;
  static constexpr int kHeight = 26;
  static constexpr int kScrollDelayMs = 300;
  static constexpr int kScrollMs = 200;

  explicit ConfSubtitleSinglePage(std::shared_ptr<ConfSubtitleViewModel> viewModel,
                                  QWidget* parent = nullptr);
  ~ConfSubtitleSinglePage() override;

  QScrollArea* list() const { return list_; }
  // The entries' texts as shown ("name：text"), in order.
  QStringList entryTexts() const;
  bool scrollPending() const { return _scrollPending; }

 private:
  void rebuild();
  void _scrollToBottom();

  std::shared_ptr<ConfSubtitleViewModel> viewModel_;
  QScrollArea* list_ = nullptr;
  QWidget* content_ = nullptr;
  std::unique_ptr<AnimationController> scroll_;
  int scrollFrom_ = 0;
  bool _scrollPending = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ConfSubtitleMultiItem : public QWidget {
 public:
  static constexpr int kNameMaxWidth = 110;
  static constexpr int kMarkSize = 16;

  ConfSubtitleMultiItem(SmartRecordMessagePtr message,
                        std::shared_ptr<ConfSubtitleViewModel> viewModel,
                        QWidget* parent = nullptr);

  const SmartRecordMessagePtr& message() const { return message_; }
  bool isHover() const { return _isHover; }
  // Null while the row shows no mark button.
  _HoverTipImageState* markButton() const { return mark_; }
  QLabel* textLabel() const { return text_; }
  void setHover(bool hover);
  // The row's caption, drawn anew only where what it shows changed.
  void setMessage(SmartRecordMessagePtr message);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  QString shownKey() const;
  bool showsMark() const;
  void placeMark();

  SmartRecordMessagePtr message_;
  std::shared_ptr<ConfSubtitleViewModel> viewModel_;
  bool _isHover = false;
  QLabel* name_ = nullptr;
  QLabel* text_ = nullptr;
  _HoverTipImageState* mark_ = nullptr;
  QSpacerItem* markGap_ = nullptr;
  QString shown_;
};

class ConfSubtitleMultiPage : public QWidget {
 public:
  static constexpr int kWidth = 506;
  static constexpr int kHeight = 211;
  static constexpr int kPullHeaderHeight = 40;
  static constexpr int kPullCompleteMs = 600;
  static constexpr int kAutoScrollDelayMs = 300;
  static constexpr int kScrollMs = 200;
  static constexpr int kJumpAfterMs = 245;
  static constexpr int kStartScrollMs = 200;
  // The go-to-bottom button shows beyond this distance from the end.
  static constexpr int kGoButtonDistance = 35;
  static constexpr int kGoButtonMinExtent = 30;

  explicit ConfSubtitleMultiPage(std::shared_ptr<ConfSubtitleViewModel> viewModel,
                                 QWidget* parent = nullptr);
  ~ConfSubtitleMultiPage() override;

  QScrollArea* list() const { return list_; }
  std::vector<ConfSubtitleMultiItem*> items() const;
  _HoverTipImageState* goBottomButton() const { return goBottom_; }
  // The pull header shows and waits for the page it asked for.
  bool pulling() const { return pulling_; }
  // A pull at the top, as a drag down or a wheel turn there.
  void pullToLoad();
  void _processGoButton();
  void _scrollToBottom();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void _scrollToBottomForAuto();
  void animateToEnd();
  void loadFinished();
  void placeButton();

  std::shared_ptr<ConfSubtitleViewModel> viewModel_;
  QScrollArea* list_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* pullHeader_ = nullptr;
  _HoverTipImageState* goBottom_ = nullptr;
  std::unique_ptr<AnimationController> scroll_;
  int scrollFrom_ = 0;
  int scrollTo_ = 0;
  bool pulling_ = false;
  bool _autoScrollPending = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
