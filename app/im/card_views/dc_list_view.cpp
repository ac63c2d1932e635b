/*
 * Turns an array of the card's contents into a list of cells, each a fresh copy of the template
 * its entry names. Templates are parsed once, then linked to the card's views through setViews,
 * and copied for each entry at every build. The build records the copied cells and their content
 * maps, and getUserInput later walks those cells to gather their fields into one JSON value. The
 * scroll position belongs to the list and not to a build, so successive views share it.
 */
#include "app/im/card_views/dc_list_view.h"

#include <algorithm>

#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"

namespace {
constexpr const char* kTag = "DCListView";

}  // namespace

DCCellTemplates parseCellTemplates(const CardXmlNode& xml, const LayoutParser& parser) {
  std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>> out;
  for (const auto& child : xml.childElements()) {
    // Children without an id cannot be named by an entry and are left out.
    const auto id = child->attribute("id");
    if (!id) continue;
    // The layout parser reads the children of what it is given. Cells stand
    // only in a card's own layout; a template is read without them.
    CardXmlNode holder;
    holder.name = "cell_template";
    holder.children = {child};
    auto parsed = parser.parseXml(holder, false);
    auto group = std::dynamic_pointer_cast<DCWidgetGroup>(parsed.front());
    if (!group) throw CardParseError("list cell " + *id + " is no layout group");
    // A repeated id replaces the group in place: ids a, b, a leave the order a, b, with the later
    // a.
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& t) { return t.first == *id; });
    if (same != out.end()) {
      same->second = group;
    } else {
      out.emplace_back(*id, group);
    }
  }
  return out;
}

// Casts a null entry or one that is no custom item to null and gives no cell for it.
std::optional<std::pair<std::string, std::shared_ptr<DCContentMap>>> cellEntry(
    const DCContentPtr& item, const DCContentMap& contents) {
  auto* entry = dynamic_cast<const CustomItem*>(item.get());
  if (!entry) return std::nullopt;
  // Works on a copy, so an entry's items cover the card's items of the same key for this cell
  // only. Card items title "A" and price "5" with an entry holding title "B" give the cell title
  // "B" and price "5".
  auto cellContents = std::make_shared<DCContentMap>(contents);
  for (const auto& sub : entry->items) {
    if (sub && sub->key) (*cellContents)[*sub->key] = sub;
  }
  auto idItem = cellContents->find("cell_id");
  if (idItem == cellContents->end() || !dynamic_cast<const TextItem*>(idItem->second.get()))
    return std::nullopt;
  // An entry's own "cell_id" only: an outer item of that key names no cell.
  const bool own = std::any_of(entry->items.begin(), entry->items.end(),
                               [](const DCContentPtr& s) { return s && s->key == "cell_id"; });
  if (!own) return std::nullopt;
  // The id is read through an iterator into the map; moving the shared pointer leaves the map
  // itself where it is, so the iterator stays valid.
  return std::pair{idItem->second->getDCContent().value_or(""), std::move(cellContents)};
}

// Works on the templates, so cells already copied from them are not touched; link before the build
// that should show the views.
void linkCellViews(const DCCellTemplates& templates, const std::vector<std::shared_ptr<DCWidget>>& views,
                   const DCWidget* self) {
  for (const auto& [id, group] : templates) {
    for (const auto& view : views) {
      // The list itself is passed over, so that no cell item points back to the list that builds
      // it.
      if (!view || view.get() == self || !view->key) continue;
      auto forward = std::dynamic_pointer_cast<DCWidgetForward>(group->findChildWidgetByViewId(*view->key));
      // A later view of the same id takes the item over, as in the card's layout.
      if (forward) forward->setForwardWidget(view);
    }
  }
}

// The element is passed by copy on purpose of order: the arguments are evaluated in no fixed
// sequence, so moving it could leave it null when the templates are parsed.
DCListView::DCListView(CardXmlElement xml, const LayoutParser& parser)
    : DCListView(xml, xml ? parseCellTemplates(*xml, parser)
                          : std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>>{}) {}

