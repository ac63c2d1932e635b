#pragma once
// The meeting-room device's AI-insights window (route "/MeetingRoomAigcPage"):
// the ask page, the content page (expanded, or folded into a ball or bar)
// and the end page with its close countdown. The host draws the insights;
// the pages report their buttons and obey the host's actions.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/services/event_bus.h"

class EventBus;
class MRAIGCChannel;
class MRAIGCViewModel;
class QLabel;

class MrAigcAskPage : public QWidget {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 158;
  explicit MrAigcAskPage(std::shared_ptr<MRAIGCViewModel> viewModel, QWidget* parent = nullptr);
  // The title's and room line's hover tips ("" for none).
  QString titleTip() const { return titleTip_; }
  QString roomTip() const { return roomTip_; }
  QString titleText() const { return titleText_; }
  QString roomText() const { return roomText_; }

 private:
  void refresh();
  void buildLines();

  std::shared_ptr<MRAIGCViewModel> viewModel_;
  QWidget* lines_ = nullptr;
  std::string builtName_, builtRoom_;
  QString titleTip_, roomTip_, titleText_, roomText_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MrAigcContentPage : public QWidget {
 public:
  static constexpr int kWidth = 306;
  static constexpr int kHeight = 400;
  static constexpr int kFoldedWidth = 174;
  static constexpr int kFoldedHeight = 48;
  explicit MrAigcContentPage(std::shared_ptr<MRAIGCViewModel> viewModel, QWidget* parent = nullptr);

  QWidget* joinButton() const { return join_; }
  QWidget* exitButton() const { return exit_; }
  QWidget* foldButton() const { return fold_; }
  QWidget* loadingStrip() const { return strip_; }
  QWidget* redDot() const { return dot_; }
  QWidget* statusIcon() const { return icon_; }
  // The path of the status icon's animation.
  QString statusAnimation() const;
  // The folded area's pointer: enter or move, and exit at `pos`.
  void foldedPointerEnter();
  void foldedPointerExit(QPointF pos);

 protected:
  bool event(QEvent* event) override;

 private:
  void refresh();
  void build();
  void buildTopBar(bool folded);

  std::shared_ptr<MRAIGCViewModel> viewModel_;
  QWidget* join_ = nullptr;
  QWidget* exit_ = nullptr;
  QWidget* fold_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* dot_ = nullptr;
  QWidget* icon_ = nullptr;
  std::string builtKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MrAigcEndPage : public QWidget {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 158;
  explicit MrAigcEndPage(std::shared_ptr<MRAIGCViewModel> viewModel, QWidget* parent = nullptr);
  QString closeLabel() const;
  QString nameTip() const { return nameTip_; }
  // The conference name as the path line shows it.
  QString nameText() const { return nameText_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  std::shared_ptr<MRAIGCViewModel> viewModel_;
  QWidget* close_ = nullptr;
  QWidget* lines_ = nullptr;
  std::string builtName_;
  QString nameText_;
  QString nameTip_;
  int builtCountdown_ = -1;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MeetingRoomAigcPage : public QWidget {
 public:
  // `eventBus` is the engine's host-event bus (the app's own when null).
  explicit MeetingRoomAigcPage(EventBus* eventBus = nullptr, QWidget* parent = nullptr);
  ~MeetingRoomAigcPage() override;
  static void registerPage();

  const std::shared_ptr<MRAIGCViewModel>& viewModel() const { return viewModel_; }
  // The page shown now (null for an unknown page name).
  QWidget* shownPage() const { return page_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<MRAIGCViewModel> viewModel_;
  std::unique_ptr<MRAIGCChannel> channel_;
  EventBus::Subscription subscription_;
  QWidget* page_ = nullptr;
  std::optional<std::string> builtPage_;
  bool firstFrame_ = false;
  // The time of the last press that asked the host to drag the window.
  quint64 lastPressStamp_ = ~quint64(0);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
