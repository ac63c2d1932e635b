/*
 * Shows a list of card cells in a container whose cells can be reordered. generateView picks a
 * template for each content entry, builds the cell's view with that entry's own contents and
 * offers the cells to a ReorderableView kept under the widget's id. That view estimates its height
 * until the real widget exists, then asks the widget. Cells offered after that are ignored, so
 * what is on screen is not disturbed by a rebuild.
 */
#include "app/im/card_views/dc_reorderable_container.h"

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/custom_reorderable_container.h"
#include "app/services/log_util.h"

namespace {

constexpr const char* kTag = "DCReorderableContainer";

// The container on screen; it keeps the cells it was first shown with.
class ReorderableView : public DCEmbeddedView {
 public:
  struct Cells {
    std::vector<DCViewPtr> views;
    std::string direction, mode;
    QMargins padding;
    int maxCount = 1;
  };
  void offer(const std::string& key, Cells cells) {
    key_ = key;
    // A container on screen keeps its cells; content of a later build waits
    // for a new view.
    if (!hasWidget()) cells_ = std::move(cells);
  }
  QSizeF sizeFor(double width) override {
    if (hasWidget()) {
      QWidget* w = widget();
      const int h = w->hasHeightForWidth() ? w->heightForWidth(int(width)) : w->sizeHint().height();
      // A widget without a layout may report a size hint of -1, which must not become a negative
      // height.
      return {width, double(std::max(0, h))};
    }
    return {width, measured(width)};
  }
  // The height the cells ask for before the container is made: a column
  // adds them up, a row takes the highest, runs do both.
  double measured(double width) const {
    const bool horizontal = cells_.direction == "horizontal";
    const bool flex = cells_.mode == "flex";
    // "flex" is one run of all cells; other modes runs of the count.
    const size_t perRun = flex ? cells_.views.size() : size_t(std::max(1, cells_.maxCount));
    const double inner = std::max(0.0, width - cells_.padding.left() - cells_.padding.right());
    const double cellWidth = horizontal && perRun > 0 ? inner / double(std::max<size_t>(1, perRun)) : inner;
    std::vector<double> heights;
    for (const auto& view : cells_.views)
      heights.push_back(view ? cardViewHeight(layoutCardView(*view, cellWidth)) : 0);
    double total = 0;
    // Five cells 40, 60, 50, 30 and 20 high, in runs of three, make the runs 40, 60, 50 and 30,
    // 20. Horizontally these add their highest cells, 60 + 30 = 90; vertically the taller stack
    // counts, 150 against 50. With no cells the loop does not run and only the padding is left.
    for (size_t start = 0; start < heights.size(); start += std::max<size_t>(1, perRun)) {
      const size_t end = std::min(heights.size(), start + std::max<size_t>(1, perRun));
      double runMax = 0, runSum = 0;
      for (size_t i = start; i < end; ++i) {
        runMax = std::max(runMax, heights[i]);
        runSum += heights[i];
      }
      // A horizontal run lies in one line; a vertical run stacks its cells
      // and runs stand side by side.
      total = horizontal ? total + runMax : std::max(total, runSum);
    }
    return total + cells_.padding.top() + cells_.padding.bottom();
  }
  CustomReorderableContainer* container() {
    // The cast is unchecked and relies on createWidget making no other widget type.
    return hasWidget() ? static_cast<CustomReorderableContainer*>(widget()) : nullptr;
  }

 protected:
  QWidget* createWidget() override {
    std::vector<QWidget*> widgets;
    for (const auto& view : cells_.views) {
      auto* card = new DCCardView;
      card->setObjectName(QStringLiteral("reorderable_cell"));
      card->setRoot(view);
      widgets.push_back(card);
    }
    // The order list is passed as a shared pointer, so each container made by this state works on
    // the same list.
    auto* container = new CustomReorderableContainer(
        key_, widgets, cells_.direction, cells_.padding, cells_.mode, cells_.maxCount, order_);
    container->setObjectName(QStringLiteral("reorderable_container"));
    return container;
  }

 private:
  std::string key_;
  Cells cells_;
  // The user's order, for as long as this view state lives.
  CustomReorderableContainer::Order order_ = std::make_shared<std::vector<int>>();
};

}  // namespace

