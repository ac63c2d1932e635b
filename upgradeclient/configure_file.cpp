/*
 * Keeps three parameter sets: the base and user sets are read from disk by `load_config`, and the
 * received one is reached by the caller through `received_param()`. The two directories must be
 * set first, since every path is made by joining a name to them. A received set is compared with
 * the one in force to list the changed keys and the resources to fetch. Its text goes to a ".tmp"
 * file, and the rename methods then put it and the downloaded resources in place. None of the
 * renames touches the sets in memory; a reload does that.
 */
#include "upgradeclient/configure_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "platform/bounded_json/bounded_json.h"
#include "upgradeclient/base/md5.h"
#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/system_info.h"
#include "upgradeclient/ini.h"

namespace upgrade_client {

const char kParamFileName[] = "tekl_sdk_all_param.json";
const char kDeviceFileName[] = "rtc_config.ini";

namespace {

constexpr char kTag[] = "UpgradeClientFileManager";
using nlohmann::json;

bool real_differs(double a, double b) { return std::fabs(a - b) >= static_cast<double>(0.00001f); }

// `all_six` adds the two H.265 software flags to the four hardware ones. The comparison below sets
// it for the content group only.
bool codec_differs(const CodecGroup& a, const CodecGroup& b, bool all_six) {
  bool differs =
      a.h264_hard_encode != b.h264_hard_encode || a.h264_hard_decode != b.h264_hard_decode ||
      a.h265_hard_encode != b.h265_hard_encode || a.h265_hard_decode != b.h265_hard_decode;
  if (all_six) {
    differs = differs || a.h265_soft_encode != b.h265_soft_encode ||
              a.h265_soft_decode != b.h265_soft_decode;
  }
  return differs;
}

// Loops because `write` may take only a part: if it accepts 4096 of 10000 bytes, the next call
// starts at offset 4096 with 5904 left. Empty content succeeds without a call.
bool write_all(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // A signal that arrived before any byte was written is no failure; the same range is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Syncs a file that is already complete, so that the rename over the old one is durable.
bool sync_file(const std::string& path) {
  // A read-only descriptor is enough, as `fsync` flushes the file's data whichever descriptor
  // wrote it. A missing file fails here, so the callers do not go on to rename.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The whole string must match: 32 lower-case hex digits in groups of 8-4-4-4-12, 36 characters
// with the hyphens. Upper-case digits are refused. The pattern is static, so it is compiled once,
// on the first call.
bool is_lower_uuid(const std::string& id) {
  static const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  return std::regex_match(id, kUuid);
}

}  // namespace

// True for a directory as well, and false also when a parent directory may not be searched.
bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The temporary file stands beside the target because `rename` works only within one file system.
// On failure the ".tmp" file is removed and the old `path` stays as it was.
bool write_file_replacing(const std::string& path, const std::string& content) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the final name on an empty
  // or partial file.
  bool ok = write_all(fd, content) && ::fsync(fd) == 0;
  // `close` stands left of `&&` so that it runs even after a failed write; the other way round the
  // descriptor would leak.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The strings are copied into the JSON, so the pointers need to stay valid only during the call.
// An empty input gives an empty array; the callers here avoid that by checking first.
std::string download_list_json(const std::vector<const ResourceParam*>& resources) {
  json list = json::array();
  for (const ResourceParam* resource : resources) {
    list.push_back({{"file_md5", resource->file_md5},
                    {"file_name", resource->name},
                    {"file_url", resource->file_url}});
  }
  return bounded_json::dump(json{{"resource_param", list}});
}

// The path is kept with a trailing slash because file names are appended directly: "/data/cfg"
// becomes "/data/cfg/". An empty argument keeps the former path. A missing directory is created;
// if that fails, the path is set all the same and the failure is only logged.
void CConfigureFile::set_config_path(const std::string& directory) {
  if (directory.empty()) {
    LOGW(kTag, "config path is null");
    return;
  }
  config_path_ = directory.back() == '/' ? directory : directory + "/";
  struct stat st;
  if (::stat(config_path_.c_str(), &st) != 0) {
    create_directory(config_path_);
  } else {
    LOGI(kTag, "set config path:%s", config_path_.c_str());
  }
}

// Unlike the configuration directory, this one is neither looked up nor created here.
void CConfigureFile::set_base_path(const std::string& directory) {
  if (directory.empty()) {
    LOGW(kTag, "base path is null");
    return;
  }
  base_path_ = directory.back() == '/' ? directory : directory + "/";
}

// `mkdir` makes a single level. It fails when the parent is missing and also when the directory
// already exists, so false does not mean that the directory is absent.
bool CConfigureFile::create_directory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0755) == 0) {
    LOGI(kTag, "create target directory success, path:%s", directory.c_str());
    return true;
  }
  LOGE(kTag, "create target directory failed, path:%s", directory.c_str());
  return false;
}

