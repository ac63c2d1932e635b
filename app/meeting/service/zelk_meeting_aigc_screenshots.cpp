// Screenshots of the AI minutes: the rate limit, upload and registration of
// the user's own picture, and the records the service summarises.
#include <QImage>
#include <QUuid>

#include "app/l10n/s.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/services/toast_util.h"
#include "app/shell/view_capture.h"
#include "app/shell/view_key.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr const char* kTag = ZelkMeetingAigcService::kTag;

std::string mapText(const std::map<int64_t, std::string>& map) {
  std::string text = "{";
  for (const auto& [time, number] : map)
    text += (text.size() > 1 ? ", " : "") + std::to_string(time) + ": " + number;
  return text + "}";
}

}  // namespace

QCoro::Task<std::optional<std::string>> ZelkMeetingAigcService::getScreeShotWithKey(
    ViewKey key, double pixelRatio) {
  // The view must be on screen to be captured: a key that no view carries
  // gives nothing, and the caller says so.
  QWidget* boundary = key.currentWidget();
  if (!boundary) co_return std::nullopt;
  const auto png = captureWidget(boundary, pixelRatio, ViewCaptureFormat::png);
  if (!png || png->isEmpty()) {
    MeetingLog::error(kTag, MeetingContext::aigc, "[ScreenShot] pngData is null");
    co_return std::nullopt;
  }
  QImage image;
  if (!image.loadFromData(*png, "PNG")) {
    MeetingLog::error(kTag, MeetingContext::aigc, "[ScreenShot] pngImage is null");
    co_return std::nullopt;
  }
  const auto jpeg = encodeImage(image, ViewCaptureFormat::jpeg);
  if (!jpeg) co_return std::nullopt;
  co_return jpeg->toStdString();
}

bool ZelkMeetingAigcService::isScreenShotOften() {
  const int64_t interval = VoipAigcConfig::ocrInterval == 0 ? 1 : VoipAigcConfig::ocrInterval;
  const int64_t now = engine::now() / 1000;
  if (now - lastScreenShotTime > interval) {
    lastScreenShotTime = now;
    return false;
  }
  return true;
}

QCoro::Task<void> ZelkMeetingAigcService::startScreenShot(std::string jpegBytes) {
  const auto alive = alive_;
  const int64_t t = engine::now();
  auto upload = p_uploadScreenShot(std::move(jpegBytes), t);
  const auto uploaded = co_await std::move(upload);
  if (!*alive) co_return;
  if (!uploaded || !uploaded->fileId) {
    ToastUtil::showToast(S().conf_operation_failed());
    MeetingLog::error(kTag, MeetingContext::aigc, "[ScreenShot] 截图上传失败");
    co_return;
  }
  auto conference = currentConf();
  auto create = p_createScreenShot(conference ? conference->cid : 0,
                                   std::to_string(*uploaded->fileId), t);
  const auto created = co_await std::move(create);
  if (!*alive) co_return;
  if (!created || !created->aigcScreenshotNo) {
    ToastUtil::showToast(S().conf_operation_failed());
    MeetingLog::error(kTag, MeetingContext::aigc, "[ScreenShot] 触发截图AIGC失败");
    co_return;
  }
  ScreenShotSingleResData record;
  record.file = *uploaded;
  record.aigcScreenshotNo = created->aigcScreenshotNo;
  record.screenshotTime = t;
  _updateScreeShotList(std::vector{record});
  notifyUpdateFEData(_listenAigcMap(&userList, nullptr, nullptr, &record, nullptr, &aigcPicList));
  notifyScreenShotListChanged(false, {record}, true, true);
}

QCoro::Task<void> ZelkMeetingAigcService::_processAigcScreenShot(int64_t uid, int64_t ctime) {
  if (uid != MeetingUserDirectory::current().currentUid()) co_return;
  const auto alive = alive_;
  co_await engine::Scheduler::current().delay(kScreenShotEventDelayMs);
  if (!*alive) co_return;
  MeetingLog::waring(kTag, MeetingContext::aigc,
                     "开始拉取截图AIGC数据 screenShotNoMap:" + mapText(screenShotNoMap) +
                         " time:" + std::to_string(ctime));
  const auto it = screenShotNoMap.find(ctime);
  if (it == screenShotNoMap.end()) {
    MeetingLog::error(kTag, MeetingContext::aigc, "[ScreenShot] aigcScreenshotNo is not exist ");
    co_return;
  }
  auto conference = currentConf();
  auto fetch = p_getSingleScreenShot(it->second, conference ? conference->cid : 0);
  const auto record = co_await std::move(fetch);
  if (!*alive) co_return;
  if (!record) {
    MeetingLog::error(kTag, MeetingContext::aigc, "[ScreenShot] singleResData is nil");
    co_return;
  }
  notifyUpdateFEData(_listenAigcMap(&userList, nullptr, nullptr, &*record, nullptr, &aigcPicList));
  _updateScreeShotList(std::vector{*record});
  notifyScreenShotListChanged(false, {*record});
}

