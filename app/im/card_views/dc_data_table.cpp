/*
 * Turns a table specification into a tree of view nodes: an optional header, a body that scrolls
 * both ways and, if asked for, a first column that stays in place. Row heights are kept in the
 * engine's cache under the table's view id; laying out a row can raise its stored height and flag
 * the table as grown. The table's own layout callback then builds the content again with the new
 * heights, or else tells the host where the table lies. Scroll positions and these flags live in a
 * state object shared by the builds of one view id.
 */
#include "app/im/card_views/dc_data_table.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/services/api2_front_impl.h"
#include "app/services/front_events.h"

namespace {

using json = nlohmann::ordered_json;
constexpr double kCellFont = 13;

// A cell's text in 13 px, one line or up to 100 with `wrap`, ending in an
// ellipsis; the text is its tooltip unless `tip` is false.
DCViewPtr textCell(const std::string& text, uint32_t color, bool wrap, int weight = 400,
                   std::function<void()> tap = {}, bool tip = true) {
  DCTextStyle style;
  style.fontSize = kCellFont;
  style.color = color;
  style.weight = weight;
  DCRichText rt;
  rt.style = style;
  // The line limit, not the cell's height, is what cuts the text; rows grow to fit the lines it
  // allows.
  rt.maxLines = wrap ? 100 : 1;
  DCInlinePiece p{text, style};
  p.onTap = tap;
  // The hand cursor appears only when there is something to run on a click.
  p.clickCursor = static_cast<bool>(tap);
  rt.pieces.push_back(std::move(p));
  auto n = std::make_shared<DCViewNode>();
  n->kind = "richtext";
  n->richText = std::make_shared<DCRichText>(std::move(rt));
  if (tip) n->tooltip = text;
  return n;
}

// Takes 1 px of width, which the builder subtracts from the cell to its left so that the columns
// still add up to their given widths.
DCViewPtr vline() {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "column";
  n->width = 1;
  n->stretchCross = true;
  n->decoration = DCDecoration{};
  n->decoration->fill = DCDataTable::kLineColor;
  return n;
}

DCViewPtr hline() {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "line";
  n->color = DCDataTable::kLineColor;
  return n;
}

// A tag colour: the card's colour forms, and "#RGB" with each digit doubled.
uint32_t tagColor(const std::string& text) {
  // "#1a2" becomes "#11aa22". The cast to an unsigned byte is needed because isxdigit is undefined
  // for negative char values, which non-ASCII text can produce.
  if (text.size() == 4 && text[0] == '#' &&
      std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(uint8_t(c)); })) {
    return IDCAbilityNumColorParser::parseColorStatic(
        std::string{'#', text[1], text[1], text[2], text[2], text[3], text[3]});
  }
  return IDCAbilityNumColorParser::parseColorStatic(text);
}

DCViewPtr tagChip(const TableTagEntity& tag) {
  DCTextStyle style;
  style.fontSize = 12;
  style.color = tagColor(tag.textColor);
  DCRichText rt;
  rt.style = style;
  rt.maxLines = 1;
  rt.pieces.push_back({tag.name, style});
  auto label = std::make_shared<DCViewNode>();
  label->kind = "richtext";
  label->richText = std::make_shared<DCRichText>(std::move(rt));
  // The side margins sit on the label, not on the chip, so the chip's coloured background extends
  // 8 px past the text on both sides.
  label->margins = {8, 0, 8, 0};
  auto chip = std::make_shared<DCViewNode>();
  chip->kind = "row";
  chip->crossAxis = "center";
  chip->height = 20;
  chip->decoration = DCDecoration{};
  chip->decoration->fill = tagColor(tag.bgColor);
  chip->decoration->radius = IDCAbilityImageLoader::Radii{2, 2, 2, 2};
  chip->children.push_back(label);
  return chip;
}

// Links the host recognised, by address, from the engine's cache.
std::optional<Sentence> recognised(const std::string& address) {
  // Reads the cache and asks the host nothing; an address not yet recognised gives none, and the
  // cell is then drawn as an ordinary link.
  const auto cached = DynamicEngineLogic::getInstance().queryCacheContent(address);
  if (!cached || !cached->is_object()) return std::nullopt;
  return Sentence::fromMap(*cached);
}

}  // namespace