DCListView::DCListView(CardXmlElement xml,
                       std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>> templates)
    : DCInputWidget(std::move(xml)), templates_(std::move(templates)),
      scroll_(std::make_shared<DCScrollPosition>()) {
  logTag = kTag;
  // The templates and the scroll position are set even without an element; only the attributes are
  // missing then.
  if (!xml_) return;
  for (const char* name :
       {"content", "direction", "max_width", "max_height", "can_scroll", "start_scroll"})
    putAttr(*xml_, name);
}

DCListView::~DCListView() = default;

std::shared_ptr<DCWidget> DCListView::copy() const {
  using Templates = std::vector<std::pair<std::string, std::shared_ptr<DCWidgetGroup>>>;
  // The constructor is private, which rules out make_shared. It starts with no templates and takes
  // copies below, so linking views in one list leaves the other's templates alone.
  auto list = std::shared_ptr<DCListView>(new DCListView(xml_, Templates{}));
  for (const auto& [id, group] : templates_)
    list->templates_.emplace_back(id, std::static_pointer_cast<DCWidgetGroup>(group->copy()));
  return list;
}

// Null for an unknown id, on which the build skips the entry.
std::shared_ptr<DCWidgetGroup> DCListView::templateOf(const std::string& cellId) const {
  for (const auto& [id, group] : templates_)
    if (id == cellId) return group;
  return nullptr;
}

void DCListView::setViews(const std::vector<std::shared_ptr<DCWidget>>& views) {
  linkCellViews(templates_, views, this);
}

DCViewPtr DCListView::generateView(const LayoutParams&, const DCMargins& margins,
                                   const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  const std::string direction = getStringAttrWithDiffkey("direction", diff, "vertical", contents);
  // Any other direction lays the cells out in a row and reads "max_width" as the limit.
  const bool vertical = direction == "vertical";
  const double limit = getDoubleAttrWithDiffKey(vertical ? "max_height" : "max_width", diff,
                                                contents, 0);

  // Drops the last build's cells, so user input is read from the newest ones only.
  cells_.clear();
  cellContents_.clear();
  std::vector<DCViewPtr> views;
  auto array = std::dynamic_pointer_cast<ArrayItem>(getDCContentAttrWithDiffKey("content", diff, contents));
  const size_t count = array ? array->items.size() : 0;
  for (size_t i = 0; i < count; ++i) {
    auto entry = cellEntry(array->items[i], contents);
    if (!entry) continue;
    auto& [cellId, cellContents] = *entry;
    auto tpl = templateOf(cellId);
    if (!tpl) continue;
    // One template may serve many entries, so each gets its own widgets.
    auto cell = std::static_pointer_cast<DCWidgetGroup>(tpl->copy());
    // Keeps the place in the array: if entry 0 names no cell, entries 1 and 2 become the first two
    // cells with indexes and instance keys 1 and 2.
    cells_.push_back({i, cell});
    cellContents_.push_back(cellContents);
    ViewBuildArgs cellArgs = args;
    // The build arguments hold a bare pointer; the map stays alive through cellContents_.
    cellArgs.contents = cellContents.get();
    cellArgs.inRow = direction == "horizontal";
    cellArgs.instanceKey = std::to_string(i);
    auto view = cell->getView(cellArgs);
    // A cell that yields no view is logged and missing from the list, while the others are still
    // built.
    if (!view) {
      LogUtil::error(kTag, "fail to get view, xml of cell maybe wrong, cell id: " + cellId);
      continue;
    }
    views.push_back(view);
  }

  auto list = std::make_shared<DCViewNode>();
  list->kind = vertical ? "column" : "row";
  list->key = getWidgetId();
  list->children = views;
  DCViewPtr content = list;
  // Reset at each build, so that getScrollOffset gives 0 unless this build makes a sideways
  // scrolling area.
  horizontalScroll_ = false;
  if (getStringAttrWithDiffkey("can_scroll", diff, "0", contents) == "1") {
    auto area = std::make_shared<DCViewNode>();
    area->kind = "scroll";
    area->scrollBars = true;
    area->children = {list};
    if (vertical) {
      area->scrollY = scroll_;
    } else {
      area->scrollX = scroll_;
      horizontalScroll_ = true;
      area->wheelSideways = true;
      // Every scroll that starts runs the start event.
      if (startListener_) scroll_->removeStartListener(startListener_);
      // Zero means no listener. The old one is removed before a new one is added, as the scroll
      // position outlives the build and would otherwise run the event once per build.
      startListener_ = 0;
      if (auto start = getEvent("start_scroll", args.chatInfo ? args.chatInfo->engine.get() : nullptr,
                                contents)) {
        // The event runs long after this call, so it needs a map of its own rather than the
        // caller's contents.
        auto ctx = std::make_shared<DCContentMap>(contents);
        cellContents_.push_back(ctx);
        // The listener lives in the list, which the engine owns: no strong
        // reference back to the engine.
        ChatInfo chat = args.chatInfo ? *args.chatInfo : ChatInfo{};
        std::weak_ptr<DynamicCardEngine> cardEngine = chat.engine;
        // Comes after the weak reference is taken, which needs the engine still set.
        chat.engine.reset();
        DynamicCardLogic* logic = args.logic;
        startListener_ = scroll_->addStartListener([start, ctx, chat, cardEngine, diff,
                                                    logic]() mutable {
          // The engine is borrowed for the length of the event and released below, so the stored
          // chat info does not hold it between scrolls. If the engine is gone, the event sees a
          // null engine.
          chat.engine = cardEngine.lock();
          DCEventContext context;
          context.contents = ctx.get();
          context.chatInfo = &chat;
          context.differKey = diff;
          context.logic = logic;
          start->onEvent(context);
          chat.engine.reset();
        });
      }
    }
    content = area;
  } else if (limit > 0) {
    // Without scrolling the list is cut at its limit.
    auto clip = std::make_shared<DCViewNode>();
    clip->kind = "scroll";
    // A row may lay itself out wider than the clip around it.
    clip->freeWidth = !vertical;
    clip->children = {list};
    content = clip;
  }
  // The margins act inside the list's box, so the limit holds them too.
  if (limit > 0) {
    if (vertical) {
      // A limit of 200 with margins of 10 above and below leaves 180 for the content; margins
      // larger than the limit leave 0, not a negative size.
      content->maxHeight = std::max(0.0, limit - margins.top - margins.bottom);
    } else {
      content->maxWidth = std::max(0.0, limit - margins.left - margins.right);
    }
  }

  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->margins = margins;
  box->children = {content};
  const int64_t widthShare = getIntAttrWithDefault("width_percent", diff, -1, contents);
  const int64_t grow = getIntAttrWithDefault("grow", diff, 1, contents);
  // In a row a given "width_percent" wins over "grow"; with neither it nor a positive "grow" the
  // box gets no share.
  if (args.inRow.value_or(false) && widthShare != -1) {
    box->flexShare = widthShare;
    box->flexFit = DCFlexFit::tight;
  } else if (grow > 0) {
    box->flexShare = grow;
    box->flexFit = args.inRow.value_or(false) ? DCFlexFit::tight : DCFlexFit::loose;
  }
  return box;
}

