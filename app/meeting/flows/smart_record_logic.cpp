// How caption results and "tag" media events change the smart-record data of
// the current conference, and the notifications of the smart-record service.
#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <memory>
#include <type_traits>

#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/services/http.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/type_names.h"

namespace {

// The whole text must be one decimal number within int64_t: "42" and "-7" pass, while an empty
// text, "42a", "+42", a leading space or an overflowing number give nullopt.
std::optional<int64_t> integerOf(const std::string& text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A copy of `list` with `message` appended unless an equal one is in it.
bool appendOnce(std::vector<SmartRecordMessagePtr>& list, const SmartRecordMessagePtr& message) {
  // Two messages count as equal when their textId matches, even if they are different objects; the
  // one already listed stays and the new one is dropped. The result is true only when the list
  // grew, which fileByFlag uses to decide whether to notify.
  const bool present = std::any_of(list.begin(), list.end(), [&](const SmartRecordMessagePtr& m) {
    return m->textId == message->textId;
  });
  if (present) return false;
  auto copy = list;
  copy.push_back(message);
  list = std::move(copy);
  return true;
}

// A null list counts as empty. Duplicates are judged by the equality of ZelkTagMemberInfo, whereas
// withoutMember looks at the uid alone.
std::vector<ZelkTagMemberInfo> withMember(const std::optional<std::vector<ZelkTagMemberInfo>>& list,
                                          const ZelkTagMemberInfo& info) {
  auto copy = list.value_or(std::vector<ZelkTagMemberInfo>{});
  if (std::find(copy.begin(), copy.end(), info) == copy.end()) copy.push_back(info);
  return copy;
}

// Drops the first entry with this uid; an unknown uid changes nothing. The result is a list even
// for null input, so the caller's optional ends up set, possibly to an empty list.
std::vector<ZelkTagMemberInfo> withoutMember(
    const std::optional<std::vector<ZelkTagMemberInfo>>& list, int64_t uid) {
  auto copy = list.value_or(std::vector<ZelkTagMemberInfo>{});
  auto it = std::find_if(copy.begin(), copy.end(), [&](const auto& i) { return i.uid == uid; });
  if (it != copy.end()) copy.erase(it);
  return copy;
}

constexpr char kRecordsPath[] = "/voip/ai-minutes/online";
constexpr char kRecordsConfigKey[] = "smart_record";

// The decimal id under `key`; absent counts as 0, anything else that is no
// decimal text makes the reply unreadable.
int64_t decimalAt(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return 0;
  // Ids travel as text: "42" reads as 42, but the JSON number 42 is refused like any other kind,
  // because value stays empty and the throw below follows.
  const auto value = it->is_string() ? integerOf(it->get<std::string>()) : std::nullopt;
  if (!value)
    throw SmartRecordReplyError(std::string(key) +
                                " is not a decimal text: " + bounded_json::dump(*it));
  return *value;
}

// The map an element of the reply must be; anything else makes it unreadable.
const Json& mapIn(const Json& value, const char* what) {
  if (!value.is_object())
    throw SmartRecordReplyError(std::string(what) + " is no map: " + bounded_json::dump(value));
  return value;
}

// The list under `key`, none when absent or null; anything else makes the
// reply unreadable.
const Json* listIn(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  if (!it->is_array())
    throw SmartRecordReplyError(std::string(key) + " is no list: " + bounded_json::dump(*it));
  // The pointer refers into the reply itself, so the Json it came from must stay alive while the
  // list is read.
  return &*it;
}

// The integer or text under `key`, `fallback` when absent or null; a value of
// another kind, a real where an integer is due among them, raises
// MeetingTypeError.
template <typename T>
T valueOr(const Json& map, const char* key, T fallback) {
  if constexpr (std::is_same_v<T, int64_t>)
    return model_json::optInt(map, key).value_or(fallback);
  else
    return model_json::optString(map, key).value_or(fallback);
}

// The list under `outer`.`inner` of a reply, none when it is not there.
const Json* listAt(const Json& reply, const char* outer, const char* inner) {
  // Unlike listIn, a wrong kind gives nullptr here instead of an exception, which lets
  // loadRecordData tell the desktop listeners that loading failed. The pointer returned refers
  // into the reply.
  if (!reply.is_object() || !reply.contains(outer) || !reply[outer].is_object()) return nullptr;
  const Json& data = reply[outer];
  if (!data.contains(inner) || !data[inner].is_array()) return nullptr;
  return &data[inner];
}

// What a signed POST went to, for its log line.
struct SignedPost {
  std::string url;
  Json headers;
};

// A signed POST to the caption-records service; the reply's JSON body.
QCoro::Task<Json> postSigned(std::string path, Json body, int64_t timestamp,
                             SignedPost* sent = nullptr) {
  // The path argument is appended to kRecordsPath and must begin with its own slash:
  // "/ai-minutes/record/setTag" becomes "/voip/ai-minutes/online/ai-minutes/record/setTag".
  auto ask = NativeInfo::getServerUrl(ZelkMeetingAigcService::webDomain,
                                      std::string(kRecordsPath) + path, kRecordsConfigKey);
  const std::string url = co_await std::move(ask);
  // The timestamp signed here must be the one sent in the Timestamp header, since it is part of
  // the signed text.
  const std::string signature = ZelkMeetingSmartRecordService::_signature(body, timestamp);
  HttpRequestOptions options;
  options.setHeader("App-Key", VoipAiMinutesConfig::ak);
  options.setHeader("Timestamp", std::to_string(timestamp));
  options.setHeader("Signature", signature);
  // Filled before the request leaves, with the timestamp as a number here and as text in the real
  // header.
  if (sent) {
    sent->url = url;
    sent->headers = Json{{"App-Key", VoipAiMinutesConfig::ak},
                         {"Timestamp", timestamp},
                         {"Signature", signature}};
  }
  auto call = HttpUtils::post(url, bounded_json::dump(body), options);
  const HttpResponse response = co_await std::move(call);
  // The body is parsed only when the response does not already carry a decoded object. A reply
  // that is valid JSON but no object, such as a list, is refused below with at most 200 bytes of
  // its body in the message.
  const Json reply =
      response.data.is_object() ? response.data : bounded_json::parse<Json>(response.body);
  if (!reply.is_object())
    throw SmartRecordReplyError(path + " answered no map: " + response.body.substr(0, 200));
  co_return reply;
}

}  // namespace

// Builds key=value pairs sorted by key, adds the secret and the timestamp, and returns the MD5 as
// lowercase hex. For a body with cid 7 and tag [0] at timestamp 100, the text is
// "cid=7&secret_key=K&timestamp=100", K standing for the configured key.
std::string ZelkMeetingSmartRecordService::_signature(const Json& body, int64_t timestamp) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [key, value] : body.items()) {
    // Lists and maps take no part in the signature, so changing one of them in the body leaves the
    // signature as it was.
    if (value.is_array() || value.is_object()) continue;
    // Texts go in without JSON quotes; numbers and booleans go in as their JSON form.
    entries.emplace_back(key,
                         value.is_string() ? value.get<std::string>() : bounded_json::dump(value));
  }
  // Sorting makes the signature independent of the order in which the body's keys were stored.
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const auto& [key, value] : entries) text += key + "=" + value + "&";
  text += "secret_key=" + VoipAiMinutesConfig::sk + "&timestamp=" + std::to_string(timestamp);
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

