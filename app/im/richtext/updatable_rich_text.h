#pragma once
// The rich text of a label that neither streams nor folds: the pieces of a
// range of its content items in one wrapped text, with room kept at the end
// of the last line for trailing tags or a "more" link, and drop-down
// choices of the same text applied as they are made.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"
#include "app/im/richtext/rich_text.h"
#include "app/services/event_bus.h"

class DynamicCardLogic;

struct UpdatableArgs {
  int chatTypeCode = 1;
  std::string cardId, id;
  DCTextStyle textStyle;
  std::string textAlign = "left";
  std::shared_ptr<CustomItem> content;
  size_t start = 0, end = 0;
  std::shared_ptr<ChatInfo> chatInfo;
  int maxLines = 10000;
  DCContentMap dataMap;
  int diffKey = 1;
  DynamicCardLogic* logic = nullptr;
};

class UpdatableRichText : public DCLiveText {
 public:
  explicit UpdatableRichText(UpdatableArgs args);
  DCRichText content(double width) override;

  bool _needEllipsisMore() const;
  bool _needEllipsisTag() const;
  std::vector<DCInlinePiece> buildInlineSpans();
  std::vector<DCInlinePiece> buildTextSpans();
  // The pieces up to a cut position (UTF-16 units), the cut piece shortened.
  static std::vector<DCInlinePiece> _getTruncatedTextSpans(const std::vector<DCInlinePiece>& pieces,
                                                           int cut);
  std::optional<uint32_t> _getTruncatedSpanColor(const std::vector<DCInlinePiece>& pieces,
                                                 int cut) const;

 private:
  std::vector<DCContentPtr> range() const;
  void onDropDownSelect(const struct DropDownSelectEvent& event);
  DCRichText withTags(double width);
  DCRichText withMore(double width);
  DCRichText normal();
  // The pieces in this view's style, alignment and line limit.
  DCRichText textOf(std::vector<DCInlinePiece> pieces) const;
  // The style of the "..." of a cut text: the base style at the label's size.
  DCTextStyle ellipsisStyle(std::optional<uint32_t> color, uint32_t fallback) const;
  UpdatableArgs a_;
  EventBus::Subscription subscription_;
};
