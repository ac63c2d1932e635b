/*
 * Downloads storage objects into temporary files on background threads. A manager thread sweeps a
 * map of tasks, erases finished ones and starts one that is ready or due for a retry, while each
 * attempt runs on its task's own thread. The task status links the two: the manager sets it to
 * running, the attempt ends by setting completed, failed or retry, and a later sweep acts on that.
 * The manager's lock guards the map, and each task has its own lock for its status. The result
 * sink runs on attempt threads, which the manager may join while holding its lock, so a sink must
 * not call back into the manager.
 */
#include "upgradeclient/task_manager.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>

#include "objstore/client.h"
#include "objstore/object_request.h"
#include "objstore/signer.h"
#include "objstore/stream.h"
#include "platform/redaction/log_redaction.h"
#include "upgradeclient/base/md5.h"
#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/config_param.h"

namespace upgrade_client {

namespace {

constexpr char kTag[] = "OTATaskManager";
// The get_object result that is reported as DOWNLOAD_SERVICE_REFUSED once the tries are used up;
// other nonzero results become DOWNLOAD_FAILED.
constexpr int32_t kServiceError = 1000;

// Yields the rest of the text when the end mark is absent. The check on from matters because
// substr throws for a position past the end.
std::string between(const std::string& text, size_t from, const std::string& end_mark) {
  if (from > text.size()) return std::string();
  size_t end = text.find(end_mark, from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool statvfs_free_space(const std::string& directory, uint64_t* free_bytes) {
  struct statvfs st;
  // On failure free_bytes stays untouched, so callers must look at the return value first.
  if (::statvfs(directory.c_str(), &st) != 0) return false;
  *free_bytes = static_cast<uint64_t>(st.f_bsize) * static_cast<uint64_t>(st.f_bavail);
  return true;
}

}  // namespace

DownloadTask::DownloadTask(const std::string& url, const std::string& directory,
                           const std::string& md5, bool ready,
                           std::shared_ptr<const DownloadSettings> settings,
                           DownloadResultSink sink)
    : status_(ready ? TASK_STATUS_READY : TASK_STATUS_PAUSED),
      file_url_(url),
      file_md5_(md5),
      settings_(std::move(settings)),
      sink_(std::move(sink)) {
  // Host bucket.obx.example.com with path /models/d/a.bin?x=1 gives bucket "bucket", endpoint
  // "obx.example.com" and object key "models/d/a.bin".
  size_t scheme = url.find("//");
  size_t bucket_start = scheme == std::string::npos ? url.size() : scheme + 2;
  bucket_ = between(url, bucket_start, ".");
  size_t at = url.find(bucket_, bucket_start);
  // Skips the bucket and its dot. For a URL with no "//" or no dot this lands one past the end,
  // and the size check below then leaves the endpoint empty instead of letting substr throw.
  size_t endpoint_start = at == std::string::npos ? url.size() : at + bucket_.size() + 1;
  size_t com = url.find(".com", endpoint_start);
  endpoint_ = endpoint_start >= url.size()
                  ? std::string()
                  : url.substr(endpoint_start, com == std::string::npos ? std::string::npos
                                                                        : com + 4 - endpoint_start);
  file_name_ = resource_name_from_url(url);
  size_t key_start = url.find(".com/");
  object_key_ = key_start == std::string::npos ? std::string() : between(url, key_start + 5, "?");
  // No separator is inserted, so directory must end in one. The result is also the task's key in
  // the manager.
  tmp_path_ = directory + file_name_ + ".tmp";
}

// The attempt's thread uses this object's members, so it has to end before they are destroyed.
DownloadTask::~DownloadTask() { join(); }

void DownloadTask::join() {
  if (thread_.joinable()) thread_.join();
}

// Locked because the attempt's thread, the manager's thread and callers of pause_all and start_all
// all reach the status.
void DownloadTask::setTaskStatus(TaskStatus status) {
  std::lock_guard<std::mutex> guard(status_lock_);
  status_ = status;
}

TaskStatus DownloadTask::getTaskStatus() {
  std::lock_guard<std::mutex> guard(status_lock_);
  return status_;
}

bool DownloadTask::execute() {
  LOGI(kTag, "download execute enter");
  // Assigning to a std::thread that is still joinable terminates the process. The join also keeps
  // two attempts of one task from overlapping, so they never write the same file at once.
  join();
  thread_ = std::thread([this] { attempt(); });
  LOGI(kTag, "download execute leave");
  return true;
}

// Compares the digests as exact text, so the expected one must be written the way FileDigest
// writes it, letter case included.
bool DownloadTask::check_download_file_md5() {
  std::string local = md5_comm::FileDigest(tmp_path_);
  // A file that cannot be read has no digest: it is never complete, not even against an empty
  // expected digest, or a download that never happened would be reported done.
  if (!local.empty() && local == file_md5_) {
    LOGI(kTag, "download file md5 is equal target md5, file md5:%s", local.c_str());
    return true;
  }
  LOGE(kTag, "download file md5 is not equal target md5, local md5:%s, target md5:%s",
       local.c_str(), file_md5_.c_str());
  return false;
}

void DownloadTask::delete_tmp_file() {
  if (std::remove(tmp_path_.c_str()) == 0) {
    LOGI(kTag, "delete tmp file success. file path:%s", tmp_path_.c_str());
  } else {
    LOGE(kTag, "delete tmp file failed.error:%d, file path:%s ", errno, tmp_path_.c_str());
  }
}

// Runs on the attempt's thread. Each path of attempt() that ends in completed or failed calls this
// once; a retry is not reported.
void DownloadTask::report(uint32_t result) {
  if (sink_) sink_(tmp_path_, result);
}

void DownloadTask::attempt() {
  // A name that is not a plain file name never becomes a path in the configuration directory.
  if (!is_valid_resource_name(file_name_)) {
    LOGE(kTag, "download task refused, file name:%s", file_name_.c_str());
    setTaskStatus(TASK_STATUS_FAILED);
    report(DOWNLOAD_FAILED);
    return;
  }
  // A file finished by an earlier run is accepted here without checking disk space or contacting
  // the service.
  if (check_download_file_md5()) {
    LOGI(kTag, "check download tmp file is completed");
    setTaskStatus(TASK_STATUS_COMPLETED);
    LOGI(kTag, "tmp file is completed. file:%s", tmp_path_.c_str());
    report(DOWNLOAD_OK);
    return;
  }
  LOGI(kTag, "check download tmp file no completed");

  size_t slash = tmp_path_.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "." : tmp_path_.substr(0, slash);
  uint64_t free_bytes = 0;
  bool known = settings_ && settings_->free_space ? settings_->free_space(directory, &free_bytes)
                                                  : statvfs_free_space(directory, &free_bytes);
  // A failed query counts as too little space: both end the task without a retry. The limit is in
  // bytes, the log in MiB: 52428800 logs 50 and passes, 52428799 logs 49 and fails.
  if (!known) {
    LOGE(kTag, "get disk space failed");
    LOGE(kTag, "disk free size deficiency:%llu MB", 0ULL);
  } else if (free_bytes >= kMinFreeBytes) {
    LOGI(kTag, "disk free size:%llu MB", static_cast<unsigned long long>(free_bytes >> 20));
  } else {
    LOGE(kTag, "disk free size deficiency:%llu MB",
         static_cast<unsigned long long>(free_bytes >> 20));
  }
  if (!known || free_bytes < kMinFreeBytes) {
    setTaskStatus(TASK_STATUS_FAILED);
    LOGE(kTag, "disk size is deficiency");
    report(DOWNLOAD_NO_DISK_SPACE);
    return;
  }

  tarvo::obx::cppsdk::ClientOptions options;
  // An override replaces only the endpoint; bucket and key still come from the URL.
  std::string endpoint =
      settings_ && !settings_->endpoint_override.empty() ? settings_->endpoint_override : endpoint_;
  options.endpoint = endpoint;
  tarvo::obx::cppsdk::Credential credential;
  if (settings_) {
    credential.access_key_id = settings_->access_key_id;
    credential.secret_access_key = settings_->secret_access_key;
  }
  tarvo::obx::cppsdk::Client client(credential, options);

  int64_t resume = 0;
  // The length of the partial file is the offset to resume from. A missing file, a failed seek or
  // an ftell of -1 leaves it at 0, which means a full download.
  if (FILE* existing = std::fopen(tmp_path_.c_str(), "rb")) {
    if (std::fseek(existing, 0, SEEK_END) == 0) resume = std::max<int64_t>(0, std::ftell(existing));
    std::fclose(existing);
  }
  auto* stream = new tarvo::obx::cppsdk::FileOutputStream(tmp_path_, resume);
  tarvo::obx::cppsdk::GetObjectRequest request(bucket_, object_key_);
  // A fresh download asks for the whole object: a range from 0 fails on an empty one.
  if (resume > 0) request.set_range(resume, -1);
  tarvo::obx::cppsdk::GetObjectResponse response(stream, true);
  LOGI(kTag, "download execute begin, file url:%s, bucket:%s, object:%s, last download size:%lld",
       redactedUrl(file_url_).c_str(), bucket_.c_str(), object_key_.c_str(),
       static_cast<long long>(resume));
  int32_t result = client.get_object(request, &response);
  if (result != 0) {
    LOGE(kTag, "download execute failed, obx sdk ret:%d", result);
    // Needs no lock, since attempts of one task never overlap. Starting at 3, the first two
    // failures leave 2 and 1 and ask for a retry, and the third leaves 0 and fails the task.
    int left = --retry_times_;
    if (left <= 0) {
      setTaskStatus(TASK_STATUS_FAILED);
      LOGE(kTag, "download execute download failed");
      report(result == kServiceError ? DOWNLOAD_SERVICE_REFUSED : DOWNLOAD_FAILED);
      return;
    }
    LOGE(kTag, "download execute failed, retry times:%d", left);
    // Dropping the partial file makes the last try start from byte 0, in case the resumed data is
    // what keeps failing.
    if (left == 1) {
      LOGE(kTag, "download execute delete tmp file");
      delete_tmp_file();
    }
    setTaskStatus(TASK_STATUS_RETRY);
    return;
  }
  LOGI(kTag, "download execute over, file url:%s", redactedUrl(file_url_).c_str());
  if (check_download_file_md5()) {
    setTaskStatus(TASK_STATUS_COMPLETED);
    LOGI(kTag, "download task completed. file:%s", tmp_path_.c_str());
    report(DOWNLOAD_OK);
    return;
  }
  // A wrong digest after a full transfer is final, whatever tries remain. The sink is called
  // before the file is deleted.
  setTaskStatus(TASK_STATUS_FAILED);
  report(DOWNLOAD_MD5_MISMATCH);
  LOGE(kTag, "download task canceled. delete tmp file:%s", tmp_path_.c_str());
  delete_tmp_file();
}

CTaskManager::~CTaskManager() {
  stop();
  std::lock_guard<std::mutex> guard(lock_);
  tasks_.clear();  // each task joins its attempt
}

void CTaskManager::start() {
  std::lock_guard<std::mutex> guard(lock_);
  // Nothing clears stop_flag_, so a manager that was stopped does not start again.
  if (stop_flag_ || worker_.joinable()) {
    LOGI(kTag, "task manager already started");
    return;
  }
  worker_ = std::thread([this] { run(); });
  LOGI(kTag, "task manager start");
}

void CTaskManager::stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Makes a repeated call harmless, such as the destructor's after an explicit stop().
    if (stop_flag_ && !worker_.joinable()) return;
    stop_flag_ = true;
    wake_.notify_all();
    LOGI(kTag, "task manager stop");
  }
  // Joined with lock_ released, because run() must take the lock to see the flag and leave its
  // loop.
  if (worker_.joinable()) worker_.join();
  // Running attempts end on their own; waiting for them fences off their reports.
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [key, task] : tasks_) {
    // ITask has no join, so only download tasks are waited for here.
    if (auto* download = dynamic_cast<DownloadTask*>(task.get())) download->join();
  }
}

