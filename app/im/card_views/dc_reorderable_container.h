#pragma once
// The card's "reorderable_container": one cell per entry of an array
// content, built from the element's cell templates, in a column, a row or
// wrapping runs whose cells the user drags into another order. The order
// is the user's alone: nothing reports or submits it.
#include <memory>
#include <string>
#include <vector>

#include "app/im/card_views/dc_list_view.h"
#include "app/im/card_views/dc_widget.h"

class DCReorderableContainer : public DCWidget {
 public:
  // Parses the cell templates and links their items to `parsedSoFar`, the
  // views before it in the views section.
  DCReorderableContainer(CardXmlElement xml, const LayoutParser& parser,
                         const std::vector<std::shared_ptr<DCWidget>>& parsedSoFar);
  std::string getWidgetType() const override { return "reorderable_container"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;

 private:
  DCReorderableContainer(CardXmlElement xml, DCCellTemplates templates);
  DCCellTemplates templates_;
  // The cells' content maps, alive as long as the views built from them.
  std::vector<std::shared_ptr<DCContentMap>> cellContents_;
};
