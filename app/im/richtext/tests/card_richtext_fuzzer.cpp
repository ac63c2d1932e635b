// A label's rich-text content as a card brings it: a JSON list of mixed-data
// items (runs, mentions, tags, images, clocks, drop-downs, "more" links,
// tables), laid out by the updatable, typewriter and folding texts and the
// card layout at a narrow and a wide width. The same bytes are also read as a drop-down
// answer and a fold draft.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/richtext/dc_expandable_rich_text.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/im/richtext/updatable_rich_text.h"
#include "offscreen_app.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using json = nlohmann::ordered_json;
// Bounded so one input cannot take the run's whole time budget.
constexpr size_t kMaxItems = 64;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  offscreenApp();
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  const std::string text(reinterpret_cast<const char*>(data), size);
  DropDownSpan span;
  span.popoverId = "p";
  span.onResult(bounded_json::parse<json>(text, text.size()));
  try {
    DCExpandableRichText::_restoreDraft(text);
  } catch (const std::exception&) {
    // A draft that is no JSON object is refused.
  }
  // Within the bounds the client reads a peer's JSON in.
  const json list = bounded_json::parse<json>(text, text.size());
  if (!list.is_array()) return 0;
  auto content = std::make_shared<CustomItem>("rich");
  size_t n = 0;
  for (const auto& entry : list) {
    if (++n > kMaxItems) break;
    try {
      if (entry.is_object() && entry.value("type", json()) == "dropDown") {
        // Drop-downs come from message XML only; their object is the same.
        auto drop = std::make_shared<DropDownItem>("d" + std::to_string(n));
        drop->createFromJsonObj(entry);
        content->items.push_back(drop);
      } else if (auto item = MixDataItem::createMediaItemFromJsonData("k" + std::to_string(n),
                                                                      json{{"content", entry}})) {
        content->items.push_back(item);
      } else if (entry.is_string()) {
        auto t = std::make_shared<TextItem>("t");
        t->content = entry.get<std::string>();
        content->items.push_back(t);
      }
    } catch (const std::exception&) {
      // An item with values of the wrong type is not built.
    }
  }
  DynamicCardLogic logic;
  logic.needFlowPrint = 1;
  auto chat = std::make_shared<ChatInfo>();
  chat->chatId = 1;
  chat->chatType = 2;
  for (int mode = 0; mode < 3; ++mode) {
    RichTextArgs args;
    args.content = content;
    args.chatInfo = chat;
    args.labelKey = "label";
    args.maxLines = mode == 0 ? 2 : 10000;
    args.printMode = mode == 1 ? 1 : 0;
    args.autoFold = mode == 2;
    args.logic = &logic;
    std::vector<std::shared_ptr<DropDownItem>> dropDowns;
    const DCViewPtr column = IDCAbilityRichText::generateRichTextWidget(dropDowns, args);
    for (const auto& child : column->children) {
      for (double width : {40.0, 400.0}) {
        const DCRichText laid = child->textAt(width);
        DCRichTextLayout::measure(laid, width);
        DCRichTextLayout::pieceAt(laid, width, width / 2, 5);
        // Tables lay out their scrolled areas and measure their rows.
        layoutCardView(*child, width);
      }
    }
    clock.advance(500);
  }
  return 0;
}