// The success flag is dropped: the result stays empty when the identifier file exists but cannot
// be opened.
std::string CConfigureFile::get_user_device_id() {
  std::string id;
  get_local_device_id(id);
  return id;
}

// Returns false only when the file exists but cannot be opened, and `id` is then untouched. A
// missing file, a missing key and a malformed value each lead to a new identifier from
// `generate_local_device_id`.
bool CConfigureFile::get_local_device_id(std::string& id) {
  std::string path = config_path_ + kDeviceFileName;
  if (!file_exists(path)) {
    id = generate_local_device_id(path);
    LOGI(kTag, "generate device id success. device_id:%s", id.c_str());
    return true;
  }
  std::ifstream in(path);
  if (!in) {
    LOGE(kTag, "open rtc config file failed. rtc ini config path:%s", path.c_str());
    return false;
  }
  inipp::Ini ini;
  ini.parse(in);
  in.close();
  auto section = ini.sections.find("voip");
  if (section != ini.sections.end() && section->second.count("deviceid")) {
    id = section->second["deviceid"];
    LOGI(kTag, "get device id success. device_id:%s", id.c_str());
  } else {
    LOGE(kTag, "get device id failed. rtc ini config path:%s", path.c_str());
    id = generate_local_device_id(path);
  }
  // Runs for an identifier read from the file and for one generated just above. A stored value in
  // upper case, for instance, is replaced.
  if (!is_lower_uuid(id)) {
    LOGE(kTag, "device id is invalid. invalid device_id:%s", id.c_str());
    id = generate_local_device_id(path);
    LOGI(kTag, "regenerate device id success. device_id:%s", id.c_str());
  }
  return true;
}

std::string CConfigureFile::generate_local_device_id(const std::string& ini_path) {
  inipp::Ini ini;
  {
    // The scope closes this stream before the file is replaced below. Without an old file, the new
    // one holds the `voip` section alone.
    std::ifstream in(ini_path);
    if (in) ini.parse(in);
  }
  // Room for the 36 characters of the hyphenated form and the closing NUL.
  char buffer[37];
  std::string id = create_guid(buffer);
  ini.sections["voip"]["deviceid"] = id;
  std::ostringstream out;
  ini.generate(out);
  // Other sections of the file are kept; the old file stays until the new one is complete.
  write_file_replacing(ini_path, out.str());
  LOGI(kTag, "generate device id success. device_id:%s", id.c_str());
  return id;
}

// `base` picks the directory, the record, the flag and the log texts together, so the two sides
// cannot be mixed. A missing or empty file returns before the flag and the record are touched, and
// both keep the state of an earlier load. Content that is read but refused or incomplete clears
// the flag.
bool CConfigureFile::load_config(bool base) {
  std::string path = (base ? base_path_ : config_path_) + kParamFileName;
  if (!file_exists(path)) {
    LOGI(kTag, base ? "base path not has config file" : "config path not has config file");
    return false;
  }
  LOGI(kTag, base ? "base path has config file" : "config path has config file");
  std::string content = get_config_file_content(path);
  if (content.empty()) {
    LOGE(kTag, "config content is empty");
    return false;
  }
  LOGI(kTag, base ? "base config file: %s" : "user config file: %s", content.c_str());
  std::atomic<bool>& loaded = base ? base_loaded_ : user_loaded_;
  if (json_to_config_param(content, base ? base_param_ : user_param_)) {
    loaded = true;
    LOGI(kTag, base ? "load base config file success" : "load user config file success");
    return true;
  }
  loaded = false;
  LOGE(kTag, base ? "load base config file failed" : "load user config file failed");
  return false;
}

