// Update XML of a card's contents, in each of its three forms.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/dynamic_card_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  // One engine takes the updates for all the keys, so a later key works on whatever the earlier
  // ones left behind.
  DynamicCardEngine engine("vcengine", "e", "1");
  for (const char* key :
       {"data_load", "dynamic_content", "personal_msg_content", "personal_msg_content_changed"}) {
    // Caught per key, so a failed update does not keep the remaining keys from being tried.
    try {
      engine.updateContent(nlohmann::ordered_json{{key, xml}});
    } catch (const std::exception&) {
    }
  }
  for (const auto& [k, v] : engine.wholeContent) (void)v->getValue();
  return 0;
}
