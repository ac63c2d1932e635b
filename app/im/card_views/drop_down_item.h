#pragma once
// Drop-down pieces of a label's rich text: the "dropDown" content item (a
// text and an arrow that open the host's selector panel; the chosen index is
// submitted with the card), the rectangle its pieces share and the event
// that tells the texts of a card that an option was chosen.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/richtext/rich_text.h"

class DynamicCardLogic;

// The on-screen area of one drop-down item's pieces (left and bottom).
struct DropDownRect {
  std::optional<double> left, bottom;
  std::string toString() const;
  // Takes a piece's screen box in; the panel (246 wide) stays on a screen `screenWidth` wide.
  void include(double pieceLeft, double pieceBottom, double screenWidth);
};

struct DropDownSelectEvent {
  std::string popoverId;
  std::string text;
  nlohmann::ordered_json select;
  int64_t selectIndex = 0;
  std::string toString() const;
};

// The base of the drop-down text and image pieces: a tap asks the host for
// the selector panel next to the shared rectangle.
class DropDownSpan {
 public:
  std::optional<std::string> text, popoverId;
  std::optional<int64_t> selectIndex;
  std::optional<nlohmann::ordered_json> select, data;
  std::shared_ptr<DropDownRect> rect;
  // The host's answer; fires DropDownSelectEvent when it names this popover.
  void onResult(const std::optional<nlohmann::ordered_json>& answer) const;
  void onClickWithPosition(QPointF offset, DynamicCardLogic* logic) const;
};

class DropDownItem : public MixDataItem, public IDCAbilityUserInputProvider {
 public:
  static constexpr char kArrowDown[] = "images/dynamic_card/dc_drop_down_arrow_down.png";
  static constexpr char kArrowUp[] = "images/dynamic_card/dc_drop_down_arrow_up.png";

  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  // One piece per character of the text, then the arrow.
  std::vector<DCInlinePiece> getDropDownSpanList(double fontSize, DynamicCardLogic* logic);
  std::optional<std::vector<InteractField>> getUserInput() override;

  uint32_t color = 0xFF3377FF;
  std::optional<std::string> text, popoverId;
  std::optional<nlohmann::ordered_json> select, data;
  std::optional<int64_t> selectIndex;
  // The item's events ("select").
  std::shared_ptr<DCAttrEventBasic> attrs;
  // The arrow points down unless the host says the item's panel is open;
  // kept across builds of the text, as the arrow's view is.
  bool arrowDown() const;

 private:
  struct Arrow;
  std::shared_ptr<Arrow> arrow_;
};
