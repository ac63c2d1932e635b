/*
 * Converts a meeting feedback report between its JSON map and a tree of records. Reading starts at
 * MeetingFeedbackData::fromMap, which hands the head and body maps to their own readers, and the
 * body does the same for its parts and survey items. Writing climbs back the same way, and each
 * level drops its null entries, so an unset field leaves no key behind. Keys not named here are
 * lost in a read and write. installReader hooks the reading side into the API front as a check of
 * incoming reports.
 */
#include "app/meeting/model/data/meeting_feedback_data.h"

#include "app/services/api2_front_impl.h"

using namespace model_json;

namespace {

// Reads one nested record. The value passes through asMap before the part's own fromMap sees it,
// with the key handed along.
template <typename Part>
std::optional<Part> partOf(const Json& map, const char* key) {
  const Json* value = setValue(map, key);
  // An absent part stays unset, which differs from a part given as an empty map: that one is set
  // and is written back as {}.
  if (!value) return std::nullopt;
  return Part::fromMap(asMap(*value, key));
}

// An unset part becomes a null Json, which is no part of the final report: the callers pass their
// map through withoutNulls, and that removes the key.
template <typename Part>
Json partJson(const std::optional<Part>& part) {
  return part ? part->toJson() : Json();
}

}  // namespace

// Copies the entries that are not null, so {"account": "a", "email": null, "uid": 7} becomes
// {"account": "a", "uid": 7}. Only this level is examined; nested parts were already stripped by
// their own toJson. The map is taken by value so its entries can be moved out.
Json FeedbackReportPart::withoutNulls(Json map) {
  // Starts as an object because a default Json is null: with every field unset the result must be
  // {}, or the enclosing level would drop the part altogether.
  Json out = Json::object();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it->is_null()) out[it.key()] = std::move(*it);
  }
  return out;
}

// uid is read as an integer here, whereas MeetingDetailOrganizer holds its uid as text, so the two
// cannot be assigned to each other directly.
UserInfoBean UserInfoBean::fromMap(const Json& map) {
  UserInfoBean b;
  b.account = optString(map, "account");
  b.email = optString(map, "email");
  b.uid = optInt(map, "uid");
  return b;
}

Json UserInfoBean::toJson() const {
  return withoutNulls(Json{{"account", stringOrNull(account)},
                           {"email", stringOrNull(email)},
                           {"uid", intOrNull(uid)}});
}

// Delay and loss rates are kept as texts, exactly like the addresses; nothing here parses them or
// attaches a unit.
NetworkInfoBean NetworkInfoBean::fromMap(const Json& map) {
  NetworkInfoBean b;
  b.apDesc = optString(map, "ap_desc");
  b.delay = optString(map, "delay");
  b.localIp = optString(map, "local_ip");
  b.netDesc = optString(map, "net_desc");
  b.netType = optString(map, "net_type");
  b.recvLostRate = optString(map, "recv_lost_rate");
  b.sdkCtlAddr = optString(map, "sdk_ctl_addr");
  b.sdkMediaAddr = optString(map, "sdk_media_addr");
  b.sendLostRate = optString(map, "send_lost_rate");
  return b;
}

// Keys are repeated by hand in fromMap and toJson. A key changed in one alone would make a field
// vanish on the next read.
Json NetworkInfoBean::toJson() const {
  return withoutNulls(Json{{"ap_desc", stringOrNull(apDesc)},
                           {"delay", stringOrNull(delay)},
                           {"local_ip", stringOrNull(localIp)},
                           {"net_desc", stringOrNull(netDesc)},
                           {"net_type", stringOrNull(netType)},
                           {"recv_lost_rate", stringOrNull(recvLostRate)},
                           {"sdk_ctl_addr", stringOrNull(sdkCtlAddr)},
                           {"sdk_media_addr", stringOrNull(sdkMediaAddr)},
                           {"send_lost_rate", stringOrNull(sendLostRate)}});
}

// Usage figures are integers, unlike the textual network figures. total_mem also appears in
// DeviceInfoBean; the two are read independently and not compared.
CpuMemInfoBean CpuMemInfoBean::fromMap(const Json& map) {
  CpuMemInfoBean b;
  b.appCpuUsage = optInt(map, "app_cpu_usage");
  b.appMemUsage = optInt(map, "app_mem_usage");
  b.sysCpuUsage = optInt(map, "sys_cpu_usage");
  b.sysMemUsage = optInt(map, "sys_mem_usage");
  b.totalMem = optInt(map, "total_mem");
  return b;
}

Json CpuMemInfoBean::toJson() const {
  return withoutNulls(Json{{"app_cpu_usage", intOrNull(appCpuUsage)},
                           {"app_mem_usage", intOrNull(appMemUsage)},
                           {"sys_cpu_usage", intOrNull(sysCpuUsage)},
                           {"sys_mem_usage", intOrNull(sysMemUsage)},
                           {"total_mem", intOrNull(totalMem)}});
}

