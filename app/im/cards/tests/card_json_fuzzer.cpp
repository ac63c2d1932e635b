// mix_data JSON, table objects and JSON content maps of card contents.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_workflow_card_item.h"
#include "app/im/cards/table_item.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

// A mix_data element of a card's XML with `text` inside: the item parses it itself.
void readMixData(const std::string& text) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Every form gets the bytes as a peer sends them, at any depth and in any
  // encoding: each reader parses or checks them itself.
  readMixData(text);
  // The same bytes as a workflow card's content, which that item parses in turn.
  readMixData(bounded_json::dump(Json{{"type", "workflow-card"}, {"content", text}}));
  // The card's JSON contents: read once as the card reader reads them, then
  // handed on as read.
  const Json object = bounded_json::parse<Json>(text);
  if (object.is_discarded()) return 0;
  try {
    if (auto item = MixDataItem::createMediaItemFromJsonData("k", object)) {
      (void)item->getValue();
      if (auto* table = dynamic_cast<TableItem*>(item.get()))
        (void)table->getTableWidget(ChatInfo{}, "l");
    }
  } catch (const std::exception&) {
  }
  try {
    if (auto item = DCWorkflowCardItem::parseMediaItem("k", object)) (void)item->getValue();
  } catch (const std::exception&) {
  }
  return 0;
}
