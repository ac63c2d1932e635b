// The AI-minutes service's signed queries, the merge of their answers into
// the service's lists and the ordered item list, the deletion pass, and the
// summary shown to a member who joins midway.
#include <QRegularExpression>
#include <QString>
#include <QUuid>

#include "app/l10n/s.h"
#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/conf_aigc_data_convert.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ZelkMeetingAigcService::kTag;

// Replaces the entry of the same key or appends; the newest stands last.
template <typename T, typename Key>
void upsert(std::vector<T>& list, const T& record, Key key) {
  std::erase_if(list, [&](const T& old) { return key(old) == key(record); });
  list.push_back(record);
}

template <typename T, typename Key>
void upsertAll(std::vector<T>& list, const std::optional<std::vector<T>>& records, Key key) {
  if (!records) return;
  for (const T& record : *records) upsert(list, record, key);
}

bool hasRelated(const AigcRelatedIds::IdSet& ids, const std::string& id) {
  return !ids || ids->count(id) > 0;
}

// The deletion pass: an item with a related id stays while every published
// id set that exists still lists it (or a set is not known yet).
void markWithdrawn(const AigcContentList& items) {
  for (const AigcContentPtr& item : items) {
    if (!item->relatedId) continue;
    item->relatedChecked = true;
    const std::string& id = *item->relatedId;
    item->deleted = !(hasRelated(AigcRelatedIds::relatedPointIds, id) ||
                      hasRelated(AigcRelatedIds::relatedTodoIds, id) ||
                      hasRelated(AigcRelatedIds::relatedScreenshotIds, id));
  }
}

Json statusMap(int64_t status, const Json& aigcNo, Json list = Json::array()) {
  return Json{{"status", status}, {"aigcNo", aigcNo}, {"midwaySummaryList", std::move(list)}};
}

}  // namespace

