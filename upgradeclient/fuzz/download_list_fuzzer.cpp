// Download lists from the host and the URLs in them: the tasks they make never name a file
// outside the configuration directory.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "upgradeclient/config_param.h"
#include "upgradeclient/task_manager.h"

// Reads the input as a download list, skips whatever has the wrong shape, and builds a task in
// "/dir/" for each URL string. The getters run only to exercise them; their results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
  if (list.is_discarded() || !list.is_object()) return 0;
  auto entries = list.find("resource_param");
  if (entries == list.end() || !entries->is_array()) return 0;
  for (const auto& entry : *entries) {
    if (!entry.is_object()) continue;
    auto url = entry.find("file_url");
    if (url == entry.end() || !url->is_string()) continue;
    upgrade_client::DownloadTask task(url->get<std::string>(), "/dir/", "", false, nullptr,
                                      nullptr);
    (void)task.bucket();
    (void)task.endpoint();
    (void)task.object_key();
    std::string name = upgrade_client::resource_name_from_url(url->get<std::string>());
    // Refused names are not compared. For a valid one the path must match exactly: "x/b.bin?v=1"
    // gives the name "b.bin" and must give "/dir/b.bin.tmp".
    if (upgrade_client::is_valid_resource_name(name) &&
        task.tmp_path() != "/dir/" + name + ".tmp") {
      __builtin_trap();
    }
  }
  return 0;
}
