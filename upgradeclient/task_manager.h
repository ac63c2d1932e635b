// Download tasks of resource files and the manager that runs them: each attempt fetches one
// object from object storage into a ".tmp" file, resuming a partial file, checks its MD5 and
// reports the outcome.
#ifndef UPGRADECLIENT_TASK_MANAGER_H_
#define UPGRADECLIENT_TASK_MANAGER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace upgrade_client {

enum TaskStatus {
  TASK_STATUS_READY = 0,
  TASK_STATUS_RUNNING = 1,
  TASK_STATUS_PAUSED = 2,
  TASK_STATUS_COMPLETED = 3,
  TASK_STATUS_FAILED = 4,
  TASK_STATUS_RETRY = 5,
};

// Download results as the worker receives them.
enum DownloadResult : uint32_t {
  DOWNLOAD_OK = 0,
  DOWNLOAD_MD5_MISMATCH = 1,
  DOWNLOAD_SERVICE_REFUSED = 3,
  DOWNLOAD_NO_DISK_SPACE = 5,
  DOWNLOAD_FAILED = 6,
};

// The object-storage access of every download: the credential (never logged) and, for a
// service on another address than the URLs name, an endpoint that replaces theirs.
struct DownloadSettings {
  std::string access_key_id;
  std::string secret_access_key;
  std::string endpoint_override;
  // Free bytes for the directory; false when the query fails. Null: statvfs.
  std::function<bool(const std::string& directory, uint64_t* free_bytes)> free_space;
};

// Called from download threads with the task's .tmp path and its result.
using DownloadResultSink = std::function<void(const std::string& tmp_path, uint32_t result)>;

class ITask {
 public:
  virtual bool execute() = 0;
  virtual std::string key() = 0;
  virtual void setTaskStatus(TaskStatus status) = 0;
  virtual TaskStatus getTaskStatus() = 0;
  virtual ~ITask() = default;
};

class DownloadTask : public ITask {
 public:
  static constexpr uint64_t kMinFreeBytes = 52428800;  // 50 MiB

  DownloadTask(const std::string& url, const std::string& directory, const std::string& md5,
               bool ready, std::shared_ptr<const DownloadSettings> settings,
               DownloadResultSink sink);
  ~DownloadTask() override;

  bool execute() override;
  std::string key() override { return tmp_path_; }
  void setTaskStatus(TaskStatus status) override;
  TaskStatus getTaskStatus() override;
  bool check_download_file_md5();
  // Waits for the current attempt, if any.
  void join();

  const std::string& bucket() const { return bucket_; }
  const std::string& file_name() const { return file_name_; }
  const std::string& endpoint() const { return endpoint_; }
  const std::string& object_key() const { return object_key_; }
  const std::string& tmp_path() const { return tmp_path_; }

 private:
  void attempt();
  void delete_tmp_file();
  void report(uint32_t result);

  TaskStatus status_;
  int retry_times_ = 3;
  std::thread thread_;
  std::string file_url_;
  std::string bucket_;
  std::string file_name_;
  std::string endpoint_;
  std::string object_key_;
  std::string tmp_path_;
  std::string file_md5_;
  std::mutex status_lock_;
  std::shared_ptr<const DownloadSettings> settings_;
  DownloadResultSink sink_;
};

class CTaskManager {
 public:
  CTaskManager() = default;
  // Stops the manager and waits for its thread and every running attempt.
  ~CTaskManager();

  void start();
  // Ends the manager thread and waits for it and for the attempts still running, so that no
  // download reports after this returns.
  void stop();
  // Takes ownership; a task whose key is present already is dropped.
  void add_task(std::unique_ptr<ITask> task);
  void pause_all();
  void start_all();
  bool all_tasks_is_completed();
  size_t task_count();

 private:
  void run();

  std::map<std::string, std::unique_ptr<ITask>> tasks_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::atomic<bool> stop_flag_{false};
  std::thread worker_;
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_TASK_MANAGER_H_