QCoro::Task<void> ZelkMeetingSmartRecordService::setupTag(int64_t textId, ZelkSmartRecordTagType kind,
                                                          ZelkSmartRecordActionType action) {
  // A conference whose cid is still 0 is treated like none at all: nothing is sent.
  auto conference = currentConf();
  if (!conference || conference->cid == 0) {
    MeetingLog::error(
        kTag, MeetingContext::smartRecord,
        std::string("setupTag: currentConf:") + (conference ? "set" : "null") +
            " currentConf?.cid:" + (conference ? std::to_string(conference->cid) : "null"));
    co_return;
  }
  // The timestamp in the body is taken separately from the one that signs the request, and the two
  // may differ. Being a plain value, it is signed as well, so the text holds one timestamp among
  // the sorted pairs and another at its end.
  const Json body{{"text_id", textId},
                  {"timestamp", engine::now()},
                  {"cid", conference->cid},
                  {"tag", static_cast<int>(kind)},
                  {"action", static_cast<int>(action)}};
  // Failures of the request, and a code of the wrong kind in the reply, end here in the log; the
  // caller sees a normal return. Local tags are not touched: they change through
  // processMediaEventNotify or a reload.
  try {
    SignedPost sent;
    auto post = postSigned("/ai-minutes/record/setTag", body, engine::now(), &sent);
    const Json reply = co_await std::move(post);
    MeetingLog::error(kTag, MeetingContext::smartRecord,
                      "setupTag: url:" + sent.url +
                          " code:" + std::to_string(valueOr<int64_t>(reply, "code", 0)) +
                          " param:" + bounded_json::dump(body) +
                          " headers:" + bounded_json::dump(sent.headers));
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::smartRecord,
                      std::string("setupTag: excepiton:") + e.what());
  }
}

