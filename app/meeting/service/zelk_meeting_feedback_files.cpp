// The feedback recordings of a conference: the RTC engine records into the
// conference's folder under the host's recordings root; at the end the files
// of reported trace ids are uploaded and the root is cleared. Nothing is
// deleted or uploaded under a root that is not a plain absolute folder.
#include <filesystem>
#include <system_error>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/services/archive_file_manager.h"
#include "app/services/key_value_preferences.h"
#include "app/services/log_util.h"
#include "app/services/qe_log_util.h"
#include "app/services/reachability.h"
#include "app/services/settings_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace fs = std::filesystem;

// Accepts only an absolute path below the filesystem root whose parts hold no "." or "..":
// "/data/rec" passes, while "", "rec", "/" and "/data/../rec" are refused. The test is on the text
// of the path alone, so the folder need not exist.
bool isPlainRecordRoot(const std::string& root) {
  if (root.empty()) return false;
  const fs::path path(root);
  if (!path.is_absolute() || path == path.root_path()) return false;
  for (const auto& part : path) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

// Deletes the recordings root with everything in it, so the check on the path must come first. A
// root that is already gone counts as removed, because remove_all reports no error for a missing
// path.
bool removeRecordRoot(const std::string& root) {
  if (!isPlainRecordRoot(root)) return false;
  std::error_code ec;
  fs::remove_all(root, ec);
  return !ec;
}

// Deletes target only when it lies strictly below folder. With folder "/r/12", the target
// "/r/12/a_b_c" gives the relative path "a_b_c" and is removed, while "/r/12/../13" resolves to
// "/r/13", gives "../13" and is refused.
bool removeInside(const std::string& folder, const std::string& target) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  // A link is removed as a link, so only its own place counts.
  const fs::path place = fs::weakly_canonical(fs::path(target).parent_path(), ec) /
                         fs::path(target).filename();
  if (ec) return false;
  const auto rel = place.lexically_relative(base);
  // An empty result means the two paths cannot be related, "." is the folder itself, and a leading
  // ".." lies outside it.
  if (rel.empty() || rel == "." || *rel.begin() == "..") return false;
  fs::remove_all(place, ec);
  return !ec;
}

namespace {

// The stored failed upload, {"cid", "feedbackPath"}, or none.
QCoro::Task<std::optional<Json>> storedFailedUpload() {
  const KeyValuePreferences preferences;
  auto read = preferences.getString(ZelkMeetingFeedBackService::kRecordPathKey);
  const auto text = co_await std::move(read);
  if (!text) co_return std::nullopt;
  Json map = bounded_json::parse<Json>(*text);
  if (!map.is_object()) co_return std::nullopt;
  co_return map;
}

}  // namespace

void ZelkMeetingFeedBackService::start() { engine::detach(_uploadFeedbackFilesOfFailed()); }

// Retries the one upload that _uploadFiles recorded as failed. Without a network it returns early
// and leaves the record in the preferences for a later attempt.
QCoro::Task<void> ZelkMeetingFeedBackService::_uploadFeedbackFilesOfFailed() {
  // The start and a network that comes back may ask at once: one retry
  // uploads the recordings once.
  if (retryingFailedUpload_) co_return;
  retryingFailedUpload_ = true;
  // Clears the flag on every way out, exceptions included. It is built after the check above, so a
  // call that returns there does not clear the flag of the retry still running.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{retryingFailedUpload_};
  auto network = Reachability::isNetworkOn();
  if (!co_await std::move(network)) co_return;
  auto read = storedFailedUpload();
  const auto stored = co_await std::move(read);
  if (!stored) co_return;
  MeetingLog::info(kTag, MeetingContext::feedback,
                   "录音文件 开始上传未上传成功的录音文件 -- " + bounded_json::dump(*stored));
  // A cid that is missing or no integer reads as 0 and does not stop the retry: the folder comes
  // from the stored path, and the cid only goes into the log name, the messages and a new failure
  // record.
  const int64_t cid = stored->contains("cid") && (*stored)["cid"].is_number_integer()
                          ? (*stored)["cid"].get<int64_t>()
                          : 0;
  const std::string path = stored->contains("feedbackPath") && (*stored)["feedbackPath"].is_string()
                               ? (*stored)["feedbackPath"].get<std::string>()
                               : "";
  std::error_code ec;
  if (path.empty() || !fs::is_directory(path, ec)) {
    MeetingLog::error(kTag, MeetingContext::feedback, "录音文件 文件为空 cid:" + std::to_string(cid));
    co_return;
  }
  auto uploading = _uploadFiles(cid, path);
  co_await std::move(uploading);
}

QCoro::Task<void> ZelkMeetingFeedBackService::_conferenceEndEvent(
    std::shared_ptr<Conference> conference) {
  if (!conference) co_return;
  // The recorder is stopped before the files are touched, since the next step lists, deletes and
  // uploads what it has written.
  auto stop = ZelkTeklSdkWrapper::instance().endAudioRecorder();
  co_await std::move(stop);
  auto upload = _uploadFeedbackFiles(conference);
  co_await std::move(upload);
}

