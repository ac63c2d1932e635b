// The AI-minutes service's notifications, the merge of caption marks into
// the minutes, and the screenshot requests.
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUuid>
#include <algorithm>

#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/services/http.h"
#include "app/services/native_info.h"

namespace {

constexpr const char* kTag = ZelkMeetingAigcService::kTag;
constexpr char kBasePath[] = "/voip/ai-minutes/online";

bool isRecordItem(const Json& item) {
  const auto type = item.value("type", std::string());
  return type == "flag" || type == "upvote";
}

int64_t sortWeight(const Json& item) {
  const auto type = item.value("type", std::string());
  return type == "flag" ? 9 : type == "upvote" ? 11 : 0;
}

int64_t sortTime(const Json& item) {
  const auto it = item.find("sortTime");
  return it != item.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The entries as "key=value" joined by "&", keys in order; strings bare.
std::string sortedEntries(const Json& body) {
  if (!body.is_object()) return body.dump();
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [key, value] : body.items())
    entries.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const auto& [key, value] : entries) out += (out.empty() ? "" : "&") + key + "=" + value;
  return out;
}

}  // namespace

Json ConfAigcDataConvert::convertRecordItem(const ZelkMeetingTagItem& item,
                                            const ZelkMeetingTag& tag, std::vector<Json>& items) {
  Json record;
  if (auto it = std::find_if(items.begin(), items.end(),
                             [&](const Json& j) { return j.value("textId", int64_t{-1}) == item.textId; });
      it != items.end()) {
    record = *it;
    items.erase(it);
  } else {
    record = Json{{"textId", item.textId}, {"flagCount", 0}, {"upvoteCount", 0}};
  }
  const int64_t count = static_cast<int64_t>(item.members.size());
  if (tag.tag == 2) record["flagCount"] = count;
  if (tag.tag == 1) record["upvoteCount"] = count;
  record["type"] = record.value("flagCount", int64_t{0}) > 0 ? "flag" : "upvote";
  record["sortTime"] = item.startTime;
  record["content"] = item.refinedText && !item.refinedText->empty() ? *item.refinedText : item.text;
  return record;
}

std::vector<Json> ConfAigcDataConvert::sortAigcData(
    const std::vector<Json>& list, const std::optional<std::vector<Json>>& recordList) {
  std::vector<Json> out;
  for (const auto& item : list)
    if (!recordList || !isRecordItem(item)) out.push_back(item);
  if (recordList) out.insert(out.end(), recordList->begin(), recordList->end());
  std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
    if (sortTime(a) != sortTime(b)) return sortTime(a) < sortTime(b);
    return sortWeight(a) < sortWeight(b);
  });
  return out;
}

void ZelkMeetingAigcService::onMediaEventNotify(const MultimediaEventNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid != notify.cid) return;
  MeetingLog::info(kTag, MeetingContext::aigc,
                   "aigc event notify eventType = " + wireValue(notify.eventType) + " ");
  switch (notify.eventType) {
    case MediaEventType::idle_notify_cancel:
      // Without the event list there are no times to count down from.
      if (notify.idleTimes.empty()) return;
      notifyIdleShouldCancel(notify.idleTimes.front().actionWaitTime,
                             notify.idleTimes.front().meetingIdleTime);
      return;
    default:
      return;
  }
}

void ZelkMeetingAigcService::registerListener(
    const std::shared_ptr<ZelkMeetingAigcServiceDelegate>& listener) {
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
}

void ZelkMeetingAigcService::unregisterListener(const ZelkMeetingAigcServiceDelegate* listener) {
  std::erase_if(listeners_, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == listener;
  });
}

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
void ZelkMeetingAigcService::notifyAigcListChanged(const std::vector<Json>& list, bool joinAction,
                                                   bool notifyNoteAigcAdd) {
  each([&](auto& l) { l.onAigcListChanged(list, joinAction, notifyNoteAigcAdd); });
}
void ZelkMeetingAigcService::notifyScreenShotListChanged(bool fullReload,
                                                         const std::vector<Json>& list,
                                                         bool notifyNoteAigcAdd,
                                                         bool shotOperation) {
  each([&](auto& l) { l.onScreenShotListChanged(fullReload, list, notifyNoteAigcAdd, shotOperation); });
}
void ZelkMeetingAigcService::notifyJoinMidWayStatusChanged(const Json& data, bool finishNotify) {
  each([&](auto& l) { l.onJoinMidWayStatusChanged(data, finishNotify); });
}
void ZelkMeetingAigcService::notifySharingEventListChange() {
  each([](auto& l) { l.onSharingEventListChange(); });
}

void ZelkMeetingAigcService::notifyTagListChanged(const std::vector<ZelkMeetingTag>& tags) {
  std::vector<Json> items;
  for (const auto& tag : tags)
    for (const auto& item : tag.items) {
      Json record = ConfAigcDataConvert::convertRecordItem(item, tag, items);
      items.push_back(std::move(record));
    }
  aigcList = ConfAigcDataConvert::sortAigcData(aigcList, items);
  each([](auto& l) { l.onTagListChanged(); });
}

