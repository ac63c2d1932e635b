/*
 * Keeps a table of settings keyed by EngineConfigName, filled with defaults by the constructor and
 * then overlaid from JSON by update_config. Small tables turn the JSON's words into numbers. An
 * entry has a separate slot for each value type, so a setting must be read with the getter of the
 * type it was stored with. Updates accumulate: apart from the scores, a setting that a later JSON
 * leaves out keeps its earlier value.
 */
#include "areffect/engine/base/config/ar_engine_configs.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "areffect/engine/base/utils/ar_utils.h"

namespace ae {
namespace {

struct TextValue {
  const char* text;
  int value;
};

// Exact, case-sensitive; `fallback` for any other text.
int lookup(const char* text, const TextValue* table, size_t n, int fallback) {
  if (text == nullptr) return fallback;
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(text, table[i].text) == 0) return table[i].value;
  }
  return fallback;
}

// "middle" needs no row: grade_from_str passes GRADE_MIDDLE as the fallback, so that word and any
// unknown one give 2.
constexpr TextValue kGrades[] = {{"poor", 0}, {"low", 1}, {"high", 3}, {"super", 4}};
constexpr TextValue kMsaa[] = {{"2x", 16}, {"4x", 32}, {"8x", 48}, {"16x", 64}};
constexpr TextValue kShadow[] = {{"pcf", 1}, {"soft", 2}};
constexpr TextValue kSkin[] = {{"speed", 1}, {"gauss", 2}, {"mean", 3}};
constexpr TextValue kWhiten[] = {{"curve", 1}};

// For the tables whose unlisted texts mean 0. An unknown word therefore still overwrites: "3x"
// looked up in kMsaa stores 0 instead of keeping the earlier value.
template <size_t N>
int lookup(const char* text, const TextValue (&table)[N]) {
  return lookup(text, table, N, 0);
}

// The member's text when it is present and a string, else null.
const char* text_of(const cJSON* object, const char* key) {
  // cJSON gives null for a null object or a missing key, and cJSON_IsString(null) is false, so
  // callers may pass null. The returned text belongs to the JSON tree and is gone after
  // cJSON_Delete.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// Null passes through, so lookups can be nested: with no "customize" object, the outer call that
// asks for "render" simply gives null too.
const cJSON* object_of(const cJSON* parent, const char* key) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(parent, key);
  return cJSON_IsObject(item) ? item : nullptr;
}

}  // namespace

Grade grade_from_str(const char* text) {
  return static_cast<Grade>(lookup(text, kGrades, std::size(kGrades), GRADE_MIDDLE));
}

AREngineConfigs::AREngineConfigs() { set_initial_config_value(); }

AREngineConfigs::~AREngineConfigs() = default;

// The argument's type picks the slot: GRADE_MIDDLE goes to the Grade overload, a plain 8200 to the
// int one. The device name, device memory and graphics API version get no entry here, so
// get_config gives null for them until something sets them.
void AREngineConfigs::set_initial_config_value() {
  set_config(CONFIG_CHIP_GRADE, GRADE_MIDDLE);
  set_config(CONFIG_CPU_GRADE, GRADE_MIDDLE);
  set_config(CONFIG_GPU_GRADE, GRADE_MIDDLE);
  set_config(CONFIG_CHIP_SCORE, 8200);
  set_config(CONFIG_CPU_SCORE, 8200);
  set_config(CONFIG_GPU_SCORE, 8200);
  set_config(CONFIG_RESOLUTION, ARVec2(1280, 720));
  set_config(CONFIG_MSAA, 0);
  set_config(CONFIG_SCENE_LOAD, GRADE_MIDDLE);
  set_config(CONFIG_WATER_QUALITY, GRADE_MIDDLE);
  set_config(CONFIG_FOUNTAIN_QUALITY, GRADE_HIGH);
  set_config(CONFIG_SHADOW_TYPE, 1);
  set_config(CONFIG_SHADOW_MAP_SIZE, ARVec2(1024, 1024));
  set_config(CONFIG_EFFECT_BLOOM_QUALITY, GRADE_MIDDLE);
  set_config(CONFIG_POSTPROCESS_BLOOM_QUALITY, GRADE_MIDDLE);
  set_config(CONFIG_SKIN_TYPE, 2);
  set_config(CONFIG_WHITEN_TYPE, 0);
  set_config(CONFIG_FACE_SHAPING, GRADE_MIDDLE);
  set_config(CONFIG_LUT_QUALITY, GRADE_MIDDLE);
}

// operator[] puts in a null pointer for a new name, which is filled at once, so no null entry
// stays in the map. Each item has its own heap block and is not removed while the object lives, so
// pointers from get_config stay valid across later updates.
ConfigItem& AREngineConfigs::item(EngineConfigName name) {
  std::unique_ptr<ConfigItem>& slot = configs_[name];
  if (!slot) slot = std::make_unique<ConfigItem>();
  return *slot;
}

const ConfigItem* AREngineConfigs::get_config(EngineConfigName name) const {
  auto it = configs_.find(name);
  return it == configs_.end() ? nullptr : it->second.get();
}

// 0 is only for a missing entry. An entry whose int slot was never set gives the ConfigItem
// default of -1, as CONFIG_RESOLUTION does, which is stored as a vector.
int AREngineConfigs::get_config_int(EngineConfigName name) const {
  const ConfigItem* c = get_config(name);
  return c ? c->int_value : 0;
}

float AREngineConfigs::get_config_float(EngineConfigName name) const {
  const ConfigItem* c = get_config(name);
  return c ? c->float_value : 0;
}

