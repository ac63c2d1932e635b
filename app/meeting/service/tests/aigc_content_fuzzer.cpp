// Feeds item JSON, as the AI-minutes windows receive it, to the item
// factory; an item it builds must write a form that builds the same item.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "app/meeting/model/data/aigc_content_records.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json input =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (input.is_discarded()) return 0;
  AigcContentPtr item;
  try {
    item = QeBMConfAIGCContentBase::getAigcItemByJson(input);
  } catch (const std::exception&) {
    return 0;
  }
  if (!item) return 0;
  const Json written = item->toJson();
  const AigcContentPtr again = QeBMConfAIGCContentBase::getAigcItemByJson(written);
  if (!again || again->toJson() != written) std::abort();
  (void)item->getShowTime(0);
  (void)item->getAIGCDictByAIGCModel();
  return 0;
}