// The cached heights, if there are any, replace the defaults as a whole. Rows missing from the
// cache are therefore missing here too, and callers must fall back to the default height for them.
std::map<std::string, double> DCDataTable::rowHeights(const DCDataTableSpec& spec) {
  std::map<std::string, double> out;
  if (auto cached = DynamicEngineLogic::getInstance().queryCacheContent(spec.viewId);
      cached && cached->is_object()) {
    for (const auto& [k, v] : cached->items()) {
      if (v.is_number()) out[k] = v.get<double>();
    }
    return out;
  }
  for (size_t i = 0; i < spec.rows.size(); ++i) out[std::to_string(i)] = kDefaultRowHeight;
  return out;
}

// Heights only grow. A row stored at 36 and laid out at 52 is saved as 52 and gives true; laid out
// at 52 again it gives false, which is what ends the cycle of building and measuring.
bool DCDataTable::growRow(const DCDataTableSpec& spec, const std::string& rowKey, double height) {
  auto heights = rowHeights(spec);
  const auto it = heights.find(rowKey);
  const double stored = it == heights.end() ? kDefaultRowHeight : it->second;
  if (height <= stored) return false;
  // The whole map is written back, so the first row to grow also stores the defaults of the
  // others.
  heights[rowKey] = height;
  json map = json::object();
  for (const auto& [k, v] : heights) map[k] = v;
  DynamicEngineLogic::getInstance().saveOrUpdateCache(spec.viewId, map);
  return true;
}

// Positions count data rows only. The header owns key "0" when shown, so the first data row is "1"
// with a header and "0" without one.
std::string DCDataTable::dataRowKey(const DCDataTableSpec& spec, size_t position) {
  return std::to_string(spec.hideHeader ? position : position + 1);
}

double DCDataTable::boxHeight(const DCDataTableSpec& spec) {
  const auto heights = rowHeights(spec);
  auto at = [&](size_t key) {
    const auto it = heights.find(std::to_string(key));
    return it == heights.end() ? kDefaultRowHeight : it->second;
  };
  // A negative limit becomes 0 before the cast, since as an unsigned number it would turn into a
  // huge row count.
  const size_t limit = static_cast<size_t>(std::max<int64_t>(0, spec.maxDisplayRows));
  // The first entry of rows is the header even when it is hidden. The empty case is tested because
  // 0 - 1 would wrap around.
  const size_t dataRows = spec.rows.empty() ? 0 : spec.rows.size() - 1;
  // With a header and 5 data rows and a limit of 3, the count is min(6, 4) = 4 with the header
  // shown and min(5, 3) = 3 with it hidden. In both cases the keys run from 0 without a gap.
  const size_t count =
      spec.hideHeader ? std::min(dataRows, limit) : std::min(spec.rows.size(), limit + 1);
  double total = 0;
  for (size_t k = 0; k < count; ++k) total += at(k);
  return total;
}