CliInfoBean CliInfoBean::fromMap(const Json& map) {
  CliInfoBean b;
  b.teklSdk = optString(map, "tekl_sdk");
  return b;
}

// Without a value this gives {}, so a cli_info that was present stays present in the report.
Json CliInfoBean::toJson() const { return withoutNulls(Json{{"tekl_sdk", stringOrNull(teklSdk)}}); }

// Answers may be unset, empty or filled, and the three stay distinct. Each element goes through
// textForm, so what is written back is that form rather than the element as received.
SurveyBean SurveyBean::fromMap(const Json& map) {
  SurveyBean b;
  if (const Json* answers = setValue(map, "answers")) {
    // Done before the loop so that an empty list is still recorded as set and is written back as
    // [] instead of disappearing.
    b.answers.emplace();
    for (const auto& answer : asList(*answers, "answers")) b.answers->push_back(textForm(answer));
  }
  b.question = optString(map, "question");
  return b;
}

Json SurveyBean::toJson() const {
  return withoutNulls(
      Json{{"answers", answers ? Json(*answers) : Json()}, {"question", stringOrNull(question)}});
}

// Key styles are mixed: most are camel case, but member_size and feedback_type use underscores.
// Match the strings exactly, not the field names. Both member id lists are single texts and are
// not split here.
ConfInfoBean ConfInfoBean::fromMap(const Json& map) {
  ConfInfoBean b;
  b.adminMember = optInt(map, "adminMember");
  b.audioMute = optBool(map, "audioMute");
  b.cid = optInt(map, "cid");
  b.conferenceType = optInt(map, "conferenceType");
  b.currentMemberJoinType = optInt(map, "currentMemberJoinType");
  b.duration = optInt(map, "duration");
  b.encrypt = optBool(map, "encrypt");
  b.inCallMemberIdList = optString(map, "inCallMemberIdList");
  b.isQuickMeeting = optBool(map, "isQuickMeeting");
  b.mediaType = optInt(map, "mediaType");
  b.memberIdList = optString(map, "memberIdList");
  b.memberSize = optInt(map, "member_size");
  b.startTime = optInt(map, "startTime");
  b.videoMute = optBool(map, "videoMute");
  b.rank = optInt(map, "rank");
  b.feedbackType = optInt(map, "feedback_type");
  return b;
}

// Only null entries are removed, so a false audioMute or a zero duration is still reported; a
// missing key means unset, not false or zero.
Json ConfInfoBean::toJson() const {
  return withoutNulls(Json{{"adminMember", intOrNull(adminMember)},
                           {"audioMute", boolOrNull(audioMute)},
                           {"cid", intOrNull(cid)},
                           {"conferenceType", intOrNull(conferenceType)},
                           {"currentMemberJoinType", intOrNull(currentMemberJoinType)},
                           {"duration", intOrNull(duration)},
                           {"encrypt", boolOrNull(encrypt)},
                           {"inCallMemberIdList", stringOrNull(inCallMemberIdList)},
                           {"isQuickMeeting", boolOrNull(isQuickMeeting)},
                           {"mediaType", intOrNull(mediaType)},
                           {"memberIdList", stringOrNull(memberIdList)},
                           {"member_size", intOrNull(memberSize)},
                           {"startTime", intOrNull(startTime)},
                           {"videoMute", boolOrNull(videoMute)},
                           {"rank", intOrNull(rank)},
                           {"feedback_type", intOrNull(feedbackType)}});
}

// total_mem is this record's own copy, separate from the one in CpuMemInfoBean; filling one does
// not fill the other.
DeviceInfoBean DeviceInfoBean::fromMap(const Json& map) {
  DeviceInfoBean b;
  b.cpuNum = optInt(map, "cpu_num");
  b.devInfo = optString(map, "dev_info");
  b.gpuInfo = optString(map, "gpu_info");
  b.sysType = optString(map, "sys_type");
  b.sysVersion = optString(map, "sys_version");
  b.totalMem = optInt(map, "total_mem");
  return b;
}

Json DeviceInfoBean::toJson() const {
  return withoutNulls(Json{{"cpu_num", intOrNull(cpuNum)},
                           {"dev_info", stringOrNull(devInfo)},
                           {"gpu_info", stringOrNull(gpuInfo)},
                           {"sys_type", stringOrNull(sysType)},
                           {"sys_version", stringOrNull(sysVersion)},
                           {"total_mem", intOrNull(totalMem)}});
}

