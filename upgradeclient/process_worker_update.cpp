// The worker's update bookkeeping: download tasks and their results, new parameter sets,
// deliveries to the host (held back while it is unavailable) and the working status.
#include <memory>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"
#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/process_worker.h"

namespace upgrade_client {

namespace {

constexpr char kTag[] = "UpgradeClientWorker";
constexpr char kFileTag[] = "UpgradeClientFileManager";
using nlohmann::json;

std::string list_text(const std::vector<std::string>& list) {
  return bounded_json::dump(json(list));
}

// The name between the path's last separator and its last dot.
std::string stem_of(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool CUpgradeClientProcessWorker::put_new_param_msg(const std::string& text) {
  // The whole text travels in a block of its own: no parameter set is cut.
  auto* owned = new (std::nothrow) std::string(text);
  if (owned == nullptr) return false;
  WorkerMessage message(MSG_NEW_PARAM);
  message.put_pointer(8, owned);
  if (!put_thread_message(kMessageSize, message.bytes)) {
    delete owned;
    return false;
  }
  return true;
}

void CUpgradeClientProcessWorker::put_download_task_msg(const std::string& list) {
  auto* owned = new (std::nothrow) std::string(list);
  WorkerMessage message(MSG_CLIENT_ACTION);
  message.put_int(8, UPGRADE_CLIENT_ACTION_DOWNLOAD);
  message.put_int(12, 1);
  message.put_pointer(16, owned);
  if (owned != nullptr && put_thread_message(kMessageSize, message.bytes)) {
    LOGI(kTag, "send download action event to process worker succeed");
    return;
  }
  delete owned;
  LOGE(kTag, "send download action event to process worker failed");
}

void CUpgradeClientProcessWorker::put_notify_param_update_msg(const std::string& path,
                                                              const std::vector<std::string>& list,
                                                              int32_t report, int32_t rename_type) {
  // Held here until the queue takes it: a failure on the way must not lose it.
  std::unique_ptr<UpdateDelivery> delivery(new (std::nothrow)
                                               UpdateDelivery{report, rename_type, path, list});
  WorkerMessage message(MSG_NOTIFY_PARAM_UPDATE);
  message.put_int(8, report);
  message.put_int(12, rename_type);
  message.put_pointer(16, delivery.get());
  if (!path.empty()) LOGI(kTag, "put_notify_param_update_msg config file path:%s", path.c_str());
  if (!list.empty()) {
    LOGI(kTag, "put_notify_param_update_msg resource file list:%s", list_text(list).c_str());
  }
  if (delivery != nullptr && put_thread_message(kMessageSize, message.bytes)) {
    delivery.release();  // the message owns it now
    LOGI(kTag, "put_notify_param_update_msg succeed");
    return;
  }
  LOGE(kTag, "put_notify_param_update_msg failed");
}

bool CUpgradeClientProcessWorker::put_download_result(const std::string& path, uint32_t result) {
  WorkerMessage message(MSG_DOWNLOAD_RESULT);
  message.put_uint(8, result);
  message.put_text(12, kPathRoom, path);
  return put_thread_message(kMessageSize, message.bytes);
}

bool CUpgradeClientProcessWorker::check_download_again_resoure_file() {
  std::string list;
  files_.generate_need_redownloads_file_list(list);
  if (list.empty()) {
    LOGI(kTag, "no need to download again resource file");
    return false;
  }
  LOGI(kTag, "again download file json:%s", redactedJson(list).c_str());
  put_download_task_msg(list);
  return true;
}

void CUpgradeClientProcessWorker::add_download_tasks(const std::string& text) {
  int32_t status = client_status_.load();
  json list = bounded_json::parse<json>(text);
  if (list.is_discarded() || !list.is_object()) {
    LOGE(kTag, "add_download_file_operation, active_params json is illegal data:%s",
         redactedExcerpt(text).c_str());
    return;
  }
  auto entries = list.find("resource_param");
  if (entries == list.end()) {
    LOGE(kTag, "add_download_file_operation, json not contains resource_param");
    return;
  }
  if (!entries->is_array()) return;
  DownloadResultSink sink = result_sink_;
  if (!sink)
    sink = [this](const std::string& path, uint32_t result) { put_download_result(path, result); };
  for (const json& entry : *entries) {
    auto text_of = [&entry](const char* key) -> const std::string* {
      if (!entry.is_object()) return nullptr;
      auto it = entry.find(key);
      return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string *name = text_of("file_name"), *url = text_of("file_url"),
                      *md5 = text_of("file_md5");
    // An entry from the host that lacks a text, or names no plain file, is left out.
    if (name == nullptr || url == nullptr || md5 == nullptr || !is_valid_resource_name(*name)) {
      LOGE(kTag, "add_download_file_operation, illegal entry:%s",
           redactedJson(bounded_json::dump(entry)).c_str());
      continue;
    }
    download_map_.emplace(*name, -1);
    tasks_.add_task(std::make_unique<DownloadTask>(*url, config_path_, *md5, status == 0,
                                                   download_settings_, sink));
    LOGI(kTag, "add_download_file_operation add task, down file name:%s, file url:%s, file md5:%s",
         name->c_str(), redactedUrl(*url).c_str(), md5->c_str());
  }
}

void CUpgradeClientProcessWorker::change_status(int32_t status) {
  if (status == client_status_) return;
  if (status == UPGRADE_CLIENT_STATUS_UNAVAILABLE) {
    client_status_ = status;
    tasks_.pause_all();
  } else if (status == UPGRADE_CLIENT_STATUS_WORKING) {
    client_status_ = status;
    tasks_.start_all();
    std::lock_guard<std::mutex> guard(cache_lock_);
    if (cached_) {
      LOGI(kTag, "process cached update info, config_path_cache:%s, report:%d, rename type:%d",
           cached_update_.config_path.c_str(), cached_update_.report, cached_update_.rename_type);
      cached_ = false;
      put_notify_param_update_msg(cached_update_.config_path, cached_update_.resources,
                                  cached_update_.report, cached_update_.rename_type);
    } else {
      LOGI(kTag, "process cached update info no cached info");
    }
  }
  LOGI(kTag, "update upgrade client statue:%d", status);
}

void CUpgradeClientProcessWorker::handle_download_result(const WorkerMessage& message) {
  uint32_t result = message.get_uint(8);
  std::string path = message.get_text(12, kPathRoom);
  if (result == 6) ota_push_error_event(6, "file download failed");
  if (result == 3) ota_push_error_event(3, "obx server invalid");
  if (result == 1) ota_push_error_event(1, "file md5 mismatch");
  std::string name = stem_of(path);
  std::string key = name;
  size_t dot = key.rfind('.');
  if (dot != std::string::npos) key[dot] = '_';
  {
    std::lock_guard<std::mutex> guard(results_lock_);
    for (UpdaterResult& entry : results_) {
      if (entry.key == key) entry.result = result != 0 ? 1 : 0;
    }
  }
  auto it = download_map_.find(name);
  if (it != download_map_.end()) it->second = result == 0 ? 0 : 1;
  finish_downloads();
}

void CUpgradeClientProcessWorker::finish_downloads() {
  // The update is decided once every file of it has a result, failed ones included.
  if (download_map_.empty()) return;
  bool all_ok = true;
  std::vector<std::string> paths;
  for (const auto& [name, state] : download_map_) {
    if (state < 0) return;
    all_ok = all_ok && state == 0;
    paths.push_back(config_path_ + name);
  }
  LOGI(kTag, "all tasks is completed");
  if (all_ok) {
    put_notify_param_update_msg(user_param_path(), paths, 1, 2);
  } else {
    LOGE(kTag, "not all task is download success, this ota update failed");
    files_.delete_param_config_tmp_file();
  }
  download_map_.clear();
}

bool CUpgradeClientProcessWorker::handle_new_param(const std::string& text) {
  if (!files_.check_config_param_is_legal(text)) {
    LOGE(kTag, "process_new_config_param, param data is illegal, data:%s",
         redactedExcerpt(text).c_str());
    ota_push_error_event(0, "config json illegal");
    return false;
  }
  // Each new set is read into a fresh record: resources of an earlier one must not linger.
  files_.received_param() = CConfigParam();
  files_.json_to_config_param(text, files_.received_param());
  if (files_.received_param().miss_field) {
    LOGE(kTag, "process_new_config_param, param data is miss field, data:%s",
         redactedJson(text).c_str());
    ota_push_error_event(4, "config json miss field");
    return false;
  }
  if (!files_.save_new_param_to_tmp_file(text)) {
    LOGE(kTag, " save new param to tmp file failed, data:%s", redactedJson(text).c_str());
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(results_lock_);
    results_.clear();
    files_.generate_active_param_list(results_);
  }
  uint32_t fallback = files_.received_param().fallback;
  if (fallback == 1) {
    if (base_file_loaded_) {
      put_notify_param_update_msg(base_path_ + kParamFileName,
                                  files_.get_resource_path_vector(false, files_.base_param()), 1,
                                  1);
    } else {
      put_notify_param_update_msg("", {}, 1, 1);
    }
    return true;
  }
  if (fallback != 0) LOGE(kFileTag, "new config param error fallback:%d ", fallback);
  std::string list;
  files_.generate_downloads_file_list(list);
  if (!list.empty()) {
    LOGI(kTag, "download file json:%s", redactedJson(list).c_str());
    put_download_task_msg(list);
  } else {
    LOGI(kTag, "no need to add download task, only param update");
    put_notify_param_update_msg(
        user_param_path(), files_.get_resource_path_vector(true, files_.received_param()), 1, 1);
  }
  return true;
}

bool CUpgradeClientProcessWorker::rename_resources_all_or_nothing(
    const std::vector<std::string>& list) {
  // Every downloaded file must be there before any of them replaces its old copy.
  for (const std::string& path : list) {
    if (!file_exists(path + ".tmp")) {
      LOGE(kTag, "rename resource file vector error. file:%s", path.c_str());
      return false;
    }
  }
  return files_.rename_resource_file_vector(list);
}

bool CUpgradeClientProcessWorker::handle_notify(UpdateDelivery delivery) {
  LOGI(kTag, "process notify param update msg");
  if (callbacks_.on_ota_update_state == nullptr || callbacks_.on_ota_param_update == nullptr ||
      callbacks_.on_ota_resource_update == nullptr || callbacks_.on_ota_error_event == nullptr) {
    LOGE(kTag, "_ota_event_callback is null");
    return false;
  }
  const std::string& path = delivery.config_path;
  const std::vector<std::string>& list = delivery.resources;
  LOGI(kTag, "process notify param update msg resourece path:%s", list_text(list).c_str());
  bool in_config = config_path_.empty() || path.rfind(config_path_, 0) == 0;
  if (client_status_ == UPGRADE_CLIENT_STATUS_UNAVAILABLE ||
      !callbacks_.on_ota_update_state(1, user_data_)) {
    std::lock_guard<std::mutex> guard(cache_lock_);
    cached_update_ = delivery;
    cached_ = true;
    LOGW(kTag, "process notify param update, cache new param data, wait client status working");
    return true;
  }
  int32_t rename = delivery.rename_type;
  bool rename_failed = false;
  if (in_config && rename == 2) {
    // Resources first, all or nothing: the parameters are announced only with their files.
    if (!list.empty() && !rename_resources_all_or_nothing(list)) {
      LOGE(kTag, "rename resource file failed");
      rename_failed = true;
    } else if (!files_.rename_param_config_file()) {
      LOGE(kTag, "rename param config file failed");
      rename_failed = true;
    } else {
      notify_tekl_sdk_param_update(path);
      if (!list.empty()) notify_tekl_sdk_resource_update(list);
    }
    if (rename_failed) {
      files_.delete_param_config_tmp_file();
      std::lock_guard<std::mutex> guard(results_lock_);
      for (UpdaterResult& entry : results_) entry.result = 1;
    }
  } else if (rename == 1) {
    if (files_.rename_param_config_file()) {
      notify_tekl_sdk_param_update(path);
    } else {
      LOGE(kTag, "rename param config file failed");
    }
    if (!list.empty()) notify_tekl_sdk_resource_update(list);
  } else if (in_config || rename == 0) {
    notify_tekl_sdk_param_update(path);
    if (!list.empty()) notify_tekl_sdk_resource_update(list);
  } else {
    LOGE(kTag, "should not be here, rename type:%d", rename);
  }
  callbacks_.on_ota_update_state(0, user_data_);
  if (rename_failed) ota_push_error_event(6, "resource file rename failed");
  if (delivery.report == 1) {
    WorkerMessage report(MSG_REPORT_ACTIVE_PARAM);
    if (put_thread_message(kMessageSize, report.bytes)) {
      LOGI(kTag, "put_report_active_param_msg succeed");
    } else {
      LOGE(kTag, "put_report_active_param_msg failed");
    }
    if (files_.load_user_config_path()) {
      meta_md5_ = files_.user_param().md5;
      LOGI(kTag, "set_meta_param_md5: %s", meta_md5_.c_str());
      LOGI(kTag, "update new config md5:%s", meta_md5_.c_str());
    } else {
      LOGE(kTag, "reload local config param failed");
    }
  }
  return true;
}

void CUpgradeClientProcessWorker::notify_tekl_sdk_param_update(const std::string& path) {
  bool ok = callbacks_.on_ota_param_update(path.empty() ? nullptr : path.c_str(), path.empty(),
                                           user_data_);
  LOGI(kTag,
       ok ? "notify_tekl_sdk_param_update on ota param update success. config path:%s"
          : "notify_tekl_sdk_param_update on ota param update error. config path:%s",
       path.c_str());
}

void CUpgradeClientProcessWorker::notify_tekl_sdk_resource_update(
    const std::vector<std::string>& list) {
  for (const std::string& path : list) {
    if (!callbacks_.on_ota_resource_update(path.c_str(), user_data_)) {
      LOGE(kTag, "notify_tekl_sdk_resource_update on ota resource update error, resource file:%s",
           path.c_str());
      return;
    }
    LOGI(kTag, "notify_tekl_sdk_resource_update on ota resource update success, resource file:%s",
         path.c_str());
  }
}

void CUpgradeClientProcessWorker::ota_push_error_event(int code, const std::string& text) {
  if (callbacks_.on_ota_error_event == nullptr) {
    LOGE(kTag, "ota on_ota_error_event is null");
    return;
  }
  callbacks_.on_ota_error_event(code, text.c_str(), user_data_);
  LOGE(kTag, "ota error event:%d, desc:%s", code, text.c_str());
}

}  // namespace upgrade_client
