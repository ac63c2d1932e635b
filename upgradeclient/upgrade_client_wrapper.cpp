#include "upgradeclient/upgrade_client_wrapper.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/timer_thread.h"
#include "upgradeclient/process_worker.h"
#include "upgradeclient/worker_message.h"

namespace upgrade_client {

std::atomic<int> ota_init_flag{0};

namespace {

constexpr char kTag[] = "UpgradeClientWrapper";

// Held shared while a download result is put into the worker, exclusively while the worker
// is deleted: no report lands in a freed queue.
std::shared_mutex g_worker_fence;
std::mutex g_settings_mutex;
std::shared_ptr<const DownloadSettings> g_settings;

std::shared_ptr<const DownloadSettings> settings_from_environment() {
  auto settings = std::make_shared<DownloadSettings>();
  if (const char* ak = std::getenv("UPGRADE_CLIENT_OBX_ACCESS_KEY")) settings->access_key_id = ak;
  if (const char* sk = std::getenv("UPGRADE_CLIENT_OBX_SECRET_KEY"))
    settings->secret_access_key = sk;
  if (const char* ep = std::getenv("UPGRADE_CLIENT_OBX_ENDPOINT")) settings->endpoint_override = ep;
  return settings;
}

bool put_action(int32_t action, int32_t status, const char* text) {
  CUpgradeClientProcessWorker* worker = CUpgradeClientProcessWorker::instance();
  if (worker == nullptr) return false;
  WorkerMessage message(MSG_CLIENT_ACTION);
  message.put_int(8, action);
  message.put_int(12, status);
  if (text != nullptr) message.put_text(16, kMessageSize - 16, text);
  return worker->put_thread_message(kMessageSize, message.bytes);
}

}  // namespace

void UpgradeClientWrapper::set_download_settings(std::shared_ptr<const DownloadSettings> settings) {
  std::lock_guard<std::mutex> guard(g_settings_mutex);
  g_settings = std::move(settings);
}

bool UpgradeClientWrapper::initial(const MetaParam& meta, const SdkUserInfo& user,
                                   const std::string& urls, const std::string& config_directory,
                                   const std::string& base_directory, uint32_t interval_ms,
                                   const ota_event_callback& callbacks, void* user_data) {
  LOGI(kTag, "will initialize upgrade client wrapper");
  if (!CUpgradeClientProcessWorker::create_instance()) {
    LOGE(kTag, "create upgrade client process worker failed");
    return false;
  }
  CUpgradeClientProcessWorker* worker = CUpgradeClientProcessWorker::instance();
  {
    std::lock_guard<std::mutex> guard(g_settings_mutex);
    worker->set_download_settings(g_settings ? g_settings : settings_from_environment());
  }
  worker->set_download_result_sink([this](const std::string& path, uint32_t result) {
    ota_download_result_notify(path, result);
  });
  if (!worker->initialize(meta, user, urls, config_directory, base_directory, callbacks,
                          user_data)) {
    LOGE(kTag, "upgrade client process worker initialize failed");
    return false;
  }
  if (!CTimerThread::create_instance()) {
    LOGE(kTag, "create upgrade client timer thread failed");
    return false;
  }
  CTimerThread::instance()->add_timer(interval_ms, [] {
    CUpgradeClientProcessWorker* target = CUpgradeClientProcessWorker::instance();
    WorkerMessage message(MSG_TIMER_EVENT);
    if (target == nullptr || !target->put_thread_message(kMessageSize, message.bytes)) {
      LOGE(kTag, "send timer event to process worker failed");
    }
  });
  LOGI(kTag, "initialize upgrade client wrapper done");
  return true;
}

bool UpgradeClientWrapper::start() {
  CUpgradeClientProcessWorker* worker = CUpgradeClientProcessWorker::instance();
  CTimerThread* timer = CTimerThread::instance();
  if (worker == nullptr || timer == nullptr || !worker->start() || !timer->start()) {
    LOGE(kTag, "start process worker failed");
    return false;
  }
  LOGI(kTag, "start upgrade client wrapper done");
  return true;
}

bool UpgradeClientWrapper::stop() {
  if (CTimerThread* timer = CTimerThread::instance(); timer != nullptr && !timer->stop()) {
    LOGW(kTag, "stop timer thread failed");
  }
  if (CUpgradeClientProcessWorker* worker = CUpgradeClientProcessWorker::instance();
      worker != nullptr && !worker->stop()) {
    LOGW(kTag, "stop process worker failed");
  }
  LOGI(kTag, "stop upgrade client wrapper done");
  return true;
}

int UpgradeClientWrapper::destroy() {
  stop();
  CTimerThread::destroy_instance();
  {
    std::unique_lock<std::shared_mutex> fence(g_worker_fence);
    CUpgradeClientProcessWorker::destroy_instance();
  }
  LOGI(kTag, "destroy upgrade client wrapper done");
  return 0;
}

void UpgradeClientWrapper::set_upgrade_client_status(int status) {
  if (ota_init_flag != 1) {
    LOGW(kTag, "set_upgrade_client_status failed, upgrade client is not inited");
    return;
  }
  if (put_action(UPGRADE_CLIENT_ACTION_SET_STATUS, status, nullptr)) {
    LOGI(kTag, "set_upgrade_client_status succeed, upgrade client new statue:%d", status);
  } else {
    LOGE(kTag, "set_upgrade_client_status failed, send action event to process worker failed");
  }
}

void UpgradeClientWrapper::set_ota_server_url(const std::string& urls) {
  if (ota_init_flag != 1) {
    LOGW(kTag, "set_ota_server_url failed, upgrade client is not inited");
    return;
  }
  if (CUpgradeClientProcessWorker* worker = CUpgradeClientProcessWorker::instance()) {
    worker->update_ota_server_url(urls);
  }
}

void UpgradeClientWrapper::ota_do_actions(unsigned action, const char* text) {
  if (ota_init_flag != 1) {
    LOGW(kTag, "upgrade client is not inited, ota_do_actions failed, action:%d", action);
    return;
  }
  if (put_action(static_cast<int32_t>(action), 0, text)) {
    LOGI(kTag, "ota_do_actions succeed, action:%d", action);
  } else {
    LOGE(kTag, "ota_do_actions failed, send action event to process worker failed");
  }
}

void UpgradeClientWrapper::ota_download_result_notify(const std::string& path, uint32_t result) {
  std::shared_lock<std::shared_mutex> fence(g_worker_fence, std::try_to_lock);
  CUpgradeClientProcessWorker* worker = CUpgradeClientProcessWorker::instance();
  if (!fence.owns_lock() || ota_init_flag != 1 || worker == nullptr) {
    LOGW(kTag, "ota_download_result_notify failed, upgrade client is not inited");
    return;
  }
  if (worker->put_download_result(path, result)) {
    LOGI(kTag, "ota_download_result_notify succeed, file name:%s", path.c_str());
  } else {
    LOGE(kTag, ", file name:%s", path.c_str());
  }
}

}  // namespace upgrade_client
