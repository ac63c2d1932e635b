/*
 * Declares the usage reports as static functions without any stored state, so a caller needs no
 * instance and the calls declare no order among themselves. Arguments are mostly plain integers,
 * flags and ids, so the compiler cannot tell one report's codes from another's. Conference is the
 * one model object passed in, for the weak-status report.
 */
#pragma once
// The general usage reports of the meeting windows: one operation per
// report, each building its text parameters and handing them to the host.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/data/meeting_enums.h"

// A forward declaration is enough here because the class appears only inside a shared_ptr
// reference; code that reads its fields must include the full definition.
class Conference;

// The status notices of the meeting window that the weak-status banner
// reports.
MEETING_ENUM(NoticeType, unknown, background, udpError, weakNetworkSelf, wekNetworkOther,
             audioDeviceError);

class ZelkMeetingCommonReport {
 public:
  // Audio, video and devices.
  static void reportMicControlInfo(int64_t source, int64_t state);
  // Both arguments are int64_t, so swapping source and state still compiles.
  static void reportCameraControlInfo(int64_t source, int64_t state);
  static void reportCameraStateInInterviewConf(bool closed, int64_t uid);
  static void reportMicMenuClick(int64_t sub);
  static void reportCameraMenuClick(int64_t sub);
  // The cid is text here but an int64_t in reportNoiseReductionGuideClick, so a caller holding the
  // number has to convert it first.
  static void reportNoiseReduction(const std::string& cid, int64_t type);
  static void reportNoiseReductionGuideClick(int64_t cid);
  static void reportMuteSpeak();
  static void reportHowlingSupessing(const std::string& eventId, int64_t id, int64_t type);

  // Member list and meeting management.
  static void reportOpenMemberPage();
  static void reportMemberPanel(bool state);
  static void reportMemberMenuClick(int64_t sub);
  static void reportConfOperationInfo(int64_t sub);
  // int64_t and bool convert to each other silently, so the order of type and fold is not checked
  // by the compiler.
  static void reportMembersPanelOpInfo(int64_t type, bool fold);
  // Here source comes second, while the microphone and camera control reports take it first.
  static void reportMemberOperationInfo(int64_t manage, int64_t source);
  static void reportHoverMember(int64_t sub);
  static void reportClickMeetingRoom();
  static void reportBatchCall();
  static void reportSetOrCancelCoAdmin(bool set);
  static void reportCoAdminOp(int64_t button);
  static void reportSetMeetingName(bool choose);
  static void reportShowNameCard(int64_t uid, int64_t type);

  // Meeting window, layout and information.
  static void reportGalleryClick();
  static void reportSpeakerClick();
  static void reportDoubleClickWindow(int64_t type);
  static void reportMoreMenuClickInfo(int64_t subproject);
  static void reportViewMeetingInfo();
  static void reportShareMeetingInfo();
  static void reportCopyAndShareConfInfo(int64_t sub, int64_t source);
  // An empty optional is a separate case from MediaType::unknown, so the two can be told apart.
  static void reportFeedback(std::optional<MediaType> mediaType);
  static void reportPrepareSetting(int64_t cid);
  static void reportMeetingHangup(int64_t type);
  static void reportAdminLeave();
  static void reportMeetingRemind(const std::string& eventId);
  static void reportNetworkStatusStatistic();
  // The default nullopt keeps "no device status given" distinct from a status of 0.
  static void reportWeakStatus(const std::shared_ptr<Conference>& conference, NoticeType notice,
                               std::optional<int64_t> audioDeviceStatus = std::nullopt);

  // AI notes, summary and interview.
  static void reportAINote(int64_t source);
  static void reportJoinMidWayToNote(int64_t source);
  static void reportJoinMidWayNotify();
  static void reportAIReportGuide();
  static void reportSideBarOpen(int64_t type);
  static void reportSideBarClose(int64_t type);
  static void reportMeetingSummary(int64_t type);
  static void reportOpenInterviewPage(bool open);
  static void reportOpenCodeAssetmentPage(bool open);

  // Sharing.
  static void reportScreenShareInfo(int64_t state, int64_t type = 0);
  static void reportScreenShareAudio(int64_t state);
  static void reportShareSmallMicInfo();
};
