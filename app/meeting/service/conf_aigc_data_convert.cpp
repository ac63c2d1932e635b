#include "app/meeting/service/conf_aigc_data_convert.h"

#include <QCryptographicHash>
#include <QUuid>
#include <algorithm>
#include <charconv>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

namespace {

template <typename T>
std::shared_ptr<T> fresh() {
  auto item = std::make_shared<T>();
  item->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  return item;
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a == b;
}

template <typename T>
T* as(const AigcContentPtr& item) {
  return dynamic_cast<T*>(item.get());
}

void removeFirst(AigcContentList& list, const AigcContentPtr& item) {
  if (!item) return;
  if (auto it = std::find(list.begin(), list.end(), item); it != list.end()) list.erase(it);
}

std::string md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

int64_t readInt(const Json& map, const char* key) {
  const Json* value = model_json::setValue(map, key);
  if (!value) throw MeetingTypeError(std::string("\"") + key + "\": expected integer, got null");
  return model_json::asInt(*value, key);
}

}  // namespace

int64_t ConfAigcDataConvert::stringToInt(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || stop != end) throw MeetingFormatError("not a decimal integer: " + *text);
  return value;
}

AigcContentList ConfAigcDataConvert::convertAigcItem(const AigcItem& item) {
  AigcContentList result;
  if (!item.content || item.content->empty()) return result;
  const int64_t self = MeetingUserDirectory::current().currentUid();
  auto conference = ZelkMeetingBaseService::currentConf();
  for (const AigcContentItemPtr& element : *item.content) {
    if (auto* topic = dynamic_cast<const AigcContentTopicItem*>(element.get())) {
      if (topic->type == std::optional<std::string>("topic")) {
        auto out = fresh<QeBMConfAIGCTopic>();
        out->processAigcItem(item);
        out->type = "topic";
        out->content = topic->value.value_or("");
        out->contentId = topic->id;
        out->sortWeight = 1;
        result.push_back(out);
      } else if (topic->type == std::optional<std::string>("summary")) {
        auto summary = fresh<QeBMConfAIGCSummary>();
        summary->processAigcItem(item);
        summary->type = "summary";
        summary->content = topic->value.value_or("");
        summary->contentId = topic->id;
        for (const auto& earlier : result)
          if (auto* t = as<QeBMConfAIGCTopic>(earlier); t && t->aigcId == summary->aigcId)
            t->summary = summary;
      }
    } else if (auto* todos = dynamic_cast<const AigcContentTodoItem*>(element.get())) {
      for (const auto& value : todos->value.value_or(std::vector<AigcContentTodoValueItem>{})) {
        const std::string uidText = value.uid.value_or("");
        if (uidText.empty()) continue;
        // A uid that is no decimal integer fails the whole conversion.
        const int64_t uid = stringToInt(uidText);
        if (uid != self) continue;
        auto out = fresh<QeBMConfAIGCTodo>();
        out->processAigcItem(item);
        out->type = "todo";
        out->content = value.text.value_or("");
        out->contentId = value.id;
        if (value.id) out->relatedId = std::to_string(*value.id);
        out->uid = uid;
        out->sortWeight = 3;
        result.push_back(out);
      }
    } else if (auto* points = dynamic_cast<const AigcContentPointItem*>(element.get())) {
      for (const auto& value : points->value.value_or(std::vector<AigcContentPointValueItem>{})) {
        if (!value.isBoss.value_or(false) && !value.isFollower.value_or(false)) continue;
        const int64_t uid = stringToInt(value.uid);
        auto out = fresh<QeBMConfAIGCPoint>();
        out->processAigcItem(item);
        out->type = "point";
        out->content = value.text.value_or("");
        out->contentId = value.id;
        if (value.id) out->relatedId = std::to_string(*value.id);
        out->uid = uid;
        out->isBoss = value.isBoss;
        out->isFollower = value.isFollower;
        // A speaker who is no longer in the meeting still gets a name: the
        // lookup registers a record for the uid from the user cache.
        if (conference)
          if (MemberPtr member = conference->getMember(uid)) {
            out->uname = member->name;
            out->headUrl = member->head;
          }
        out->sortWeight = 5;
        result.push_back(out);
      }
    } else if (auto* qas = dynamic_cast<const AigcContentQaItem*>(element.get())) {
      for (const auto& value : qas->value.value_or(std::vector<AigcContentQaValueItem>{})) {
        const int64_t questioner = stringToInt(value.questionerUid);
        const int64_t answerer = stringToInt(value.answererUid);
        auto out = fresh<QeBMConfAIGCQa>();
        out->processAigcItem(item);
        out->type = "qa";
        out->question = value.question;
        out->questionerUid = questioner;
        out->answerer = value.answer;
        out->answererUid = answerer;
        out->content = value.question;
        out->contentId = value.id;
        out->sortWeight = 6;
        result.push_back(out);
      }
    }
  }
  return result;
}