std::string AREngineConfigs::get_config_string(EngineConfigName name) const {
  const ConfigItem* c = get_config(name);
  return c ? c->string_value : std::string();
}

ARVec2 AREngineConfigs::get_config_vec2(EngineConfigName name) const {
  const ConfigItem* c = get_config(name);
  return c ? c->vec2_value : ARVec2();
}

Grade AREngineConfigs::get_config_grade(EngineConfigName name) const {
  const ConfigItem* c = get_config(name);
  return c ? c->grade : GRADE_MIDDLE;
}

void AREngineConfigs::set_config(EngineConfigName name, int value) { item(name).int_value = value; }
void AREngineConfigs::set_config(EngineConfigName name, float value) {
  item(name).float_value = value;
}
void AREngineConfigs::set_config(EngineConfigName name, const ARVec2& value) {
  item(name).vec2_value = value;
}
void AREngineConfigs::set_config(EngineConfigName name, const std::string& value) {
  item(name).string_value = value;
}
void AREngineConfigs::set_config(EngineConfigName name, Grade value) { item(name).grade = value; }

// The parameter is a const void* that must point to a cJSON object or be null; null changes
// nothing.
void AREngineConfigs::update_msaa_config(const void* global_object) {
  const auto* global = static_cast<const cJSON*>(global_object);
  if (const char* t = text_of(global, "msaa")) set_config(CONFIG_MSAA, lookup(t, kMsaa));
}

void AREngineConfigs::update_shadow_config(const void* effect_object) {
  const auto* effect = static_cast<const cJSON*>(effect_object);
  if (const char* t = text_of(effect, "shadow_type")) {
    set_config(CONFIG_SHADOW_TYPE, lookup(t, kShadow));
  }
  if (const char* t = text_of(effect, "shadow_map_size")) {
    const glm::vec2 v = utils::parse_vec2_from_str(t);
    // Both sides must be at least 1; a pair such as (0, 1024) leaves the earlier size in place.
    if (v.x >= 1 && v.y >= 1) set_config(CONFIG_SHADOW_MAP_SIZE, ARVec2(v));
  }
}

void AREngineConfigs::update_config(const std::string& json_text) {
  // The tree is owned by this function. Once it has parsed, every path runs down to cJSON_Delete,
  // so an early return added further down would leak it.
  cJSON* root = cJSON_ParseWithLength(json_text.data(), json_text.size());
  if (root == nullptr) return;
  // A member that is missing or not a string keeps the current grade, but an unknown word sets the
  // middle one: "ultra" turns a stored 3 into 2.
  auto grade = [this](const cJSON* object, const char* key, EngineConfigName name) {
    if (const char* t = text_of(object, key)) set_config(name, grade_from_str(t));
  };
  const cJSON* render = object_of(object_of(root, "customize"), "render");
  if (render != nullptr) {
    if (const cJSON* global = object_of(render, "global")) {
      if (const char* t = text_of(global, "resolution")) {
        const glm::vec2 v = utils::parse_vec2_from_str(t);
        if (v.x >= 1 && v.y >= 1) set_config(CONFIG_RESOLUTION, ARVec2(v));
      }
      update_msaa_config(global);
      grade(global, "scene_load", CONFIG_SCENE_LOAD);
      grade(global, "cpu_grade", CONFIG_CPU_GRADE);
      grade(global, "gpu_grade", CONFIG_GPU_GRADE);
      if (const char* t = text_of(global, "device_name")) {
        // The name is copied into the entry, since t points into the tree that is deleted at the
        // end.
        set_config(CONFIG_DEVICE_NAME, std::string(t));
      }
      grade(global, "chip_grade", CONFIG_CHIP_GRADE);
    }
    if (const cJSON* effect = object_of(render, "effect")) {
      grade(effect, "water_quality", CONFIG_WATER_QUALITY);
      grade(effect, "fountain_quality", CONFIG_FOUNTAIN_QUALITY);
      update_shadow_config(effect);
      grade(effect, "bloom_quality", CONFIG_EFFECT_BLOOM_QUALITY);
    }
    if (const cJSON* post = object_of(render, "postprocess")) {
      grade(post, "bloom_quality", CONFIG_POSTPROCESS_BLOOM_QUALITY);
    }
    if (const cJSON* filter = object_of(render, "filter")) {
      if (const char* t = text_of(filter, "skin_type")) {
        set_config(CONFIG_SKIN_TYPE, lookup(t, kSkin));
      }
      if (const char* t = text_of(filter, "whiten_type")) {
        set_config(CONFIG_WHITEN_TYPE, lookup(t, kWhiten));
      }
      grade(filter, "face_shaping", CONFIG_FACE_SHAPING);
      grade(filter, "lut_quality", CONFIG_LUT_QUALITY);
    }
  }
  // The scores are set as a group: if "common" holds just cpu_score, the chip and GPU scores
  // become 0. Without a "common" object all three stay as they were.
  if (const cJSON* common = object_of(root, "common")) {
    for (auto [key, name] : {std::pair{"chip_score", CONFIG_CHIP_SCORE},
                             std::pair{"cpu_score", CONFIG_CPU_SCORE},
                             std::pair{"gpu_score", CONFIG_GPU_SCORE}}) {
      const cJSON* item = cJSON_GetObjectItemCaseSensitive(common, key);
      // cJSON's own integer view saturates out-of-range numbers.
      set_config(name, cJSON_IsNumber(item) ? item->valueint : 0);
    }
  }
  cJSON_Delete(root);
}

}  // namespace ae
