#pragma once
// What the tool-bar state asks of its neighbours: the main window's other
// state holders (main content and window style) and the AI-minutes and
// smart-record actions, which live elsewhere and are installed by whoever
// builds them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/meeting/state/conf_engine_base.h"

// The main content's change reason of a click.
inline constexpr int64_t kHRSpaceReasonManual = 1;

class ConfToolBarWindowPeer {
 public:
  virtual ~ConfToolBarWindowPeer() = default;
  // Main content: the idle hang-up reminder is shown, so clicks only end it.
  virtual bool idleShouldCancel() const { return false; }
  // Main content: the missing-microphone notice, with its source.
  virtual void showNoMicNotice(const std::string& /*source*/) {}
  // Main content: show or hide the panels; then whether each is shown. These
  // are the main content's updateInterviewSpaceStatus and
  // updateCodeAssetmentStatus, never its refresh operations: those call the
  // tool bar's refresh, which would call them again without end.
  virtual void updateInterviewSpace(bool /*show*/, int64_t /*reason*/) {}
  virtual bool interviewSpaceShown() const { return false; }
  virtual void updateCodeAssetment(bool /*show*/, int64_t /*reason*/) {}
  virtual bool codeAssessmentShown() const { return false; }
  // Window state: the style is screenShare, or small. Until the window state
  // answers, the screen-share style is what the main window installed for the
  // engine-sync objects.
  virtual bool styleIsScreenShare() const { return ConfEngineBase::mainWindowInScreenShare(); }
  virtual bool styleIsSmall() const { return false; }
  // Window state: recompute the minimum and maximum size.
  virtual void resizeWindowSize() {}
  // The window's howling-suppression record: for this conference the
  // suppression succeeded, muted the microphone and showed its toast.
  virtual bool howlingSuppressedWithToast(int64_t /*cid*/) const { return false; }
  // Window state: the caption bar under the video is shown.
  virtual bool showRecordBar() const { return false; }
  virtual void setShowRecordBar(bool /*show*/) {}
  // Main content: the own knowledge share's stream follows the recording.
  virtual void startLumShareStream() {}
  virtual void stopLumShareStream() {}
  // The meeting chat window is open and shown.
  virtual bool chatWindowShown() const { return false; }
};

// AI minutes and smart recording as the tool bar drives them; an action
// left empty is a no-op, a missing enable answer counts as enabled.
struct ConfToolBarMinutesActions {
  std::function<void()> startAigc;
  std::function<void()> queryAllAigc;
  std::function<void()> queryAllTag;
  std::function<void(int64_t cid)> queryScreenShotList;
  std::function<void()> smartRecordAction;
  std::function<std::optional<bool>()> smartRecordEnable;
  // AI minutes: switch off; ask the host (it toasts when already on and
  // records the asker); answer a request.
  std::function<void()> stopAigc;
  std::function<void()> askAigc;
  std::function<void(bool agree)> replyAigc;
  // The separate AI-minutes window of the screen-share style.
  std::function<void()> showAigcWindow;
  std::function<void()> closeAigcWindow;
  std::function<void()> syncDataToAIGCWindow;
  // The separate subtitle window, closed when the user's own share starts
  // or ends.
  std::function<void()> closeSubtitleWindow;
  // Smart recording: ask the host; start for the applicants; refuse them
  // (their uids joined by ","); stop; switch the captions.
  std::function<void()> applySmartRecord;
  std::function<void()> acceptSmartRecordApply;
  std::function<void(const std::string& uids)> refuseSmartRecordApply;
  std::function<void()> stopSmartRecordRecoring;
  std::function<void(bool on)> updateASRCaptionsStatus;

  static ConfToolBarMinutesActions& installed();
};