// Sorts the conference's recordings by trace id, drops those that were not reported and uploads
// the rest. The root is checked before anything else, as both the clearing and the upload depend
// on it.
QCoro::Task<void> ZelkMeetingFeedBackService::_uploadFeedbackFiles(
    std::shared_ptr<Conference> conference) {
  const int64_t cid = conference->cid;
  MeetingLog::info(kTag, MeetingContext::feedback, "开始上报文件 cid:" + std::to_string(cid));
  auto askRoot = SettingsUtil::getVipRecordPath();
  const std::string root = co_await std::move(askRoot);
  auto askFolder = SettingsUtil::getRecordFilePath(cid);
  const std::string folder = co_await std::move(askFolder);
  if (!isPlainRecordRoot(root)) {
    MeetingLog::error(kTag, MeetingContext::feedback,
                      "录音文件 not a recordings folder: root " + root + " cid " +
                          std::to_string(cid));
    co_return;
  }
  const auto valid = FeedBackExtensions::validTraceIDArray(*conference);
  if (valid.empty()) {
    // With no reported trace id nothing is uploaded, and the whole root is cleared, not just this
    // conference's folder.
    const bool removed = removeRecordRoot(root);
    MeetingLog::error(kTag, MeetingContext::feedback,
                      "TraceID.isEmpty filePath " + root + " delete:" +
                          (removed ? "true" : "false"));
    co_return;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    MeetingLog::error(kTag, MeetingContext::feedback, "录音文件 文件为空 " + folder);
    co_return;
  }
  for (const std::string& name : ArchiveFileManager::listAllSubDirectories(folder)) {
    // The first three pieces of a name, split at "_", form its trace id: "a_b_c_d" gives "a_b_c".
    // A name with fewer pieces, such as "a_b", cannot be matched, so it is neither checked nor
    // removed and stays in the folder that is uploaded.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = name.find('_', start)) != std::string::npos; start = at + 1)
      parts.push_back(name.substr(start, at - start));
    parts.push_back(name.substr(start));
    if (parts.size() < 3) continue;
    const std::string traceId = parts[0] + "_" + parts[1] + "_" + parts[2];
    if (std::find(valid.begin(), valid.end(), traceId) != valid.end()) {
      LogUtil::info(kTag, "[VideoConf][feedback] 上报文件 有效文件 path = " + name);
    } else {
      LogUtil::info(kTag, "[VideoConf][feedback] 上报文件 删除异常文件 path = " + folder + "/" + name);
      removeInside(folder, folder + "/" + name);
    }
  }
  auto upload = _uploadFiles(cid, folder);
  co_await std::move(upload);
}

// Uploads one folder and settles its record: success clears the root and the stored record,
// failure writes the record that _uploadFeedbackFilesOfFailed reads at the next retry. An empty
// folder ends here and changes neither.
QCoro::Task<void> ZelkMeetingFeedBackService::_uploadFiles(int64_t cid, std::string directory) {
  const auto entries = ArchiveFileManager::listAllSubDirectories(directory);
  std::string list;
  for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
  MeetingLog::info(kTag, MeetingContext::feedback,
                   "录音文件 开始上传 cid:" + std::to_string(cid) + " " + directory + " 有效文件:" + list);
  if (entries.empty()) co_return;
  const int64_t uid = MeetingUserDirectory::current().currentUid();
  const std::string logName =
      std::to_string(uid) + "_" + std::to_string(cid) + "_" + std::to_string(engine::now());
  QELogUtil util;
  auto upload = util.uploadVoIPRecordFiles(uid, logName, "4", directory);
  const bool ok = co_await std::move(upload);
  const KeyValuePreferences preferences;
  if (ok) {
    // The root is asked for again because a retry arrives with only the stored folder. Clearing it
    // also removes the recordings of other conferences kept below it.
    auto askRoot = SettingsUtil::getVipRecordPath();
    const bool removed = removeRecordRoot(co_await std::move(askRoot));
    auto removing = preferences.remove(kRecordPathKey);
    co_await std::move(removing);
    MeetingLog::info(kTag, MeetingContext::feedback,
                     "录音文件 上传录音成功 cid:" + std::to_string(cid) + " delete:" +
                         (removed ? "true" : "false"));
  } else {
    // The files stay on disk and only their place is stored. There is one key, so a later failure
    // replaces the record of an earlier one.
    const Json dic = {{"cid", cid}, {"feedbackPath", directory}};
    auto storing =
        preferences.set(kRecordPathKey, channels::EncodableValue(bounded_json::dump(dic)));
    co_await std::move(storing);
    MeetingLog::info(
        kTag, MeetingContext::feedback,
        "录音文件 上传录音失败 cid:" + std::to_string(cid) + " dic:" + bounded_json::dump(dic));
  }
}
