/*
 * Defines the engine's fixed version strings, resource paths and camera defaults, and compares a
 * caller's version with the engine's own.
 */
#include "areffect/engine/base/utils/constants.h"

namespace ae {

const std::string Constants::version = "5.1.0";
// Copies version, so it has to stay below it: statics within one source file are initialised in
// the order of their definitions.
const std::string Constants::compatible_version = Constants::version;
const std::string Constants::arplay_version = "2.0.0";
const std::string Constants::face_ar_version = "2.2.0";
const std::string Constants::future_version = "9.9.9";
const std::string Constants::low_version_def_app_name = "low_version_default_application";
const std::string Constants::default_lua_file = "default.lua";
const std::string Constants::def_shadow_map_shader = "res/shader/shadow_map_depth_shader";
const std::string Constants::def_pod_shader_path = "res/shader/pod-gles";
const std::string Constants::def_no_bone_pod_shader_path = "res/shader/nobone-pod-gles";
const float Constants::default_camera_distance = 1536.0f;
const float Constants::arkit_fov = 60.0f;

// Each call overwrites the flag, so it reflects the latest comparison; "5.1" does not match
// "5.1.0".
bool Constants::check_version(const std::string& sdk_version) {
  s_sdk_and_so_version_is_identical = sdk_version == version;
  return s_sdk_and_so_version_is_identical;
}

}  // namespace ae
