#include "app/im/cards/idc_ability_rich_text.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/rich_text.h"
#include "app/shell/controls/json_info_extend_text.h"
#include "card_fixture.h"

namespace {

using json = nlohmann::ordered_json;

class IDCAbilityRichTextTest : public CardTest {};

// A mention copied out of a rich-text message carries its record; elsewhere its text.
TEST_F(IDCAbilityRichTextTest, SelectedMentionIsItsRecordInARichTextMessage) {
  struct Case {
    bool richTextMsg;
    bool atAll;
    std::optional<int64_t> imid;
    std::optional<std::string> name;
  };
  const Case cases[] = {{true, true, std::nullopt, std::string("everyone")},
                        {true, true, int64_t{77}, std::string("Pat")},
                        {false, true, std::nullopt, std::string("everyone")}};
  for (const auto& c : cases) {
    DynamicCardLogic logic;
    logic.isRichTextMsg = c.richTextMsg;
    TatItem item(std::string("at"));
    item.atAll = c.atAll;
    item.imid = c.imid;
    item.username = c.name;
    DCTextStyle style;
    DCRichText text;
    text.pieces.push_back(RichTextSpans::getTatRichText(item, 5, 2, style, &logic));
    const std::string selected =
        DCRichTextLayout::selectedText(text, 0, DCRichTextLayout::textLength(text));
    if (c.richTextMsg) {
      const json record{{"type", "at"},
                        {"atId", c.imid ? json(*c.imid) : json()},
                        {"atAll", c.atAll},
                        {"name", *c.name}};
      EXPECT_EQ(selected, jsonInfoText(record)) << c.atAll;
    } else {
      EXPECT_EQ(selected.rfind("@", 0), 0u) << selected;
    }
  }
}

}  // namespace
