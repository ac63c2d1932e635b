// The update client's process worker: one thread that handles the messages every other part
// puts into its queue, runs the update protocol with the update server, starts downloads,
// delivers new parameter and resource files to the host and reports what is in force.
#ifndef UPGRADECLIENT_PROCESS_WORKER_H_
#define UPGRADECLIENT_PROCESS_WORKER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "upgradeclient/api/upgrade_client.h"
#include "upgradeclient/base/base_thread.h"
#include "upgradeclient/base/thread_msg_queue.h"
#include "upgradeclient/configure_file.h"
#include "upgradeclient/task_manager.h"
#include "upgradeclient/worker_message.h"

namespace upgrade_client {

class CNetAdapterManager;

// A delivery to the host: report flag, rename type, parameter file and resource files.
struct UpdateDelivery {
  int32_t report = 0;
  int32_t rename_type = 0;
  std::string config_path;
  std::vector<std::string> resources;
};

class CUpgradeClientProcessWorker : public rodezi_tekl::comm_base::CThreadMSGQueue {
 public:
  static constexpr int kQueueId = 64251;
  static constexpr int kQueueSize = 1024000;
  static constexpr int kResends = 4;
  static constexpr int kResendInterval = 3;

  static bool create_instance();
  static CUpgradeClientProcessWorker* instance() { return _s_instance; }
  // Stops and deletes the instance and the overtime checker.
  static void destroy_instance();

  CUpgradeClientProcessWorker();
  ~CUpgradeClientProcessWorker() override;

  bool initialize(const MetaParam& meta, const SdkUserInfo& user, const std::string& urls,
                  const std::string& config_directory, const std::string& base_directory,
                  const ota_event_callback& callbacks, void* user_data);
  bool start();
  bool stop();
  void update_ota_server_url(const std::string& urls);

  // Where download results go; by default straight into this queue.
  void set_download_result_sink(DownloadResultSink sink) { result_sink_ = std::move(sink); }
  void set_download_settings(std::shared_ptr<const DownloadSettings> settings) {
    download_settings_ = std::move(settings);
  }
  // Puts a download result into the queue as a type-5 message; false when refused.
  bool put_download_result(const std::string& path, uint32_t result);

  bool send_param_download_request();
  void put_download_task_msg(const std::string& list);
  void put_notify_param_update_msg(const std::string& path, const std::vector<std::string>& list,
                                   int32_t report, int32_t rename_type);
  bool check_download_again_resoure_file();
  void notify_tekl_sdk_param_update(const std::string& path);
  void notify_tekl_sdk_resource_update(const std::vector<std::string>& list);
  void ota_push_error_event(int code, const std::string& text);

  int state() const { return state_.load(); }
  int client_status() const { return client_status_.load(); }
  const std::string& meta_md5() const { return meta_md5_; }
  CConfigureFile& files() { return files_; }
  CNetAdapterManager* net() { return net_.get(); }

 private:
  static bool thread_function(void* self);
  void loop();
  void release_pending();
  // Handles one message and logs its success or failure; nothing it throws leaves it.
  void handle(WorkerMessage& message);
  // The handler of the message's type; true on success.
  bool dispatch(WorkerMessage& message);
  bool handle_action(const WorkerMessage& message);
  bool handle_transport(const WorkerMessage& message);
  void handle_received(const char* data, int length);
  bool handle_timer(const WorkerMessage& message);
  void handle_timeout(const WorkerMessage& message);
  void handle_download_result(const WorkerMessage& message);
  bool handle_new_param(const std::string& json);
  bool handle_notify(UpdateDelivery delivery);
  bool handle_report_active();
  void add_download_tasks(const std::string& list);
  void change_status(int32_t status);
  void finish_downloads();
  bool rename_resources_all_or_nothing(const std::vector<std::string>& list);
  bool put_new_param_msg(const std::string& json);
  bool send_request(const std::string& bytes, uint32_t sequence, int32_t msg_type);
  void watch_request(const std::string& bytes, uint32_t sequence, int32_t msg_type,
                     const char* what);
  void put_message(WorkerMessage& message, const char* failure);
  void delete_checker_entry(int32_t msg_type, uint32_t sequence, const char* what);
  std::string user_param_path() const;

  static CUpgradeClientProcessWorker* _s_instance;
  std::unique_ptr<rodezi_tekl::comm_base::CBaseThread> thread_;
  std::atomic<int32_t> state_{-1};
  std::atomic<int32_t> client_status_{0};
  std::atomic<uint32_t> sequence_{0};
  MetaParam meta_{};
  std::string userid_, usernumber_, username_, deviceid_;
  std::string meta_md5_;
  uint32_t pid_ = 0;
  int32_t user_attribute_ = 0;
  std::mutex urls_mutex_;
  std::string server_urls_;
  std::string config_path_, base_path_;
  ota_event_callback callbacks_{};
  void* user_data_ = nullptr;
  bool base_file_loaded_ = false;
  bool user_config_valid_ = false;
  bool initial_notify_done_ = false;
  std::mutex results_lock_;
  std::vector<UpdaterResult> results_;
  // File name → result of its download: -1 pending, 0 arrived, 1 failed.
  std::map<std::string, int> download_map_;
  std::mutex cache_lock_;
  bool cached_ = false;
  UpdateDelivery cached_update_;
  CConfigureFile files_;
  CTaskManager tasks_;
  std::unique_ptr<CNetAdapterManager> net_;
  DownloadResultSink result_sink_;
  std::shared_ptr<const DownloadSettings> download_settings_;
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_PROCESS_WORKER_H_