void CTaskManager::add_task(std::unique_ptr<ITask> task) {
  std::lock_guard<std::mutex> guard(lock_);
  // The key is read first because the task is moved from in the next statement. The task must not
  // be null.
  std::string key = task->key();
  tasks_.emplace(key, std::move(task));
  wake_.notify_one();
}

// Changes the status only: an attempt already under way carries on and sets its own status when it
// ends.
void CTaskManager::pause_all() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [key, task] : tasks_) {
    if (task->getTaskStatus() == TASK_STATUS_RUNNING) task->setTaskStatus(TASK_STATUS_PAUSED);
  }
  wake_.notify_all();
}

void CTaskManager::start_all() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [key, task] : tasks_) {
    if (task->getTaskStatus() == TASK_STATUS_PAUSED) task->setTaskStatus(TASK_STATUS_READY);
  }
  wake_.notify_all();
}

// True for an empty map. Since run() erases failed tasks as well as completed ones, only the sink
// tells whether a download succeeded.
bool CTaskManager::all_tasks_is_completed() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [key, task] : tasks_) {
    if (task->getTaskStatus() != TASK_STATUS_COMPLETED) return false;
  }
  return true;
}

size_t CTaskManager::task_count() {
  std::lock_guard<std::mutex> guard(lock_);
  return tasks_.size();
}

