// How caption results and "tag" media events change the smart-record data of
// the current conference, and the notifications of the smart-record service.
#include <algorithm>
#include <charconv>
#include <typeinfo>

#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"

namespace {

std::optional<int64_t> integerOf(const std::string& text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A copy of `list` with `message` appended unless an equal one is in it.
bool appendOnce(std::vector<SmartRecordMessagePtr>& list, const SmartRecordMessagePtr& message) {
  const bool present = std::any_of(list.begin(), list.end(), [&](const SmartRecordMessagePtr& m) {
    return m->textId == message->textId;
  });
  if (present) return false;
  auto copy = list;
  copy.push_back(message);
  list = std::move(copy);
  return true;
}

std::vector<ZelkTagMemberInfo> withMember(const std::optional<std::vector<ZelkTagMemberInfo>>& list,
                                          const ZelkTagMemberInfo& info) {
  auto copy = list.value_or(std::vector<ZelkTagMemberInfo>{});
  if (std::find(copy.begin(), copy.end(), info) == copy.end()) copy.push_back(info);
  return copy;
}

std::vector<ZelkTagMemberInfo> withoutMember(
    const std::optional<std::vector<ZelkTagMemberInfo>>& list, int64_t uid) {
  auto copy = list.value_or(std::vector<ZelkTagMemberInfo>{});
  auto it = std::find_if(copy.begin(), copy.end(), [&](const auto& i) { return i.uid == uid; });
  if (it != copy.end()) copy.erase(it);
  return copy;
}

}  // namespace

void ZelkMeetingSmartRecordService::registerListener(
    const std::shared_ptr<ZelkMeetingSmartRecordServiceDelegate>& listener) {
  entries_.push_back(listener);
  std::erase_if(entries_, [](const auto& weak) { return weak.expired(); });
}

void ZelkMeetingSmartRecordService::unregisterListener(
    const ZelkMeetingSmartRecordServiceDelegate* listener) {
  std::erase_if(entries_, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == listener;
  });
}

void ZelkMeetingSmartRecordService::teklSDKAsrResultMsg(int64_t cid, const AsrResult& result) {
  auto conference = currentConf();
  if (!conference || conference->cid != cid) return;
  processNewAsrResult(result);
  notifySmartRecordListChanged();
  if (!result.content.empty()) notifyCaptionsChangeForDesktop(result.textId);
}

void ZelkMeetingSmartRecordService::onMediaEventNotify(const MultimediaEventNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid != notify.cid || notify.eventType != MediaEventType::tag)
    return;
  processMediaEventNotify(notify);
}

void ZelkMeetingSmartRecordService::fileByFlag(const SmartRecordMessagePtr& message,
                                               const std::string& flag) {
  auto conference = currentConf();
  if (!conference) return;
  auto& record = conference->smartRecord;
  auto add = [&](std::vector<SmartRecordMessagePtr>& list) {
    if (appendOnce(list, message)) notifySmartRecordAiRecordListChanged();
  };
  if (flag == "0001") {
    add(record.aiRecordList0001);
  } else if (flag == "0002") {
    add(record.aiRecordList0002);
  } else if (flag == "0003") {
    add(record.aiRecordList0001);
    add(record.aiRecordList0002);
  }
}

void ZelkMeetingSmartRecordService::processNewAsrResult(const AsrResult& result) {
  auto conference = currentConf();
  if (!conference || result.content.empty()) return;
  const std::string& text = result.content.front().asrResult;
  const std::string& flag = result.content.front().textFlag;
  auto& record = conference->smartRecord;
  const bool final = result.endFlag == "FIN_TEXT";
  SmartRecordMessagePtr message;
  if (auto it = record.captionMap.find(result.textId); it != record.captionMap.end()) {
    message = it->second;
    message->endFlag = final;
    if (final) message->startTime = result.startTime;
    if (!text.empty()) {
      message->asrText = text;
    } else {
      record.captionMap.erase(it);  // the line was withdrawn
    }
  } else {
    if (text.empty() || result.userName.empty()) return;
    const auto speaker = integerOf(result.userName);
    if (!speaker) {
      MeetingLog::error(kTag, MeetingContext::smartRecord,
                        "caption speaker is not a uid: " + result.userName);
      return;
    }
    message = std::make_shared<ZelkSmartRecordMessage>();
    message->startTime = engine::now();
    message->confBeginTime = record.beginTime.value_or(engine::now());
    message->speakerUid = *speaker;
    message->textId = result.textId;
    message->asrText = text;
    message->endFlag = final;
    message->recordOpened = record.isRecording;
    message->member = conference->getMemberById(*speaker);
    record.captionMap[result.textId] = message;
  }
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
    if (op.tag == 2 && op.count == 0) {
      auto copy = record.manualTagList;
      if (auto it = std::find_if(copy.begin(), copy.end(), sameText(op.textId)); it != copy.end())
        copy.erase(it);
      record.manualTagList = std::move(copy);
      marksChanged = true;
    } else if (op.tag == 2 && op.count > 0) {
      auto& list = record.manualTagList;
      SmartRecordMessagePtr message;
      if (auto it = std::find_if(list.begin(), list.end(), sameText(op.textId)); it != list.end()) {
        message = *it;
      } else {
        message = std::make_shared<ZelkSmartRecordMessage>();
        message->startTime = op.startTimestamp;
        message->confBeginTime = record.beginTime.value_or(0);
        message->textId = op.textId;
        message->asrText = op.text;
        message->endFlag = true;
        message->recordOpened = true;
        if (op.speaker) {
          message->speakerUid = op.speaker->uid;
          message->member = conference->allMembersMap.get(op.speaker->uid);
        }
        auto copy = list;
        copy.push_back(message);
        list = std::move(copy);
      }
      if (op.action == 1) _addTagMember(op, *message, notify);
      if (op.action == 0) _removeTagMember(op, *message, notify);
      marksChanged = true;
    }
    if (auto it = record.captionMap.find(op.textId); it != record.captionMap.end()) {
      if (op.action == 1) _addTagMember(op, *it->second, notify);
      if (op.action == 0) _removeTagMember(op, *it->second, notify);
      captionsChanged = true;
    }
  }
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
  const auto snapshot = entries_;
  for (const auto& weak : snapshot) {
    auto listener = weak.lock();
    if (!listener) continue;
    const auto& entry = *listener;
    MeetingLog::waring(kNotifyTag, MeetingContext::smartRecord,
                       std::string("notifySmartRecordApplyStopRecording ") + typeid(entry).name() +
                           " " + std::to_string(reinterpret_cast<std::uintptr_t>(listener.get())));
    listener->onSmartRecordApplyStopRecording();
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
  each([&](auto& l) { l.onSmartRecordListChangedForDesktop(answer, loaded); });
}
