// The update client's store on disk: the base copy of the parameter file and resources that
// ships with the host, the user copy in the configuration directory, comparisons of a newly
// received parameter set with the one in force, and the device identifier. Files are replaced
// through a ".tmp" copy that is synced and renamed over the old one, so a crash leaves either
// the old or the new file, never none.
#ifndef UPGRADECLIENT_CONFIGURE_FILE_H_
#define UPGRADECLIENT_CONFIGURE_FILE_H_

#include <atomic>
#include <string>
#include <vector>

#include "upgradeclient/config_param.h"

namespace upgrade_client {

struct UpdaterResult {
  std::string key;
  int32_t result = 0;
};

extern const char kParamFileName[];   // "tekl_sdk_all_param.json"
extern const char kDeviceFileName[];  // "rtc_config.ini"

// Writes the bytes to `path` + ".tmp", syncs it and renames it over `path`.
bool write_file_replacing(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);

class CConfigureFile {
 public:
  void set_config_path(const std::string& directory);
  void set_base_path(const std::string& directory);
  const std::string& config_path() const { return config_path_; }
  const std::string& base_path() const { return base_path_; }
  bool create_directory(const std::string& directory);

  std::string get_user_device_id();
  bool get_local_device_id(std::string& id);
  std::string generate_local_device_id(const std::string& ini_path);

  bool load_base_config_path();
  bool load_user_config_path();
  std::string get_config_file_content(const std::string& path);
  bool check_config_param_is_legal(const std::string& json);
  // The record's `complete` mark after reading.
  bool json_to_config_param(const std::string& json, CConfigParam& record);
  bool check_config_fallback_required();
  bool save_new_param_to_tmp_file(const std::string& json);
  std::vector<std::string> get_resource_path_vector(bool user_mode, const CConfigParam& record);
  void generate_active_param_list(std::vector<UpdaterResult>& list);
  void push_active_param(std::vector<UpdaterResult>& list, const std::string& key);
  // Leave `out` unchanged when nothing is listed.
  void generate_downloads_file_list(std::string& out);
  void generate_need_redownloads_file_list(std::string& out);
  bool file_md5_is_equal_target(const std::string& path, const std::string& md5);
  bool rename_param_config_file();
  bool rename_resource_file(const std::string& path);
  bool rename_resource_file_vector(const std::vector<std::string>& paths);
  bool delete_param_config_tmp_file();

  CConfigParam& base_param() { return base_param_; }
  CConfigParam& user_param() { return user_param_; }
  CConfigParam& received_param() { return received_param_; }
  bool user_loaded() const { return user_loaded_; }
  bool base_loaded() const { return base_loaded_; }

 private:
  bool load_config(bool base);

  std::string config_path_;
  std::string base_path_;
  std::atomic<bool> user_loaded_{false};
  std::atomic<bool> base_loaded_{false};
  CConfigParam base_param_;
  CConfigParam user_param_;
  CConfigParam received_param_;
};

// The download-list JSON of the resources: {"resource_param":[{"file_md5":…,"file_name":…,
// "file_url":…},…]} with the resource names as "file_name".
std::string download_list_json(const std::vector<const ResourceParam*>& resources);

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_CONFIGURE_FILE_H_
