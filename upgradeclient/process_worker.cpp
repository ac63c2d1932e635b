#include "upgradeclient/process_worker.h"

#include <cinttypes>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>

#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/system_info.h"
#include "upgradeclient/base/time_util.h"
#include "upgradeclient/dsu_msg.h"
#include "upgradeclient/message_overtime_checker.h"
#include "upgradeclient/net_adapter.h"
#include "upgradeclient/otacomm.pb.h"

namespace upgrade_client {

namespace {

constexpr char kTag[] = "UpgradeClientWorker";
using nlohmann::json;
using rodezi_tekl::comm_base::CBaseThread;

// Offsets of the fields the worker reads and writes (see worker_message.h for the block).
constexpr int kActionOffset = 8;
constexpr int kStatusOffset = 12;
constexpr int kActionTextOffset = 16;
constexpr int kOwnedFlagOffset = 12;  // action 2 put by the worker itself: 1, list behind a pointer
constexpr int kOwnedPointerOffset = 16;

std::string cut(const char* text, size_t room) { return std::string(text, strnlen(text, room)); }

}  // namespace

CUpgradeClientProcessWorker* CUpgradeClientProcessWorker::_s_instance = nullptr;

bool CUpgradeClientProcessWorker::create_instance() {
  if (_s_instance != nullptr) return true;
  _s_instance = new (std::nothrow) CUpgradeClientProcessWorker();
  return _s_instance != nullptr;
}

void CUpgradeClientProcessWorker::destroy_instance() {
  CUpgradeClientProcessWorker* worker = _s_instance;
  if (worker == nullptr) return;
  worker->stop();
  _s_instance = nullptr;
  delete worker;
}

CUpgradeClientProcessWorker::CUpgradeClientProcessWorker() : CThreadMSGQueue(kQueueId, kQueueSize) {
  CMessageOvertimeChecker::create_instance(64252, kQueueSize);
  CMessageOvertimeChecker* checker = CMessageOvertimeChecker::instance();
  if (checker == nullptr || !checker->init()) {
    LOGE(kTag, "MessageOvertimeChecker init failed");
  } else {
    checker->set_target(this);
  }
}

CUpgradeClientProcessWorker::~CUpgradeClientProcessWorker() {
  stop();
  // Downloads are over (the task manager joined them) before anything they report into goes.
  tasks_.stop();
  thread_.reset();
  CMessageOvertimeChecker::destroy_instance();
  net_.reset();
}

bool CUpgradeClientProcessWorker::initialize(const MetaParam& meta, const SdkUserInfo& user,
                                             const std::string& urls,
                                             const std::string& config_directory,
                                             const std::string& base_directory,
                                             const ota_event_callback& callbacks, void* user_data) {
  int state = state_.load();
  if (state == 1 || state == 2) {
    LOGW(kTag, "upgrade client process worker has already been initialized. state:%d", state);
    return true;
  }
  if (!init_thread_queue()) {
    LOGE(kTag, "initialize upgrade client process worker message queue failed");
    return false;
  }
  meta_ = meta;
  userid_ = cut(user.userid, sizeof user.userid);
  usernumber_ = cut(user.usernumber, sizeof user.usernumber);
  username_ = cut(user.username, sizeof user.username);
  pid_ = meta.pid;
  meta_md5_ = cut(meta.md5, sizeof meta.md5);
  user_attribute_ = user.user_attribute;
  {
    std::lock_guard<std::mutex> guard(urls_mutex_);
    server_urls_ = urls;
  }
  callbacks_ = callbacks;
  user_data_ = user_data;
  sequence_ = 0;
  files_.set_config_path(config_directory);
  files_.set_base_path(base_directory);
  config_path_ = files_.config_path();
  base_path_ = files_.base_path();
  {
    std::lock_guard<std::mutex> guard(cache_lock_);
    cached_ = false;
    cached_update_ = UpdateDelivery();
  }
  net_ = std::make_unique<CNetAdapterManager>(urls, this);
  deviceid_ = files_.get_user_device_id();
  auto fill = [](char* field, const std::string& value) {
    std::snprintf(field, 128, "%s", value.substr(0, 127).c_str());
  };
  namespace base = rodezi_tekl::comm_base;
  fill(meta_.cpu_manufacture, base::get_cpu_manufacture());
  fill(meta_.gpu_manufacture, base::get_gpu_manufacture());
  fill(meta_.device_model, base::get_hardware_name());
  fill(meta_.os_version, base::get_operating_system_version());
  fill(meta_.cpu_arch, base::get_operating_system_architecture());
  LOGI(kTag,
       "system meta info cpu_manufacture:%s, gpu_manufacture:%s device_model:%s, os_version:%s, "
       "cpu_arch:%s",
       meta_.cpu_manufacture, meta_.gpu_manufacture, meta_.device_model, meta_.os_version,
       meta_.cpu_arch);
  state_ = 0;
  LOGI(kTag,
       "initialize upgrade client process worker done. pid:%d, platformtype:%s, userid:%s, "
       "usernumber:%s, username:%s, deviceid:%s, sdk_version:%s",
       static_cast<int>(pid_), cut(meta_.platform_type, 32).c_str(), userid_.c_str(),
       usernumber_.c_str(), username_.c_str(), deviceid_.c_str(),
       cut(meta_.sdk_version, 32).c_str());
  return true;
}

bool CUpgradeClientProcessWorker::start() {
  int previous = state_.load();
  if (previous == 1) {
    LOGW(kTag, "upgrade client process worker has already been started. state:%d", previous);
    return true;
  }
  state_ = 1;
  CMessageOvertimeChecker* checker = CMessageOvertimeChecker::instance();
  if (checker == nullptr || !checker->start()) {
    LOGE(kTag, "MessageOvertimeChecker start failed");
    state_ = previous;
    return false;
  }
  if (!thread_) {
    thread_.reset(CBaseThread::create(&CUpgradeClientProcessWorker::thread_function, this, 0,
                                      "UpgradeClientWorker"));
    if (!thread_) {
      LOGE(kTag, "create upgrade client worker thread failed");
      state_ = previous;
      return false;
    }
  }
  if (!thread_->start()) {
    LOGE(kTag, "start worker thread failed");
    state_ = previous;
    return false;
  }
  tasks_.start();
  LOGI(kTag, "start upgrade client process worker done");
  return true;
}

bool CUpgradeClientProcessWorker::stop() {
  int32_t expected = 1;
  if (!state_.compare_exchange_strong(expected, 2)) {
    LOGW(kTag, "upgrade client process worker has already been stopped. state:%d", expected);
    return true;
  }
  if (CMessageOvertimeChecker* checker = CMessageOvertimeChecker::instance()) checker->stop();
  // Downloads end before the queue they report into closes.
  tasks_.stop();
  bool stopped = !thread_ || thread_->stop();
  if (stopped) release_pending();
  quit_thread_queue();
  if (!stopped) {
    LOGE(kTag, "upgrade client stop worker thread failed");
    return false;
  }
  LOGI(kTag, "upgrade client stop process worker done");
  return true;
}

void CUpgradeClientProcessWorker::release_pending() {
  // Messages nobody will handle still own their blocks.
  auto message = std::make_unique<WorkerMessage>();
  while (get_thread_message(kMessageSize, message->bytes, 0)) {
    switch (message->type()) {
      case MSG_TRANSPORT:
        delete[] static_cast<unsigned char*>(message->get_pointer(16));
        break;
      case MSG_NEW_PARAM:
        delete static_cast<std::string*>(message->get_pointer(8));
        break;
      case MSG_NOTIFY_PARAM_UPDATE:
        delete static_cast<UpdateDelivery*>(message->get_pointer(16));
        break;
      case MSG_CLIENT_ACTION:
        if (message->get_int(kActionOffset) == UPGRADE_CLIENT_ACTION_DOWNLOAD &&
            message->get_int(kOwnedFlagOffset) == 1) {
          delete static_cast<std::string*>(message->get_pointer(kOwnedPointerOffset));
        }
        break;
      default:
        break;
    }
  }
}

void CUpgradeClientProcessWorker::update_ota_server_url(const std::string& urls) {
  {
    std::lock_guard<std::mutex> guard(urls_mutex_);
    if (urls == server_urls_) {
      LOGW(kTag, "new url is equal old url");
      return;
    }
    server_urls_ = urls;
  }
  if (net_) net_->update_server_url(urls);
  LOGI(kTag, "upgrade client process worker update ota server url success, %s", urls.c_str());
}

bool CUpgradeClientProcessWorker::thread_function(void* self) {
  static_cast<CUpgradeClientProcessWorker*>(self)->loop();
  return false;
}

std::string CUpgradeClientProcessWorker::user_param_path() const {
  return config_path_ + kParamFileName;
}

void CUpgradeClientProcessWorker::loop() {
  LOGI(kTag, "upgrade client worker thread entry! thread id:%u", CBaseThread::get_thread_id());
  // A reading that throws is a failed reading: the worker must still serve its queue.
  const auto load = [](const char* which, auto&& read) {
    try {
      return read();
    } catch (const std::exception& error) {
      LOGE(kTag, "load %s config file failed: %s", which, error.what());
    } catch (...) {
      LOGE(kTag, "load %s config file failed: unknown error", which);
    }
    return false;
  };
  base_file_loaded_ = load("base", [this] { return files_.load_base_config_path(); });
  if (load("user", [this] { return files_.load_user_config_path(); })) {
    meta_md5_ = files_.user_param().md5;
    LOGI(kTag, "set_meta_param_md5: %s", meta_md5_.c_str());
    if (files_.check_config_fallback_required()) {
      LOGI(kTag, "first load config param, need fallback");
      user_config_valid_ = false;
    } else {
      LOGI(kTag, "first load config param success");
      user_config_valid_ = true;
    }
  } else {
    LOGI(kTag, "first load config param, not exists");
    user_config_valid_ = false;
  }
  auto message = std::make_unique<WorkerMessage>();
  while (state_ == 1) {
    if (!get_thread_message(kMessageSize, message->bytes, 100)) continue;
    handle(*message);
  }
}

void CUpgradeClientProcessWorker::put_message(WorkerMessage& message, const char* failure) {
  if (!put_thread_message(kMessageSize, message.bytes) && failure != nullptr)
    LOGE(kTag, "%s", failure);
}

void CUpgradeClientProcessWorker::handle(WorkerMessage& message) {
  int32_t type = message.type();
  bool ok = false;
  // One message's failure, whatever throws inside it, is that message's failure: the worker
  // goes on with the next one. The handlers own what the message carries, so nothing leaks.
  try {
    ok = dispatch(message);
  } catch (const std::exception& error) {
    LOGE(kTag, "upgrade client process worker message type: %d failed: %s", type, error.what());
  } catch (...) {
    LOGE(kTag, "upgrade client process worker message type: %d failed: unknown error", type);
  }
  if (ok) {
    LOGI(kTag, "upgrade client process worker message success type: %d", type);
  } else {
    LOGE(kTag, "upgrade client process worker message error type: %d", type);
  }
}

bool CUpgradeClientProcessWorker::dispatch(WorkerMessage& message) {
  int32_t type = message.type();
  bool ok = true;
  switch (type) {
    case MSG_CLIENT_ACTION:
      ok = handle_action(message);
      break;
    case MSG_TRANSPORT:
      ok = handle_transport(message);
      break;
    case MSG_TIMER_EVENT:
      ok = handle_timer(message);
      break;
    case MSG_TIMEOUT:
      handle_timeout(message);
      break;
    case MSG_DOWNLOAD_RESULT:
      handle_download_result(message);
      break;
    case MSG_NEW_PARAM: {
      std::unique_ptr<std::string> json(static_cast<std::string*>(message.get_pointer(8)));
      ok = json && handle_new_param(*json);
      break;
    }
    case MSG_NOTIFY_PARAM_UPDATE: {
      std::unique_ptr<UpdateDelivery> delivery(
          static_cast<UpdateDelivery*>(message.get_pointer(16)));
      ok = delivery && handle_notify(std::move(*delivery));
      break;
    }
    case MSG_REPORT_ACTIVE_PARAM:
      ok = handle_report_active();
      break;
    default:
      LOGE(kTag, "work loop error, didn't support this msgType:%d", type);
      ok = false;
  }
  return ok;
}

bool CUpgradeClientProcessWorker::handle_action(const WorkerMessage& message) {
  int32_t action = message.get_int(kActionOffset);
  std::unique_ptr<std::string> owned;
  if (action == UPGRADE_CLIENT_ACTION_DOWNLOAD && message.get_int(kOwnedFlagOffset) == 1) {
    owned.reset(static_cast<std::string*>(message.get_pointer(kOwnedPointerOffset)));
  }
  if (state_ != 1) {
    LOGE(kTag, "upgrade client process worker not run. process_upgrade_client_message failed");
    return false;
  }
  switch (action) {
    case UPGRADE_CLIENT_ACTION_REQUEST_PARAM:
      send_param_download_request();
      break;
    case UPGRADE_CLIENT_ACTION_NONE:
      break;
    case UPGRADE_CLIENT_ACTION_DOWNLOAD:
      add_download_tasks(
          owned ? *owned : message.get_text(kActionTextOffset, kMessageSize - kActionTextOffset));
      break;
    case UPGRADE_CLIENT_ACTION_SET_STATUS:
      change_status(message.get_int(kStatusOffset));
      break;
    default:
      LOGE(kTag, "process_upgrade_client_message error, not support client action:%d", action);
  }
  return true;
}

bool CUpgradeClientProcessWorker::handle_transport(const WorkerMessage& message) {
  std::unique_ptr<unsigned char[]> block(static_cast<unsigned char*>(message.get_pointer(16)));
  int32_t length = message.get_int(24);
  int32_t event = message.get_int(8);
  if (state_ != 1) {
    LOGE(kTag, "upgrade client process worker not run. process_transport_message failed");
    return false;
  }
  if (event == TRANSPORT_DATA) {
    handle_received(reinterpret_cast<const char*>(block.get()), length);
    return true;
  }
  if (event == TRANSPORT_CONNECTED || event == TRANSPORT_CLOSED) {
    uint32_t code = 0;
    if (block && length == 4) std::memcpy(&code, block.get(), 4);
    LOGI(kTag,
         event == TRANSPORT_CONNECTED
             ? "process_transport_connectted_message, error code:%d, net type:%d,"
             : "process_transport_disconnect_message, error code:%d, net type:%d,",
         static_cast<int>(code), message.get_int(12));
    LOGI(kTag, "process_transport_message success, event:%d", event);
    return true;
  }
  LOGE(kTag, "process_transport_message failed, event:%d", event);
  return true;
}

void CUpgradeClientProcessWorker::delete_checker_entry(int32_t msg_type, uint32_t sequence,
                                                       const char* what) {
  CMessageOvertimeChecker* checker = CMessageOvertimeChecker::instance();
  bool ok =
      checker != nullptr && checker->send_message_to_checker(MSG_CHECKER, CHECKER_DELETE, msg_type,
                                                             0, 0, sequence, nullptr, 0);
  LOGI(kTag,
       ok ? "%s, delete packet to message checker success."
          : "%s, delete packet to message checker error.",
       what);
}

void CUpgradeClientProcessWorker::handle_received(const char* data, int length) {
  CDsuMsg envelope(data, length);
  if (envelope.payload() == nullptr) {
    LOGE(kTag, "process_transport_receive_message failed");
    LOGE(kTag, "process_transport_message failed, event:%d", 0);
    return;
  }
  if (envelope.userid != userid_) {
    LOGE(kTag, "process_transport_receive_message failed, _userid:%s, receive userid:%s",
         userid_.c_str(), envelope.userid.c_str());
    LOGE(kTag, "process_transport_message failed, event:%d", 0);
    return;
  }
  const void* payload = envelope.payload();
  int payload_length = static_cast<int>(envelope.payload_length());
  switch (envelope.msg_type) {
    case otacomm::PARAM_DOWNLOAD_RESPONSE: {
      otacomm::ParamDownLoadResponse response;
      if (!response.ParseFromArray(payload, payload_length)) {
        LOGE(kTag, "process_param_download_resp failed, parse packet failed");
        break;
      }
      delete_checker_entry(otacomm::PARAM_DOWNLOAD_REQUEST, envelope.sequence,
                           "process_param_download_resp");
      LOGI(
          kTag,
          response.error_code() == 0
              ? "process_param_download_resp, param download resp success code:%d, error message:%s"
              : "process_param_download_resp, param download resp error code:%d, error message:%s",
          static_cast<int>(response.error_code()), response.message().c_str());
      if (response.has_param()) {
        if (response.param().empty()) {
          LOGI(kTag, "paramDownloadResp new param is empty");
        } else {
          initial_notify_done_ = true;
          LOGI(kTag, put_new_param_msg(response.param()) ? "put_new_param_msg succeed"
                                                         : "put_new_param_msg failed");
        }
        break;
      }
      LOGI(kTag, "paramDownloadResp no new param");
      if (!initial_notify_done_ && user_config_valid_) {
        initial_notify_done_ = true;
        if (!check_download_again_resoure_file()) {
          put_notify_param_update_msg(
              user_param_path(), files_.get_resource_path_vector(true, files_.user_param()), 0, 0);
        }
      } else if (!files_.check_config_fallback_required()) {
        check_download_again_resoure_file();
      }
      net_->close_net_adapter();
      break;
    }
    case otacomm::PARAM_ACTIVE_RESPONSE: {
      otacomm::ParamActiveResponse response;
      if (!response.ParseFromArray(payload, payload_length)) {
        LOGE(kTag, "process_param_active_resp failed, parse packet failed");
        break;
      }
      if (response.error_code() == 0) {
        LOGI(kTag, "process_param_active_resp success. error code:%d", 0);
      } else {
        LOGE(kTag, "process_param_active_resp failed. error code:%d",
             static_cast<int>(response.error_code()));
      }
      delete_checker_entry(otacomm::PARAM_ACTIVE_REQUEST, envelope.sequence,
                           "process_param_active_resp");
      net_->close_net_adapter();
      break;
    }
    case otacomm::MSG_TYPE_SIX:
      break;
    default:
      LOGE(kTag, "process_transport_receive_message error, not support MsgType:%d",
           envelope.msg_type);
  }
  LOGI(kTag, "process_transport_message success, event:%d", 0);
}

bool CUpgradeClientProcessWorker::handle_timer(const WorkerMessage& message) {
  if (state_ != 1) {
    LOGE(kTag, "upgrade client process worker not run. process_timer_event_message failed");
    return false;
  }
  int32_t event = message.get_int(8);
  if (event != 0) {
    LOGE(kTag, "process_timer_event_message error, not support timerEvent:%d", event);
    return true;
  }
  if (send_param_download_request()) {
    LOGI(kTag, "process timer event UPGRADE success");
  } else {
    LOGE(kTag, "process timer event UPGRADE failed");
  }
  return true;
}

bool CUpgradeClientProcessWorker::send_param_download_request() {
  if (client_status_ == UPGRADE_CLIENT_STATUS_UNAVAILABLE) {
    LOGE(kTag, "send_param_download_request failed, upgrade client status is UNAVAILABLE");
    return false;
  }
  if (!net_->ready()) {
    net_->init_net_adapter(NETADAPTER_QUIC);
    LOGI(kTag, "send_param_download_request init net adapter");
  }
  otacomm::ParamDownLoadRequst request;
  otacomm::MetaParam* meta = request.mutable_m_param();
  meta->set_md5(meta_md5_);
  meta->set_pid(pid_);
  meta->set_sdk_version(cut(meta_.sdk_version, sizeof meta_.sdk_version));
  meta->set_platform_type(cut(meta_.platform_type, sizeof meta_.platform_type));
  meta->set_cpu_manufacture(meta_.cpu_manufacture);
  meta->set_gpu_manufacture(meta_.gpu_manufacture);
  meta->set_device_model(meta_.device_model);
  meta->set_os_version(meta_.os_version);
  meta->set_cpu_arch(meta_.cpu_arch);
  request.set_timestamp(static_cast<uint32_t>(get_current_time_second()));
  std::string bytes;
  if (!request.SerializeToString(&bytes)) {
    LOGE(kTag, "send_param_download_request failed, SerializeToString error");
    return false;
  }
  uint32_t sequence = sequence_.load();
  if (send_request(bytes, sequence, otacomm::PARAM_DOWNLOAD_REQUEST)) {
    LOGI(kTag,
         "send_param_download_request success, meta info >> username:%s, md5:%s, pid:%d, "
         "sdk_version:%s, platform type:%s, cpu_manufacture:%s, gpu_manufacture:%s, "
         "device_model:%s, os_version:%s, cpu_arch:%s",
         username_.c_str(), meta_md5_.c_str(), static_cast<int>(pid_), meta->sdk_version().c_str(),
         meta->platform_type().c_str(), meta_.cpu_manufacture, meta_.gpu_manufacture,
         meta_.device_model, meta_.os_version, meta_.cpu_arch);
  } else {
    LOGE(kTag, "send_param_download_request failed, send packet error");
  }
  watch_request(bytes, sequence, otacomm::PARAM_DOWNLOAD_REQUEST, "send_param_download_request");
  ++sequence_;
  return true;
}

void CUpgradeClientProcessWorker::handle_timeout(const WorkerMessage& message) {
  int32_t msg_type = message.get_int(12);
  uint32_t sequence = message.get_uint(16);
  int32_t remaining = message.get_int(24);
  int32_t length = message.get_int(32);
  if (length < 0 || length > kRequestRoom) length = 0;
  if (remaining == 2) net_->try_quic_next_url();
  const char* data = reinterpret_cast<const char*>(message.bytes + 36);
  std::string bytes;
  const char* what = nullptr;
  // The stored request goes out again with a fresh send time.
  auto restamp = [&](auto request) {
    if (!request.ParseFromArray(data, length)) {
      LOGE(kTag, "%s failed, parse from array error", what);
      return false;
    }
    request.set_timestamp(static_cast<uint32_t>(get_current_time_second()));
    if (!request.SerializeToString(&bytes)) {
      LOGE(kTag, "%s failed, SerializeToString error", what);
      return false;
    }
    return true;
  };
  if (msg_type == otacomm::PARAM_ACTIVE_REQUEST) {
    what = "process_param_active_timeout";
    if (!restamp(otacomm::ParamActiveRequst())) return;
  } else if (msg_type == otacomm::PARAM_DOWNLOAD_REQUEST) {
    what = "process_param_download_timeout";
    if (!restamp(otacomm::ParamDownLoadRequst())) return;
  } else {
    LOGE(kTag, "process_timeout_message failed, msgType:%d", msg_type);
    return;
  }
  if (send_request(bytes, sequence, msg_type)) {
    LOGI(kTag, "%s send packet success", what);
  } else {
    LOGE(kTag, "%s failed, send packet error", what);
  }
}

bool CUpgradeClientProcessWorker::send_request(const std::string& bytes, uint32_t sequence,
                                               int32_t msg_type) {
  return net_->send_packet_by_net_adapter(bytes.data(), static_cast<int>(bytes.size()), sequence,
                                          userid_, usernumber_, username_, deviceid_, pid_,
                                          user_attribute_, msg_type);
}

void CUpgradeClientProcessWorker::watch_request(const std::string& bytes, uint32_t sequence,
                                                int32_t msg_type, const char* what) {
  // Watched whether or not the send went out: the checker's resends cover both.
  CMessageOvertimeChecker* checker = CMessageOvertimeChecker::instance();
  if (checker != nullptr && checker->send_message_to_checker(
                                MSG_CHECKER, CHECKER_INSERT, msg_type, kResends, kResendInterval,
                                sequence, bytes.data(), static_cast<int>(bytes.size()))) {
    LOGI(kTag, "%s success, insert packet to message checker", what);
  } else {
    LOGE(kTag, "%s failed, insert packet to message checker error.", what);
  }
}

bool CUpgradeClientProcessWorker::handle_report_active() {
  std::vector<UpdaterResult> results;
  {
    std::lock_guard<std::mutex> guard(results_lock_);
    results = results_;
  }
  if (results.empty()) {
    LOGW(kTag, "process_active_params_message, result vector is empty");
    return true;
  }
  otacomm::ParamActiveRequst request;
  request.set_timestamp(static_cast<uint32_t>(get_current_time_second()));
  for (const UpdaterResult& result : results) {
    otacomm::UpdaterRes* entry = request.add_updater_res();
    entry->set_name(result.key);
    entry->set_result(static_cast<uint32_t>(result.result));
  }
  std::string bytes;
  if (!request.SerializeToString(&bytes)) {
    LOGE(kTag, "send_param_active_request failed, SerializeToString error");
    return false;
  }
  uint32_t sequence = sequence_.load();
  if (!net_->ready()) net_->init_net_adapter(NETADAPTER_QUIC);
  if (!send_request(bytes, sequence, otacomm::PARAM_ACTIVE_REQUEST)) {
    LOGE(kTag, "send_param_active_request failed, send packet error");
  }
  watch_request(bytes, sequence, otacomm::PARAM_ACTIVE_REQUEST, "send_param_active_request");
  ++sequence_;
  return true;
}

}  // namespace upgrade_client
