#pragma once
// How the main window's state holders see each other: the window state asks
// the tool bar to hang up, open the member panel and tell whether the right
// panel is open; the tool bar asks the window for its style and size and the
// main content for its panels and notices. Each side holds the other weakly,
// so disposing the set in any order leaves no cycle and no dangling call.
#include <memory>
#include <string>

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_peers.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"

class ConfMainContentStateChangeNotifier;
class ConfToolBarStateChangeNotifier;
class ConfWindowStateChangeNotifier;

// The tool bar as the window state sees it; a request after the tool bar
// is gone ends nothing.
class ConfWindowToolBarAdapter : public ConfWindowToolBar {
 public:
  explicit ConfWindowToolBarAdapter(std::weak_ptr<ConfToolBarStateChangeNotifier> bar)
      : bar_(std::move(bar)) {}

  QCoro::Task<bool> hangupAction(bool showTips) override;
  QCoro::Task<void> leaveConference() override;
  bool isMemberButtonSelected() const override;
  void pressMemberButton() override;
  void syncRightPanelToNative() override;
  bool showRightPanel() const override;
  void onConferenceInfoChanged() override;
  void onBookingInfoChanged() override;
  void refreshLumShareGuide() override;
  void setupWaitingRoomDevices() override;
  void openMeetingTemplate() override;
  void takeDialogInUse() override;
  void closeAllGuides() override;

 private:
  std::weak_ptr<ConfToolBarStateChangeNotifier> bar_;
};

// The window state and the main content as the tool bar sees them; once
// either is gone its answers are those of a plain normal window.
class ConfToolBarWindowPeerAdapter : public ConfToolBarWindowPeer {
 public:
  ConfToolBarWindowPeerAdapter(std::weak_ptr<ConfWindowStateChangeNotifier> window,
                               std::weak_ptr<ConfMainContentStateChangeNotifier> content)
      : window_(std::move(window)), content_(std::move(content)) {}
  // The main content may be made after the tool bar that this peer serves.
  void setMainContent(std::weak_ptr<ConfMainContentStateChangeNotifier> content) {
    content_ = std::move(content);
  }

  bool idleShouldCancel() const override;
  void showNoMicNotice(const std::string& source) override;
  void updateInterviewSpace(bool show, int64_t reason) override;
  bool interviewSpaceShown() const override;
  void updateCodeAssetment(bool show, int64_t reason) override;
  bool codeAssessmentShown() const override;
  bool styleIsScreenShare() const override;
  bool styleIsSmall() const override;
  void resizeWindowSize() override;
  bool howlingSuppressedWithToast(int64_t cid) const override;
  bool showRecordBar() const override;
  void setShowRecordBar(bool show) override;
  void startLumShareStream() override;
  void stopLumShareStream() override;
  bool chatWindowShown() const override;

 private:
  std::weak_ptr<ConfWindowStateChangeNotifier> window_;
  std::weak_ptr<ConfMainContentStateChangeNotifier> content_;
};