std::shared_ptr<QeBMConfAIGCJoinMidWay> ConfAigcDataConvert::convertJoinMidWayItem(
    const Json& summaryList) {
  const Json* chosen = nullptr;
  int64_t maximum = 0;
  for (const Json& entry : model_json::asList(summaryList, "midwaySummaryList")) {
    const int64_t end = readInt(model_json::asMap(entry, "midwaySummaryList"), "segEndTime");
    if (end > maximum) {
      chosen = &entry;
      maximum = end;
    }
  }
  if (!chosen) throw MeetingTypeError("no summary ends after 0");
  auto item = fresh<QeBMConfAIGCJoinMidWay>();
  item->status = 1;
  item->aigcNo = model_json::optString(*chosen, "aigcNo").value_or("");
  item->segId = item->aigcNo;
  item->type = "midwaySummary";
  item->segStartTime = readInt(*chosen, "segStartTime");
  item->segEndTime = readInt(*chosen, "segEndTime");
  item->sortTime = item->segStartTime;
  item->isLatest = false;
  item->sortWeight = 15;
  auto listAt = [&](const char* key) -> std::optional<Json> {
    const Json* value = model_json::setValue(*chosen, key);
    if (!value || !value->is_array()) return std::nullopt;
    return *value;
  };
  item->recentTopics = listAt("recentTopics");
  item->currentTopics = listAt("currentTopics");
  item->mentions = listAt("mentions");
  if (item->mentions)
    for (const Json& mention : *item->mentions) {
      const Json* users =
          mention.is_object() ? model_json::setValue(mention, "relatedUserList") : nullptr;
      item->relatedUserList = users ? std::optional<Json>(*users) : std::nullopt;
    }
  return item;
}

std::shared_ptr<QeBMConfAIGCScreenshot> ConfAigcDataConvert::convertScreenShotItem(
    const ScreenShotSingleResData& record) {
  auto item = fresh<QeBMConfAIGCScreenshot>();
  item->aigcScreenshotNo = record.aigcScreenshotNo;
  item->relatedId = record.aigcScreenshotNo;
  item->segStartTime = record.segStartTime ? record.segStartTime : record.screenshotTime;
  item->segEndTime = record.segEndTime;
  if (record.file) {
    item->fileId = record.file->fileId;
    item->fileMd5 = record.file->fileMd5;
    item->fileUrl = record.file->fileUrl;
  }
  if (record.aigcContent) {
    item->topic = record.aigcContent->topic;
    item->summary = record.aigcContent->summary;
  }
  item->onlyRefreshForUI = false;
  if (item->fileUrl && !item->fileUrl->empty()) item->fileUrlMd5 = md5Hex(*item->fileUrl);
  item->type = "screenShot";
  item->content = item->topic.value_or("");
  item->sortWeight = 13;
  item->sortTime = item->segStartTime;
  item->segId = item->aigcScreenshotNo;
  return item;
}

std::shared_ptr<QeBMConfShareEvent> ConfAigcDataConvert::convertShareEventItem(
    const SharingEventItem& event) {
  auto item = fresh<QeBMConfShareEvent>();
  if (event.type == std::optional<std::string>("lum_share") ||
      event.type == std::optional<std::string>("screen_share"))
    item->type = event.type;
  item->eventTime = event.eventTime;
  item->uid = stringToInt(event.uid);
  item->endTime = event.endTime;
  item->content = event.value;
  item->file = event.file;
  item->fileName = event.fileName;
  item->eventFlowNo = event.eventFlowNo;
  item->sortWeight = 7;
  item->sortTime = event.eventTime;
  item->segId = event.eventFlowNo;
  return item;
}