QCoro::Task<Json> ZelkMeetingSmartRecordService::queryTagList() {
  auto conference = currentConf();
  if (!conference || conference->cid == 0) {
    MeetingLog::error(
        kTag, MeetingContext::smartRecord,
        std::string("queryTagList: currentConf:") + (conference ? "set" : "null") +
            " currentConf?.cid:" + (conference ? std::to_string(conference->cid) : "null"));
    // An empty map has no data entry, so loadRecordData takes it as a failed load.
    co_return Json::object();
  }
  // The tag entry is a list and therefore stays out of the signature, which covers the cid alone.
  const Json body{{"cid", conference->cid}, {"tag", Json::array({0})}};
  auto post = postSigned("/ai-minutes/record/getTag", body, engine::now());
  co_return co_await std::move(post);
}

QCoro::Task<Json> ZelkMeetingSmartRecordService::queryRecordList(int64_t startTextId) {
  auto conference = currentConf();
  if (!conference || conference->cid == 0) {
    MeetingLog::error(
        kTag, MeetingContext::smartRecord,
        std::string("queryRecordList: currentConf:") + (conference ? "set" : "null") +
            " currentConf?.cid:" + (conference ? std::to_string(conference->cid) : "null"));
    co_return Json::object();
  }
  // Any media type other than audio is sent as conf_class 1. One call asks for one page of 20 and
  // does not go on to further pages.
  const Json body{{"cid", conference->cid},
                  {"direction", 0},
                  {"start_textid", startTextId},
                  {"conf_class", conference->mediaType == MediaType::audio ? 0 : 1},
                  {"page_size", 20}};
  auto post = postSigned("/ai-minutes/records/getRecords", body, engine::now());
  co_return co_await std::move(post);
}

// Fetches records and tags one after the other, then merges both into the conference. An exception
// from either request or from the merge goes to the caller, and no listener is notified in that
// case.
QCoro::Task<void> ZelkMeetingSmartRecordService::loadRecordData(ZelkLoadRecordListDirection, int,
                                                                int64_t startTextId) {
  // The direction and count do not change the requests.
  auto askRecords = queryRecordList(startTextId);
  const Json recordData = co_await std::move(askRecords);
  auto askTags = queryTagList();
  const Json tagData = co_await std::move(askTags);
  // Both pointers refer into recordData and tagData, which therefore have to outlive the merge.
  const Json* records = listAt(recordData, "data", "result");
  const Json* groups = listAt(tagData, "data", "tags");
  // Both lists are needed: if one is missing, nothing is merged and only the desktop notification
  // goes out, with no answer and loaded false. An empty list is not missing and passes.
  if (!records || !groups) {
    notifySmartRecordListChangedForDesktop(std::nullopt, false);
    MeetingLog::error(kTag, MeetingContext::smartRecord,
                      "loadRecordData: recordData = " + bounded_json::dump(recordData) +
                          ", tagData = " + bounded_json::dump(tagData));
    co_return;
  }
  // The conference is asked for again because it may have ended during the two requests.
  auto conference = currentConf();
  if (!conference) co_return;
  // Must run before the notifications, so that listeners who read the conference find the merged
  // data.
  updateAsrRecordsMap(*conference, *records, *groups);
  notifySmartRecordListChanged();
  notifySmartRecordListChangedForDesktop(recordData, true);
}

