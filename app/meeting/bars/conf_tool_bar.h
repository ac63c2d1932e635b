#pragma once
// The bar of meeting actions along the bottom of the main meeting window:
// the buttons of the tool-bar state, fitted to the bar's width, on a dark
// gradient. A click goes to the state first and otherwise to the host as
// "conf_button_click"; a press on the bar outside its buttons drags the
// window. While the user waits in the waiting room only the microphone,
// the camera and Leave are shown.
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/meeting/bars/conf_tool_bar_button.h"
#include "app/meeting/bars/conf_tool_bar_layout.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/state/conf_front_engine_type.h"
#include "app/services/event_bus.h"
#include "app/services/listener_list.h"
#include "app/shell/controls/howling_listener.h"
#include "app/shell/view_key.h"
#include <qcoro/qcorotask.h>

class Conference;
class ConferenceMember;
class ConfGuideNoiseReduction;
struct ConfToolBarAIGCBtn;
class ConfGuidePopup;
class ConfGuidePopupAiConclusion;
class ConfGuidePopupJoinMidWay;
struct ConfAIInsightGuide;
class ConfMainContentStateChangeNotifier;
class ConfStartLumShareGuide;
class ConfToolBarStateChangeNotifier;
class WindowMetricsObserver;

// What the bar reads of the window around it. Unset entries read as a
// normal window with no conference.
struct ConfToolBarWindow {
  std::function<ZelkMeetingWaitingRoomStatus()> waitingRoomStatus;
  // The member list's invitation.
  std::function<void()> inviteMember;
  // The main content's state, which starts the knowledge share of the guide.
  std::function<std::shared_ptr<ConfMainContentStateChangeNotifier>()> mainContent;
};

class ConfToolBar : public QWidget, public howlingListener {
 public:
  static constexpr int kHeight = 52;
  static constexpr char kTag[] = "ConfToolBar";
  // Left free between the right group and the bar's right edge.
  static constexpr int kRightInset = 16;
  // Between the camera and Leave in the waiting-room row.
  static constexpr int kWaitingGap = 16;

  ConfToolBar(std::shared_ptr<ConfToolBarStateChangeNotifier> state, ConfToolBarWindow window,
              QWidget* parent = nullptr);
  ~ConfToolBar() override;

  const ConfToolBarLayout& layout() const { return layout_; }
  // The button's view while it is on the bar, else null: a
  // _ConfToolBarButtonState, or the image button of Leave.
  QWidget* buttonView(ConfButton button) const;
  // The buttons on the bar, left to right (the waiting-room row included).
  std::vector<ConfButton> shownButtons() const;
  bool buttonPressed() const { return buttonPressed_; }

  // ---- what the buttons call ----
  // A click with the button's rectangle on screen, or the zero rectangle
  // when it came from the More menu.
  void _onButtonClick(ConfButton button, QRectF rect);
  void _onButtonMouseDown() { buttonPressed_ = true; }
  // A button's pointer-down hook. Qt gives a press on a button to the button
  // alone, so the bar's own handling of that press follows here, after the
  // button's: it only takes the mark back.
  void buttonMouseDown() {
    _onButtonMouseDown();
    _startDragWindow();
  }
  // A press on the bar: the host drags the window, unless the press
  // belonged to a button.
  void _startDragWindow();

  // ---- the fitting ----
  void _buildLayout(double width);
  std::vector<ConfButton> _allMiddleButtons() const;
  std::vector<ConfButton> _allRightButtons() const;

  // ---- the item builders: a button's description for the current state ----
  // Leave, AI Insights and the More menu's entries have none of their own.
  ConfToolBarButton _buildItemButton(ConfButton button);
  // The slot's width: 54 for AI Insights, 66 for any other button.
  static int slotWidth(ConfButton button);
  static constexpr QSize kHangupSize{44, 34};

  // ---- howling suppression ----
  // Takes the host's copy of the record over, then registers for the
  // current conference unless suppression already succeeded there.
  QCoro::Task<void> recvHowlingState();
  void startHowlingSuppressing();
  void onHowlingSuppressing() override;
  QCoro::Task<void> howlingSuppressing();
  // The user unmuted, or turned the speaker up, in a conference with a
  // meeting-room terminal: the warning, once per success.
  void showToastMic(int64_t cid);
  void showToastSpeaker(int64_t cid);
  void _speakerVolumeHandler(double volume, bool isMute);
  bool howlingBusy() const { return howlingBusy_; }