// Picks the view for one cell by its declared type. If the object is not of the class that belongs
// to the type, the cell shows what it can, such as an empty list of names, and does not fail.
DCViewPtr DCDataTable::getTableElementByType(const TableWidgetBase& cell, const ChatInfo& chatInfo,
                                             DynamicCardLogic* logic) {
  switch (cell.widgetType) {
    case TableWidgetType::text:
    case TableWidgetType::time:
      return textCell(cell.widgetName, kTextColor, cell.wrap);
    // Names are joined with commas into one text, so they share the line limit and the tooltip of
    // a text cell.
    case TableWidgetType::person: {
      std::string names;
      if (auto person = dynamic_cast<const TablePersonItem*>(&cell)) {
        for (const auto& p : person->options) names += (names.empty() ? "" : ",") + p.realName;
      }
      return textCell(names, kTextColor, cell.wrap);
    }
    case TableWidgetType::tag: {
      auto box = std::make_shared<DCViewNode>();
      // Wrapping chips flow onto further lines and make the row taller; otherwise they stay in one
      // row, which is placed in a scroll node below.
      box->kind = cell.wrap ? "wrap" : "row";
      box->rowGap = box->columnGap = 8;
      if (auto tag = dynamic_cast<const TableTagItem*>(&cell)) {
        for (const auto& option : tag->options) {
          auto chip = tagChip(option);
          if (!cell.wrap) chip->margins.right = 8;
          box->children.push_back(chip);
        }
      }
      if (cell.wrap) return box;
      // One line of chips from the left, cut off at the cell's edge.
      auto line = std::make_shared<DCViewNode>();
      line->kind = "scroll";
      line->freeWidth = true;
      line->children.push_back(box);
      return line;
    }
    case TableWidgetType::link: {
      const auto* link = dynamic_cast<const TableLinkItem*>(&cell);
      // A link without an address is drawn as plain text, with neither a tap nor a tooltip.
      if (!link || link->url.empty())
        return textCell(cell.widgetName, kTextColor, cell.wrap, 400, {}, false);
      // Copied out of the cell because the tap handler can run long after the cell reference has
      // ended.
      const std::string openType = link->openType;
      const auto agent = RichTextSpans::agentId(chatInfo);
      // The chat is captured by value, so its address taken inside refers to the handler's own
      // copy. A null logic still opens the address but sends no click event.
      auto open = [chatInfo, openType, agent, logic](const std::string& address) {
        IDCAbilityBrowserJump::jumpToBrowser(address, openType, agent, &chatInfo, logic);
        if (logic) {
          DynamicEngineLogic::getInstance().onClickEventForUrlSpan(std::nullopt, address, openType,
                                                                   *logic, &chatInfo);
        }
      };
      // A recognised link shows its icon and title. Until the host has answered, the question is
      // asked and the ordinary link below is drawn; the answer arrives as an event that has the
      // table built again.
      if (link->recognizeLink) {
        const auto known = recognised(link->url);
        if (known && known->hasTransformed) {
          DCTextStyle style;
          style.fontSize = kCellFont;
          style.color = kLinkColor;
          DCRichText rt;
          rt.style = style;
          rt.maxLines = cell.wrap ? 100 : 1;
          const std::string raw = known->rawSentence;
          // A tap opens the sentence stored with the recognition, not the address in the cell.
          auto tap = [open, raw] { open(raw); };
          // The icon is a piece of its own and gets the same tap, so clicking on it works like
          // clicking on the title.
          if (known->icon && !known->icon->empty())
            rt.pieces.push_back(TextLinkPieces::iconPiece(*known->icon, tap));
          DCInlinePiece name{known->name.value_or(""), style};
          name.onTap = tap;
          name.clickCursor = true;
          rt.pieces.push_back(std::move(name));
          auto n = std::make_shared<DCViewNode>();
          n->kind = "richtext";
          n->richText = std::make_shared<DCRichText>(std::move(rt));
          n->tooltip = known->name.value_or("");
          return n;
        }
        TextLinkUtil::instance().askOnce(link->url);
      }
      const std::string url = link->url;
      return textCell(cell.widgetName, kLinkColor, cell.wrap, 400, [open, url] { open(url); });
    }
  }
  // Reached only for a type value that has no case above; it gives an empty cell, so callers can
  // rely on a node.
  return textCell("", kTextColor, false);
}

namespace {

// A table's scroll positions and measuring state, shared by the builds of
// one table key while a view of it is shown, so that scrolling survives a
// rebuild of the card.
class DCDataTableState {
 public:
  DCDataTableState()
      : header(std::make_shared<DCScrollPosition>()),
        body(std::make_shared<DCScrollPosition>()),
        frozen(std::make_shared<DCScrollPosition>()),
        bodyVertical(std::make_shared<DCScrollPosition>()),
        unlinkedVertical(std::make_shared<DCScrollPosition>()) {
    // Linked in both directions, so either side may be scrolled and the other follows: header and
    // body sideways, frozen column and body up and down. The fifth position stands alone, for
    // tables without a frozen column.
    link(header, body);
    link(body, header);
    link(frozen, bodyVertical);
    link(bodyVertical, frozen);
    // Link titles the host recognised: every table shown builds again once.
    recognised_ = Api2FrontImpl::getEventBus().on<IdentifyWordsByUrlEvent>(
        [this](const IdentifyWordsByUrlEvent& event) {
          // The titles are stored before the rebuild is triggered, as the new cells look for them
          // in the cache.
          TextLinkUtil::storeRecognised(event);
          grown = true;
          // The view that shows the table lays it out, which builds it again.
          for (const auto* p : {&header, &body, &frozen, &bodyVertical, &unlinkedVertical}) {
            if ((*p)->viewChanged) {
              (*p)->viewChanged();
              // One notified view is enough, because the positions belong to the same table and
              // laying it out rebuilds all of it.
              break;
            }
          }
        });
  }
  ~DCDataTableState() {
    // Views may hold the positions longer than this state exists. A listener left behind would use
    // its raw pointer to the other position.
    for (const auto& [position, id] : links_) position->removeListener(id);
  }
  DCDataTableState(const DCDataTableState&) = delete;
  DCDataTableState& operator=(const DCDataTableState&) = delete;

