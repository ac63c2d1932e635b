// The exported functions. Each holds one process-wide lock for its whole run; nothing throws
// across this boundary.
#include <climits>
#include <mutex>

#include "upgradeclient/api/upgrade_client.h"
#include "upgradeclient/base/debug.h"
#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/singleton.h"
#include "upgradeclient/upgrade_client_wrapper.h"

namespace {

constexpr char kTag[] = "UpgradeClientWrapper";
std::mutex api_mutex;

using upgrade_client::LOGE;
using upgrade_client::LOGI;
using upgrade_client::ota_init_flag;
using upgrade_client::UpgradeClientWrapper;
using Wrapper = rodezi_tekl::comm_base::Singleton<UpgradeClientWrapper>;

template <typename F>
void guarded(F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    LOGE(kTag, "unexpected error: %s", e.what());
  } catch (...) {
    LOGE(kTag, "unexpected error");
  }
}

bool initialised_or_log() {
  if (ota_init_flag == 1) return true;
  LOGE(kTag, "upgrade client not init, please init");
  return false;
}

}  // namespace

extern "C" {

int upgrade_client_init(MetaParam meta, SdkUserInfo user, const char* server_addresses,
                        const char* config_directory, const char* base_directory,
                        int interval_seconds, ota_event_callback callbacks, void* user_data) {
  int rc = -5;
  guarded([&] {
    std::lock_guard<std::mutex> guard(api_mutex);
    if (ota_init_flag == 1) {
      rc = -10;
      return;
    }
    LOGI(kTag, "will start upgrade client version: %s-%s", "V0.1.6", "b37270b");
    // A period of 0 or less, or one whose milliseconds overflow, is refused before anything
    // is created.
    if (interval_seconds <= 0 || interval_seconds > INT_MAX / 1000) {
      LOGE(kTag, "upgrade client interval illegal:%d", interval_seconds);
      return;
    }
    UpgradeClientWrapper* wrapper = Wrapper::create_instance();
    if (wrapper == nullptr) {
      LOGE(kTag, "create upgrade client wrapper failed");
      return;
    }
    // The structures' texts must end inside their arrays.
    meta.platform_type[sizeof meta.platform_type - 1] = 0;
    meta.md5[sizeof meta.md5 - 1] = 0;
    meta.sdk_version[sizeof meta.sdk_version - 1] = 0;
    user.userid[sizeof user.userid - 1] = 0;
    user.usernumber[sizeof user.usernumber - 1] = 0;
    user.username[sizeof user.username - 1] = 0;
    bool ok = wrapper->initial(
        meta, user, server_addresses ? server_addresses : "",
        config_directory ? config_directory : "", base_directory ? base_directory : "",
        static_cast<uint32_t>(interval_seconds) * 1000u, callbacks, user_data);
    if (ok && !wrapper->start()) ok = false;
    if (!ok) {
      LOGE(kTag, "upgrade client wrapper initial failed");
      // Nothing of a failed start stays behind: the next init starts clean.
      wrapper->destroy();
      Wrapper::release_instance();
      return;
    }
    ota_init_flag = 1;
    LOGI(kTag, "upgrade client init succeeded");
    wrapper->ota_do_actions(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
    rc = 0;
  });
  return rc;
}

void upgrade_client_destroy(void) {
  guarded([] {
    std::lock_guard<std::mutex> guard(api_mutex);
    if (!initialised_or_log()) return;
    ota_init_flag = 0;
    LOGI(kTag, "upgrade_client_destroy");
    if (UpgradeClientWrapper* wrapper = Wrapper::instance()) wrapper->destroy();
    Wrapper::release_instance();
  });
}

void upgrade_client_change_status(upgrade_client_status status) {
  guarded([&] {
    std::lock_guard<std::mutex> guard(api_mutex);
    if (!initialised_or_log()) return;
    LOGI(kTag, "upgrade_client_change_status, state:%d", static_cast<int>(status));
    Wrapper::instance()->set_upgrade_client_status(static_cast<int>(status));
  });
}

void upgrade_client_set_server_url(const char* server_addresses) {
  guarded([&] {
    std::lock_guard<std::mutex> guard(api_mutex);
    if (!initialised_or_log()) return;
    const char* urls = server_addresses ? server_addresses : "";
    LOGI(kTag, "upgrade_client_set_server_url, %s", urls);
    Wrapper::instance()->set_ota_server_url(urls);
  });
}

void upgrade_client_do_action(upgrade_client_action action, const char* text) {
  guarded([&] {
    std::lock_guard<std::mutex> guard(api_mutex);
    if (!initialised_or_log()) return;
    LOGI(kTag, "upgrade_client_do_action, action:%d", static_cast<int>(action));
    Wrapper::instance()->ota_do_actions(static_cast<unsigned>(action), text);
  });
}

int ota_sdk_set_log_callback(ota_log_callback callback, int level, void* user_data) {
  int rc = -4;
  guarded([&] {
    using rodezi_tekl::comm_base::CDebug;
    CDebug::destroy();
    if (CDebug::create(level, nullptr, nullptr, nullptr, false) == nullptr) return;
    if (callback != nullptr) CDebug::set_callback(callback, user_data);
    rc = 0;
  });
  return rc;
}

}  // extern "C"
