// The meeting's marks as the AI minutes keep them: the tag query and the
// "tag" media events that change the flag group.
#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

// Keeps tagList, the groups of marked lines, in step with the meeting in two ways: a signed query
// replaces the whole list, and tag events edit it in place. Both work on the group with tag 2, and
// both tell the listeners through notifyTagListChanged once the list is updated. An event also
// goes to the front end as a data map, before the list is edited.
constexpr const char* kTag = ZelkMeetingAigcService::kTag;

}  // namespace

QCoro::Task<std::optional<ZelkMeetingTagData>> ZelkMeetingAigcService::queryTagList() {
  auto conference = currentConf();
  if (!conference || conference->cid == 0) co_return std::nullopt;
  // cid and refer enter the signature, but the tag array does not, since signatureText skips
  // lists.
  const Json body{{"cid", std::to_string(conference->cid)}, {"tag", Json::array({0})}, {"refer", 0}};
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/record/getTag", "aigc_tag", bounded_json::dump(body), headers,
                   "queryTagList", "queryTagList response ");
  const auto data = co_await std::move(call);
  if (!data) co_return std::nullopt;
  // An answer that cannot be parsed is turned into no value, so the caller handles it like a
  // failed request.
  try {
    co_return ZelkMeetingTagData::fromMap(model_json::asMap(*data, "data"));
  } catch (const std::exception& e) {
    MeetingLog::info(kTag, MeetingContext::aigc, std::string("queryTagList request failed ") + e.what());
    co_return std::nullopt;
  }
}

QCoro::Task<void> ZelkMeetingAigcService::queryAllTag() {
  // Clearing comes before the query, so after a failed one the list stays empty and no tag
  // notification is sent.
  clearTagData();
  // The service may be destroyed while the query is suspended. This copy outlives it and must be
  // checked before any member is touched again.
  const auto alive = alive_;
  auto ask = queryTagList();
  const auto data = co_await std::move(ask);
  if (!*alive) co_return;
  // Set after a failed query too, and the follow-up call below also runs either way, so a failure
  // does not hold up the related query.
  tagQueried = true;
  if (data) {
    tagList = data->tags.value_or(std::vector<ZelkMeetingTag>{});
    // Groups with tags 1, 2 and 3 would leave just the one with tag 2.
    std::erase_if(tagList, [](const ZelkMeetingTag& group) { return group.tag != 2; });
    notifyTagListChanged();
    MeetingLog::info(kTag, MeetingContext::aigc, "tagList " + std::to_string(tagList.size()));
  }
  queryRelatedAfterJoin();
}

// tagOps must not be empty, as front() on an empty vector is undefined; _processTag checks this
// first. Without a speaker, the user keeps its defaults apart from corpId.
ZelkMeetingTagItem ZelkMeetingAigcService::_generateTagItem(const MultimediaEventNotify& notify) {
  const TagOpEntity& op = notify.tagOps.front();
  ZelkMeetingTagItem item;
  item.textId = std::to_string(op.textId);
  item.offset = 0;
  item.startTimestamp = op.startTimestamp;
  item.id = notify.uid;
  item.text = op.text;
  item.refinedText = op.text;
  item.infos = std::vector<ZelkMeetingTagInfoItem>{{std::to_string(notify.uid), notify.timeStamp}};
  ZelkMeetingTagUser user;
  if (op.speaker) {
    user.uid = std::to_string(op.speaker->uid);
    user.userId = user.uid;
    user.name = op.speaker->name;
    user.account = op.speaker->account;
    user.role = 0;
    user.type = 0;
    user.avatar = "";
  }
  user.corpId = 1;
  item.user = user;
  return item;
}

ZelkMeetingTag ZelkMeetingAigcService::_fromEventNotify(const MultimediaEventNotify& notify) {
  return {notify.tagOps.front().tag, std::vector{_generateTagItem(notify)}};
}

Json ZelkMeetingAigcService::_tagEvent(const MultimediaEventNotify* notify) {
  if (!notify || notify->tagOps.empty()) return Json::object();
  const TagOpEntity& op = notify->tagOps.front();
  // The text id goes out as a string, and a missing speaker becomes uid 0.
  const Json content{{"text_id", std::to_string(op.textId)},
                     {"start_timestamp", op.startTimestamp},
                     {"text", op.text},
                     {"refined_text", op.text},
                     {"user", Json{{"uid", op.speaker ? op.speaker->uid : 0}}},
                     {"infos", Json::array({Json{{"uid", notify->uid},
                                                 {"timestamp", op.startTimestamp}}})}};
  return Json{{"add", op.action}, {"tag", op.tag}, {"uid", notify->uid}, {"content", content}};
}

void ZelkMeetingAigcService::_processTag(const MultimediaEventNotify& notify) {
  if (notify.tagOps.empty()) return;
  const TagOpEntity& op = notify.tagOps.front();
  // Other tags stop here, before the front end or the list hears of them.
  if (op.tag != 2) return;
  notifyUpdateFEData(_listenAigcMap(nullptr, nullptr, nullptr, nullptr, &notify, nullptr));
  const std::string textId = std::to_string(op.textId);
  const std::string uid = std::to_string(notify.uid);
  bool groupFound = false;
  bool itemFound = false;
  std::optional<std::string> removedTextId;
  for (ZelkMeetingTag& group : tagList) {
    if (group.tag != op.tag) continue;
    groupFound = true;
    if (!group.items) continue;
    for (ZelkMeetingTagItem& item : *group.items) {
      if (item.textId != textId) continue;
      itemFound = true;
      auto& infos = item.infos;
      if (!infos) infos.emplace();
      if (op.action == 0) {
        // The id is kept for later because erasing the item now would invalidate the loop over its
        // vector. If 5 and 8 marked a line, a removal by 5 leaves the mark of 8 and the line
        // stays; a removal by 8 then empties infos and the line goes.
        removedTextId = item.textId;
        std::erase_if(*infos, [&](const ZelkMeetingTagInfoItem& info) { return info.uid == uid; });
      } else if (op.action == 1) {
        infos->push_back({uid, notify.timeStamp});
      }
    }
  }
  // A line the group does not hold yet is added whatever the action, with
  // the event member's mark.
  if (groupFound && !itemFound) {
    for (ZelkMeetingTag& group : tagList) {
      if (group.tag != op.tag) continue;
      if (!group.items) group.items.emplace();
      group.items->push_back(_generateTagItem(notify));
    }
  } else if (!groupFound) {
    ZelkMeetingTag group = _fromEventNotify(notify);
    if (group.tag == 1 || group.tag == 2) tagList.push_back(std::move(group));
  }
  if (removedTextId) {
    for (ZelkMeetingTag& group : tagList) {
      if (!group.items) continue;
      // A line is dropped when its last mark is gone; one that still has marks from other members
      // is kept.
      std::erase_if(*group.items, [&](const ZelkMeetingTagItem& item) {
        return item.textId == removedTextId && item.infos && item.infos->empty();
      });
    }
  }
  notifyTagListChanged();
}
