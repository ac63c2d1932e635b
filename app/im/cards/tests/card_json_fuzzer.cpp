// mix_data JSON, table objects and JSON content maps of card contents.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/table_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json object;
  try {
    object = nlohmann::ordered_json::parse(text);
  } catch (const std::exception&) {
    return 0;
  }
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