std::shared_ptr<QeBMConfAIGCRecordMessage> ConfAigcDataConvert::convertRecordItem(
    const ZelkMeetingTagItem& item, int64_t tagKind, AigcContentList& records) {
  std::shared_ptr<QeBMConfAIGCRecordMessage> message;
  for (auto it = records.begin(); it != records.end(); ++it) {
    auto record = std::dynamic_pointer_cast<QeBMConfAIGCRecordMessage>(*it);
    if (record && record->textId == item.textId) {
      message = record;
      records.erase(it);
      break;
    }
  }
  if (!message) message = fresh<QeBMConfAIGCRecordMessage>();
  const int64_t count = item.infos ? static_cast<int64_t>(item.infos->size()) : 0;
  if (tagKind == 2) {
    message->type = "flag";
    message->sortWeight = 9;
    message->manualMarkTagsCount = count;
  } else if (tagKind == 1) {
    message->type = "upvote";
    message->sortWeight = 11;
    message->thumbsupTagsCount = count;
  }
  if (message->manualMarkTagsCount.value_or(0) > 0) message->type = "flag";
  message->segId = item.textId;
  message->sortTime = item.startTimestamp;
  message->textId = item.textId;
  message->content = item.refinedText ? item.refinedText : item.text;
  return message;
}

AigcContentList ConfAigcDataConvert::sortAigcData(const AigcContentList& current,
                                                  AigcSortInputs inputs) {
  AigcContentList list = current;
  if (inputs.aigcList) {
    for (const AigcContentPtr& n : *inputs.aigcList) {
      AigcContentPtr oldJoin;
      AigcContentPtr duplicate;
      bool skip = false;
      const bool newIsJoin = as<QeBMConfAIGCJoinMidWay>(n) != nullptr;
      for (const AigcContentPtr& x : list) {
        if (as<QeBMConfAIGCTopic>(x)) x->isLatest = false;
        if (as<QeBMConfAIGCJoinMidWay>(x)) {
          x->isLatest = false;
          if (newIsJoin && n->sortTime && x->sortTime && *n->sortTime >= *x->sortTime) oldJoin = x;
        }
        if (sameText(x->type, n->type) && sameText(x->segId, n->segId)) {
          if (x->relatedChecked && !inputs.fromNew) {
            skip = true;
            break;
          }
          duplicate = x;
        }
      }
      removeFirst(list, oldJoin);
      removeFirst(list, duplicate);
      if (!skip) list.push_back(n);
    }
  }
  if (inputs.shareEvent) {
    for (const AigcContentPtr& n : *inputs.shareEvent) {
      auto* event = as<QeBMConfShareEvent>(n);
      if (event && (n->type == std::optional<std::string>("screen_share") ||
                    n->type == std::optional<std::string>("lum_share"))) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
          auto* x = as<QeBMConfShareEvent>(*it);
          if (x && (*it)->type == n->type && x->eventFlowNo == event->eventFlowNo) {
            list.erase(std::next(it).base());
            break;
          }
        }
      }
      list.push_back(n);
    }
  }
  if (inputs.screenshotList) {
    for (const AigcContentPtr& n : *inputs.screenshotList) {
      auto* shot = as<QeBMConfAIGCScreenshot>(n);
      AigcContentPtr remembered;
      bool skip = false;
      if (shot && n->type == std::optional<std::string>("screenShot")) {
        for (const AigcContentPtr& x : list) {
          auto* old = as<QeBMConfAIGCScreenshot>(x);
          if (!old || x->type != n->type || old->aigcScreenshotNo != shot->aigcScreenshotNo)
            continue;
          if (x->relatedChecked && !inputs.fromNew) {
            skip = true;
            break;
          }
          remembered = x;
        }
      }
      removeFirst(list, remembered);
      if (!skip) list.push_back(n);
    }
  }
  if (inputs.recordList) {
    std::erase_if(
        list, [](const AigcContentPtr& x) { return as<QeBMConfAIGCRecordMessage>(x) != nullptr; });
    list.insert(list.end(), inputs.recordList->begin(), inputs.recordList->end());
  }
  // Absent times and weights count as 0 on both sides; equal keys keep the
  // order they arrived in.
  std::stable_sort(list.begin(), list.end(), [](const AigcContentPtr& a, const AigcContentPtr& b) {
    const int64_t ta = a->sortTime.value_or(0);
    const int64_t tb = b->sortTime.value_or(0);
    if (ta != tb) return ta < tb;
    return a->sortWeight.value_or(0) < b->sortWeight.value_or(0);
  });
  int64_t latestTopicTime = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (as<QeBMConfAIGCTopic>(*it)) {
      (*it)->isLatest = true;
      latestTopicTime = (*it)->sortTime.value_or(0);
      break;
    }
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (as<QeBMConfAIGCJoinMidWay>(*it) && (*it)->sortTime.value_or(0) >= latestTopicTime) {
      (*it)->isLatest = true;
      break;
    }
  }
  return list;
}
