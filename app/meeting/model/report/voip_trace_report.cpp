/*
 * While a call runs, the log methods append time-stamped text entries to one list per kind and
 * skip a value equal to the last one. At the end, report() has _prepareContent copy the fields and
 * lists into the body and then uploads it. Everything is written there as text: numbers in
 * decimal, structured values as JSON text, usually under a key ending in "_f". The body is not
 * cleared between runs; a key written again is overwritten.
 */
#include "app/meeting/model/report/voip_trace_report.h"

#include <QDateTime>

#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/services/device_info.h"
#include "app/services/json_text.h"
#include "app/services/settings_util.h"
#include "platform/engine/scheduler.h"

namespace {

// Items go in verbatim, without quotes or escaping: {"a", "b"} gives "[a, b]" and an empty list
// gives "[]".
std::string entry(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out + "]";
}

// Both stamps come from one clock reading, so they name the same instant: first raw milliseconds,
// then local time. The list is taken by value because the stamps are appended to it.
std::string stampTexts(std::vector<std::string> items) {
  const int64_t ms = engine::now();
  items.push_back(std::to_string(ms));
  // The clock counts whole milliseconds, so no microsecond digits follow.
  items.push_back(QDateTime::fromMSecsSinceEpoch(ms)
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                      .toStdString());
  return entry(items);
}

Json textList(const std::vector<std::string>& items) { return Json(items); }

Json serverStatus(const RtcServerStatus& s) {
  return Json{{"url", model_json::stringOrNull(s.url)}, {"status", s.status}};
}

// A missing result becomes an empty JSON string rather than null, so the uploaded key is present
// either way.
Json dnsResult(const std::optional<DNSServerData>& result) {
  return result ? result->toJson() : Json("");
}

}  // namespace

// The four counters are read by reportNetworkStatusStatistic and the three arrays by
// _prepareMediaNetwork. Both look the entries up by these key names, so rename them together.
VoipTraceReport::VoipTraceReport()
    : mediaNetwork(Json{{"good", 0},
                        {"medium", 0},
                        {"bad", 0},
                        {"disconnect", 0},
                        {"send_lost_rate", Json::array()},
                        {"recv_lost_rate", Json::array()},
                        {"delay", Json::array()}}) {}

// These numbers are what gets uploaded and are independent of the enum's own order. There is no
// default branch, so a value not listed would leave the earlier meetingSource in place.
void VoipTraceReport::setMeetingSource(MeetingSource source) {
  switch (source) {
    case MeetingSource::order:
      meetingSource = 0;
      break;
    case MeetingSource::instant:
      meetingSource = 1;
      break;
    case MeetingSource::interview:
      meetingSource = 2;
      break;
    case MeetingSource::live:
      meetingSource = 3;
      break;
    case MeetingSource::unknown:
      meetingSource = -1;
      break;
  }
}

void VoipTraceReport::setDcrInfo(int64_t dcr_, int64_t dcrCode_, std::string dcrMsg_) {
  dcr = dcr_;
  dcrCode = dcrCode_;
  dcrMsg = std::move(dcrMsg_);
}

// Replaces the stored total instead of adding to it, so a second call with the same cache does not
// count scenes twice.
void VoipTraceReport::addProtectedSceneCount2Report(const StatusSeqInfoCache& cache) {
  statusFixTotalCount = cache.allProtectedSceneCount();
}

// Takes a text snapshot; counts that change in the cache afterwards show up only after another
// call.
void VoipTraceReport::addStatusFixInfo2Report(const StatusSeqInfoCache& cache) {
  statusFixInfo = toJsonText(cache.reportCounts);
}

std::string VoipTraceReport::_listString(const std::string& value) { return stampTexts({value}); }

// Yields seven items in fixed order: port type position, port type text, device name, device id,
// validity as "1" or "0", then the two stamps.
std::string VoipTraceReport::_listAudioDeviceInfoString(const AudioDeviceInfo& info) {
  return stampTexts({std::to_string(enumPosition(info.portType)), enumText(info.portType),
                     info.deviceName, info.deviceId, info.isValid ? "1" : "0"});
}

