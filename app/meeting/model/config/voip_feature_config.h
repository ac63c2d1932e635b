#pragma once
// The server-driven switches of single meeting features: AI minutes, server
// and smart recording, meeting-room status and media-key synchronisation.
// Each keeps its built-in values until its update replaces them.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>

#include "app/meeting/model/config/voip_ab_test_config.h"

// "voip_ai_minutes_settings": the key pair that signs AI-minutes requests.
struct VoipAiMinutesConfig {
  static inline std::string ak;
  static inline std::string sk;
  static QCoro::Task<void> updateConfig();
};

// "voip_server_record_setting" and the AI-minutes language configuration.
struct VoipServerRecordSettings {
  static inline bool meetingEnable = true;
  static inline int64_t meetingResolution = 0;
  static inline int64_t meetingLayout = 0;
  static inline int64_t liveResolution = 0;
  static inline int64_t liveLayout = 0;
  static inline std::string aiMinutesNlpConf;
  static QCoro::Task<void> _voip_server_record_setting();
};

// "voip_aigc_setting".
struct VoipAigcConfig {
  static inline bool videoSwitch = false;
  static inline bool videoAutoOpen = false;
  static inline bool audioSwitch = false;
  static inline bool audioAutoOpen = false;
  static inline int64_t ocrInterval = 0;
  static QCoro::Task<void> updateConfig();
};

struct VoipSmartRecordConfig {
  static inline bool showRecordingEntry = false;
  static QCoro::Task<void> updateConfig();
};

struct VoipMeetingRoomStatusConfig {
  static inline bool checkOfflineRoomStatus = false;
  static inline std::string roomIdBlackList;
  static QCoro::Task<void> updateConfig();
  // A room's attendee list is offered only while checking is on and the room
  // is not on the comma-separated black list.
  static bool attendeeListOffered(const std::string& roomId);
};

// "voip_sync_key_settings".
struct VoipMeetingEncryptConfig {
  static inline int64_t reqTimeoutMs = 3000;
  static inline int64_t retryTimes = 3;
  static QCoro::Task<void> updateConfig();
};