double DCListView::getScrollOffset() const {
  return horizontalScroll_ && scroll_ ? scroll_->offset() : 0;
}

std::optional<std::vector<InteractField>> DCListView::getUserInput() {
  std::string text = "[";
  bool first = true;
  for (size_t i = 0; i < cells_.size(); ++i) {
    const Cell& cell = cells_[i];
    // Only the direct children of a cell are looked at, so inputs deeper in nested groups are not
    // collected here.
    for (const auto& child : cell.group->children) {
      auto* forward = dynamic_cast<DCWidgetForward*>(child.get());
      if (!forward) continue;
      auto* input = dynamic_cast<IDCAbilityUserInputProvider*>(forward->target().get());
      // An item not linked to a view has no target and is skipped by the same casts.
      if (!input || !dynamic_cast<DCInputWidget*>(forward->target().get())) continue;
      const auto fields = input->getUserInput();
      if (!fields) continue;
      for (auto f : *fields) {
        // The cell's place among the cells shown: entries skipped for want of a
        // cell are not counted, unlike the instance key.
        f.index = static_cast<int64_t>(i);
        text += (first ? "" : ",") + f.toJSONString();
        first = false;
      }
    }
  }
  // Without any field the value is "[]"; the list still returns its one field, not an empty
  // optional.
  text += "]";
  InteractField out;
  out.name = key.value_or("");
  out.value = text;
  return std::vector<InteractField>{out};
}