// Only changes are kept: states A, A, B give two entries. The first call is always recorded,
// because an empty optional equals no state.
void VoipTraceReport::logCameraType(DeviceState state) {
  if (lastCameraState == state) return;
  lastCameraState = state;
  cameraStates.push_back(_listString(wireValue(state)));
}

void VoipTraceReport::logMicType(DeviceState state) {
  if (lastMicState == state) return;
  lastMicState = state;
  micStates.push_back(_listString(wireValue(state)));
}

// The first call is recorded even when the flag is false, since lastBackground starts empty rather
// than false.
void VoipTraceReport::logIsBackground(bool flag) {
  if (lastBackground == flag) return;
  lastBackground = flag;
  backgroundStates.push_back(_listString(flag ? "true" : "false"));
}

namespace {

// Keeps "no device" apart from a device whose id is an empty string.
std::optional<std::string> idOf(const std::optional<AudioDeviceInfo>& info) {
  return info ? std::optional<std::string>(info->deviceId) : std::nullopt;
}

// Devices are compared by id alone, so a new name or validity under the same id is not logged.
// Losing the device adds no entry but clears the last one, so A, none, A gives two entries for A.
void logDevice(std::optional<AudioDeviceInfo>& last, std::vector<std::string>& list,
               const std::optional<AudioDeviceInfo>& info) {
  if (idOf(info) == idOf(last)) return;
  last = info;
  if (info) list.push_back(VoipTraceReport::_listAudioDeviceInfoString(*info));
}

}  // namespace

void VoipTraceReport::logInputDeviceType(const std::optional<AudioDeviceInfo>& info) {
  logDevice(lastInputDevice, inputDevices, info);
}

void VoipTraceReport::logOutputDeviceType(const std::optional<AudioDeviceInfo>& info) {
  logDevice(lastOutputDevice, outputDevices, info);
}

// Keeps just the latest flag, with no history list; it is uploaded as "in_sleep".
void VoipTraceReport::logIsSleep(bool flag) {
  if (isSleep != flag) isSleep = flag;
}

void VoipTraceReport::addBody(const std::string& key, int64_t value) {
  body[key] = std::to_string(value);
}

void VoipTraceReport::addBody(const std::string& key, const std::string& value) {
  body[key] = value;
}

// An absent value is written as the text "null", not as JSON null, so the body keeps holding
// strings.
void VoipTraceReport::addBody(const std::string& key, const std::optional<int64_t>& value) {
  body[key] = value ? std::to_string(*value) : "null";
}

// The suffix is added here, so pass the bare key: "mic_type" ends up as "mic_type_f".
void VoipTraceReport::addNewBody(const std::string& key, const Json& value) {
  body[key + "_f"] = toJsonText(value);
}

// The coroutine goes on using this object after its awaits, so the object must outlive the task.
// The upload has to come after _prepareContent, which fills the body it sends.
QCoro::Task<void> VoipTraceReport::report() {
  // Presence is tested, not value, so a code of 0 is enough to let the report go out.
  if (!joinRcode && !createRcode) co_return;
  co_await _prepareContent();
  co_await SettingsUtil::logUpload(QELogType::conferenceFront, body, "voip_trace_front");
}

