// A case's property list through update_property_by_json_path: parsing, the
// defaults walk and the adjustable-property description.
#include <cjson/cJSON.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "areffect/render/manager/filter_manager.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_path.empty()) {
    g_path = "/tmp/areffect_property_list_fuzz_" + std::to_string(getpid()) + ".json";
  }
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::string desc = ae::FilterManager::get_instance()->update_property_by_json_path(g_path);
  std::remove(g_path.c_str());
  // A description is either empty or a document with its filter array.
  if (!desc.empty()) {
    cJSON* doc = cJSON_Parse(desc.c_str());
    if (doc == nullptr || !cJSON_IsArray(cJSON_GetObjectItemCaseSensitive(doc, "FilterList"))) {
      __builtin_trap();
    }
    cJSON_Delete(doc);
  }
  return 0;
}