QCoro::Task<std::optional<Json>> ZelkMeetingAigcService::post(std::string path,
                                                              std::string configKey,
                                                              std::string body,
                                                              HttpHeadersList headers,
                                                              std::string name,
                                                              std::optional<std::string> responseLabel,
                                                              bool failuresAreErrors,
                                                              bool rethrow) {
  try {
    auto ask = NativeInfo::getServerUrl(webDomain, std::string(kBasePath) + path, configKey);
    const std::string url = co_await std::move(ask);
    HttpRequestOptions options;
    for (const auto& [key, value] : headers) options.setHeader(key, value);
    auto call = HttpUtils::post(url, body, options);
    const HttpResponse response = co_await std::move(call);
    MeetingLog::info(kTag, MeetingContext::aigc,
                     responseLabel.value_or(name + " response: ") +
                         std::to_string(response.statusCode) + " " + response.body);
    if (response.statusCode != 200) co_return std::nullopt;
    const Json answer =
        response.data.is_object() ? response.data : bounded_json::parse<Json>(response.body);
    // A body that is no JSON map cannot be read: a failure, not an answer.
    if (!answer.is_object()) throw MeetingTypeError("the reply is no JSON map");
    if (answer.value("code", Json()) != Json(200) || !answer.contains("data"))
      co_return std::nullopt;
    co_return answer["data"];
  } catch (const std::exception& e) {
    const std::string line = name + " request failed " + e.what();
    if (failuresAreErrors)
      MeetingLog::error(kTag, MeetingContext::aigc, line);
    else
      MeetingLog::info(kTag, MeetingContext::aigc, line);
    if (rethrow) throw;
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<AigcResponseData>> ZelkMeetingAigcService::queryAigcText(
    int64_t lastEventTime, int64_t lastSegmentId) {
  auto conference = currentConf();
  if (!conference) co_return std::nullopt;
  const Json body{{"cid", std::to_string(conference->cid)},
                  {"last_event_time", lastEventTime},
                  {"last_segment_id", lastSegmentId},
                  {"refer", "innerMeeting"}};
  MeetingLog::info(kTag, MeetingContext::aigc, "queryAigcText params: " + bounded_json::dump(body));
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/text", "aigc_text", bounded_json::dump(body), headers,
                   "queryAigcText");
  const auto data = co_await std::move(call);
  if (!data) co_return std::nullopt;
  try {
    co_return AigcResponseData::fromMap(model_json::asMap(*data, "data"));
  } catch (const std::exception& e) {
    MeetingLog::info(kTag, MeetingContext::aigc, std::string("queryAigcText request failed ") + e.what());
    co_return std::nullopt;
  }
}

QCoro::Task<void> ZelkMeetingAigcService::queryAigc(AigcQueyType type, bool joinAction) {
  const auto alive = alive_;
  int64_t lastEventTime = 0;
  int64_t lastSegmentId = 0;
  if (!aigcResponseList.empty()) {
    lastEventTime = aigcResponseList.back().eventTime.value_or(0);
    lastSegmentId = aigcResponseList.back().lastSegIdToInt();
  }
  auto ask = queryAigcText(lastEventTime, lastSegmentId);
  const auto data = co_await std::move(ask);
  if (!*alive) co_return;
  aigcTextQueried = true;
  if (!data) co_return;
  aigcResponseList.push_back(*data);
  if (type == AigcQueyType::aigc) {
    const auto added = _getAddedAigcList(data->aigcList);
    _updateAigcList(data->aigcList);
    _updateUserList(data->userList);
    _updateAigcPicList(data->aigcPicList);
    notifyUpdateFEData(_listenAigcMap(&userList, &added, nullptr, nullptr, nullptr, &aigcPicList));
    notifyAigcListChanged(data->aigcList.value_or(std::vector<AigcItem>{}));
  } else if (type == AigcQueyType::share) {
    _updateShareEventList(data->sharingEvent);
    notifySharingEventListChange();
    notifyUpdateFEData(_listenAigcMap(&userList, nullptr, data->sharingEvent ? &*data->sharingEvent : nullptr,
                                      nullptr, nullptr, nullptr));
  } else {
    _updateAigcList(data->aigcList);
    _updateShareEventList(data->sharingEvent);
    _updateUserList(data->userList);
    _updateAigcPicList(data->aigcPicList);
    if (joinAction) {
      queryRelatedAfterJoin();
    } else {
      notifySharingEventListChange();
      notifyAigcListChanged(aigcList);
    }
    notifyUpdateFEData(
        _listenAigcMap(&userList, &aigcList, &shareEventList, nullptr, nullptr, &aigcPicList));
  }
  MeetingLog::info(kTag, MeetingContext::aigc,
                   "aigcList.length:" + std::to_string(aigcList.size()) +
                       " shareEventList.length:" + std::to_string(shareEventList.size()) +
                       ", userList.length:" + std::to_string(userList.size()) + " ");
  if (data->more != std::optional<std::string>("1")) co_return;
  // A page that leaves this query's cursor where it was would be asked again
  // without end. (Another query may have stored the same page meanwhile:
  // that one pages on for its own kind.)
  if (data->eventTime.value_or(0) == lastEventTime && data->lastSegIdToInt() == lastSegmentId) {
    MeetingLog::error(kTag, MeetingContext::aigc, "queryAigc more pages did not advance");
    co_return;
  }
  // The next page runs on its own; this query is done.
  engine::detach(queryAigc(type, false));
}

QCoro::Task<void> ZelkMeetingAigcService::queryAllAigc() {
  for (const AigcContentPtr& item : aigcContentList) {
    if (item->type != std::optional<std::string>("midwaySummary")) continue;
    auto join = std::dynamic_pointer_cast<QeBMConfAIGCJoinMidWay>(item);
    pendingJoinMidWay = join && join->status == std::optional<int64_t>(0) ? join : nullptr;
  }
  clearAigcData();
  if (pendingJoinMidWay) aigcContentList.push_back(pendingJoinMidWay);
  co_await queryAigc(AigcQueyType::all, true);
}

QCoro::Task<AigcRelatedResponseData> ZelkMeetingAigcService::queryAllRelatedAigc() {
  auto conference = currentConf();
  const Json body{{"cid", std::to_string(conference ? conference->cid : 0)}};
  MeetingLog::info(kTag, MeetingContext::aigc,
                   "queryAllRelatedAigc params: " + bounded_json::dump(body));
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  // A request that could not be made at all is no empty answer: the callers
  // then merge nothing, so no item is taken for withdrawn.
  auto call = post("/ai-minutes/aigc/related/list", "", bounded_json::dump(body), headers,
                   "queryAllRelatedAigc", std::nullopt, false, true);
  const auto data = co_await std::move(call);
  if (!data) co_return AigcRelatedResponseData{};
  co_return AigcRelatedResponseData::fromMap(model_json::asMap(*data, "data"));
}

QCoro::Task<void> ZelkMeetingAigcService::queryAllRelatedAIGCAndNotify(bool joinAction) {
  if (!currentConf()) co_return;
  const auto alive = alive_;
  // A request that cannot be made ends the merge before it starts.
  auto ask = queryAllRelatedAigc();
  const AigcRelatedResponseData data = co_await std::move(ask);
  if (!*alive) co_return;
  _updateAigcList(data.aigcList, true);
  _updateScreeShotList(data.screenshots, true);
  if (joinAction && !data.midwaySummaryList.empty()) {
    const auto latest = getJoinMidWayLatestAigcNo(data.midwaySummaryList);
    const Json map = statusMap(1, latest ? Json(*latest) : Json(""), data.midwaySummaryList);
    _updateJoinMidWayList(map, true);
    notifyJoinMidWayStatusChanged(map);
  }
  notifyAigcListChanged(data.aigcList, joinAction, false);
  notifyScreenShotListChanged(true, data.screenshots, false);
  if (joinAction) notifySharingEventListChange();
}

void ZelkMeetingAigcService::queryRelatedAfterJoin() {
  if (screenShotQueried && tagQueried && aigcTextQueried)
    engine::detach(queryAllRelatedAIGCAndNotify(true));
}

std::optional<std::string> ZelkMeetingAigcService::getJoinMidWayLatestAigcNo(
    const Json& summaryList) {
  if (!summaryList.is_array() || summaryList.empty()) return std::nullopt;
  const Json* best = nullptr;
  int64_t bestTime = 0;
  for (const Json& entry : summaryList) {
    if (!entry.is_object()) continue;
    const auto it = entry.find("segStartTime");
    if (it == entry.end() || !it->is_number_integer()) continue;
    if (it->get<int64_t>() > bestTime) {
      bestTime = it->get<int64_t>();
      best = &entry;
    }
  }
  if (!best) return std::nullopt;
  const auto number = best->find("aigcNo");
  if (number == best->end() || number->is_null()) return std::nullopt;
  return model_json::textForm(*number);
}

std::vector<AigcItem> ZelkMeetingAigcService::_getAddedAigcList(
    const std::optional<std::vector<AigcItem>>& list) const {
  std::vector<AigcItem> added;
  if (!list) return added;
  for (const AigcItem& item : *list) {
    const bool known = std::any_of(aigcList.begin(), aigcList.end(),
                                   [&](const AigcItem& old) { return old.aigcId == item.aigcId; });
    if (!known) added.push_back(item);
  }
  return added;
}

void ZelkMeetingAigcService::_updateAigcList(const std::optional<std::vector<AigcItem>>& list,
                                             bool fromNew) {
  if (!fromNew && (!list || list->empty())) return;
  AigcContentList converted;
  for (const AigcItem& item : list.value_or(std::vector<AigcItem>{})) {
    const auto items = ConfAigcDataConvert::convertAigcItem(item);
    converted.insert(converted.end(), items.begin(), items.end());
  }
  AigcSortInputs inputs;
  inputs.fromNew = fromNew;
  inputs.aigcList = std::move(converted);
  aigcContentList = ConfAigcDataConvert::sortAigcData(aigcContentList, std::move(inputs));
  if (fromNew) markWithdrawn(aigcContentList);
  auto byId = [](const AigcItem& i) { return i.aigcId; };
  upsertAll(aigcList, list, byId);
  if (!fromNew) upsertAll(feAigcList, list, byId);
}

void ZelkMeetingAigcService::_updateScreeShotList(
    const std::optional<std::vector<ScreenShotSingleResData>>& list, bool fromNew) {
  if (!fromNew && (!list || list->empty())) return;
  AigcContentList converted;
  for (const auto& record : list.value_or(std::vector<ScreenShotSingleResData>{}))
    converted.push_back(ConfAigcDataConvert::convertScreenShotItem(record));
  AigcSortInputs inputs;
  inputs.fromNew = fromNew;
  inputs.screenshotList = std::move(converted);
  aigcContentList = ConfAigcDataConvert::sortAigcData(aigcContentList, std::move(inputs));
  if (fromNew) markWithdrawn(aigcContentList);
  auto byNumber = [](const ScreenShotSingleResData& r) { return r.aigcScreenshotNo; };
  upsertAll(screenShotList, list, byNumber);
  if (!fromNew) upsertAll(feScreenShotList, list, byNumber);
}

void ZelkMeetingAigcService::_updateShareEventList(
    const std::optional<std::vector<SharingEventItem>>& list) {
  if (!list || list->empty()) return;
  AigcContentList converted;
  for (const SharingEventItem& event : *list)
    converted.push_back(ConfAigcDataConvert::convertShareEventItem(event));
  AigcSortInputs inputs;
  inputs.shareEvent = std::move(converted);
  aigcContentList = ConfAigcDataConvert::sortAigcData(aigcContentList, std::move(inputs));
  upsertAll(shareEventList, list, [](const SharingEventItem& e) { return e.eventFlowNo; });
}

void ZelkMeetingAigcService::_updateUserList(const std::optional<std::vector<UserItem>>& list) {
  if (!list || list->empty()) return;
  upsertAll(userList, list, [](const UserItem& u) { return u.uid; });
}

void ZelkMeetingAigcService::_updateAigcPicList(
    const std::optional<std::vector<AigcPicItem>>& list) {
  if (!list || list->empty()) return;
  upsertAll(aigcPicList, list, [](const AigcPicItem& p) { return p.picId; });
}

std::string ZelkMeetingAigcService::_getWelcomeAndName() const {
  auto conference = currentConf();
  const auto& self = conference ? conference->currentMember() : nullptr;
  QString name = QString::fromStdString(self ? self->_getShowName() : std::string());
  if (const int at = name.indexOf("v_"); at >= 0) name = name.mid(at + 2);
  static const QRegularExpression han(QStringLiteral("[\\x{4E00}-\\x{9FA5}]"));
  if (name.contains(han) && name.toStdU32String().size() == 3)
    name = QString::fromStdU32String(name.toStdU32String().substr(1));
  return name.toStdString() + "，" + S().conf_aigc_join_welcome();
}

void ZelkMeetingAigcService::_updateJoinMidWayList(const Json& map, bool joinAction) {
  const int64_t status = map.value("status", int64_t{0});
  const Json list = map.value("midwaySummaryList", Json::array());
  auto merge = [&](const std::shared_ptr<QeBMConfAIGCJoinMidWay>& item, const char* tag) {
    item->content = _getWelcomeAndName();
    AigcSortInputs inputs;
    inputs.fromNew = true;
    inputs.aigcList = AigcContentList{item};
    aigcContentList = ConfAigcDataConvert::sortAigcData(aigcContentList, std::move(inputs));
    LogUtil::info(tag, "midWayContentBase.sortTime=" + std::to_string(item->sortTime.value_or(0)));
  };
  if (joinAction && !_joinMidWayTimeStamp) {
    if (list.empty()) return;
    merge(ConfAigcDataConvert::convertJoinMidWayItem(list), "_joinmidway addlist last time");
    return;
  }
  std::shared_ptr<QeBMConfAIGCJoinMidWay> item;
  if (status == 1) {
    item = ConfAigcDataConvert::convertJoinMidWayItem(list);
    item->sortTime = _joinMidWayTimeStamp ? _joinMidWayTimeStamp : item->segStartTime;
  } else {
    item = std::make_shared<QeBMConfAIGCJoinMidWay>();
    item->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const Json number = map.value("aigcNo", Json(""));
    item->aigcNo = model_json::textForm(number.is_null() ? Json("") : number);
    item->segId = item->aigcNo;
    item->type = "midwaySummary";
    item->isLatest = false;
    item->sortWeight = 15;
    item->status = status == 2 ? 2 : 0;
    item->sortTime = _joinMidWayTimeStamp.value_or(engine::now() - (status == 2 ? kJoinMidWayTimeoutMs : 0));
  }
  merge(item, "_joinmidway addlist");
}

QCoro::Task<void> ZelkMeetingAigcService::_processJoinMidWay(MultimediaEventNotify notify) {
  const Json map = statusMap(0, notify.extra);
  _joinMidWayTimeStamp = notify.timeStamp;
  LogUtil::info("_joinmidway event time", "_joinMidWayTimeStamp=" + std::to_string(notify.timeStamp));
  _updateJoinMidWayList(map);
  notifyJoinMidWayStatusChanged(map);
  _startJoinMidWayTimer(notify.extra);
  co_return;
}

void ZelkMeetingAigcService::_startJoinMidWayTimer(std::string aigcNo) {
  _stopJoinMidWayTimer();
  std::weak_ptr<bool> alive = alive_;
  joinMidWayTimer = engine::Scheduler::current().singleShot(
      kJoinMidWayTimeoutMs, [this, alive, aigcNo] {
        if (alive.expired() || !*alive.lock()) return;
        joinMidWayTimer = 0;
        const Json map = statusMap(2, aigcNo);
        _updateJoinMidWayList(map);
        notifyJoinMidWayStatusChanged(map);
      });
}

void ZelkMeetingAigcService::_stopJoinMidWayTimer() {
  if (!joinMidWayTimer) return;
  engine::Scheduler::current().cancel(joinMidWayTimer);
  joinMidWayTimer = 0;
}

QCoro::Task<void> ZelkMeetingAigcService::_processJoinMidWayFinish(MultimediaEventNotify notify) {
  ZelkMeetingCommonReport::reportJoinMidWayNotify();
  _stopJoinMidWayTimer();
  const auto alive = alive_;
  auto ask = queryAllRelatedAigc();
  const AigcRelatedResponseData data = co_await std::move(ask);
  if (!*alive || data.midwaySummaryList.empty()) co_return;
  const Json map = statusMap(1, notify.extra, data.midwaySummaryList);
  _updateJoinMidWayList(map);
  notifyJoinMidWayStatusChanged(map, true);
}