  // The map holds weak pointers, so it does not keep a table's state alive; the layout callbacks
  // of its nodes do. When the last of them goes, the scroll offsets go with it and the next build
  // starts afresh.
  static std::shared_ptr<DCDataTableState> of(const std::string& key) {
    static std::map<std::string, std::weak_ptr<DCDataTableState>> shown;
    // Clears out the expired entries of other tables too, which keeps the map from growing with
    // tables that are gone.
    std::erase_if(shown, [](const auto& entry) { return entry.second.expired(); });
    if (auto live = shown[key].lock()) return live;
    auto state = std::make_shared<DCDataTableState>();
    shown[key] = state;
    return state;
  }

  // The first two are horizontal and the other three vertical.
  const std::shared_ptr<DCScrollPosition> header, body, frozen, bodyVertical, unlinkedVertical;
  // A row measured taller than stored, or links recognised: the table builds again.
  bool grown = false;
  // The rectangle last told to the host; a new build tells it again.
  std::optional<QRectF> reported;
  // Forces a report even if the rectangle has not moved since the last one.
  bool reportPending = true;

 private:
  // `to` follows `from`, moved only when the two differ.
  void link(const std::shared_ptr<DCScrollPosition>& from,
            const std::shared_ptr<DCScrollPosition>& to) {
    // A raw pointer on purpose: two linked positions holding each other by shared pointer would
    // form a cycle and not be freed.
    DCScrollPosition* target = to.get();
    links_.emplace_back(from, from->addListener([target](double offset) {
      // The comparison stops the echo. When the body scrolls to 40 the header jumps to 40, its
      // listener finds the body already at 40, and the exchange ends.
      if (target->offset() != offset) target->jumpTo(offset);
    }));
  }
  std::vector<std::pair<std::shared_ptr<DCScrollPosition>, int64_t>> links_;
  EventBus::Subscription recognised_;
};

// The widest window shown: the frozen column leaves 34 px of it to the rest.
std::optional<double> windowWidth() {
  // Stays empty when no top-level window is visible; the frozen column then keeps its full width.
  std::optional<double> widest;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) widest = std::max(widest.value_or(0), static_cast<double>(w->width()));
  }
  return widest;
}

// A null position leaves that axis without one, so an area made here scrolls along the axes it was
// given.
DCViewPtr scrollArea(std::shared_ptr<DCScrollPosition> x, std::shared_ptr<DCScrollPosition> y,
                     DCViewPtr content) {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "scroll";
  n->scrollX = std::move(x);
  n->scrollY = std::move(y);
  n->children.push_back(std::move(content));
  return n;
}

DCViewPtr fixedColumn(double width) {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "column";
  n->width = width;
  return n;
}

// Builds the content for one pass, with the heights read once at construction; a later pass needs
// a new builder to see grown rows. The specification must have a header row with at least one
// cell, because the constructor reads both.
class TableBuilder {
 public:
  TableBuilder(std::shared_ptr<const DCDataTableSpec> spec, const ChatInfo& chatInfo,
               DynamicCardLogic* logic, std::shared_ptr<DCDataTableState> state)
      : spec_(std::move(spec)),
        chat_(chatInfo),
        logic_(logic),
        state_(std::move(state)),
        header_(spec_->rows.front()),
        heights_(DCDataTable::rowHeights(*spec_)) {
    // Column widths come from the header cells alone; widths set on data cells have no effect.
    for (const auto& c : header_) total_ += static_cast<double>(c->widgetWidth);
    frozenWidth_ = static_cast<double>(header_.front()->widgetWidth);
    if (const auto window = windowWidth()) {
      // In a window 400 wide a first column of 380 is cut to 366. The lower bound covers windows
      // narrower than 34.
      frozenWidth_ = std::max(0.0, std::min(frozenWidth_, *window - 34));
    }
  }

