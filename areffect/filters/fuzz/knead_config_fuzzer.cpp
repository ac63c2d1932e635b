// Knead configuration documents, as text and as a file: the replacing and
// the patching parser, then every movement applied to a face's mesh with
// every knead value set; every kept movement must address the mesh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "areffect/filters/face_beauty_filter.h"

namespace {

void apply_all(ae::KneadConfig& config) {
  for (const auto& list : config.lists()) {
    for (const auto& r : list) config.set_intensity(r.knead_name, 0.5f);
  }
  std::vector<float> points(ae::KneadConfig::kMeshPoints * 2);
  for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<float>((i * 37) % 101) / 100.0f;
  config.update_stretch_list(points);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  ae::KneadConfig config;
  config.set_new_name_handler([&](const std::string& n) { names.push_back(n); });
  config.parse_config_json(text);
  for (const auto& list : config.lists()) {
    for (const auto& r : list) {
      if (r.origin_index < 0 || r.origin_index >= ae::KneadConfig::kMeshPoints) __builtin_trap();
      if (!config.has_intensity(r.knead_name)) __builtin_trap();
    }
  }
  apply_all(config);
  config.parse_config_knead_json(text);
  apply_all(config);

  // The same text as a file, read line by line.
  char path[] = "/tmp/knead_fuzz_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) size = 0;
  close(fd);
  ae::KneadConfig from_file;
  from_file.parse_config_json_by_path(path);
  std::remove(path);
  apply_all(from_file);
  return 0;
}