HttpHeadersList ZelkMeetingAigcService::getOptions(int64_t time, const Json& body) const {
  const std::string timestamp = std::to_string(time);
  const QByteArray message = QByteArray::fromStdString(sortedEntries(body) + timestamp);
  const QByteArray signature = QMessageAuthenticationCode::hash(
      message, QByteArray::fromStdString(appSecret), QCryptographicHash::Sha256);
  return {{"App-Key", appKey}, {"Timestamp", timestamp}, {"Signature", signature.toHex().toStdString()}};
}

QCoro::Task<std::optional<Json>> ZelkMeetingAigcService::post(std::string path,
                                                              std::string configKey,
                                                              std::string body,
                                                              HttpHeadersList headers,
                                                              std::string name) {
  try {
    auto ask = NativeInfo::getServerUrl(webDomain, std::string(kBasePath) + path, configKey);
    const std::string url = co_await std::move(ask);
    HttpRequestOptions options;
    for (const auto& [key, value] : headers) options.setHeader(key, value);
    auto call = HttpUtils::post(url, body, options);
    const HttpResponse response = co_await std::move(call);
    MeetingLog::info(kTag, MeetingContext::aigc,
                     "[ScreenShot] " + name + " request response " +
                         std::to_string(response.statusCode) + " " + response.body);
    if (response.statusCode != 200) co_return std::nullopt;
    const Json answer = response.data.is_object() ? response.data
                                                  : Json::parse(response.body, nullptr, false);
    if (!answer.is_object() || !answer.contains("code") || answer["code"] != 200 ||
        !answer.contains("data"))
      co_return std::nullopt;
    co_return answer["data"];
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      "[ScreenShot] " + name + " request failed " + e.what());
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<ScreenShotListResData>> ZelkMeetingAigcService::p_getScreenShotList(
    int64_t cid) {
  const Json body = {{"cid", cid}};
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/screenshot/list", "aigc_screenshot_list", body.dump(), headers,
                   "getScreenShotList");
  const auto data = co_await std::move(call);
  if (!data) co_return std::nullopt;
  ScreenShotListResData out;
  const Json* list = data->is_array() ? &*data
                     : data->is_object() && data->contains("list") && (*data)["list"].is_array()
                         ? &(*data)["list"]
                         : nullptr;
  if (list)
    for (const auto& item : *list)
      if (item.is_object()) out.list.push_back({item});
  co_return out;
}

QCoro::Task<std::optional<ScreenShotSingleResData>> ZelkMeetingAigcService::p_getSingleScreenShot(
    int64_t screenshotNo, int64_t cid) {
  const Json body = {{"cid", cid}, {"aigcScreenshotNo", screenshotNo}};
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/screenshot/single", "aigc_screenshot_single", body.dump(),
                   headers, "getSingleScreenShot");
  const auto data = co_await std::move(call);
  if (!data || !data->is_object()) co_return std::nullopt;
  co_return ScreenShotSingleResData{*data};
}

QCoro::Task<std::optional<ScreenShotCreateResData>> ZelkMeetingAigcService::p_createScreenShot(
    int64_t cid, std::string fileId, int64_t timestamp) {
  const Json body = {{"cid", cid}, {"fileId", fileId}, {"screenshotTimestamp", timestamp}};
  auto headers = getOptions(timestamp, body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/screenshot/create", "aigc_screenshot_create", body.dump(),
                   headers, "createScreenShot");
  const auto data = co_await std::move(call);
  if (!data || !data->is_object()) co_return std::nullopt;
  ScreenShotCreateResData out;
  if (data->contains("aigcScreenshotNo") && (*data)["aigcScreenshotNo"].is_number_integer()) {
    out.aigcScreenshotNo = (*data)["aigcScreenshotNo"].get<int64_t>();
    screenShotNoMap[timestamp] = *out.aigcScreenshotNo;
    MeetingLog::waring(kTag, MeetingContext::aigc,
                       "缓存截图编号 time:" + std::to_string(timestamp) +
                           " No:" + std::to_string(*out.aigcScreenshotNo));
  }
  co_return out;
}

QCoro::Task<std::optional<UploadResData>> ZelkMeetingAigcService::p_uploadScreenShot(
    std::string jpegBytes, int64_t timestamp) {
  const std::string boundary = "----velacord" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
  std::string body;
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + std::to_string(timestamp) +
          ".jpg\"\r\n";
  body += "Content-Type: image/jpg\r\n\r\n";
  body += jpegBytes + "\r\n";
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"isOcr\"\r\n\r\nfalse\r\n";
  body += "--" + boundary + "--\r\n";
  const HttpHeadersList headers = {{"App-Key", appKey},
                                   {"Timestamp", std::to_string(timestamp)},
                                   {"Content-Type", "multipart/form-data; boundary=" + boundary}};
  auto call = post("/ai-minutes/file/upload", "file_upload", body, headers, "uploadScreenShot");
  const auto data = co_await std::move(call);
  if (!data || !data->is_object()) co_return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = data->find(key);
    if (it == data->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  co_return UploadResData{text("fileId"), text("fileMd5"), text("fileUrl")};
}
