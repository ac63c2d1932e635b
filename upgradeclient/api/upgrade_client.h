/* The update client's exported interface: start, steer and stop the client that keeps the
   media engine's parameter file and resource files up to date, and install its log sink.

   Return codes of the functions that return an int: 0 success, -4 the log sink cannot be
   created, -5 the client cannot be created, initialised or started (also for an interval of
   0 seconds or less, or above 2,147,483), -10 the client is already initialised.

   The four event callbacks run on the client's worker thread; the log callback runs on
   whichever thread logs. */
#ifndef UPGRADECLIENT_API_UPGRADE_CLIENT_H_
#define UPGRADECLIENT_API_UPGRADE_CLIENT_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UPGRADE_CLIENT_EXPORT __attribute__((visibility("default")))

typedef struct MetaParam {
  uint32_t pid;
  char platform_type[32];
  char md5[64];
  char sdk_version[32];
  /* The last five are filled by the client; what the host puts there is ignored. */
  char cpu_manufacture[128];
  char gpu_manufacture[128];
  char device_model[128];
  char os_version[128];
  char cpu_arch[128];
} MetaParam;

typedef struct SdkUserInfo {
  char userid[32];
  char usernumber[32];
  char username[32];
  int32_t user_attribute;
} SdkUserInfo;

typedef struct ota_event_callback {
  /* Phase 1 before an update is delivered (false keeps it until the status is working
     again), phase 0 after it. */
  bool (*on_ota_update_state)(int phase, void* user);
  bool (*on_ota_param_update)(const char* config_path, bool empty, void* user);
  /* False stops the delivery of the remaining files. */
  bool (*on_ota_resource_update)(const char* resource_path, void* user);
  void (*on_ota_error_event)(int code, const char* text, void* user);
} ota_event_callback;

typedef enum upgrade_client_status {
  UPGRADE_CLIENT_STATUS_WORKING = 0,
  UPGRADE_CLIENT_STATUS_UNAVAILABLE = 1,
} upgrade_client_status;

typedef enum upgrade_client_action {
  UPGRADE_CLIENT_ACTION_REQUEST_PARAM = 0,
  UPGRADE_CLIENT_ACTION_NONE = 1,
  UPGRADE_CLIENT_ACTION_DOWNLOAD = 2,
  UPGRADE_CLIENT_ACTION_SET_STATUS = 3,
} upgrade_client_action;

typedef void (*ota_log_callback)(int level, const char* tag, const char* text, void* user);

UPGRADE_CLIENT_EXPORT int upgrade_client_init(MetaParam meta, SdkUserInfo user,
                                              const char* server_addresses,
                                              const char* config_directory,
                                              const char* base_directory, int interval_seconds,
                                              ota_event_callback callbacks, void* user_data);
UPGRADE_CLIENT_EXPORT void upgrade_client_destroy(void);
UPGRADE_CLIENT_EXPORT void upgrade_client_change_status(upgrade_client_status status);
UPGRADE_CLIENT_EXPORT void upgrade_client_set_server_url(const char* server_addresses);
UPGRADE_CLIENT_EXPORT void upgrade_client_do_action(upgrade_client_action action, const char* text);
UPGRADE_CLIENT_EXPORT int ota_sdk_set_log_callback(ota_log_callback callback, int level,
                                                   void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* UPGRADECLIENT_API_UPGRADE_CLIENT_H_ */
