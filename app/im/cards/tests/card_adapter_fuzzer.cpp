// The business data of natively built cards: the first byte picks the
// business type, the rest is the host's business data (JSON).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/dynamic_card_data_adapter.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto data0 = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (data0.is_discarded()) return 0;
  nlohmann::ordered_json params{
      {"business_type", data[0] % 7},
      {"template", R"(<engines><engine n="f" v="1" t="vcengine"/></engines>)"},
      {"business_data", data0}};
  DynamicCardLogic logic;
  try {
    DynamicCardDataAdapter::buildAdapterData(std::move(params), logic);
  } catch (const std::exception&) {
    // Bad business data fails the card's preparation; that is the contract.
  }
  return 0;
}
