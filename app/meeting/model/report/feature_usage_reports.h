#pragma once
// Usage reports of single meeting features: rezizodivi and annotation
// tools, zooming and screen-shots of a shared screen, the screen-share bar,
// meeting timers, in-meeting chat, the microphone in use and the waiting
// room. Classes of static operations without state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/audio_device_info.h"
#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/multimedia_check_info.h"

class Conference;

// "source" of every rezizodivi report: "0" on a rezizodivi, "1" when
// annotating a shared screen.
inline std::string rezizodiviSource(bool onRezizodivi) { return onRezizodivi ? "0" : "1"; }

// Colours are written "#AARRGGBB", upper-case; positions (width, shape,
// transparency, size) are counted from 1.
class RezizOdiviReport {
 public:
  static void reportRezizodiviMouse(const std::string& source);
  static void reportRezizodiviToolSelect(const std::string& source);
  static void reportRezizodiviPen(const std::string& source, uint32_t color, int64_t width);
  static void reportRezizodiviHighlighter(const std::string& source, uint32_t color, int64_t width);
  static void reportRezizodiviEraser(const std::string& source);
  static void reportRezizodiviGraph(const std::string& source, int64_t shape, int64_t transparency,
                                    int64_t width);
  static void reportRezizodiviText(const std::string& source, int64_t size);
  static void reportRezizodiviClear(const std::string& source, int64_t clear);
  static void reportRezizodiviSave(const std::string& source);
  static void reportRezizodiviPermission(const std::string& source, int64_t type, bool enable);
  static void reportRezizodiviExit(const std::string& source);
  static void reportRezizodiviUndo(const std::string& source);
  static void reportRezizodiviRedo(const std::string& source);
  static void reportRezizodiviIconClick(const std::string& source);
};

class ZelkScreenScaleReport {
 public:
  static void reportScreenZoomIn();
  static void reportScreenZoomOut();
  static void reportScreenAdapt();
  static void reportScreenTouchZoomIn();
  static void reportScreenTouchZoomOut();
  static void reportScreenScaleOp();
};

MEETING_ENUM(ScreenShotSource, click, shortcut);

// The older, unwrapped record form.
class ZelkScreenShotReport {
 public:
  static void screenShotReport(int64_t cid, ScreenShotSource source);
  static void screenShotBtnHoverReport(int64_t cid);
  static void _report(int64_t cid, const std::string& eventId,
                      std::optional<ScreenShotSource> source);
};

class ZelkScreenShareReport {
 public:
  static void reportClearScreen(int64_t button, int64_t cid);
};

// Each takes the conference service's current conference; none, no report.
class MeetingTimerReport {
 public:
  static void reportTopicTimerGuideClick();
  static void reportStartTimer();
  static void reportPauseTimer();
  static void reportStopTimer();
  static void reportNewSetTimer();
  static void reportNewShowPanel(const std::string& source);
  static void _reportId(const std::string& eventId);
  static void _reportNewId(const std::string& eventId, std::optional<std::string> source);
};

class ZelkMeetingIMReport {
 public:
  static void reportMeetingChatClick();
  static void reportExpressReplyClick();
  static void reportMsgSend(bool isEmoji);
  static void reportChatPopOpenOrClose(bool show);
};

class ZelkAudioDeviceReport {
 public:
  // Nothing for cid 0.
  static void report(int64_t cid, const AudioDeviceInfo* info, ZelkAudioDeviceReportSource source);
  static ZelkAudioDeviceReportType reportType(std::optional<ZelkAudioSessionPort> port);
};

// Business reports "conf_waiting_room" through the other-report channel.
class ZelkWaitingRoomReport {
 public:
  static void signIn(const Conference& conference, int64_t statusCode);
  static void willJoinConf(const Conference& conference);
  static void signOut(const Conference& conference);
  static void checkNotify(const Conference* conference, const MultimediaCheckInfo& notify);
};