  double totalWidth() const { return total_; }

  // The header above the body, inside the table's border.
  DCViewPtr content() const {
    auto column = std::make_shared<DCViewNode>();
    column->kind = "column";
    // A hidden header is left out of the view but still defines the columns.
    if (!spec_->hideHeader) column->children.push_back(headerRow());
    column->children.push_back(body());
    return column;
  }

 private:
  bool frozen() const { return spec_->freezeFirstColumn; }
  size_t firstScrolled() const { return frozen() ? 1 : 0; }
  // With columns of 120, 200 and 80 the total is 400; freezing the first leaves 280 to scroll.
  double scrolledWidth() const { return frozen() ? total_ - frozenWidth_ : total_; }
  double heightOf(const std::string& key) const {
    const auto it = heights_.find(key);
    return it == heights_.end() ? DCDataTable::kDefaultRowHeight : it->second;
  }

  // One cell: exactly `width` wide, as high as its row, content centred.
  static DCViewPtr cell(DCViewPtr content, double width, DCMargins padding) {
    auto box = std::make_shared<DCViewNode>();
    box->kind = "column";
    box->mainAxis = "center";
    box->width = std::max(0.0, width);
    box->stretchCross = true;
    // The padding replaces margins the content node already had, so these must not be set before
    // the call.
    content->margins = padding;
    box->children.push_back(std::move(content));
    return box;
  }

  // A measured row: a line above it unless `first`, then `cells`; at least
  // the stored height high, its laid-out height kept under `key`.
  DCViewPtr measuredRow(DCViewPtr cells, const std::string& key, bool lineAbove,
                        bool lineBelow = false) const {
    // The separator lines count as part of the stored height: a row stored at 36 with one line
    // gives its cells at least 35, and the whole stays 36. Without the subtraction the row would
    // measure 37 and grow at each build.
    const double stored = heightOf(key);
    const double lines = (lineAbove ? 1 : 0) + (lineBelow ? 1 : 0);
    cells->minHeight = std::max(0.0, stored - lines);
    auto row = std::make_shared<DCViewNode>();
    row->kind = "column";
    row->minHeight = stored;
    if (lineAbove) row->children.push_back(hline());
    row->children.push_back(std::move(cells));
    if (lineBelow) row->children.push_back(hline());
    // Only sets the flag; the rebuild is left to the table's own callback. The captured pointers
    // keep the specification and the state alive as long as the row exists.
    row->onLaidOut = [spec = spec_, state = state_, key](const QRectF& inWindow) {
      if (DCDataTable::growRow(*spec, key, inWindow.height())) state->grown = true;
      return false;
    };
    return row;
  }

  static DCViewPtr cellsRow() {
    auto r = std::make_shared<DCViewNode>();
    r->kind = "row";
    return r;
  }

  DCViewPtr headerCell(size_t i, double width) const {
    const auto& h = *header_[i];
    return cell(textCell(h.widgetName, DCDataTable::kTextColor, h.wrap, h.bold ? 700 : 500), width,
                {12, 9, 12, 9});
  }