bool CConfigureFile::load_base_config_path() { return load_config(true); }
bool CConfigureFile::load_user_config_path() { return load_config(false); }

// An empty string stands for a file that cannot be opened as well as for an empty one;
// `load_config` treats both as a failed load.
std::string CConfigureFile::get_config_file_content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LOGE(kTag, "open config file failed. file path:%s", path.c_str());
    return std::string();
  }
  std::string content;
  char block[4096];
  // The last, short block makes `read` fail although it delivered bytes, hence the test of
  // `gcount`. A file of 5000 bytes gives 4096, then 904 with a failed read, then 0, which ends the
  // loop.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    content.append(block, static_cast<size_t>(in.gcount()));
  }
  return content;
}

// Judges syntax only: `[]` passes here, and whether the required keys are there is decided later
// by `from_json`.
bool CConfigureFile::check_config_param_is_legal(const std::string& text) {
  // The reader takes a NUL byte for the end of its input, so a document followed by a NUL and
  // more text would pass; no NUL can stand in a legal document, escaped ones aside.
  if (text.find('\0') != std::string::npos || !json::accept(text)) {
    LOGE(kTag, "json is illegal data:%s", text.c_str());
    return false;
  }
  return true;
}

// Text that is not JSON returns false with the record untouched. JSON nested too deeply marks the
// record incomplete but leaves its values. Otherwise `from_json` fills it, and a reused record
// keeps old values wherever none was read.
bool CConfigureFile::json_to_config_param(const std::string& text, CConfigParam& record) {
  if (!check_config_param_is_legal(text)) {
    LOGE(kTag, "json to config json is illegal data:%s", text.c_str());
    return false;
  }
  // Legal JSON nested deeper than the reader takes is a failed reading, as a value of the
  // wrong type is; nothing of it is read.
  const json value = bounded_json::parse<json>(text);
  if (value.is_discarded()) {
    record.complete = false;
    record.miss_field = true;
    LOGE(kTag, "CConfigureParam from_json error, %s",
         ("JSON nested deeper than " + std::to_string(bounded_json::kDefaultMaxDepth) + " levels")
             .c_str());
    return false;
  }
  from_json(value, record);
  return record.complete;
}

// Looks at the user set, not the received one. Only the value 1 asks for the fallback; 0 gives
// false, and so does 2, with an error in the log.
bool CConfigureFile::check_config_fallback_required() {
  uint32_t fallback = user_param_.fallback;
  if (fallback == 1) {
    LOGI(kTag, "check_config_fallback_required, fallback is true");
    return true;
  }
  if (fallback == 0) {
    LOGI(kTag, "check_config_fallback_required, fallback is false");
  } else {
    LOGE(kTag, "check_config_fallback_required config param error fallback:%d ", fallback);
  }
  return false;
}

// Writes the ".tmp" file only: `rename_param_config_file` puts it in force and
// `delete_param_config_tmp_file` drops it. The text is written as given, without a check that it
// is JSON.
bool CConfigureFile::save_new_param_to_tmp_file(const std::string& text) {
  std::string tmp = config_path_ + kParamFileName + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && write_all(fd, text) && ::fsync(fd) == 0;
  // An error from `close` counts as well, since a delayed write error may first show there.
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (!ok) {
    LOGE(kTag, "save_new_param_to_file failed");
    return false;
  }
  LOGI(kTag, "save_new_param_to_file success, data:%s", text.c_str());
  return true;
}

// Paths come in the order of the map's names, and nothing is looked up on disk. In user mode the
// base directory is used only when the base set has the same name with the same digest. If the
// base records "a.bin" with digest X and `record` has it with Y, the path points into the
// configuration directory.
std::vector<std::string> CConfigureFile::get_resource_path_vector(bool user_mode,
                                                                  const CConfigParam& record) {
  std::vector<std::string> paths;
  for (const auto& [name, resource] : record.resources) {
    if (!user_mode) {
      paths.push_back(base_path_ + name);
      continue;
    }
    // A resource the base copy lacks was downloaded into the configuration directory.
    auto base = base_param_.resources.find(name);
    bool from_base =
        base != base_param_.resources.end() && base->second.file_md5 == resource.file_md5;
    paths.push_back((from_base ? base_path_ : config_path_) + name);
  }
  return paths;
}

