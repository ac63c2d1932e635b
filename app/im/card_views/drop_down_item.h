#pragma once
// Drop-down pieces of a label's rich text: the "dropDown" content item (a
// text and an arrow that open the host's selector panel; the chosen index is
// submitted with the card), the rectangle its pieces share and the event
// that tells the texts of a card that an option was chosen.
#include <functional>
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
  // What a tap on any piece does: asks for the panel at the rectangle's
  // left and bottom (-1 for what it does not have yet).
  std::function<void()> tapAction(DynamicCardLogic* logic) const;
};

// One character of an item's text as an inline view of its own: the
// character in its style with 2 of space above it, in a tap area with
// feedback; drawn, it widens the rectangle.
struct DropDownTextWidget {
  std::string character;
  DCTextStyle style;
  std::shared_ptr<DropDownRect> rect;
  std::function<void()> onTap;
  DCInlinePiece build() const;
};

// The arrow after an item's text: a 12 by 12 picture with 2 of space below
// it, in a tap area with feedback and the click cursor; drawn, it widens the
// rectangle. Its state (kept by the item across builds of the text, as the
// arrow's view is) points the arrow down unless the host says the item's
// panel is open.
struct DropDownIconWidget {
  struct State;
  std::shared_ptr<DropDownRect> rect;
  std::function<void()> onTap;
  std::string popoverId;
  std::shared_ptr<State> state;
  DCInlinePiece build() const;
  std::shared_ptr<DCViewNode> buildImage() const;
};

// The text pieces of an item: a DropDownTextWidget per character.
class DropDownTextSpan : public DropDownSpan {
 public:
  double fontSize = 14;
  uint32_t color = 0xFF3377FF;
  std::vector<DCInlinePiece> buildSpan(DynamicCardLogic* logic) const;
};

// The arrow piece of an item: its DropDownIconWidget.
class DropDownImageSpan : public DropDownSpan {
 public:
  std::shared_ptr<DropDownIconWidget::State> iconState;
  DCInlinePiece buildSpan(DynamicCardLogic* logic) const;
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
  // The arrow points down unless the host says the item's panel is open.
  bool arrowDown() const;

 private:
  std::shared_ptr<DropDownIconWidget::State> arrow_;
};