  DCViewPtr headerRow() const {
    const size_t columns = header_.size();
    auto scrolled = cellsRow();
    scrolled->width = scrolledWidth();
    // Leaves 1 px for the line that closes the header, which measuredRow adds below.
    scrolled->minHeight = std::max(0.0, heightOf("0") - 1);
    for (size_t i = firstScrolled(); i < columns; ++i) {
      const bool last = i + 1 == columns;
      // All columns but the last give up 1 px to the line that follows them: 200 and 80 become 199
      // + 1 + 80, still 280. Data rows use the same rule, which keeps their lines under those of
      // the header.
      scrolled->children.push_back(
          headerCell(i, static_cast<double>(header_[i]->widgetWidth) - (last ? 0 : 1)));
      if (!last) scrolled->children.push_back(vline());
    }
    auto row = cellsRow();
    // The frozen cell stands outside the scroll area. If it is the only column, it has no line to
    // its right and no scroll area is made.
    if (frozen()) {
      const bool alone = columns == 1;
      row->children.push_back(headerCell(0, frozenWidth_ - (alone ? 0 : 1)));
      if (!alone) row->children.push_back(vline());
    }
    if (!frozen() || columns > 1) {
      // Shares its horizontal position with the body through the link in the state, so the titles
      // stay above their columns.
      auto area = scrollArea(state_->header, nullptr, scrolled);
      area->stretchCross = true;
      row->children.push_back(area);
    }
    auto measured = measuredRow(row, "0", false, true);
    measured->decoration = DCDecoration{};
    measured->decoration->fill = DCDataTable::kHeaderColor;
    return measured;
  }

  DCViewPtr dataCell(const TableRow& cells, size_t i, double width, bool frozenCell) const {
    DCViewPtr content;
    // A row may be shorter than the header or hold null cells; such places get an empty cell,
    // which keeps the later columns aligned.
    const bool present = i < cells.size() && cells[i];
    if (present) {
      content = DCDataTable::getTableElementByType(*cells[i], chat_, logic_);
    } else {
      content = textCell("", DCDataTable::kTextColor, false);
    }
    const bool tag = present && cells[i]->widgetType == TableWidgetType::tag;
    // Tag cells have no right padding, so a line of chips can run up to the cell's edge before it
    // is cut.
    const DCMargins padding =
        frozenCell ? DCMargins{12, 8, 12, 8} : DCMargins{12, 9, tag ? 0.0 : 12.0, 9};
    return cell(content, width, padding);
  }

  DCViewPtr body() const {
    const size_t columns = header_.size();
    // Cannot wrap around, since build returns early for a table without rows.
    const size_t dataRows = spec_->rows.size() - 1;
    const size_t limit = static_cast<size_t>(std::max<int64_t>(0, spec_->maxDisplayRows));
    // The list is as high as max display rows rows; the box shows those that exist.
    const size_t firstKey = spec_->hideHeader ? 0 : 1;
    double listHeight = 0;
    for (size_t k = 0; k < limit; ++k) listHeight += heightOf(std::to_string(firstKey + k));
    // With a limit of 3 and 5 data rows of equal height h, both sums are 3h; with 2 data rows the
    // list would be 3h high but only 2h exist, so the viewport is 2h.
    const double shown = DCDataTable::boxHeight(*spec_) - (spec_->hideHeader ? 0 : heightOf("0"));
    const double viewport = std::max(0.0, std::min(listHeight, shown));

    auto frozenList = fixedColumn(frozenWidth_);
    auto rows = fixedColumn(scrolledWidth());
    // All data rows are built, those beyond the display limit too; the user reaches them by
    // scrolling within the viewport.
    for (size_t i = 0; i < dataRows; ++i) {
      const TableRow& cells = spec_->rows[i + 1];
      const std::string key = DCDataTable::dataRowKey(*spec_, i);
      // The first row needs no line above it, as the header already draws one below itself.
      const bool lineAbove = i > 0;
      if (frozen()) {
        const bool alone = columns == 1;
        auto r = cellsRow();
        r->children.push_back(dataCell(cells, 0, frozenWidth_ - (alone ? 0 : 1), true));
        if (!alone) r->children.push_back(vline());
        // The frozen and the scrolled half of a row are measured apart under the same key. The
        // taller one sets the stored height, and after the rebuild both halves have it and stay
        // level.
        frozenList->children.push_back(measuredRow(r, key, lineAbove));
      }
      // With a single, frozen column there is nothing left to scroll.
      if (frozen() && columns == 1) continue;
      auto r = cellsRow();
      for (size_t c = firstScrolled(); c < columns; ++c) {
        const bool last = c + 1 == columns;
        r->children.push_back(dataCell(
            cells, c, static_cast<double>(header_[c]->widgetWidth) - (last ? 0 : 1), false));
        if (!last) r->children.push_back(vline());
      }
      rows->children.push_back(measuredRow(r, key, lineAbove));
    }
    auto row = cellsRow();
    if (frozen()) {
      auto area = scrollArea(nullptr, state_->frozen, frozenList);
      area->height = viewport;
      area->key = spec_->viewId + "_frozen";
      row->children.push_back(area);
    }
    if (!frozen() || columns > 1) {
      // Vertical scrolling sits inside the horizontal area. The inner one is as wide as all
      // scrolled columns together, so the outer one can move it sideways.
      auto vertical =
          scrollArea(nullptr, frozen() ? state_->bodyVertical : state_->unlinkedVertical, rows);
      vertical->width = scrolledWidth();
      vertical->height = viewport;
      vertical->scrollBars = true;
      auto area = scrollArea(state_->body, nullptr, vertical);
      area->height = viewport;
      area->scrollBars = true;
      area->key = spec_->viewId + "_body";
      row->children.push_back(area);
    }
    return row;
  }