void CConfigureFile::push_active_param(std::vector<UpdaterResult>& list, const std::string& key) {
  list.push_back({key, 0});
  LOGI(kTag, "push active param success. key:%s", key.c_str());
}

// Compares the received set with the user set, or with the base set when the user one is
// incomplete; with neither complete, nothing is listed. Keys are appended, so entries already in
// `list` stay.
void CConfigureFile::generate_active_param_list(std::vector<UpdaterResult>& list) {
  CConfigParam current;
  if (user_param_.complete) {
    current = user_param_;
  } else if (base_param_.complete) {
    current = base_param_;
  } else {
    return;
  }
  const CConfigParam& fresh = received_param_;
  if (fresh.fallback != current.fallback) push_active_param(list, "fallback");
  // Once the received set has a nonzero fallback, its other values are not compared, and
  // "fallback" is the only key that can be added.
  if (fresh.fallback != 0) return;

  // Pairing a key with a pointer to member lets one lambda serve all fields of a type. A field
  // added to `CConfigParam` needs its own line below, or its change goes unreported.
  struct UintField {
    const char* key;
    uint32_t CConfigParam::*field;
  };
  struct RealField {
    const char* key;
    double CConfigParam::*field;
  };
  auto uint_check = [&](const UintField& f) {
    if (fresh.*(f.field) != current.*(f.field)) push_active_param(list, f.key);
  };
  auto real_check = [&](const RealField& f) {
    if (real_differs(fresh.*(f.field), current.*(f.field))) push_active_param(list, f.key);
  };
  uint_check({"audio_de_inter_on", &CConfigParam::audio_de_inter_on});
  uint_check({"audio_device_mode", &CConfigParam::audio_device_mode});
  uint_check({"audio_media_reset_on", &CConfigParam::audio_media_reset_on});
  uint_check({"built_in_mode", &CConfigParam::built_in_mode});
  real_check({"spk_output_volumn", &CConfigParam::spk_output_volumn});
  uint_check({"audio_mic_source", &CConfigParam::audio_mic_source});
  uint_check({"sample_rate", &CConfigParam::sample_rate});
  uint_check({"timestamp_aligned", &CConfigParam::timestamp_aligned});
  uint_check({"delay_time", &CConfigParam::delay_time});
  real_check({"mic_input_gain", &CConfigParam::mic_input_gain});
  real_check({"earphone_dt_thre_low", &CConfigParam::earphone_dt_thre_low});
  real_check({"earphone_dt_thre_high", &CConfigParam::earphone_dt_thre_high});
  real_check({"speak_dt_thre_low", &CConfigParam::speak_dt_thre_low});
  real_check({"speak_dt_thre_high", &CConfigParam::speak_dt_thre_high});
  real_check({"double_talk_threshold", &CConfigParam::double_talk_threshold});
  uint_check({"audio_down_stream_count", &CConfigParam::audio_down_stream_count});
  uint_check({"rtn_media_on", &CConfigParam::rtn_media_on});
  uint_check({"orvel_on", &CConfigParam::orvel_on});
  uint_check({"video_adaptation_on", &CConfigParam::video_adaptation_on});
  uint_check({"tcp_media_on", &CConfigParam::tcp_media_on});
  uint_check({"major_version", &CConfigParam::major_version});
  uint_check({"minor_version", &CConfigParam::minor_version});
  uint_check({"patch_version", &CConfigParam::patch_version});
  uint_check({"enable_nlp", &CConfigParam::enable_nlp});
  uint_check({"enable_rnnoise", &CConfigParam::enable_rnnoise});
  uint_check({"coherence_aligned", &CConfigParam::coherence_aligned});
  uint_check({"monitor_window", &CConfigParam::monitor_window});
  uint_check({"de_inter_volume", &CConfigParam::de_inter_volume});
  real_check({"rt_rate_threshold_high", &CConfigParam::rt_rate_threshold_high});
  // A codec group is reported once under its own key, however many of its flags changed.
  if (codec_differs(fresh.video_codec_peple1, current.video_codec_peple1, false)) {
    push_active_param(list, "video_codec_peple1");
  }
  if (codec_differs(fresh.video_codec_peple2, current.video_codec_peple2, false)) {
    push_active_param(list, "video_codec_peple2");
  }
  if (codec_differs(fresh.video_codec_content, current.video_codec_content, true)) {
    push_active_param(list, "video_codec_content");
  }
  for (const auto& [name, resource] : fresh.resources) {
    auto old = current.resources.find(name);
    // Only resources present in both sets are compared, so one that is new to the set adds no key
    // here.
    if (old == current.resources.end()) continue;
    if (old->second.file_md5 != resource.file_md5) {
      // The lookup goes by the map's key, but the reported key is the logical name from the
      // parameter file.
      push_active_param(list, resource.file_name);
      LOGI(kTag,
           "generate_active_param_list push active param local file name:%s and md5:%s, new file "
           "md5:%s",
           resource.file_name.c_str(), old->second.file_md5.c_str(), resource.file_md5.c_str());
    } else {
      LOGI(kTag, "generate_active_param_list local file name:%s, local md5 equal new file md5:%s",
           resource.file_name.c_str(), resource.file_md5.c_str());
    }
  }
}

