#pragma once
// The area of the main meeting window between the title bar and the tool
// bar: the waiting room while the user waits to be let in, otherwise the
// gallery or the speaker-mode content (the master member, a shared screen,
// a rezizodivi or the knowledge-share bar) with the overlays above it. It
// keeps no state of its own: each part follows its own projection of the
// window's holders and rebuilds only when that changes.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/services/listener_list.h"

class ConfHrSpacePrivacy;
class ConfLumShareStateChangeNotifier;
class ConfMainContentStateChangeNotifier;
class ConfMainContentToasts;
class ConfMemberListViewModel;
class ConfMessagesStateChangeNotifier;
class ConfRezizOdiviStateChangeNotifier;
class ConfTitleBarViewModel;
class ConfToolBarStateChangeNotifier;
class ConfWaitingRoomWidget;
class ConfWindowStateChangeNotifier;
class ZelkGalleryPageViewModel;

// The window's holders the area reads; a missing one leaves its parts out.
struct ConfMainContentHolders {
  std::shared_ptr<ConfWindowStateChangeNotifier> window;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar;
  std::shared_ptr<ConfMemberListViewModel> members;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board;
  std::shared_ptr<ConfLumShareStateChangeNotifier> lumShare;
  std::shared_ptr<ConfMessagesStateChangeNotifier> messages;
  std::shared_ptr<ConfTitleBarViewModel> title;
  std::shared_ptr<ZelkGalleryPageViewModel> gallery;
};

class ConfMainContent : public QWidget {
  Q_OBJECT

 public:
  // Below this width the subtitles leave for a window of their own.
  static constexpr int kCompactWidth = 800;
  static constexpr int kDeviceToastDelayMs = 2000;

  explicit ConfMainContent(ConfMainContentHolders holders, QWidget* parent = nullptr);
  ~ConfMainContent() override;

  const ConfMainContentHolders& holders() const { return holders_; }

  // What the area shows now.
  enum class Shown { waitingRoom, gallery, speaker };
  Shown shown() const { return shown_; }
  // The child that fills the area (waiting room, gallery or speaker content).
  QWidget* body() const { return body_; }
  // The speaker-mode content's child: the master view, the share column
  // or the knowledge-share bar; null while it shows nothing.
  QWidget* speakerChild() const;
  QWidget* speakingBar() const { return speakingBar_; }
  // The waiting room's card while it shows, the interview privacy card
  // while the main content does.
  ConfWaitingRoomWidget* waitingCard() const;
  ConfHrSpacePrivacy* hrPrivacy() const;
  QWidget* messages() const { return messages_; }
  QWidget* pagesBar() const { return pagesBar_; }
  // The captions' overlay while the area is wide enough for it; made a
  // turn after the layout that first finds room for it.
  QWidget* subtitle() const { return subtitle_; }
  ConfMainContentToasts* toasts() const { return toasts_; }
  // Whether the area is compact (below kCompactWidth) at its last layout.
  bool compact() const { return compact_; }
  // How often the stack under the overlays was rebuilt.
  int stackBuilds() const { return stackBuilds_; }

  // The host's audio-device lists call this; the list has already set
  // which kind of device changed.
  void deviceChangeHandler(const std::string& deviceName);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  // The parts that raise themselves (the privacy card and the notices when
  // they show) go back to their places in the stack.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct DisplayKey;
  void followWaiting();
  void buildWaitingRoom();
  void buildMain();
  void followDisplay();
  void buildStack();
  void placeOverlays();
  void followSubtitle();
  bool wantsSubtitle() const;
  void makeSubtitleLater();
  // Puts the overlays in their order over the content.
  void restack();
  void makeSubtitle();
  void pointerEntered();
  void pointerMoved();

  ConfMainContentHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ListenerRef<void(const std::string&)> deviceListener_;
  std::optional<bool> waiting_;
  std::unique_ptr<DisplayKey> display_;
  Shown shown_ = Shown::speaker;
  QWidget* body_ = nullptr;
  QWidget* speakingBar_ = nullptr;
  QWidget* messages_ = nullptr;
  QWidget* pagesBar_ = nullptr;
  QWidget* hrPrivacy_ = nullptr;
  QWidget* subtitle_ = nullptr;
  bool subtitlePending_ = false;
  bool restacking_ = false;
  ConfMainContentToasts* toasts_ = nullptr;
  bool compact_ = false;
  std::optional<int> laidOutWidth_;
  int stackBuilds_ = 0;
};