// Records go first because _parseTagItems looks up its lines in asrRecordsMap. Entries are applied
// one by one, so an unreadable one throws while those before it stay merged.
void ZelkMeetingSmartRecordService::updateAsrRecordsMap(Conference& conference, const Json& records,
                                                        const Json& tagGroups) {
  auto& record = conference.smartRecord;
  for (const Json& element : records) {
    const Json& entry = mapIn(element, "record");
    auto message = std::make_shared<ZelkSmartRecordMessage>();
    message->textId = decimalAt(entry, "text_id");
    message->speakerUid = decimalAt(entry, "uid");
    message->startTime = valueOr<int64_t>(entry, "start_timestamp", 0);
    message->endTime = valueOr<int64_t>(entry, "end_timestamp", 0);
    message->asrText = valueOr<std::string>(entry, "text", "");
    message->refinedText = valueOr<std::string>(entry, "refined_text", "");
    // The loaded line takes the recording state of the moment of loading, not one from the reply.
    message->recordOpened = record.isRecording;
    message->confBeginTime = record.conferenceBeginTime;
    message->endFlag = true;
    message->member = conference.getMemberById(*message->speakerUid);
    // A loaded line replaces the object held under its id. Its members and self flags start out
    // fresh, and the tag groups below fill them in.
    record.asrRecordsMap[*message->textId] = message;
  }
  for (const Json& element : tagGroups) {
    const Json& group = mapIn(element, "tag group");
    const Json* items = listIn(group, "items");
    if (!items || items->empty()) continue;
    _parseTagItems(conference, *items, valueOr<int64_t>(group, "tag", 0));
  }
}

// Attaches one tag group to its lines: tag 1 fills the likes, tag 2 the manual marks, tags 3 and 4
// their AI lists. Other tags reach no list.
void ZelkMeetingSmartRecordService::_parseTagItems(Conference& conference, const Json& items,
                                                   int64_t tag) {
  auto& record = conference.smartRecord;
  const int64_t self = MeetingUserDirectory::current().currentUid();
  for (const Json& element : items) {
    const Json& item = mapIn(element, "tag item");
    if (item.empty()) continue;
    const int64_t textId = decimalAt(item, "text_id");
    SmartRecordMessagePtr message;
    // A known line is changed in place, so everyone holding the shared message sees its tags.
    if (auto it = record.asrRecordsMap.find(textId); it != record.asrRecordsMap.end()) {
      message = it->second;
    } else {
      // The user entry is required only for a line not in the map, since its speaker can come from
      // nowhere else.
      if (!item.contains("user") || !item["user"].is_object())
        throw SmartRecordReplyError("tag item without its user: " + bounded_json::dump(item));
      // This message is not added to asrRecordsMap; it lives on only if one of the lists for tags
      // 2, 3 or 4 takes it.
      message = std::make_shared<ZelkSmartRecordMessage>();
      message->textId = textId;
      message->speakerUid = decimalAt(item["user"], "uid");
      // A tag item knows its line's start only: it is its end as well.
      message->startTime = valueOr<int64_t>(item, "start_timestamp", 0);
      message->endTime = message->startTime;
      message->asrText = valueOr<std::string>(item, "text", "");
      message->refinedText = valueOr<std::string>(item, "refined_text", "");
      message->recordOpened = record.isRecording;
      message->confBeginTime = record.conferenceBeginTime;
    }
    std::vector<ZelkTagMemberInfo> members;
    const Json* infos = listIn(item, "infos");
    // Without infos the loop runs over an empty list, which leaves members empty.
    for (const Json& element : infos ? *infos : Json::array()) {
      const ZelkTagMemberInfo member = ZelkTagMemberInfo::fromMap(mapIn(element, "tag member"));
      // The self flags are only raised here. Removal events lower them, through _cancelSelfLike
      // and _cancelSelfMark.
      if (member.uid == self && tag == 1) message->selfThumbsupTag = true;
      if (member.uid == self && tag == 2) message->selfMarkTag = true;
      members.push_back(member);
    }
    // The count comes from the infos read, not from a number in the reply.
    const auto count = static_cast<int64_t>(members.size());
    if (tag == 1) {
      if (!members.empty()) {
        message->likeMembers = members;
        message->thumbsupTagsCount = count;
      }
    } else if (tag == 2) {
      // The line is listed as marked even when no members came with it. Empty infos then leave its
      // former members and count alone instead of clearing them.
      appendOnce(record.manualMarkRecords, message);
      if (!members.empty()) {
        message->flagMembers = members;
        message->manualMarkTagsCount = count;
      }
    } else if (tag == 3) {
      appendOnce(record.aiTag3Records, message);
    } else if (tag == 4) {
      appendOnce(record.aiTag4Records, message);
    }
  }
}

