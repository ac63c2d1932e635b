/*
 * Feeds JSON documents to the engine's configuration table and reads the entries back through its
 * typed getters, and also checks the preference store and the device facts. Because a fresh table
 * already holds defaults, an unchanged default shows that a member was ignored, and a changed one
 * that it was applied. The tests use local tables, so they leave the shared instance's entries
 * alone. The preference test does change process-wide state: it installs a store pointer and must
 * clear it again before returning.
 */
#include "areffect/engine/base/config/ar_engine_configs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "areffect/engine/base/config/device_info.h"
#include "areffect/engine/base/config/shared_preference.h"
#include "areffect/engine/bridge/controller_hooks.h"

namespace {

using namespace ae;

TEST(EngineConfigsTest, DefaultsOfAFreshTable) {
  AREngineConfigs c;
  EXPECT_EQ(c.get_config_int(CONFIG_CHIP_SCORE), 8200);
  EXPECT_EQ(c.get_config_int(CONFIG_GPU_SCORE), 8200);
  EXPECT_EQ(c.get_config_grade(CONFIG_FOUNTAIN_QUALITY), GRADE_HIGH);
  EXPECT_EQ(c.get_config_grade(CONFIG_WATER_QUALITY), GRADE_MIDDLE);
  EXPECT_EQ(c.get_config_vec2(CONFIG_RESOLUTION).x, 1280);
  EXPECT_EQ(c.get_config_vec2(CONFIG_RESOLUTION).y, 720);
  EXPECT_EQ(c.get_config_vec2(CONFIG_SHADOW_MAP_SIZE).x, 1024);
  EXPECT_EQ(c.get_config_int(CONFIG_SHADOW_TYPE), 1);
  EXPECT_EQ(c.get_config_int(CONFIG_SKIN_TYPE), 2);
  EXPECT_EQ(c.get_config_int(CONFIG_WHITEN_TYPE), 0);
  EXPECT_EQ(c.get_config_int(CONFIG_MSAA), 0);
  EXPECT_EQ(c.get_config_string(CONFIG_DEVICE_NAME), "");
  // These names have no entry in a fresh table, so get_config gives null while the typed getters
  // fall back to an empty string, 0 or GRADE_MIDDLE. A caller that must tell "absent" from "zero"
  // has to use get_config.
  for (EngineConfigName absent :
       {CONFIG_DEVICE_NAME, CONFIG_DEVICE_MEMORY, CONFIG_GRAPHICS_API_VERSION}) {
    EXPECT_EQ(c.get_config(absent), nullptr) << absent;
    EXPECT_EQ(c.get_config_int(absent), 0);
    EXPECT_EQ(c.get_config_grade(absent), GRADE_MIDDLE);
  }
  // A new entry starts with int -1; each setter changes only its part.
  c.set_config(CONFIG_DEVICE_MEMORY, 3.5f);
  EXPECT_EQ(c.get_config_int(CONFIG_DEVICE_MEMORY), -1);
  EXPECT_EQ(c.get_config_float(CONFIG_DEVICE_MEMORY), 3.5f);
  EXPECT_EQ(c.get_config_grade(CONFIG_DEVICE_MEMORY), GRADE_MIDDLE);
  // The accessor returns the same pointer on each call, so code that goes through it shares one
  // table, unlike the local tables built here.
  EXPECT_EQ(AREngineConfigs::get_instance(), AREngineConfigs::get_instance());
}

TEST(EngineConfigsTest, TextTablesAreExact) {
  // Matching is exact and case-sensitive: "High" gives 2, not the 3 of "high", just as unknown and
  // empty text do.
  const std::map<std::string, int> grades = {{"poor", 0}, {"low", 1}, {"high", 3}, {"super", 4},
                                             {"", 2},     {"mid", 2}, {"High", 2}};
  for (const auto& [text, want] : grades) EXPECT_EQ(grade_from_str(text.c_str()), want) << text;
  EXPECT_EQ(grade_from_str(nullptr), GRADE_MIDDLE);

  struct Case {
    const char* section;
    const char* key;
    const char* value;
    EngineConfigName name;
    int want;
  };
  // A string that matches no known value is still stored as 0 and does not keep the default:
  // "Speed" turns skin_type from its default 2 into 0.
  const Case cases[] = {
      {"global", "msaa", "2x", CONFIG_MSAA, 16},
      {"global", "msaa", "16x", CONFIG_MSAA, 64},
      {"global", "msaa", "3x", CONFIG_MSAA, 0},
      {"effect", "shadow_type", "soft", CONFIG_SHADOW_TYPE, 2},
      {"effect", "shadow_type", "hard", CONFIG_SHADOW_TYPE, 0},
      {"filter", "skin_type", "mean", CONFIG_SKIN_TYPE, 3},
      {"filter", "skin_type", "Speed", CONFIG_SKIN_TYPE, 0},
      {"filter", "whiten_type", "curve", CONFIG_WHITEN_TYPE, 1},
      {"filter", "whiten_type", "lut", CONFIG_WHITEN_TYPE, 0},
  };
  for (const Case& k : cases) {
    // Each row gets a new table, so a value set by one row cannot satisfy the next.
    AREngineConfigs c;
    // The first row, for example, builds {"customize":{"render":{"global":{"msaa":"2x"}}}}, the
    // smallest document that reaches an entry.
    c.update_config(std::string(R"({"customize":{"render":{")") + k.section + R"(":{")" + k.key +
                    R"(":")" + k.value + R"("}}}})");
    EXPECT_EQ(c.get_config_int(k.name), k.want) << k.key << "=" << k.value;
  }
}