void CTaskManager::run() {
  LOGI(kTag, "task manger worker thread running begin.");
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (tasks_.empty()) {
      // No task at all: sleep until one is added or the manager stops.
      wake_.wait(guard, [this] { return stop_flag_.load() || !tasks_.empty(); });
    } else {
      // Attempts end on their own threads without a wake: look again shortly, or at once
      // when a task is added or a status is changed here.
      wake_.wait_for(guard, std::chrono::milliseconds(5));
    }
    // Erasing destroys the task, which joins its thread. An attempt sets its final status before
    // it calls the sink, so this may wait for that call to return.
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      TaskStatus status = it->second->getTaskStatus();
      if (status == TASK_STATUS_COMPLETED || status == TASK_STATUS_FAILED) {
        LOGI(kTag, "remove completed task, key:%s", it->first.c_str());
        it = tasks_.erase(it);
      } else {
        ++it;
      }
    }
    if (stop_flag_) break;
    // Starts at most one task per pass, in key order rather than the order of adding. Attempts
    // already running do not hold back the next one.
    for (auto& [key, task] : tasks_) {
      TaskStatus status = task->getTaskStatus();
      if (status == TASK_STATUS_READY || status == TASK_STATUS_RETRY) {
        // Must come before execute(): set afterwards, it could overwrite the final status of a
        // quick attempt, and the task would never be erased.
        task->setTaskStatus(TASK_STATUS_RUNNING);
        ITask* chosen = task.get();
        // execute() may wait for an earlier attempt, so the lock is released meanwhile. The
        // pointer stays valid because tasks are erased only on this thread, or by the destructor
        // after this thread has been joined.
        guard.unlock();
        chosen->execute();
        guard.lock();
        break;
      }
    }
  }
  guard.unlock();
  LOGI(kTag, "task manger worker thread running end.");
}

}  // namespace upgrade_client