QCoro::Task<void> ZelkMeetingAigcService::_processAigcScreenShotCompensate() {
  auto conference = currentConf();
  if (!conference) co_return;
  const auto alive = alive_;
  auto fetch = p_getScreenShotList(conference->cid);
  const auto list = co_await std::move(fetch);
  if (!*alive || !list || !list->list || list->list->empty()) co_return;
  _updateScreeShotList(list->list);
  notifyScreenShotListChanged(true, *list->list);
}

QCoro::Task<void> ZelkMeetingAigcService::queryScreenShotList(int64_t cid) {
  const auto alive = alive_;
  auto fetch = p_getScreenShotList(cid);
  const auto list = co_await std::move(fetch);
  if (!*alive) co_return;
  screenShotQueried = true;
  if (!list || !list->list || list->list->empty()) co_return;
  _updateScreeShotList(list->list);
  queryRelatedAfterJoin();
}

QCoro::Task<std::optional<ScreenShotListResData>> ZelkMeetingAigcService::p_getScreenShotList(
    int64_t cid) {
  const Json body = {{"cid", cid}};
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/screenshot/list", "aigc_screenshot_list",
                   bounded_json::dump(body), headers, "[ScreenShot] getScreenShotList",
                   "[ScreenShot] getScreenShotList request response ", true);
  const auto data = co_await std::move(call);
  if (!data) co_return std::nullopt;
  try {
    const Json* list = data->is_array() ? &*data : model_json::setValue(*data, "list");
    co_return ScreenShotListResData::fromList(list);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      std::string("[ScreenShot] getScreenShotList request failed ") + e.what());
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<ScreenShotSingleResData>> ZelkMeetingAigcService::p_getSingleScreenShot(
    std::string screenshotNo, int64_t cid) {
  const Json body = {{"cid", cid}, {"aigcScreenshotNo", screenshotNo}};
  auto headers = getOptions(engine::now(), body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/screenshot/single", "aigc_screenshot_single",
                   bounded_json::dump(body), headers, "[ScreenShot] getSingleScreenShot",
                   "[ScreenShot] getSingleScreenShot request response ", true);
  const auto data = co_await std::move(call);
  if (!data || !data->is_object()) co_return std::nullopt;
  try {
    co_return ScreenShotSingleResData::fromMap(*data);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      std::string("[ScreenShot] getSingleScreenShot request failed ") + e.what());
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<ScreenShotCreateResData>> ZelkMeetingAigcService::p_createScreenShot(
    int64_t cid, std::string fileId, int64_t timestamp) {
  const Json body = {{"cid", cid}, {"fileId", fileId}, {"screenshotTimestamp", timestamp}};
  auto headers = getOptions(timestamp, body);
  headers.emplace_back("Content-Type", "application/json");
  auto call = post("/ai-minutes/aigc/screenshot/create", "aigc_screenshot_create",
                   bounded_json::dump(body), headers, "[ScreenShot] createScreenShot",
                   "[ScreenShot] createScreenShot request response ", true);
  const auto data = co_await std::move(call);
  if (!data || !data->is_object()) co_return std::nullopt;
  ScreenShotCreateResData out;
  try {
    out = ScreenShotCreateResData::fromMap(*data);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      std::string("[ScreenShot] createScreenShot request failed ") + e.what());
    co_return std::nullopt;
  }
  if (out.aigcScreenshotNo) {
    screenShotNoMap[timestamp] = *out.aigcScreenshotNo;
    MeetingLog::waring(kTag, MeetingContext::aigc,
                       "缓存截图编号 time:" + std::to_string(timestamp) + " No:" +
                           *out.aigcScreenshotNo);
  }
  co_return out;
}

QCoro::Task<std::optional<UploadResData>> ZelkMeetingAigcService::p_uploadScreenShot(
    std::string jpegBytes, int64_t timestamp) {
  const std::string boundary =
      "----velacord" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
  std::string body;
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + std::to_string(timestamp) +
          ".jpg\"\r\n";
  body += "Content-Type: image/jpg\r\n\r\n";
  body += jpegBytes + "\r\n";
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"isOcr\"\r\n\r\nfalse\r\n";
  body += "--" + boundary + "--\r\n";
  // The upload carries the key and its time only; it is not signed.
  HttpHeadersList headers;
  headers.emplace_back("App-Key", VoipAiMinutesConfig::ak);
  headers.emplace_back("Timestamp", std::to_string(timestamp));
  headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
  auto call = post("/ai-minutes/file/upload", "file_upload", body, headers,
                   "[ScreenShot] uploadScreenShot",
                   "[ScreenShot] uploadScreenShot request response ", true);
  const auto data = co_await std::move(call);
  if (!data || !data->is_object()) co_return std::nullopt;
  try {
    co_return UploadResData::fromMap(*data);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      std::string("[ScreenShot] uploadScreenShot request failed ") + e.what());
    co_return std::nullopt;
  }
}