  // ---- menus: each opens nothing while the main content is idle ----
  // Anchors are button rectangles in window coordinates.
  QCoro::Task<void> _showAIGCMenu(QRectF anchor);
  QCoro::Task<void> _showMoreMenu(QRectF anchor);
  QCoro::Task<void> _showRecordMenu(QRectF anchor);
  QCoro::Task<void> _showConfManageMenu(QRectF anchor);
  QCoro::Task<void> _showShareMenu(QRectF anchor);
  QCoro::Task<void> _showVideoDeviceMenu(QRectF anchor);
  QCoro::Task<void> _showAudioDeviceMenu(QRectF anchor);
  // The More menu's entry of a button: {"type", "desc", "tag"[, "value"]}.
  nlohmann::ordered_json _confMenuItem(ConfButton button) const;
  static nlohmann::ordered_json _confMenuDivider();
  // The More menu's candidates in their five groups.
  QCoro::Task<std::vector<std::vector<ConfButton>>> _allMoreItems();
  // An entry chosen in a menu that the menu window did not handle itself.
  void _moreMenuItemClick(const std::string& menuTag);
  QCoro::Task<void> _showEmojiPopup(QRectF anchor);
  // Opens even while idle.
  QCoro::Task<void> _showDialPopup(QRectF anchor);
  QCoro::Task<void> _showChatWindowPopup(QRectF anchor);

