// The process-wide object behind the exported functions: it creates, starts, steers and stops
// the process worker and the timer thread.
#ifndef UPGRADECLIENT_UPGRADE_CLIENT_WRAPPER_H_
#define UPGRADECLIENT_UPGRADE_CLIENT_WRAPPER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "upgradeclient/api/upgrade_client.h"
#include "upgradeclient/task_manager.h"

namespace upgrade_client {

// 1 while the client is initialised and started.
extern std::atomic<int> ota_init_flag;

class UpgradeClientWrapper {
 public:
  bool initial(const MetaParam& meta, const SdkUserInfo& user, const std::string& urls,
               const std::string& config_directory, const std::string& base_directory,
               uint32_t interval_ms, const ota_event_callback& callbacks, void* user_data);
  bool start();
  bool stop();
  int destroy();
  void set_upgrade_client_status(int status);
  void set_ota_server_url(const std::string& urls);
  void ota_do_actions(unsigned action, const char* text);
  // From download threads; never reaches a worker that is being deleted.
  void ota_download_result_notify(const std::string& path, uint32_t result);

  // The object-storage access of the downloads; by default from the environment variables
  // UPGRADE_CLIENT_OBX_ACCESS_KEY, UPGRADE_CLIENT_OBX_SECRET_KEY and UPGRADE_CLIENT_OBX_ENDPOINT.
  static void set_download_settings(std::shared_ptr<const DownloadSettings> settings);
};

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_UPGRADE_CLIENT_WRAPPER_H_
