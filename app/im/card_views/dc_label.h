#pragma once
// The label element: a plain or rich text of the card, static, printed as a
// stream or folding, in a frame with its background, radii, padding, an
// optional red dot, and a hover tip that the host shows when the text is cut
// off or a tip is given. It keeps the drop-down items of its rich text.
#include <memory>
#include <string>
#include <vector>

#include "app/im/card_views/dc_widget.h"

class DropDownItem;

class DCLabel : public DCWidget {
 public:
  explicit DCLabel(CardXmlElement xml);
  std::string getWidgetType() const override { return "label"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  bool holdsDropDownItem(const std::string& popoverId) const override;
  std::shared_ptr<DropDownItem> dropDownItem(const std::string& popoverId) const;

  // Refilled with the rich text's drop-downs at every build.
  std::vector<std::shared_ptr<DropDownItem>> dropDownItems;
  // The plain text of the last build.
  std::string plainText;

 private:
  // The width limit of the last build's text view, when it has one.
  std::shared_ptr<void> widthLimit_;
};

// The hover-aware frame of a label: a tip through the host's tooltip.
class HoverTipLabel {
 public:
  struct Args {
    std::string id;
    std::string plainText;
    bool bold = false;
    double fontSize = 14;
    uint32_t color = 0xFF1C1D1F;
    int maxLines = 10000;
    bool showTip = true;
    std::string hoverTip;
    bool ellipsisCheck = true;
  };
  // Sets the frame's hover handlers; the state lives with the frame.
  static void attach(DCViewNode& frame, Args args);
  // Whether the text needs more than its lines in `width`.
  static bool isEllipsis(const Args& args, double width);
};

// The "fold_text" parts, or the default's two when it does not split into two.
std::pair<std::string, std::string> foldTexts(const std::string& foldText);
