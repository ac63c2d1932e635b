#pragma once
// The bar fields that the main window's tool bar and the screen-share bar
// share. Each bar mixes this in and keeps its own copy; every setter stores
// the value and notifies the bar only when it differs. Two setters do more:
// the microphone state reports how long the microphone was on (main meeting
// engine only), and showing the AI-minutes panel reports its opening.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/meeting/model/data/meeting_enums.h"

enum class AIGCButtonState { none = 0, off = 1, on = 2 };
// 1 is reserved.
enum class AIGCAnimation { none = 0, start = 2, stop = 3 };

// Declares a field with its getter and a setter that notifies on change.
#define VELACORD_BAR_FIELD(Type, name, setter, initial) \
 public:                                                \
  const Type& name() const { return name##_; }          \
  void setter(Type value) {                             \
    if (name##_ == value) return;                       \
    name##_ = std::move(value);                         \
    notifyBar();                                        \
  }                                                     \
                                                        \
 private:                                               \
  Type name##_ = initial;

class ConfBaseBarStateChangeNotifier {
 public:
  virtual ~ConfBaseBarStateChangeNotifier() = default;

  VELACORD_BAR_FIELD(bool, usingFrontDialog, setUsingFrontDialog, false)
  VELACORD_BAR_FIELD(AIGCButtonState, aigcState, setAigcState, AIGCButtonState::off)
  VELACORD_BAR_FIELD(AIGCAnimation, aigcAnimation, setAigcAnimation, AIGCAnimation::none)
  VELACORD_BAR_FIELD(bool, isShowAIGCEntry, setIsShowAIGCEntry, false)
  VELACORD_BAR_FIELD(bool, showMicError, setShowMicError, false)
  VELACORD_BAR_FIELD(bool, cameraState, setCameraState, false)
  VELACORD_BAR_FIELD(bool, shareEnable, setShareEnable, true)
  VELACORD_BAR_FIELD(bool, showRecordBtn, setShowRecordBtn, true)
  VELACORD_BAR_FIELD(bool, recordState, setRecordState, false)
  VELACORD_BAR_FIELD(std::optional<std::string>, recordTitle, setRecordTitle, std::nullopt)
  VELACORD_BAR_FIELD(bool, recordEnable, setRecordEnable, true)
  VELACORD_BAR_FIELD(bool, showChatRedDot, setShowChatRedDot, false)
  VELACORD_BAR_FIELD(bool, showInterViewBtn, setShowInterViewBtn, false)
  VELACORD_BAR_FIELD(bool, selectInterView, setSelectInterView, false)
  VELACORD_BAR_FIELD(int64_t, memberNum, setMemberNum, 1)
  VELACORD_BAR_FIELD(bool, showSummaryBtn, setShowSummaryBtn, true)
  VELACORD_BAR_FIELD(bool, showNoteBtn, setShowNoteBtn, true)
  VELACORD_BAR_FIELD(bool, showSummaryRedDot, setShowSummaryRedDot, false)
  VELACORD_BAR_FIELD(bool, buttonEnable, setButtonEnable, true)
  VELACORD_BAR_FIELD(bool, selectMicArrow, setSelectMicArrow, false)
  VELACORD_BAR_FIELD(bool, selectCameraArrow, setSelectCameraArrow, false)
  VELACORD_BAR_FIELD(bool, selectRecordArrow, setSelectRecordArrow, false)
  VELACORD_BAR_FIELD(bool, selectShareArrow, setSelectShareArrow, false)
  VELACORD_BAR_FIELD(bool, selectMemberArrow, setSelectMemberArrow, false)
  VELACORD_BAR_FIELD(bool, selecAnnotateArrow, setSelecAnnotateArrow, false)
  VELACORD_BAR_FIELD(bool, aigcOpenReported, setAigcOpenReported, false)
  VELACORD_BAR_FIELD(bool, showAigcGuide, setShowAigcGuide, true)

 public:
  MicState micState() const { return micState_; }
  // On a change: clears the muted-speaking toast mark and notifies; in the
  // main meeting engine an `on` starts the microphone's time and `off` or
  // `speaking` reports it (event "20003.9.58").
  void setMicState(MicState state);
  // When the microphone was last switched on, in milliseconds since 1970 on
  // the engine's clock; 0 until the first `on` in the main meeting engine.
  int64_t micOnTime() const { return micOnTime_; }

  bool showAigcBar() const { return showAigcBar_; }
  // On a change: tells the host (tool bar), notifies, and when shown reports
  // the opening once and the panel every time.
  void setShowAigcBar(bool show);
  // Whether the dial entry belongs in the More menu: only in a call of two.
  QCoro::Task<bool> showDialItem();
  // Ends the one-shot animation of the AI-minutes button.
  void clearAIGCAnimation() { setAigcAnimation(AIGCAnimation::none); }

  // The window's mark that the muted-speaking toast was shown; a microphone
  // change clears it so the next muted-speaking event may show it again.
  static inline bool mutedSpeakingToastShown = false;

 protected:
  virtual void notifyBar() = 0;
  // The tool bar tells the host the AI-minutes panel's layout.
  virtual void syncAIGCPanelStateToNative() {}
  // Whether this bar runs in the main meeting engine, where the microphone
  // time is kept and reported.
  virtual bool inMainMeetingEngine() const;

 private:
  MicState micState_ = MicState::off;
  int64_t micOnTime_ = 0;
  bool showAigcBar_ = false;
};

#undef VELACORD_BAR_FIELD
