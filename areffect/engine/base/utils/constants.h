#pragma once

#include <string>

// The engine's version and resource-name constants, fixed at load.
namespace ae {

struct Constants {
  static const std::string version;
  static const std::string compatible_version;
  static const std::string arplay_version;
  static const std::string face_ar_version;
  static const std::string future_version;
  static const std::string low_version_def_app_name;
  static const std::string default_lua_file;
  static const std::string def_shadow_map_shader;
  static const std::string def_pod_shader_path;
  static const std::string def_no_bone_pod_shader_path;
  static const float default_camera_distance;
  static const float arkit_fov;
  static inline bool s_sdk_and_so_version_is_identical = false;

  // Byte-for-byte equal to `version`; also stored in the flag above.
  static bool check_version(const std::string& sdk_version);
};

}  // namespace ae