// The xml is copied, not moved, into the delegated call, because the same call also parses the
// templates from it. A null xml gives no templates.
DCReorderableContainer::DCReorderableContainer(CardXmlElement xml, const LayoutParser& parser,
                                               const std::vector<std::shared_ptr<DCWidget>>& parsedSoFar)
    : DCReorderableContainer(xml, xml ? parseCellTemplates(*xml, parser) : DCCellTemplates{}) {
  // Linked once, with the views before it only.
  linkCellViews(templates_, parsedSoFar, this);
}

DCReorderableContainer::DCReorderableContainer(CardXmlElement xml, DCCellTemplates templates)
    : DCWidget(std::move(xml)), templates_(std::move(templates)) {
  if (!xml_) return;
  for (const char* name : {"content", "direction", "mode", "max_width", "max_height", "max_count"})
    putAttr(*xml_, name);
}

// Copies each template group, so the two containers do not share cell widgets. It uses the
// constructor that takes ready templates, so nothing is parsed or linked here.
std::shared_ptr<DCWidget> DCReorderableContainer::copy() const {
  DCCellTemplates templates;
  for (const auto& [id, group] : templates_)
    templates.emplace_back(id, std::static_pointer_cast<DCWidgetGroup>(group->copy()));
  return std::shared_ptr<DCReorderableContainer>(new DCReorderableContainer(xml_, std::move(templates)));
}

DCViewPtr DCReorderableContainer::generateView(const LayoutParams& params, const DCMargins& margins,
                                               const ViewBuildArgs& args) {
  (void)params;
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  ReorderableView::Cells cells;
  cells.direction = getStringAttrWithDiffkey("direction", diff, "vertical", contents);
  cells.mode = getStringAttrWithDiffkey("mode", diff, "flex", contents);
  cells.maxCount = static_cast<int>(getIntAttrWithDefault("max_count", diff, 6, contents));
  const bool vertical = cells.direction == "vertical";
  // Wrapping runs take the room they need.
  const bool limited = cells.mode != "wrap";
  // Only one side is limited: the height for "vertical", the width for any other direction. 0, the
  // default, means no limit.
  const double limit =
      getDoubleAttrWithDiffKey(vertical ? "max_height" : "max_width", diff, contents, 0);
  // Only "flex" turns the margins into padding inside the container; in other modes the padding
  // stays zero.
  if (cells.mode == "flex")
    cells.padding = QMargins(int(margins.left), int(margins.top), int(margins.right), int(margins.bottom));

  // Drops the content maps of the previous build before new ones are collected.
  cellContents_.clear();
  auto array = std::dynamic_pointer_cast<ArrayItem>(getDCContentAttrWithDiffKey("content", diff, contents));
  const size_t count = array ? array->items.size() : 0;
  for (size_t i = 0; i < count; ++i) {
    auto entry = cellEntry(array->items[i], contents);
    if (!entry) continue;
    const std::string cellId = entry->first;
    std::shared_ptr<DCContentMap> cellContents = entry->second;
    // There is no early exit, so if two templates share an id the last one is used.
    std::shared_ptr<DCWidgetGroup> tpl;
    for (const auto& [id, group] : templates_)
      if (id == cellId) tpl = group;
    if (!tpl) {
      LogUtil::error(kTag, "newDcWidgetGroup is null");
      continue;
    }
    // The build arguments below carry only a raw pointer to this map; the member keeps it alive
    // after the loop ends.
    cellContents_.push_back(cellContents);
    ViewBuildArgs cellArgs = args;
    cellArgs.contents = cellContents.get();
    cellArgs.inRow = cells.direction == "horizontal";
    // The index tells apart cells made from one template. It counts skipped entries too: if the
    // second of three fails, the keys are "0" and "2".
    cellArgs.instanceKey = std::to_string(i);
    auto view = tpl->getView(cellArgs);
    if (!view) {
      LogUtil::error(kTag, "fail to get view, xml of cell maybe wrong, cell id: " + tpl->key.value_or(""));
      continue;
    }
    cells.views.push_back(view);
  }
  // The state is looked up by widget id, which lets a rebuild find the view already on screen and
  // the user's order in it.
  auto state = DCViewStates::obtain<ReorderableView>(args.logic, getWidgetId(),
                                                     [] { return std::make_shared<ReorderableView>(); });
  state->offer(getWidgetId(), std::move(cells));
  auto node = std::make_shared<DCViewNode>();
  node->kind = "embedded";
  node->key = getWidgetId();
  node->fillsWidth = true;
  node->embedded = state;
  if (limit > 0 && limited) {
    if (vertical) {
      node->maxHeight = limit;
    } else {
      node->maxWidth = limit;
    }
  }
  return node;
}
