// Card markdown as a bot or a peer sends it: read with the card's own forms
// and inline tags, built into views with the rich business type's builders
// and laid out once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_style_sheet.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/markdown_builder.h"
#include "app/im/richtext/markdown_parser.h"
#include "app/services/image_loader_module.h"
#include "offscreen_app.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// Bounded so one input cannot take the run's whole time budget.
constexpr size_t kMaxBytes = 16 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  offscreenApp();
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  const std::string text(reinterpret_cast<const char*>(data), std::min(size, kMaxBytes));
  DynamicCardLogic logic;
  logic.chatInfo = std::make_shared<ChatInfo>();
  logic.chatInfo->chatId = 5;
  logic.chatInfo->chatType = 2;
  logic.isRichTextMsg = size % 2 == 0;
  const MdNodeList nodes = parseMarkdown(text, CardExtensionSet::create());
  MarkdownBuilderSettings s;
  s.styleSheet = MarkdownStyleSheet::fromTheme().merge(richStyleSheet(14));
  s.bulletBuilder = &markdownBulletBuilder;
  s.builders = getMarkdownElementBuilderByBizType("richtext", &logic);
  s.logic = &logic;
  MarkdownBuilder builder(std::move(s));
  auto root = mdColumn(builder.build(nodes));
  layoutCardView(*root, 360);
  mdNodesFromJson(mdNodesToJson(nodes));
  clock.advance(1000);
  // Each input starts with no download of an earlier one pending: their time-outs ran on
  // that input's clock, which is gone.
  ImageLoaderModule::instance().resetForTest();
  return 0;
}