TEST(EngineConfigsTest, ADeviceDocumentUpdatesItsEntries) {
  AREngineConfigs c;
  // "bloom_quality" stands in two sections with different values on purpose: the section is part
  // of the lookup, so "effect" and "postprocess" fill separate entries. The blank after the comma
  // in "1920, 1080" must not disturb the second number.
  c.update_config(R"({
    "customize": {"render": {
      "global": {"resolution": "1920, 1080", "scene_load": "low", "cpu_grade": "super",
                 "gpu_grade": "poor", "device_name": "desk", "chip_grade": "high", "msaa": "4x"},
      "effect": {"water_quality": "high", "fountain_quality": "poor", "shadow_map_size": "512,256",
                 "bloom_quality": "super"},
      "postprocess": {"bloom_quality": "low"},
      "filter": {"face_shaping": "poor", "lut_quality": "high"}}},
    "common": {"chip_score": 9100, "cpu_score": 7000.7}})");
  EXPECT_EQ(c.get_config_vec2(CONFIG_RESOLUTION).x, 1920);
  EXPECT_EQ(c.get_config_vec2(CONFIG_RESOLUTION).y, 1080);
  EXPECT_EQ(c.get_config_grade(CONFIG_SCENE_LOAD), GRADE_LOW);
  EXPECT_EQ(c.get_config_grade(CONFIG_CPU_GRADE), GRADE_SUPER);
  EXPECT_EQ(c.get_config_grade(CONFIG_GPU_GRADE), GRADE_POOR);
  EXPECT_EQ(c.get_config_string(CONFIG_DEVICE_NAME), "desk");
  EXPECT_EQ(c.get_config_grade(CONFIG_CHIP_GRADE), GRADE_HIGH);
  EXPECT_EQ(c.get_config_int(CONFIG_MSAA), 32);
  EXPECT_EQ(c.get_config_grade(CONFIG_WATER_QUALITY), GRADE_HIGH);
  EXPECT_EQ(c.get_config_grade(CONFIG_FOUNTAIN_QUALITY), GRADE_POOR);
  EXPECT_EQ(c.get_config_vec2(CONFIG_SHADOW_MAP_SIZE).x, 512);
  EXPECT_EQ(c.get_config_vec2(CONFIG_SHADOW_MAP_SIZE).y, 256);
  EXPECT_EQ(c.get_config_int(CONFIG_SHADOW_TYPE), 1);  // no member: unchanged
  EXPECT_EQ(c.get_config_grade(CONFIG_EFFECT_BLOOM_QUALITY), GRADE_SUPER);
  EXPECT_EQ(c.get_config_grade(CONFIG_POSTPROCESS_BLOOM_QUALITY), GRADE_LOW);
  EXPECT_EQ(c.get_config_grade(CONFIG_FACE_SHAPING), GRADE_POOR);
  EXPECT_EQ(c.get_config_grade(CONFIG_LUT_QUALITY), GRADE_HIGH);
  EXPECT_EQ(c.get_config_int(CONFIG_SKIN_TYPE), 2);
  // The three scores are replaced as a group once "common" is an object, so an absent score loses
  // its default 8200, whereas an absent render member such as shadow_type keeps its value.
  EXPECT_EQ(c.get_config_int(CONFIG_CHIP_SCORE), 9100);
  // The fraction is cut off, not rounded: 7000.7 becomes 7000 and not 7001.
  EXPECT_EQ(c.get_config_int(CONFIG_CPU_SCORE), 7000);
  EXPECT_EQ(c.get_config_int(CONFIG_GPU_SCORE), 0);  // missing in "common"
}

