// The AI-minutes service's listener list and notifications, and the merge
// of the meeting's marks into the minutes' items when the tag list changes.
#include <algorithm>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/conf_aigc_data_convert.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"

namespace {

// Works for any record type with a toJson method; the output keeps the order and length of the
// input.
template <typename T>
std::vector<Json> jsonList(const std::vector<T>& records) {
  std::vector<Json> out;
  out.reserve(records.size());
  for (const auto& record : records) out.push_back(record.toJson());
  return out;
}

}  // namespace

// Listeners are held weakly, so registering does not keep one alive and its owner must. The list
// is copied, changed and put back whole. Entries whose listener is gone are dropped on the way,
// but a listener registered twice stays in twice.
void ZelkMeetingAigcService::registerListener(
    const std::shared_ptr<ZelkMeetingAigcServiceDelegate>& listener) {
  auto list = listeners_;
  list.push_back(listener);
  std::erase_if(list, [](const auto& weak) { return weak.expired(); });
  listeners_ = std::move(list);
}

// The raw pointer is only compared, not dereferenced. Every entry for that listener goes, along
// with the expired ones.
void ZelkMeetingAigcService::unregisterListener(const ZelkMeetingAigcServiceDelegate* listener) {
  auto list = listeners_;
  std::erase_if(list, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == listener;
  });
  listeners_ = std::move(list);
}

// An absent uid reaches the listeners as 0, so they cannot tell the two apart.
void ZelkMeetingAigcService::notifyAigcStatusChanged(bool bySelf, std::optional<int64_t> uid) {
  each([&](auto& l) { l.onAigcStatusChanged(bySelf, uid.value_or(0)); });
}
void ZelkMeetingAigcService::notifyAdminAgreeAigc(const MemberPtr& member) {
  each([&](auto& l) { l.onAdminAgreeAigc(member); });
}
void ZelkMeetingAigcService::notifyAdminRefuseAigc(const MemberPtr& member) {
  each([&](auto& l) { l.onAdminRefuseAigc(member); });
}
void ZelkMeetingAigcService::notifyShowAskAigcDialog(const std::string& name) {
  each([&](auto& l) { l.onShowAskAigcDialog(name); });
}
void ZelkMeetingAigcService::notifyStartGenerateAigc() {
  each([](auto& l) { l.onStartGenerateAigc(); });
}
void ZelkMeetingAigcService::notifyIdleShouldCancel(const std::string& actionWaitTime,
                                                    const std::string& meetingIdleTime) {
  each([&](auto& l) { l.onIdleShouldCancel(actionWaitTime, meetingIdleTime); });
}
void ZelkMeetingAigcService::notifyUpdateFEData(const Json& data) {
  each([&](auto& l) { l.onUpdateFEData(data); });
}
void ZelkMeetingAigcService::notifyAigcListChanged(const std::vector<AigcItem>& list,
                                                   bool joinAction, bool notifyNoteAigcAdd) {
  // Converted once before the walk, so that the listeners share one JSON list instead of each
  // causing a conversion.
  const auto json = jsonList(list);
  each([&](auto& l) { l.onAigcListChanged(json, joinAction, notifyNoteAigcAdd); });
}
void ZelkMeetingAigcService::notifyScreenShotListChanged(
    bool fullReload, const std::vector<ScreenShotSingleResData>& list, bool notifyNoteAigcAdd,
    bool shotOperation) {
  const auto json = jsonList(list);
  each([&](auto& l) { l.onScreenShotListChanged(fullReload, json, notifyNoteAigcAdd, shotOperation); });
}
void ZelkMeetingAigcService::notifyJoinMidWayStatusChanged(const Json& data, bool finishNotify) {
  each([&](auto& l) { l.onJoinMidWayStatusChanged(data, finishNotify); });
}
void ZelkMeetingAigcService::notifySharingEventListChange() {
  each([](auto& l) { l.onSharingEventListChange(); });
}

// Rebuilds the records from all tag groups, merges them into aigcContentList and only then
// notifies, so that listeners reading the list find the new one.
void ZelkMeetingAigcService::notifyTagListChanged() {
  AigcContentList records;
  for (const ZelkMeetingTag& group : tagList) {
    // A group without an item list adds nothing: groups with two items, no list and one item give
    // three records. Each conversion gets the records made so far, so the order of groups and
    // items can matter.
    if (!group.items) continue;
    for (const ZelkMeetingTagItem& item : *group.items)
      records.push_back(ConfAigcDataConvert::convertRecordItem(item, group.tag.value_or(0), records));
  }
  AigcSortInputs inputs;
  // Only the record list is set; the other inputs keep their defaults.
  inputs.recordList = std::move(records);
  aigcContentList = ConfAigcDataConvert::sortAigcData(aigcContentList, std::move(inputs));
  each([](auto& l) { l.onTagListChanged(); });
}