  std::shared_ptr<const DCDataTableSpec> spec_;
  ChatInfo chat_;
  DynamicCardLogic* logic_;
  std::shared_ptr<DCDataTableState> state_;
  // Refers into the specification held by spec_, which must be declared, and so initialised,
  // before this member and heights_.
  const TableRow& header_;
  std::map<std::string, double> heights_;
  double total_ = 0, frozenWidth_ = 0;
};

}  // namespace

// Creates the outer box and fills it through a TableBuilder. The returned node keeps what its
// later rebuilds need, so the caller's specification may go away.
DCViewPtr DCDataTable::build(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                             DynamicCardLogic* logic) {
  auto table = std::make_shared<DCViewNode>();
  table->kind = "column";
  table->key = spec.viewId;
  // Without header cells there are no columns: an empty table.
  if (spec.rows.empty() || spec.rows.front().empty()) return table;
  // Copied once and shared by the builder, the rows and the callbacks, which run after this
  // function has returned.
  auto shared = std::make_shared<const DCDataTableSpec>(spec);
  auto state = DCDataTableState::of(spec.viewId);
  state->reportPending = true;
  const TableBuilder builder(shared, chatInfo, logic, state);
  // A box that clips what it holds to its border and never takes more than
  // the card's width: the body scrolls instead. It is as high as the rows it
  // shows; the border lies inside that height.
  table->kind = "scroll";
  // Adds 1 px for the border on either side, so the columns keep their full widths.
  table->width = builder.totalWidth() + 2;
  table->height = boxHeight(spec);
  table->decoration = DCDecoration{};
  table->decoration->fill = 0xFFFFFFFF;
  table->decoration->borderColor = kLineColor;
  table->decoration->borderWidth = 1;
  table->children.push_back(builder.content());
  // The callback is stored in the node itself, so a shared pointer captured there would keep the
  // node alive forever.
  std::weak_ptr<DCViewNode> weak = table;
  table->onLaidOut = [weak, shared, chat = chatInfo, logic, state](const QRectF& inWindow) {
    const auto self = weak.lock();
    if (!self) return false;
    // The flag is cleared before the rebuild, so that growth found while laying out the new
    // content is noticed in its turn.
    if (state->grown) {
      // Rows grew or links were recognised: build again from the cache.
      state->grown = false;
      state->reportPending = true;
      // The height is read again because grown rows make the box taller, not just its content.
      self->height = boxHeight(*shared);
      self->children = {TableBuilder(shared, chat, logic, state).content()};
      // Returning here skips the report: the rectangle just measured belongs to the old content,
      // and reportPending has the next settled layout send the new one.
      return true;
    }
    // The host is told after a build or when the rectangle has changed, not on each layout.
    // Without a logic there is nobody to tell, and the pending flag stays set.
    if (logic && (state->reportPending || state->reported != inWindow)) {
      state->reportPending = false;
      state->reported = inWindow;
      DynamicEngineLogic::getInstance().sendRectEventWithScene(*logic, 3, shared->viewId, inWindow);
    }
    return false;
  };
  return table;
}

DCViewPtr buildDataTableView(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                             DynamicCardLogic* logic) {
  return DCDataTable::build(spec, chatInfo, logic);
}