// The list holds weak references, so registering does not keep a listener alive; whoever registers
// must hold it. Entries whose listener is gone are swept out here. Registering twice leaves two
// entries.
void ZelkMeetingSmartRecordService::registerListener(
    const std::shared_ptr<ZelkMeetingSmartRecordServiceDelegate>& listener) {
  entries_.push_back(listener);
  std::erase_if(entries_, [](const auto& weak) { return weak.expired(); });
}

void ZelkMeetingSmartRecordService::unregisterListener(
    const ZelkMeetingSmartRecordServiceDelegate* listener) {
  // Removes every entry of this listener, double registrations included, along with the expired
  // ones.
  std::erase_if(entries_, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == listener;
  });
}

void ZelkMeetingSmartRecordService::teklSDKAsrResultMsg(int64_t cid, const AsrResult& result) {
  auto conference = currentConf();
  // Results for another call are dropped, so a late caption does not land in the current
  // conference.
  if (!conference || conference->cid != cid) return;
  processNewAsrResult(result);
  notifySmartRecordListChanged();
  // The list notification goes out even for a result without content, the desktop one only when
  // there is content. If processNewAsrResult throws, neither is sent.
  if (!result.content.empty()) notifyCaptionsChangeForDesktop(result.textId);
}

void ZelkMeetingSmartRecordService::onMediaEventNotify(const MultimediaEventNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid != notify.cid || notify.eventType != MediaEventType::tag)
    return;
  processMediaEventNotify(notify);
}

// Flag "0001" files under tag 4 and "0002" under tag 3, so the digits do not match the tag
// numbers; "0003" files under both and other flags under none. Listeners are told once per list
// that grew: "0003" on a new line notifies twice, and on a line already in both not at all.
void ZelkMeetingSmartRecordService::fileByFlag(const SmartRecordMessagePtr& message,
                                               const std::string& flag) {
  auto conference = currentConf();
  if (!conference) return;
  auto& record = conference->smartRecord;
  auto add = [&](std::vector<SmartRecordMessagePtr>& list) {
    if (appendOnce(list, message)) notifySmartRecordAiRecordListChanged();
  };
  if (flag == "0001") {
    add(record.aiTag4Records);
  } else if (flag == "0002") {
    add(record.aiTag3Records);
  } else if (flag == "0003") {
    add(record.aiTag4Records);
    add(record.aiTag3Records);
  }
}

// Creates, updates or withdraws the line with the result's textId, reading only the first content
// element. Example: a partial "hel" creates a line with the local time as its start; a later
// FIN_TEXT "hello" with the same id replaces the text, sets endFlag and takes over the result's
// startTime.
void ZelkMeetingSmartRecordService::processNewAsrResult(const AsrResult& result) {
  auto conference = currentConf();
  if (!conference || result.content.empty()) return;
  const std::string& text = result.content.front().asrResult;
  const std::string& flag = result.content.front().textFlag;
  auto& record = conference->smartRecord;
  const bool final = result.endFlag == "FIN_TEXT";
  SmartRecordMessagePtr message;
  if (auto it = record.asrRecordsMap.find(result.textId); it != record.asrRecordsMap.end()) {
    // This copy of the shared pointer keeps the message alive after the erase below, which the
    // flag handling at the end relies on.
    message = it->second;
    message->endFlag = final;
    if (final) message->startTime = result.startTime;
    if (!text.empty()) {
      message->asrText = text;
    } else {
      record.asrRecordsMap.erase(it);  // the line was withdrawn
    }
  } else {
    // An unknown line with neither text nor speaker cannot be shown, and lacking either one is
    // enough to skip it.
    if (text.empty() || result.userName.empty()) return;
    // The speaker's uid text is read as an integer: one that is none fails the caption.
    const auto speaker = integerOf(result.userName);
    // Thrown before the map is touched, so a bad caption leaves no half-filled line behind.
    if (!speaker) throw MeetingTypeError("caption speaker is not a uid: " + result.userName);
    message = std::make_shared<ZelkSmartRecordMessage>();
    message->startTime = engine::now();
    message->confBeginTime = record.conferenceBeginTime.value_or(engine::now());
    message->speakerUid = *speaker;
    message->textId = result.textId;
    message->asrText = text;
    message->endFlag = final;
    message->recordOpened = record.isRecording;
    // A speaker the meeting does not hold yet joins its members, named from
    // the known user, so the line says who spoke.
    message->member = conference->getMember(*speaker);
    record.asrRecordsMap[result.textId] = message;
  }
  // The newest flag overwrites the old one, but fileByFlag only adds: a line that goes from "0001"
  // to "0002" ends up in both AI lists.
  message->textFlag = flag;
  fileByFlag(message, flag);
}