TEST(EngineConfigsTest, MembersThatDoNotApply) {
  // Each document must leave the defaults standing. A resolution is taken whole or not at all, so
  // "0,720" does not store its valid 720 and "640" does not store its lone width. Values of the
  // wrong JSON type are skipped, and a "common" that is an array leaves the scores at 8200, unlike
  // the empty object tested below.
  const char* docs[] = {
      "not json",
      R"({"customize":{"render":{"global":{"resolution":"0,720"}}}})",
      R"({"customize":{"render":{"global":{"resolution":"640"}}}})",
      R"({"customize":{"render":{"effect":{"shadow_map_size":"-1,5"}}}})",
      R"({"render":{"global":{"msaa":"2x","resolution":"10,10"}}})",  // no "customize"
      R"({"customize":{"render":{"global":{"msaa":2,"cpu_grade":4,"device_name":7}}}})",
      R"({"customize":{"render":[]},"common":[]})",
      R"([1,2,3])",
      "",
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    AREngineConfigs c;
    c.update_config(doc);
    EXPECT_EQ(c.get_config_vec2(CONFIG_RESOLUTION).x, 1280);
    EXPECT_EQ(c.get_config_vec2(CONFIG_RESOLUTION).y, 720);
    EXPECT_EQ(c.get_config_vec2(CONFIG_SHADOW_MAP_SIZE).x, 1024);
    EXPECT_EQ(c.get_config_int(CONFIG_MSAA), 0);
    EXPECT_EQ(c.get_config_grade(CONFIG_CPU_GRADE), GRADE_MIDDLE);
    // Null, not merely an empty string, shows that the number 7 created no entry.
    EXPECT_EQ(c.get_config(CONFIG_DEVICE_NAME), nullptr);
    EXPECT_EQ(c.get_config_int(CONFIG_CHIP_SCORE), 8200);
  }
  // A "common" object without scores zeroes all three.
  AREngineConfigs c;
  c.update_config(R"({"common":{}})");
  EXPECT_EQ(c.get_config_int(CONFIG_CHIP_SCORE), 0);
  EXPECT_EQ(c.get_config_int(CONFIG_CPU_SCORE), 0);
  EXPECT_EQ(c.get_config_int(CONFIG_GPU_SCORE), 0);
}

// In-memory store that joins kind and key into one map key, so kind 1 with key "k" is kept under
// "1/k".
class MapStore : public ARPreferenceInterface {
 public:
  void set_value(int kind, const std::string& key, const std::string& value) override {
    values[std::to_string(kind) + "/" + key] = value;
  }
  std::string get_value(int kind, const std::string& key) override {
    // operator[] inserts an empty string for an unknown key, so reading a key that was not written
    // would raise the size checked in the test below.
    return values[std::to_string(kind) + "/" + key];
  }
  std::map<std::string, std::string> values;
};

TEST(SharedPreferenceTest, GoesThroughTheControllersStoreWhenThereIsOne) {
  // With no store installed the write is dropped, not queued, and the read gives an empty string.
  SharedPreference::set_value(1, "k", "lost");
  EXPECT_EQ(SharedPreference::get_value(1, "k"), "");
  MapStore store;
  controller_hooks::set_preference_store(&store);
  SharedPreference::set_value(1, "k", "v");
  SharedPreference::set_value(2, "k", "w");
  EXPECT_EQ(SharedPreference::get_value(1, "k"), "v");
  EXPECT_EQ(SharedPreference::get_value(2, "k"), "w");
  // The same key under kinds 1 and 2 makes two entries, "1/k" and "2/k", and the earlier "lost"
  // write has not turned up as a third.
  EXPECT_EQ(store.values.size(), 2u);
  // The hook holds the address of a local object, so it must be cleared before the test returns;
  // otherwise later preference calls in this process would reach a destroyed store.
  controller_hooks::set_preference_store(nullptr);
  EXPECT_EQ(SharedPreference::get_value(1, "k"), "");
}

TEST(DeviceInfoTest, EmptyFactsWithoutAContext) {
  // These values hold as long as nothing in the test process supplies device facts; a test that
  // does so must undo it.
  EXPECT_EQ(DeviceInfo::get_device_model(), "");
  EXPECT_EQ(DeviceInfo::get_device_total_memory(), 0);
  EXPECT_EQ(DeviceInfo::get_device_os_version(), "");
  EXPECT_EQ(DeviceInfo::get_graphics_api_version(), "");
}

}  // namespace