// The reference is the user set if loaded, else the base set; with neither, every received
// resource is listed. One is skipped only if its recorded digest is unchanged and the file in the
// configuration directory really has that digest. An unchanged entry whose file is missing or
// damaged is therefore fetched again.
void CConfigureFile::generate_downloads_file_list(std::string& out) {
  // Points into `received_param_.resources`, which must not change until the JSON is built.
  std::vector<const ResourceParam*> listed;
  const CConfigParam* reference = user_loaded_   ? &user_param_
                                  : base_loaded_ ? &base_param_
                                                 : nullptr;
  for (const auto& [name, resource] : received_param_.resources) {
    if (reference != nullptr) {
      auto old = reference->resources.find(name);
      // A resource new to the set is fetched like a changed one.
      if (old != reference->resources.end() && old->second.file_md5 == resource.file_md5 &&
          file_md5_is_equal_target(config_path_ + name, resource.file_md5)) {
        LOGI(kTag, "generate_downloads_file_list local file name:%s, local md5 equal new md5:%s",
             name.c_str(), resource.file_md5.c_str());
        continue;
      }
      LOGI(kTag, "generate_downloads_file_list local file name:%s and md5:%s, new file md5:%s",
           name.c_str(), old == reference->resources.end() ? "" : old->second.file_md5.c_str(),
           resource.file_md5.c_str());
    }
    listed.push_back(&resource);
  }
  if (!listed.empty()) out = download_list_json(listed);
}

// Checks the user set already loaded, not the received one, for resources whose files must be
// fetched again. Without a loaded user set, `out` stays as it was.
void CConfigureFile::generate_need_redownloads_file_list(std::string& out) {
  if (!user_loaded_) {
    LOGE(kTag, "generate_need_redownloads_file_list local config not init");
    return;
  }
  std::vector<const ResourceParam*> listed;
  for (const auto& [name, resource] : user_param_.resources) {
    std::string path = config_path_ + name;
    const char* md5 = resource.file_md5.c_str();
    // With a base set, an entry of equal digest counts as present by the record alone, without
    // hashing a file. If the base has "a.bin" with X and the user set has Y, it is listed unless
    // the file in the configuration directory hashes to Y. Without a base set, every resource is
    // hashed there.
    if (base_loaded_) {
      auto base = base_param_.resources.find(name);
      if (base == base_param_.resources.end()) {
        // Not in the base copy: it lives in the configuration directory only.
        if (!file_md5_is_equal_target(path, resource.file_md5)) {
          LOGE(kTag, "generate_need_redownloads_file_list, not found resoure key:%s", name.c_str());
          listed.push_back(&resource);
        }
      } else if (base->second.file_md5 == resource.file_md5) {
        LOGI(kTag,
             "generate_need_redownloads_file_list, resource file md5 is equal base file md5.No "
             "need to download. resoure file name:%s and md5:%s",
             name.c_str(), md5);
      } else if (file_md5_is_equal_target(path, resource.file_md5)) {
        LOGI(kTag,
             "generate_need_redownloads_file_list, No need to download. config path resource file "
             "exit and md5 match target. resoure file name:%s and md5:%s",
             name.c_str(), md5);
      } else {
        listed.push_back(&resource);
        LOGI(
            kTag,
            "generate_need_redownloads_file_list, add download again local file name:%s and md5:%s",
            name.c_str(), md5);
      }
    } else if (file_md5_is_equal_target(path, resource.file_md5)) {
      LOGI(kTag,
           "generate_need_redownloads_file_list, base json init failed and resoure file md5 equal "
           "json md5");
    } else {
      listed.push_back(&resource);
      LOGI(
          kTag,
          "generate_need_redownloads_file_list, base json init failed and add download again local "
          "file name:%s and md5:%s",
          name.c_str(), md5);
    }
  }
  if (!listed.empty()) out = download_list_json(listed);
}