bool ZelkMeetingSmartRecordService::_isOperateBySelf(const MultimediaEventNotify& notify) const {
  return notify.uid == MeetingUserDirectory::current().currentUid();
}

void ZelkMeetingSmartRecordService::_cancelSelfLike(const MultimediaEventNotify& notify,
                                                    ZelkSmartRecordMessage& message) {
  if (_isOperateBySelf(notify)) message.selfThumbsupTag = false;
}

void ZelkMeetingSmartRecordService::_cancelSelfMark(const MultimediaEventNotify& notify,
                                                    ZelkSmartRecordMessage& message) {
  if (_isOperateBySelf(notify)) message.selfMarkTag = false;
}

// Records the sender of the event under likes for tag 1 or marks for tag 2; other tags change
// nothing. The self flag is raised only when the sender is the current user.
void ZelkMeetingSmartRecordService::_addTagMember(const TagOpEntity& op,
                                                  ZelkSmartRecordMessage& message,
                                                  const MultimediaEventNotify& notify) {
  const ZelkTagMemberInfo info{notify.uid, notify.timeStamp};
  if (op.tag == 1) {
    message.likeMembers = withMember(message.likeMembers, info);
    if (_isOperateBySelf(notify)) message.selfThumbsupTag = true;
  } else if (op.tag == 2) {
    if (_isOperateBySelf(notify)) message.selfMarkTag = true;
    message.flagMembers = withMember(message.flagMembers, info);
  }
}

// The counterpart of _addTagMember: it finds the member by uid, so the time of the removal event
// need not match that of the adding one.
void ZelkMeetingSmartRecordService::_removeTagMember(const TagOpEntity& op,
                                                     ZelkSmartRecordMessage& message,
                                                     const MultimediaEventNotify& notify) {
  if (op.tag == 1) {
    _cancelSelfLike(notify, message);
    message.likeMembers = withoutMember(message.likeMembers, notify.uid);
  } else if (op.tag == 2) {
    _cancelSelfMark(notify, message);
    message.flagMembers = withoutMember(message.flagMembers, notify.uid);
  }
}

