// mix_data JSON, table objects and JSON content maps of card contents.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/table_item.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Not JSON: nothing for the items to read.
  if (!nlohmann::ordered_json::accept(text)) return 0;
  // The mix_data text, at any depth: the item parses it itself.
  try {
    auto element = std::make_shared<CardXmlNode>();
    element->name = "mix_data";
    element->attributes = {{"id", "m"}};
    auto node = std::make_shared<CardXmlNode>();
    node->kind = CardXmlNode::Kind::text;
    node->text = text;
    element->children.push_back(node);
    if (auto item = MixDataItem::createMediaItemFromParser(*element)) (void)item->getValue();
  } catch (const std::exception&) {
  }
  // The parsed forms, within the bounds of all JSON from outside: the copy
  // into the content map below would recurse through deeper nesting.
  const nlohmann::ordered_json object =
      bounded_json::parse<nlohmann::ordered_json>(text, text.size());
  if (object.is_discarded()) return 0;
  try {
    if (auto item = MixDataItem::createMediaItemFromJsonData(
            "k", nlohmann::ordered_json{{"content", object}})) {
      if (auto* table = dynamic_cast<TableItem*>(item.get()))
        (void)table->getTableWidget(ChatInfo{}, "l");
    }
  } catch (const std::exception&) {
  }
  try {
    if (auto item = parseJsonMediaItem("k", object)) (void)item->getValue();
  } catch (const std::exception&) {
  }
  return 0;
}
