#pragma once

#include <cstdint>
#include <string>

#include "areffect/engine/bridge/map_data.h"

namespace ae {

// The engine's start parameters: built by the render wrapper, copied by
// value into the controller and into every application.
struct ARApplicationContext {
  int case_id = -1;  // written by each package load
  int resolution_width = 720;
  int resolution_height = 1280;
  int preview_width = 720;
  int preview_height = 1280;
  std::string platform_name = "undefined";
  MapData extra_data;
  std::string package_path;  // the last package given to a load
  std::string second_text;
  float scale = 1.0f;
  MapData debug_info;  // copied into the render parameters at start
  MapData second_data;
  int64_t reserved0 = 0;
  int64_t reserved1 = 0;

  ARApplicationContext() = default;
  ARApplicationContext(const ARApplicationContext& other) { *this = other; }
  // Replaces every field; MapData's own assignment merges, which a copy of
  // the start parameters must not.
  ARApplicationContext& operator=(const ARApplicationContext& other);
};

}  // namespace ae