// visible_ip is an integer, while local_ip in NetworkInfoBean is text; neither is converted to the
// other's form.
HeadBean HeadBean::fromMap(const Json& map) {
  HeadBean b;
  b.action = optString(map, "action");
  b.actionTime = optInt(map, "action_time");
  b.apn = optString(map, "apn");
  b.appStatus = optInt(map, "app_status");
  b.clientPlatformId = optInt(map, "client_platform_id");
  b.clientVersion = optString(map, "client_version");
  b.corpId = optInt(map, "corp_id");
  b.device = optString(map, "device");
  b.deviceImei = optString(map, "device_imei");
  b.inner = optInt(map, "inner");
  b.networkName = optString(map, "network_name");
  b.networkType = optInt(map, "network_type");
  b.userId = optInt(map, "user_id");
  b.visibleIp = optInt(map, "visible_ip");
  return b;
}

Json HeadBean::toJson() const {
  return withoutNulls(Json{{"action", stringOrNull(action)},
                           {"action_time", intOrNull(actionTime)},
                           {"apn", stringOrNull(apn)},
                           {"app_status", intOrNull(appStatus)},
                           {"client_platform_id", intOrNull(clientPlatformId)},
                           {"client_version", stringOrNull(clientVersion)},
                           {"corp_id", intOrNull(corpId)},
                           {"device", stringOrNull(device)},
                           {"device_imei", stringOrNull(deviceImei)},
                           {"inner", intOrNull(inner)},
                           {"network_name", stringOrNull(networkName)},
                           {"network_type", intOrNull(networkType)},
                           {"user_id", intOrNull(userId)},
                           {"visible_ip", intOrNull(visibleIp)}});
}

// Each part is optional on its own, so a report with only some of them still reads. Nothing is
// caught here: an exception from a nested reader abandons the whole body.
BodyBean BodyBean::fromMap(const Json& map) {
  BodyBean b;
  b.cliInfo = partOf<CliInfoBean>(map, "cli_info");
  b.confInfo = partOf<ConfInfoBean>(map, "conf_info");
  b.cpuMemInfo = partOf<CpuMemInfoBean>(map, "cpu_mem_info");
  b.deviceInfo = partOf<DeviceInfoBean>(map, "device_info");
  b.networkInfo = partOf<NetworkInfoBean>(map, "network_info");
  b.traceId = optString(map, "traceId");
  b.upload = optInt(map, "upload");
  b.userInfo = partOf<UserInfoBean>(map, "user_info");
  if (const Json* survey = setValue(map, "survey")) {
    // Marks the survey as given even when the list has no items, keeping [] apart from a missing
    // key.
    b.survey.emplace();
    // Items are records, so each passes through asMap before SurveyBean reads it; the answers
    // inside an item are plain values and take textForm instead. List order is preserved.
    for (const auto& item : asList(*survey, "survey"))
      b.survey->push_back(SurveyBean::fromMap(asMap(item, "survey")));
  }
  return b;
}

Json BodyBean::toJson() const {
  // Begins as null, so an unset survey is dropped below. The local name hides the member, which is
  // why the member is reached through this->survey.
  Json survey;
  if (this->survey) {
    // Needed for a survey that is set but empty: without it the value would remain null and the
    // key would be lost.
    survey = Json::array();
    for (const auto& item : *this->survey) survey.push_back(item.toJson());
  }
  return withoutNulls(Json{{"cli_info", partJson(cliInfo)},
                           {"conf_info", partJson(confInfo)},
                           {"cpu_mem_info", partJson(cpuMemInfo)},
                           {"device_info", partJson(deviceInfo)},
                           {"network_info", partJson(networkInfo)},
                           {"traceId", stringOrNull(traceId)},
                           {"upload", intOrNull(upload)},
                           {"user_info", partJson(userInfo)},
                           {"survey", std::move(survey)}});
}

MeetingFeedbackData MeetingFeedbackData::fromMap(const Json& map) {
  // Called for its check alone, with the result ignored: the outermost map has no partOf above it
  // to do this, and the check belongs before the key lookups.
  asMap(map, "meeting_end_meeting_info");
  MeetingFeedbackData d;
  d.body = partOf<BodyBean>(map, "body");
  d.head = partOf<HeadBean>(map, "head");
  return d;
}

// With neither part set the report is {}, never null.
Json MeetingFeedbackData::toJson() const {
  return FeedbackReportPart::withoutNulls(
      Json{{"body", partJson(body)}, {"head", partJson(head)}});
}

// Assigning replaces whatever reader the front held. The lambda captures nothing, so it depends on
// no MeetingFeedbackData object staying alive, and an exception from fromMap passes on to whoever
// calls the reader.
void MeetingFeedbackData::installReader(Api2FrontImpl& front) {
  // The record is not kept: reading it checks the report's kinds.
  front.meetingEndInfoReader = [](const Json& info) { (void)fromMap(info); };
}
