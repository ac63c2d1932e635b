#pragma once

#include <map>
#include <memory>
#include <string>

#include "areffect/engine/base/math/ar_math.h"
#include "areffect/engine/base/utils/singleton.h"

// Engine settings that follow how capable the device is. Built-in defaults,
// updated from the device configuration JSON. Made under its singleton lock
// and not locked afterwards: updates and reads must not overlap.
namespace ae {

enum Grade : int { GRADE_POOR = 0, GRADE_LOW = 1, GRADE_MIDDLE = 2, GRADE_HIGH = 3,
                   GRADE_SUPER = 4 };

enum EngineConfigName : int {
  CONFIG_CHIP_GRADE = 0,
  CONFIG_DEVICE_NAME = 1,
  CONFIG_DEVICE_MEMORY = 2,
  CONFIG_GRAPHICS_API_VERSION = 3,
  CONFIG_CPU_GRADE = 4,
  CONFIG_GPU_GRADE = 5,
  CONFIG_CHIP_SCORE = 6,
  CONFIG_CPU_SCORE = 7,
  CONFIG_GPU_SCORE = 8,
  CONFIG_RESOLUTION = 9,
  CONFIG_MSAA = 10,
  CONFIG_SCENE_LOAD = 11,
  CONFIG_WATER_QUALITY = 12,
  CONFIG_FOUNTAIN_QUALITY = 13,
  CONFIG_SHADOW_TYPE = 14,
  CONFIG_SHADOW_MAP_SIZE = 15,
  CONFIG_EFFECT_BLOOM_QUALITY = 16,
  CONFIG_POSTPROCESS_BLOOM_QUALITY = 17,
  CONFIG_SKIN_TYPE = 18,
  CONFIG_WHITEN_TYPE = 19,
  CONFIG_FACE_SHAPING = 20,
  CONFIG_LUT_QUALITY = 21,
};

// "poor" 0, "low" 1, "high" 3, "super" 4; anything else (null too) 2.
Grade grade_from_str(const char* text);

// Every part of an entry is held; each setter changes only its own.
struct ConfigItem {
  int int_value = -1;
  float float_value = 0;
  std::string string_value;
  ARVec2 vec2_value;
  Grade grade = GRADE_MIDDLE;
};

class AREngineConfigs {
 public:
  static AREngineConfigs* get_instance() { return Singleton<AREngineConfigs>::get_instance(); }

  AREngineConfigs();
  virtual ~AREngineConfigs();
  AREngineConfigs(const AREngineConfigs&) = delete;
  AREngineConfigs& operator=(const AREngineConfigs&) = delete;

  // Null when there is no entry.
  const ConfigItem* get_config(EngineConfigName name) const;
  int get_config_int(EngineConfigName name) const;          // 0 without entry
  float get_config_float(EngineConfigName name) const;      // 0 without entry
  std::string get_config_string(EngineConfigName name) const;  // "" without entry
  ARVec2 get_config_vec2(EngineConfigName name) const;      // (0, 0) without entry
  Grade get_config_grade(EngineConfigName name) const;      // 2 without entry

  void set_config(EngineConfigName name, int value);
  void set_config(EngineConfigName name, float value);
  void set_config(EngineConfigName name, const ARVec2& value);
  void set_config(EngineConfigName name, const std::string& value);
  void set_config(EngineConfigName name, Grade value);

  // Malformed text changes nothing; members are applied only when present
  // and holding text (the scores: numbers).
  void update_config(const std::string& json_text);
  // The sub-steps of update_config; they take cJSON objects.
  void update_msaa_config(const void* global_object);
  void update_shadow_config(const void* effect_object);

 private:
  void set_initial_config_value();
  ConfigItem& item(EngineConfigName name);

  std::map<int, std::unique_ptr<ConfigItem>> configs_;
};

}  // namespace ae