// Applies each operation first to the list of manual marks, for tag 2, and then to the caption
// line with the same id, for whichever tag.
void ZelkMeetingSmartRecordService::processMediaEventNotify(const MultimediaEventNotify& notify) {
  auto conference = currentConf();
  if (!conference) return;
  auto& record = conference->smartRecord;
  bool marksChanged = false;
  bool captionsChanged = false;
  auto sameText = [](int64_t id) {
    return [id](const SmartRecordMessagePtr& m) { return m->textId == id; };
  };
  for (const TagOpEntity& op : notify.tagOps) {
    // A count of 0 means nobody marks the line any more, so it leaves the list. Its caption line
    // stays in asrRecordsMap and gets its members changed further down.
    if (op.tag == 2 && op.count == 0) {
      auto copy = record.manualMarkRecords;
      if (auto it = std::find_if(copy.begin(), copy.end(), sameText(op.textId)); it != copy.end())
        copy.erase(it);
      record.manualMarkRecords = std::move(copy);
      // Set even when the line was not listed, so listeners may be told although the list is the
      // same.
      marksChanged = true;
    } else if (op.tag == 2 && op.count > 0) {
      auto& list = record.manualMarkRecords;
      SmartRecordMessagePtr message;
      if (auto it = std::find_if(list.begin(), list.end(), sameText(op.textId)); it != list.end()) {
        message = *it;
      } else {
        // The marked line may not be in asrRecordsMap, so it is built from what the operation
        // carries and counts as finished.
        message = std::make_shared<ZelkSmartRecordMessage>();
        message->startTime = op.startTimestamp;
        message->confBeginTime = record.conferenceBeginTime;
        message->textId = op.textId;
        message->asrText = op.text;
        message->endFlag = true;
        message->recordOpened = true;
        if (op.speaker) message->member = conference->allMembersMap.get(op.speaker->uid);
        auto copy = list;
        copy.push_back(message);
        list = std::move(copy);
      }
      // Action 1 adds the sender and 0 removes it; another value leaves the members alone but
      // still leads to a notification.
      if (op.action == 1) _addTagMember(op, *message, notify);
      if (op.action == 0) _removeTagMember(op, *message, notify);
      marksChanged = true;
    }
    // This may be the very object handled above. Applying the same operation twice does no harm:
    // the second add finds an equal entry, and the second removal finds none.
    if (auto it = record.asrRecordsMap.find(op.textId); it != record.asrRecordsMap.end()) {
      if (op.action == 1) _addTagMember(op, *it->second, notify);
      if (op.action == 0) _removeTagMember(op, *it->second, notify);
      captionsChanged = true;
    }
  }
  // One notification covers the whole batch, however many operations it held.
  if (marksChanged || captionsChanged) notifySmartRecordManualTagChanged();
}

// ---- notifications ----------------------------------------------------------------

void ZelkMeetingSmartRecordService::notifySmartRecordApplyRecordingFromMyself() {
  each([](auto& l) { l.onSmartRecordApplyRecordingFromMyself(); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordApplyRecordingFromOthers(int64_t uid) {
  each([&](auto& l) { l.onSmartRecordApplyRecordingFromOthers(uid, true); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordApplyStopRecording() {
  // Each entry of the list is logged before it is called, a gone one too:
  // the entry's own type and the identity of what it refers to (0 once gone).
  const auto snapshot = entries_;
  // Walking a copy lets a listener register or unregister during its callback without upsetting
  // the loop.
  for (const auto& entry : snapshot) {
    // The locked pointer keeps the listener alive until its callback returns.
    auto listener = entry.lock();
    MeetingLog::waring(kNotifyTag, MeetingContext::smartRecord,
                       std::string("notifySmartRecordApplyStopRecording ") +
                           engine::typeNameOf(entry) + " " +
                           std::to_string(reinterpret_cast<std::uintptr_t>(listener.get())));
    if (listener) listener->onSmartRecordApplyStopRecording();
  }
}
void ZelkMeetingSmartRecordService::notifySmartRecordRefusedRecord(int64_t uid) {
  each([&](auto& l) { l.onSmartRecordRefusedRecord(true, uid); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordStatusChanged(std::optional<int64_t> uid) {
  each([&](auto& l) { l.onSmartRecordStatusChanged(uid); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordAiRecordStateChanged() {
  each([](auto& l) { l.onSmartRecordAiRecordStateChanged(); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordListChanged() {
  each([](auto& l) { l.onSmartRecordListChanged(); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordAiRecordListChanged() {
  each([](auto& l) { l.onSmartRecordAiRecordListChanged(); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordManualTagChanged() {
  each([](auto& l) { l.onSmartRecordManualTagChanged(); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordAsrCaptionsChanged() {
  each([](auto& l) { l.onSmartRecordAsrCaptionsChanged(); });
}
void ZelkMeetingSmartRecordService::notifyCaptionsChangeForDesktop(int64_t textId) {
  each([&](auto& l) { l.onCaptionsChangeForDesktop(textId); });
}
void ZelkMeetingSmartRecordService::notifySmartRecordListChangedForDesktop(
    const std::optional<Json>& answer, bool loaded) {
  // The pair tells the outcome: nullopt with false for a failed load, the records reply with true
  // for a merged one.
  each([&](auto& l) { l.onSmartRecordListChangedForDesktop(answer, loaded); });
}