  // ---- guides over the buttons: each waits 50 ms for the buttons to settle ----
  static constexpr int64_t kGuideDelayMs = 50;
  // Asked each time the microphone button is built; on a size change a
  // guide on screen moves to the button again.
  QCoro::Task<void> _showNoiseReductionGuide(bool sizeChange);
  // The guide closed by itself: it counts as shown.
  void _closeNRGuidePop();
  void _reportNoiseReductionClick();
  // The settings window at its audio tab.
  void _openSetingPannel();
  // Asked each time the share button is built.
  QCoro::Task<void> _showStartLumshareGuide(bool sizeChange);
  // Asked each time the code-test button is built: in interview meetings
  // (or without a conference) until the user closed it once.
  QCoro::Task<void> _showCodeReviewGuidePopup();
  // Closes every guide without their callbacks.
  void _dismissGuidePop();
  // The window changed size: each guide on screen follows its button.
  void _showGuideWithSizeChange();
  // Any change of the window's metrics: the guides follow their buttons.
  void didChangeMetrics();
  ConfGuideNoiseReduction* noiseReductionGuide() const { return noiseReductionGuide_.get(); }
  ConfStartLumShareGuide* lumShareGuide() const { return lumShareGuide_.get(); }
  ConfGuidePopup* codeReviewGuide() const { return codeReviewGuide_.get(); }
  // The space-bar hint while the pointer rests on a muted microphone.
  ConfGuidePopup* unmuteHintGuide() const { return unmuteHintGuide_.get(); }
  ConfGuidePopup* interviewCameraGuide() const { return interviewCameraGuide_.get(); }
  // After each build of the camera button: the candidate's guide at once,
  // the interviewer's once the conference's guide service asks for it.
  void _showInterviewCameraGuideEvent();
  QCoro::Task<void> _showInterviewCameraGuidePopup(bool forOrder);
  const ViewKey& micKey() const { return micKey_; }
  const ViewKey& shareKey() const { return shareKey_; }
  // The hint over the AI Insights button while it is off and the pointer rests on it.
  void _showAIGCGuidePopup();
  ConfGuidePopup* aigcHoverGuide() const { return aigcHoverGuide_.get(); }
  const ViewKey& aigcKey() const { return aigcKey_; }
  // The guides over AI Notes, each placed at the end of the current frame,
  // while the button stands on the bar: an AI insight (or, once the user
  // closed or used one, the "New" badge), or what was said before the user
  // joined. Never the insight and the join-mid-way guide together.
  void _showAllNoteGuide(const ConfAIInsightGuide& guide, bool sizeChange = false);
  void _showAIInsightGuide(const ConfAIInsightGuide& guide, bool sizeChange);
  void _showConfAISummaryGuideMini(bool sizeChange);
  void _showMidWayGuide(bool sizeChange);
  // Closes the three note guides; the pending join-mid-way guide goes too.
  void closeNoteGuidePopup();
  // No AI insight pending any more.
  void resetNoteGuideType();
  ConfGuidePopupAiConclusion* insightGuide() const { return insightGuide_.get(); }
  ConfGuidePopup* summaryMiniGuide() const { return summaryMiniGuide_.get(); }
  ConfGuidePopupJoinMidWay* midWayGuide() const { return midWayGuide_.get(); }
  const ViewKey& noteKey() const { return noteKey_; }
  // The anchors of the other buttons guides and pop-ups are placed at.
  const ViewKey& recordKey() const { return recordKey_; }
  const ViewKey& chatKey() const { return chatKey_; }
  const ViewKey& summaryKey() const { return summaryKey_; }
  const ViewKey& moreKey() const { return moreKey_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void hideEvent(QHideEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void onStateChanged();
  // Registered with the engine's suppression while the bar lives.
  void startHowling();
  void stopHowling();
  void subscribeMenuClicks();
  // What decides which buttons stand where; any other change redraws the
  // buttons in place, keeping their pointer state.
  std::string shapeKey() const;
  // `sizeChange`: the bar is built anew because its width changed; the
  // guides over its buttons then only move with them.
  void rebuild(bool sizeChange = false);
  void refreshButtons();
  // The AI Insights entry, shown or not in its slot.
  void refreshAigcButton();
  // The values a button follows, as they are now.
  std::string buttonValues(ConfButton button) const;
  QWidget* row(const std::vector<ConfButton>& buttons, QWidget* parent);
  QWidget* _buildItem(ConfButton button, QWidget* parent);
  HoverImageButton _buildHangupButton() const;
  bool inWaitingRoom() const;
  std::shared_ptr<Conference> conference() const;

  ConfToolBarButton button(const QString& image, const std::string& label, ConfButton which);
  // One builder per button.
  ConfToolBarButton _buildMicButton();
  ConfToolBarButton _buildCameraButton();
  ConfToolBarButton _buildShareButton();
  ConfToolBarButton _buildRecordButton();
  ConfToolBarButton _buildChatButton();
  ConfToolBarButton _buildFaceButton();
  ConfToolBarButton _buildInterViewButton();
  ConfToolBarButton _buildCodingButton();
  ConfToolBarButton _buildMoreButton();
  ConfToolBarButton _buildMemberButton();
  ConfToolBarButton _buildSummaryButton();
  ConfToolBarAIGCBtn _buildAigcButton();
  ConfToolBarButton _buildNoteButton();
  ConfToolBarButton _buildInviterButton();
  // The AI Insights button's settings, so a refresh with the same ones does
  // not start its one-shot animation again.
  std::string aigcSettingsKey() const;
  void closeAIGCHoverGuide();
  void withSelected(ConfToolBarButton& b, const QString& name, bool selected);

  std::shared_ptr<ConfToolBarStateChangeNotifier> state_;
  ConfToolBarWindow window_;
  ConfToolBarLayout layout_;
  bool buttonPressed_ = false;
  WindowMetricsObserver* metrics_ = nullptr;
  std::string shape_;
  QWidget* content_ = nullptr;
  std::map<ConfButton, QPointer<QWidget>> views_;
  std::map<ConfButton, std::string> builtValues_;
  QPointer<QWidget> aigcCell_;
  bool frameScheduled_ = false;
  bool hiddenByStyle_ = false;
  bool sizeRebuild_ = false;
  std::vector<ConfButton> shown_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool howlingBusy_ = false;
  EventBus::Subscription menuClickSubscription_;
  ListenerRef<void(double, bool)> speakerVolume_;
  // The member whose speaking flag the mic button follows.
  std::weak_ptr<ConferenceMember> speakingWatched_;
  // The buttons the guides point at, and the guides on screen.
  ViewKey micKey_;
  ViewKey shareKey_;
  ViewKey codingKey_;
  ViewKey cameraKey_;
  ViewKey aigcKey_;
  ViewKey noteKey_;
  ViewKey recordKey_;
  ViewKey chatKey_;
  ViewKey summaryKey_;
  ViewKey moreKey_;
  std::unique_ptr<ConfGuidePopup> aigcHoverGuide_;
  std::unique_ptr<ConfGuidePopup> summaryMiniGuide_;
  std::unique_ptr<ConfGuidePopupAiConclusion> insightGuide_;
  std::unique_ptr<ConfGuidePopupJoinMidWay> midWayGuide_;
  std::unique_ptr<ConfGuideNoiseReduction> noiseReductionGuide_;
  std::unique_ptr<ConfStartLumShareGuide> lumShareGuide_;
  std::unique_ptr<ConfGuidePopup> codeReviewGuide_;
  std::unique_ptr<ConfGuidePopup> unmuteHintGuide_;
  std::unique_ptr<ConfGuidePopup> interviewCameraGuide_;
  void showUnmuteHint();
  void closeUnmuteHint();
  void closeInterviewCameraGuide();
  void closeCodeReviewGuide();
  // AI Notes stands on the bar (not in the More menu) with its view built.
  bool noteAnchorVisible() const;
  // Runs `step` at the end of the current frame, unless the bar is gone by then.
  void afterFrame(std::function<void()> step);
  void closeInsightGuide();
  void closeSummaryMiniGuide();
  void closeMidWayGuide();
  // A button was built or rebuilt: its key and its guide follow.
  void buttonBuilt(ConfButton button, QWidget* view);
  void watchSpeaking(const std::shared_ptr<ConferenceMember>& self);
  // Takes a guide out of its slot; it goes once its own handlers returned.
  static void retire(std::unique_ptr<ConfGuidePopup> guide);
};
