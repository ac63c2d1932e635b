#pragma once
// The card's list "list_view": one copy of a cell template per entry of an
// array content, laid out in a column or row that may scroll. It submits
// the input of the input elements directly inside its cells, each marked
// with the array index of its cell.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/im/card_views/dc_input_widget.h"

class DCScrollPosition;
class DCWidgetGroup;
class LayoutParser;

using DCCellTemplates = std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>>;
// The cell templates of a list-like element: its child elements with an
// "id", the last of an id winning; throws CardParseError for a template
// that yields no group.
DCCellTemplates parseCellTemplates(const CardXmlNode& xml, const LayoutParser& parser);
// An array entry that names its cell: the cell id and the entry's items
// over the card's contents; none for an entry without its own "cell_id" text.
std::optional<std::pair<std::string, std::shared_ptr<DCContentMap>>> cellEntry(
    const DCContentPtr& item, const DCContentMap& contents);
// Links the templates' forward items to the views (other than `self`) they name.
void linkCellViews(const DCCellTemplates& templates, const std::vector<std::shared_ptr<DCWidget>>& views,
                   const DCWidget* self);

class DCListView : public DCInputWidget {
 public:
  // Parses the cell templates (child elements with an "id"); throws
  // CardParseError for a template that yields no group.
  DCListView(CardXmlElement xml, const LayoutParser& parser);
  ~DCListView() override;
  std::string getWidgetType() const override { return "list_view"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  // One field named by the list: the JSON list of its cells' fields.
  std::optional<std::vector<InteractField>> getUserInput() override;
  bool isRemoveInputDraft(int, const DCContentMap&) const override { return false; }
  // Links the templates' items to the views of the card's views section.
  void setViews(const std::vector<std::shared_ptr<DCWidget>>& views);
  // The sideways offset of a scrolling horizontal list; 0 otherwise.
  double getScrollOffset() const;

  struct Cell {
    // The entry's index in the array, skipped entries counted.
    size_t index = 0;
    std::shared_ptr<DCWidgetGroup> group;
  };
  // The template copies of the last build, in cell order.
  const std::vector<Cell>& cellCopies() const { return cells_; }

 private:
  DCListView(CardXmlElement xml, std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>>
                                     templates);
  std::shared_ptr<DCWidgetGroup> templateOf(const std::string& cellId) const;

  std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>> templates_;
  std::vector<Cell> cells_;
  // The cells' content maps, alive as long as the views built from them.
  std::vector<std::shared_ptr<DCContentMap>> cellContents_;
  std::shared_ptr<DCScrollPosition> scroll_;
  bool horizontalScroll_ = false;
  int64_t startListener_ = 0;
};