bool CConfigureFile::file_md5_is_equal_target(const std::string& path, const std::string& md5) {
  if (!file_exists(path)) {
    LOGW(kTag, "file not found. file:%s, target_md5:%s", path.c_str(), md5.c_str());
    return false;
  }
  std::string local = md5_comm::FileDigest(path);
  // The digests are compared as text, so the case of the letters must agree. An empty local digest
  // is a mismatch even if the target is empty too.
  if (local.empty() || local != md5) {
    LOGW(kTag, "file md5 is not equal target md5. file:%s, locol file md5:%s, target_md5:%s",
         path.c_str(), local.c_str(), md5.c_str());
    return false;
  }
  LOGI(kTag, "file md5 is equal target md5. file:%s, target_md5:%s", path.c_str(), md5.c_str());
  return true;
}

// Without a ".tmp" file, an existing parameter file is success, as nothing waits to be put in
// force; having neither is failure. With a ".tmp" file, the sync and the rename decide, whether or
// not an old file exists.
bool CConfigureFile::rename_param_config_file() {
  std::string cfg = config_path_ + kParamFileName;
  std::string tmp = cfg + ".tmp";
  bool has_cfg = file_exists(cfg), has_tmp = file_exists(tmp);
  if (!has_tmp) {
    if (has_cfg) {
      LOGI(kTag, "only exits config file:%s", cfg.c_str());
      return true;
    }
    LOGW(kTag, "not exits config file and tmp file:%s", cfg.c_str());
    return false;
  }
  // Renamed over the old file: there is no moment without a parameter file.
  if (sync_file(tmp) && std::rename(tmp.c_str(), cfg.c_str()) == 0) {
    LOGI(kTag, "rename param config file success");
    return true;
  }
  LOGE(kTag, "rename param config file failed");
  return false;
}

// Takes the final path and expects the new content under `path` + ".tmp". Without that file the
// sync fails and no rename is tried, even if `path` exists. `existed` only chooses the log text.
bool CConfigureFile::rename_resource_file(const std::string& path) {
  std::string tmp = path + ".tmp";
  bool existed = file_exists(path);
  bool ok = sync_file(tmp) && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (existed) {
    if (ok) {
      LOGI(kTag, "rename resource config file success, %s", path.c_str());
    } else {
      LOGE(kTag, "rename resource config file failed, %s", path.c_str());
    }
  } else if (ok) {
    LOGI(kTag, "rename param config file success, %s", tmp.c_str());
  } else {
    LOGE(kTag, "rename param config file failed, %s", tmp.c_str());
  }
  return ok;
}

// Stops at the first failure and does not undo earlier renames: if the second of three fails, the
// first is already new and the third is not tried. An empty list returns false.
bool CConfigureFile::rename_resource_file_vector(const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  for (const std::string& path : paths) {
    if (!rename_resource_file(path)) {
      LOGE(kTag, "rename resource file vector error. file:%s", path.c_str());
      return false;
    }
  }
  return true;
}

// False means either that there was nothing to delete or that deleting failed; only the log tells
// them apart.
bool CConfigureFile::delete_param_config_tmp_file() {
  std::string tmp = config_path_ + kParamFileName + ".tmp";
  if (!file_exists(tmp)) {
    LOGI(kTag, "not found config tmp file: %s", tmp.c_str());
    return false;
  }
  if (std::remove(tmp.c_str()) == 0) {
    LOGI(kTag, "remove config tmp file success: %s", tmp.c_str());
    return true;
  }
  LOGE(kTag, "remove config tmp file failed: %s", tmp.c_str());
  return false;
}

}  // namespace upgrade_client
