/*
 * The public scalar fields go into the upload as they stand, while state and device changes should
 * go through the log methods, which compare with the matching last value before appending to a
 * list. Calling report() at the end turns all of it into the text map.
 */
#pragma once
// The diagnostic trace of one call: filled while the call runs, flattened
// into a text map and uploaded as the log event "voip_trace_front" when it
// ends.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/audio_device_info.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

// A forward declaration is enough because the cache is taken only by reference here.
struct StatusSeqInfoCache;

class VoipTraceReport {
 public:
  VoipTraceReport();

  // The upload payload. Keys put in through addBody before report() are uploaded too, unless
  // _prepareContent writes the same key.
  Json body = Json::object();
  int64_t entrance = -1;
  int64_t isCaller = -1;
  int64_t createTime = -1;
  int64_t joinType = -1;
  int64_t startTime = -1;
  int64_t joinTime = -1;
  int64_t exitTime = -1;
  int64_t callDuration = -1;
  int64_t cid = -1;
  int64_t dcr = 0;
  int64_t dcrCode = 0;
  std::string dcrMsg;
  int64_t audioMediaStatus = 0;
  int64_t audioMediaTimestamp = 0;
  std::string microphoneName;
  std::string speakerName;
  // At least one of these two codes must be set, or report() uploads nothing.
  std::optional<int64_t> createRcode;
  std::optional<int64_t> joinRcode;
  int64_t kickOutCount = 0;
  int64_t cancelAddCount = 0;
  int64_t encrypt = 0;
  // Starts at the code setMeetingSource uses for instant meetings, so a trace whose source was
  // never set reads as instant, not as unknown (-1).
  int64_t meetingSource = 1;
  std::string entryMediaType = "-1";
  int64_t statusFixTotalCount = 0;
  std::optional<int64_t> netGrade;
  std::string statusFixInfo;
  Json mediaNetwork;
  // Each "last" value is the comparison point for the list that follows it. Appending to a list
  // directly would bypass the check for repeats.
  std::optional<bool> lastBackground;
  std::vector<std::string> backgroundStates;
  bool isSleep = false;
  std::optional<DeviceState> lastMicState;
  std::vector<std::string> micStates;
  std::optional<DeviceState> lastCameraState;
  std::vector<std::string> cameraStates;
  std::optional<AudioDeviceInfo> lastOutputDevice;
  std::vector<std::string> outputDevices;
  std::optional<AudioDeviceInfo> lastInputDevice;
  std::vector<std::string> inputDevices;
  // Independent of the logged device lists: logInputDeviceType and logOutputDeviceType do not
  // update these two.
  std::optional<AudioDeviceInfo> currentInputDevice;
  std::optional<AudioDeviceInfo> currentOutputDevice;
  ConferenceInterruptType interruptType = ConferenceInterruptType::none;
  int64_t isSpeakerMute = 0;
  std::vector<std::string> interruptStates;

  void setMeetingSource(MeetingSource source);
  void setDcrInfo(int64_t dcr, int64_t dcrCode, std::string dcrMsg);
  void addProtectedSceneCount2Report(const StatusSeqInfoCache& cache);
  void addStatusFixInfo2Report(const StatusSeqInfoCache& cache);

  void logCameraType(DeviceState state);
  void logMicType(DeviceState state);
  void logIsBackground(bool flag);
  void logInputDeviceType(const std::optional<AudioDeviceInfo>& info);
  void logOutputDeviceType(const std::optional<AudioDeviceInfo>& info);
  void logIsSleep(bool flag);

  void addBody(const std::string& key, int64_t value);
  void addBody(const std::string& key, const std::string& value);
  void addBody(const std::string& key, const std::optional<int64_t>& value);
  void addNewBody(const std::string& key, const Json& value);

  // Builds the body and uploads it; a call that never got a join or create
  // response sends nothing.
  QCoro::Task<void> report();
  QCoro::Task<void> _prepareContent();

  // "[value, ms, yyyy-MM-dd HH:mm:ss.mmm]" at the scheduler's now.
  static std::string _listString(const std::string& value);
  static std::string _listAudioDeviceInfoString(const AudioDeviceInfo& info);

 private:
  void prepareServerAddr();
  void _prepareMediaNetwork();
};