// Fields that were never set go out with their initial values, such as "-1". The coroutine
// suspends at the version and system-info reads, so whatever follows them reflects the trace as it
// stands at that later moment.
QCoro::Task<void> VoipTraceReport::_prepareContent() {
  addBody("front", "1");
  addBody("cid", cid);
  addBody("srv2Pstn", "0");
  addBody("entry_media_type", entryMediaType);
  addBody("upgrade", "1");
  addBody("callType", "4");
  addBody("isDual2Multi", "0");
  addBody("isCaller", isCaller);
  addBody("confType", "2");
  addBody("is_front", "1");
  addBody("createTime", createTime);
  addBody("joinTime", joinTime);
  addBody("startTime", startTime);
  addBody("exitTime", exitTime);
  addBody("encrypt", encrypt);
  addBody("callDuration", callDuration);
  // An absent code adds no key at all, unlike net_grade, which is written as "null".
  if (joinRcode) addBody("joinRcode", *joinRcode);
  if (createRcode) addBody("createRcode", *createRcode);
  addBody("kick_out_cnt", kickOutCount);
  addBody("cancel_add_cnt", cancelAddCount);
  addBody("status_fix_info", statusFixInfo);
  addBody("status_fix_info_total_count", statusFixTotalCount);
  addBody("entrance", entrance);
  addBody("joinType", joinType);
  addBody("net_grade", netGrade);
  addBody("dcr", dcr);
  addBody("dcr_code", dcrCode);
  addBody("audio_media_status", audioMediaStatus);
  addBody("audio_media_timestamp", audioMediaTimestamp);
  addBody("dcr_msg", dcrMsg);
  addBody("qulityTrack", "");
  addBody("meetingSource", meetingSource);
  addBody("in_sleep", isSleep ? "1" : "0");
  if (currentInputDevice) {
    addBody("current_input_device", _listAudioDeviceInfoString(*currentInputDevice));
    addBody("current_input_device_is_valid", currentInputDevice->isValid ? "1" : "0");
  }
  if (currentOutputDevice)
    addBody("current_output_device", _listAudioDeviceInfoString(*currentOutputDevice));
  addNewBody("isBackground", textList(backgroundStates));
  addNewBody("mic_type", textList(micStates));
  addNewBody("camera_type", textList(cameraStates));
  // The two device lists are serialised by hand and go through addBody so that their keys stay
  // without the "_f" suffix.
  addBody("outputDeviceTypeList", toJsonText(textList(outputDevices)));
  addBody("inputDeviceTypeList", toJsonText(textList(inputDevices)));
  addBody("is_speaker_mute", isSpeakerMute);
  addBody("interrupt_type", wireInt(interruptType));
  addNewBody("interrupt_status", textList(interruptStates));
  const ZelkTeklSdkWrapper& rtc = ZelkTeklSdkWrapper::instance();
  addBody("sdk_register_status", rtc.sdkRegisterState);
  // An unknown version is sent as empty text, so the key is still written.
  addBody("sdk_ver", (co_await rtc.getVersion()).value_or(""));
  prepareServerAddr();
  _prepareMediaNetwork();
  addNewBody("system_infos", co_await DeviceInfo::systemInfos());
  addBody("microphone_name", microphoneName);
  addBody("speaker_name", speakerName);
}

void VoipTraceReport::prepareServerAddr() {
  const ZelkTeklSdkWrapper& rtc = ZelkTeklSdkWrapper::instance();
  addNewBody("qedns_media_addr", dnsResult(rtc.mediaServerData));
  addNewBody("qedns_ctl_addr", dnsResult(rtc.quicServerData));
  addNewBody("sdk_ctl_addr", Json{{"wss_url", rtc.wssUrls}, {"quic_url", rtc.quicUrls}});
  // Written directly because the key already ends in "_f"; passing it whole to addNewBody would
  // end it in "_f_f".
  body["tekl_sdk_network_status_f"] = toJsonText(Json{{"audio", serverStatus(rtc.audioStatus)},
                                                      {"video", serverStatus(rtc.videoStatus)},
                                                      {"signal", serverStatus(rtc.signalStatus)}});
}

// Copies just the three sample arrays, with an empty array for a missing one, and leaves the
// quality counters out. mediaNetwork must stay a JSON object, as value() throws on other types.
void VoipTraceReport::_prepareMediaNetwork() {
  addNewBody("media_network",
             Json{{"delay", mediaNetwork.value("delay", Json::array())},
                  {"recv_lost_rate", mediaNetwork.value("recv_lost_rate", Json::array())},
                  {"send_lost_rate", mediaNetwork.value("send_lost_rate", Json::array())}});
}
