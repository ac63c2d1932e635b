/*
 * Lets the user pick one or several options in a card, keeps the choice and submits it.
 * generateView() reads the attributes, takes over a selection the card content carries, applies a
 * saved draft, then builds one of two views: an embedded search field when searchMode is not 0,
 * otherwise a field whose tap asks the host to show its selector. The host path keeps its choice
 * in _userSelectedItemId and _userSelectedItemText, the search path in userSelectedOptions. Both
 * paths end in runSelectEvent(), which uses the context that the latest generateView() left in
 * build_, so a tap or select event before the first build does nothing.
 */
#include "app/im/card_views/dc_text_selector.h"

#include <QRectF>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_selector_field.h"
#include "app/im/card_views/dc_text_field.h"
#include "app/im/card_views/dc_text_selector_panel.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/text_link_util.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DCTextSelector";
constexpr double kDefaultHeight = 36;

// Parts are not escaped, so split() gives back the same list only when no part holds a comma:
// {"1","2"} becomes "1,2". An empty list becomes "".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out;
}

// Keeps empty parts: "1,,2" gives three entries, and "" gives one empty entry rather than none.
// That is why _updateOptionsFromUserSelectedData() tests for empty text before it splits;
// otherwise an option with an empty id or text would match.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The plain text of a text item; none for any other content.
std::optional<std::string> plainText(const DCContentPtr& content) {
  // The cast of a null pointer gives null, so callers may pass missing content and get none back.
  if (!dynamic_cast<const TextItem*>(content.get())) return std::nullopt;
  return content->getDCContent();
}

// The text items keyed `name` under every entry of `config` keyed `id`.
std::vector<std::string> flagsOf(const ArrayItem& config, const std::string& id,
                                 const std::string& name) {
  // Several entries may share the id, and their flags are collected in list order. The order
  // matters to isItemEnabled(), which takes the last one.
  std::vector<std::string> out;
  for (const auto& entry : config.items) {
    auto* array = dynamic_cast<const ArrayItem*>(entry.get());
    if (!array || array->key != id) continue;
    for (const auto& flag : array->items) {
      if (flag && flag->key == name) {
        if (auto text = plainText(flag)) out.push_back(*text);
      }
    }
  }
  return out;
}

// Reads at most `most` options; entries that are no maps do not count towards that number.
// Anything but an array gives an empty list.
std::vector<SearchOption> optionsOf(const json& list, size_t most) {
  std::vector<SearchOption> out;
  if (!list.is_array()) return out;
  // Entries that are no maps are not read; a map is read as an option, and
  // one that does not read fails the reading.
  for (const auto& map : list) {
    if (out.size() >= most) break;
    if (map.is_object()) out.push_back(SearchOption::fromMap(map));
  }
  return out;
}

// The whole text must be one integer: "30" gives 30, while "30.1", "" and a number too large for
// int64_t all give 0. getUserInput() then treats 0 like any other version below 30.
int64_t versionNumber(const std::string& text) {
  int64_t n = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && ptr == text.data() + text.size() ? n : 0;
}

}  // namespace

// What a build hands its handlers: the content, chat and card of that build.
struct DCTextSelector::BuildContext : DCInputBuild {
  std::shared_ptr<DCEvent> clickEvent;
  std::string noDataToast;
  int64_t borderWidth = 1;
  bool fromOptions = false;
  int64_t engineVersion = 0;
};

// The host-selector field of one place: the text it shows, and the looks
// and tap handler of the build that first showed it.
class DCTextSelectorRow : public std::enable_shared_from_this<DCTextSelectorRow> {
 public:
  using Tap = std::function<QCoro::Task<std::string>(QRectF)>;
  DCTextSelectorRow(DCSelectorField::Looks looks, uint32_t textColor, Tap tap)
      : field_(std::make_shared<DCSelectorField>(std::move(looks))), textColor_(textColor) {
    std::weak_ptr<DCSelectorField> weakField = field_;
    field_->tap = [this, tap = std::move(tap), weakField](QRectF rect) -> QCoro::Task<void> {
      const std::string result = co_await tap(rect);
      LogUtil::waring(kTag, "_textSelectorTap:" + result);
      // The row lives as long as its field.
      if (weakField.lock()) displayed_ = result;
    };
  }

  // Loads the element's draft once and shows the text it gives.
  void start(std::weak_ptr<DCTextSelector> element, DynamicCardLogic* logic) {
    // The coroutine gets its state as parameters, which are copied into its frame; captures would
    // live in the temporary lambda, which is gone once this statement ends. The weak references
    // let the element or the row go away before the draft is loaded, in which case nothing is
    // shown.
    engine::detach([](std::weak_ptr<DCTextSelector> element, DynamicCardLogic* logic,
                      std::weak_ptr<DCTextSelectorRow> weak) -> QCoro::Task<void> {
      auto e = element.lock();
      if (!e) co_return;
      const auto text = co_await e->loadSelected(logic);
      auto self = weak.lock();
      if (!self || !text || text->empty()) co_return;
      LogUtil::waring(kTag, "loadSelected:" + *text);
      self->displayed_ = *text;
      self->redraw();
    }(std::move(element), logic, weak_from_this()));
  }

  DCViewPtr build(const DCTextSelector& element, bool enabled, const std::string& placeholder,
                  std::optional<double> width) {
    displayed_ = element._userSelectedItemText.value_or("");
    std::weak_ptr<const DCWidget> weakElement = element.weak_from_this();
    // Evaluated when the field asks for what to show, so a redraw() picks up the current text and
    // fold state without a new build. The element is held weakly because it owns the row, the row
    // owns the field and the field owns this function: a strong reference would close the circle
    // and keep them all alive. An element that is gone counts as folded.
    field_->shown = [this, placeholder, weakElement] {
      auto e = std::static_pointer_cast<const DCTextSelector>(weakElement.lock());
      const bool folded = !e || e->foldedState;
      DCSelectorField::Shown s;
      s.text = displayed_.empty() ? placeholder : displayed_;
      s.color = displayed_.empty() ? DCTextSelector::kDisabledText : textColor_;
      s.icon = folded ? "images/dynamic_card/dc_widget_text_selector_down_arrow.svg"
                      : "images/dynamic_card/dc_widget_text_selector_up_arrow.svg";
      return s;
    };
    return field_->build(enabled, width);
  }

  void redraw() { field_->redraw(); }

 private:
  std::shared_ptr<DCSelectorField> field_;
  uint32_t textColor_;
  std::string displayed_;
};

// ---------------------------------------------------------------------------

DCTextSelector::DCTextSelector(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = kTag;
  // Without an XML element no attribute is registered, and the element is left with its defaults.
  if (!xml_) return;
  // "width_percent" reaches the element through the element base.
  for (const char* name :
       {"text", "placeholder", "options", "optionsConfig", "color", "font", "border_corner",
        "border_width", "border_color", "no_data_toast", "mode", "multi_limit_count",
        "searchMode", "isDefaultRequest", "type", "expand", "isSelectAll"}) {
    putAttr(*xml_, name);
  }
}

DCTextSelector::~DCTextSelector() = default;

std::shared_ptr<DCWidget> DCTextSelector::copy() const {
  // Only the XML goes into the copy. The selection, the fold state, the rows and the build context
  // stay with this element.
  return std::make_shared<DCTextSelector>(xml_);
}

void DCTextSelector::takeOverContent(const DCContentPtr& content) {
  if (auto text = plainText(content)) {
    // Content replaces the selection only when its text differs from the one last taken over, so
    // rebuilding the card does not undo a pick. With content "A" and a user pick of "B", a build
    // that again brings "A" keeps "B"; one that brings "C" sets "C".
    if (*text != lastContentText) {
      _userSelectedItemId = content->key;
      _userSelectedItemText = *text;
      lastContentText = *text;
    }
    return;
  }
  auto* biz = dynamic_cast<const BizDataItem*>(content.get());
  if (!biz) return;
  // Unlike a text item, business data replaces the options on each build that carries
  // "selectedOptions"; without that name they stay as they are. generateView() applies the saved
  // draft after this, so the draft has the last word.
  const json value = bounded_json::parse<json>(biz->content.value_or(""));
  if (!value.is_object()) {
    LogUtil::error(kTag, "selection content is no JSON object");
    return;
  }
  auto it = value.find("selectedOptions");
  if (it == value.end()) return;
  // Single choice (mode 0) keeps the first option at most. mode and limit must already hold this
  // build's values, which is why generateView() reads them before it calls this method.
  const size_t most = mode == 0 ? 1 : static_cast<size_t>(limit);
  userSelectedOptions = optionsOf(*it, most);
}

int DCTextSelector::isItemEnabled(const std::string& id, const ArrayItem* config) {
  if (!config) return 1;
  // An option is enabled unless its last "enable" flag is "0": no flag at all means enabled, and
  // "0" followed by "1" does too.
  const auto flags = flagsOf(*config, id, "enable");
  return !flags.empty() && flags.back() == "0" ? 0 : 1;
}

int DCTextSelector::isItemSelected(const std::string& id, const ArrayItem* config) {
  if (!config) return 0;
  // Here one "1" among the flags is enough, wherever it stands, whereas for "enable" the last flag
  // decides.
  return contains(flagsOf(*config, id, "selected"), "1") ? 1 : 0;
}

void DCTextSelector::_applyOptionsConfig(const ArrayItem& options, const ArrayItem& config) {
  // Collects the texts of the preselected options in the order of the config, not of the option
  // list. Config entries whose key matches no option are skipped.
  std::vector<std::string> texts;
  for (const auto& entry : config.items) {
    auto* array = dynamic_cast<const ArrayItem*>(entry.get());
    if (!array || !array->key) continue;
    const auto option = std::find_if(options.items.begin(), options.items.end(),
                                     [&](const DCContentPtr& o) { return o && o->key == array->key; });
    if (option == options.items.end()) continue;
    std::optional<std::string> enable, selected;
    for (const auto& flag : array->items) {
      if (!flag || !flag->key) continue;
      if (*flag->key == "enable") enable = plainText(flag);
      if (*flag->key == "selected") selected = plainText(flag);
    }
    // The "enable" flag must be present here and not "0", which is stricter than isItemEnabled(),
    // where a missing flag counts as enabled.
    if (enable && *enable != "0" && selected == "1") texts.push_back(plainText(*option).value_or(""));
  }
  // With no preselected option the current text stays. The id is not touched in either case.
  if (!texts.empty()) _userSelectedItemText = joined(texts);
}

void DCTextSelector::_buildOptions(const ArrayItem& options, const ArrayItem* config) {
  // The list is rebuilt from scratch, so the marks come from the config alone; generateView() then
  // calls _updateOptionsFromUserSelectedData() to lay the user's choice over them. Items that are
  // no text are left out, and a missing key becomes an empty id.
  optionItems.clear();
  for (const auto& item : options.items) {
    const auto text = plainText(item);
    if (!text) continue;
    OptionItem o;
    o.itemId = item->key.value_or("");
    o.itemText = *text;
    o.enabled = isItemEnabled(o.itemId, config);
    o.selected = isItemSelected(o.itemId, config);
    optionItems.push_back(std::move(o));
  }
}

void DCTextSelector::_updateOptionsFromUserSelectedData() {
  // Both id and text are needed; if one is missing the marks from the config stand. Otherwise
  // these are cleared and the choice decides alone.
  if (_userSelectedItemText.value_or("").empty() || _userSelectedItemId.value_or("").empty())
    return;
  for (auto& o : optionItems) o.selected = 0;
  const auto ids = split(*_userSelectedItemId);
  const auto texts = split(*_userSelectedItemText);
  for (auto& o : optionItems) {
    // Either match is enough. With ids "1,2" and texts "A,B", an option with id "3" and text "B"
    // is marked as well, through its text.
    const bool byId = contains(ids, o.itemId);
    if (!byId && !contains(texts, o.itemText)) continue;
    o.selected = 1;
    LogUtil::waring(kTag, std::string(byId ? "_updateOptionsItem1::id=" : "_updateOptionsItem2::id=") +
                              o.itemId + ",text=" + *_userSelectedItemText + " selected= 1");
  }
}

void DCTextSelector::setFolded(bool folded) {
  foldedState = folded;
  // The arrow icon depends on foldedState, so the rows must be redrawn in each place that shows
  // this element.
  for (auto& [key, row] : rows_) row->redraw();
}

DCViewPtr DCTextSelector::generateView(const LayoutParams& params, const DCMargins& margins,
                                       const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  auto ctx = std::make_shared<BuildContext>();
  ctx->takeArgs(args);
  if (args.chatInfo && args.chatInfo->engine)
    ctx->engineVersion = versionNumber(args.chatInfo->engine->version);

  double height = params._height.value_or(0);
  if (height == -2 || height == 0) height = kDefaultHeight;
  // The default radius is half the height rounded down, so the default height of 36 gives 18. The
  // height therefore has to be settled first.
  const double corner = static_cast<double>(getIntAttrWithDefault(
      "border_corner", diff, static_cast<int64_t>(std::floor(height / 2)), contents));
  ctx->borderWidth = getIntAttrWithDefault("border_width", diff, 1, contents);
  const uint32_t borderColor = IDCAbilityNumColorParser::parseColorWithDefault(
      getStringAttrWithDiffkey("border_color", diff, "#FFFFFF", contents), "#FFFFFF");
  mode = getIntAttrWithDefault("mode", diff, 0, contents);
  const int64_t limitAttr = getIntAttrWithDefault("multi_limit_count", diff, 0, contents);
  // A limit that is missing, zero or negative means no limit.
  limit = limitAttr < 1 ? kNoLimit : limitAttr;

  takeOverContent(getDCContentAttrWithDiffKey("text", diff, contents));

  const bool enabled = isEnabled(contents, diff);
  uint32_t color = IDCAbilityNumColorParser::parseColorWithDefault(
      getStringAttrWithDiffkey("color", diff, "#1C1D1F", contents), "#1C1D1F");
  if (!enabled) color = kDisabledText;
  ctx->selectEvent = getEvent("select", ctx->cardEngine().get(), contents);
  if (!ctx->selectEvent) LogUtil::error(std::string(kTag) + "[DC_EVENT]", "select event is null!");

  // Applied on each build while a draft exists. A draft from _createDraftData() has no
  // "user_select_options" and leaves userSelectedOptions empty; its id and text are restored
  // later, through loadSelected().
  const auto saved = queryDraft();
  if (saved) _restoreMultiSelected(*saved);

  searchMode = getIntAttrWithDefault("searchMode", diff, 0, contents);
  const DCContentPtr options = getDCContentAttrWithDiffKey("options", diff, contents);
  if (searchMode != 0) defaultOptions = buildDefaultOptions(options);
  ctx->noDataToast = getStringAttrWithDiffkey("no_data_toast", diff, "暂无可选数据", contents);
  // An attribute given as "" hides the toast.
  if (getRawAttrWithDiffkey("no_data_toast", diff) == std::optional<std::string>(""))
    ctx->noDataToast.clear();

  // With an option list of its own the element offers that list to the host. Otherwise it needs a
  // click event, whose key tells the host what to show. The three calls depend on their order: the
  // config may set the selected text, the list is built next, and the choice is then marked in it.
  if (auto* array = dynamic_cast<const ArrayItem*>(options.get())) {
    auto config = std::dynamic_pointer_cast<ArrayItem>(
        getDCContentAttrWithDiffKey("optionsConfig", diff, contents));
    if (config) _applyOptionsConfig(*array, *config);
    _buildOptions(*array, config.get());
    _updateOptionsFromUserSelectedData();
    ctx->fromOptions = true;
  } else {
    ctx->clickEvent = getEvent("click", ctx->cardEngine().get(), contents);
  }

  const bool widthPercent = getIntAttrWithDefault("width_percent", diff, -1, contents) != -1;
  placeholder = getStringAttrWithDiffkey("placeholder", diff, "请选择", contents);
  // Starts collapsed when the content preselects an option in a single-choice search. A saved
  // draft is left alone here, since it can carry its own "widget_is_preview".
  if (!saved && searchMode != 0 && mode == 0 && !userSelectedOptions.empty())
    previewCollapsed = true;
  const double fontSize = dcInputFontSize(getStringAttrWithDiffkey("font", diff, "14", contents));
  // Handlers read build_ when they run, so a row made by an earlier build still acts with the
  // events, chat and card of the latest one.
  build_ = ctx;

  // Tells apart the places that show the same element; each gets its own row or search state under
  // this name.
  const std::string place = args.instanceKey.value_or(getWidgetId());
  if (searchMode != 0) {
    const std::string text = getStringAttrWithDiffkey("isDefaultRequest", diff, "false", contents);
    isDefaultRequest = text == "true" || text == "1";
    searchType = getStringAttrWithDiffkey("type", diff, "", contents);
    isSelectAll = getIntAttrWithDefault("isSelectAll", diff, 0, contents);
    const json expand = buildExpandRequestParam(getDCContentListAttrByName(contents));
    MyClickableRow view;
    view.element = std::static_pointer_cast<DCTextSelector>(shared_from_this());
    view.enabled = enabled;
    view.elementId = getWidgetId();
    view.placeholder = placeholder;
    view.height = height;
    view.cornerRadius = corner;
    view.borderWidth = static_cast<double>(ctx->borderWidth);
    view.searchMode = searchMode;
    view.defaultRequest = isDefaultRequest;
    view.searchType = searchType;
    view.expand = expand;
    view.mode = mode;
    view.selectAll = isSelectAll;
    view.limit = limit;
    view.logic = args.logic;
    view.search = search;
    std::weak_ptr<DCWidget> weak = weak_from_this();
    view.onSelect = [weak](const std::vector<SearchOption>& chosen) {
      auto self = std::static_pointer_cast<DCTextSelector>(weak.lock());
      if (!self) return;
      // The list may be the element's own: copied first.
      std::vector<SearchOption> copy = chosen;
      self->userSelectedOptions = std::move(copy);
      self->runSelectEvent();
    };
    const std::string key = getWidgetId() + "#" + place + "#search_selector";
    // The factory copies `view` by reference to the local, so it has to run before the move into
    // update(). The update hands this build's values to a state that was already there.
    auto state = DCViewStates::obtain<MyClickableRowState>(
        args.logic, key, [&] { return std::make_shared<MyClickableRowState>(view); });
    state->update(std::move(view));
    // With no draft found yet, the restore is repeated once the draft box opens, and the search
    // field is then told to take over the restored values.
    if (!saved) {
      std::weak_ptr<MyClickableRowState> weakState = state;
      restoreWhenDraftBoxOpens(args.logic, [this, weakState](const std::string& text) {
        _restoreMultiSelected(text);
        if (auto field = weakState.lock()) field->takeRestoredForm();
      });
    }
    auto node = std::make_shared<DCViewNode>();
    node->kind = "embedded";
    node->key = key;
    node->fillsWidth = true;
    node->embedded = state;
    return wrapWidget(node, margins, args);
  }
  auto& row = rows_[place];
  // A row is made once for each place and reused, so its looks and text color are fixed at that
  // point, while the selected text, enabled state, placeholder and width are passed on each build.
  if (!row) {
    DCSelectorField::Looks looks;
    looks.locatingKey = getWidgetId() + "#" + place + "#selector";
    looks.fontSize = fontSize;
    looks.height = height;
    looks.fullWidthText = widthPercent;
    looks.borderColor = borderColor;
    looks.cornerRadius = corner;
    looks.borderWidth = static_cast<double>(ctx->borderWidth);
    looks.textLeft = looks.iconRight = ctx->borderWidth == 0 ? 0 : 12;
    std::weak_ptr<DCWidget> weak = weak_from_this();
    auto tap = [weak](QRectF rect) -> QCoro::Task<std::string> {
      auto self = std::static_pointer_cast<DCTextSelector>(weak.lock());
      if (!self) co_return std::string();
      co_return co_await self->tapSelector(rect);
    };
    row = std::make_shared<DCTextSelectorRow>(std::move(looks), color, std::move(tap));
    // It does not matter whether the draft arrives before or after the build() below: build()
    // reads the element's text, and a later arrival sets the row's text and redraws it.
    row->start(std::static_pointer_cast<DCTextSelector>(shared_from_this()), args.logic);
  }
  return wrapWidget(row->build(*this, enabled, placeholder, params._width), margins, args);
}

QCoro::Task<std::string> DCTextSelector::tapSelector(QRectF rect) {
  // Keeps the element alive while the host's selector is open, since members are used after the
  // wait.
  auto keep = shared_from_this();
  auto ctx = build_;
  if (!ctx) co_return std::string();
  const bool nothing = ctx->fromOptions ? optionItems.empty() : !ctx->clickEvent;
  if (nothing || !ctx->logic) {
    if (!ctx->noDataToast.empty()) ToastUtil::show(ctx->noDataToast);
    co_return std::string();
  }
  // Unfolded before the wait so that the arrow points up while the selector is open;
  // onHostAnswer() folds it again, whatever the answer.
  setFolded(false);
  std::optional<std::string> eventId;
  if (!ctx->fromOptions) eventId = ctx->clickEvent->key.value_or("");
  // Named first: gcc destroys a temporary of a conditional inside co_await twice.
  std::vector<OptionItem> offered;
  if (ctx->fromOptions) offered = optionItems;
  const auto answer = co_await DynamicEngineLogic::getInstance().showTextSelector(
      key.value_or(""), std::move(offered), eventId, mode, limit, ctx->borderWidth, rect, *ctx->logic);
  onHostAnswer(answer, ctx->fromOptions);
  // After a cancelled or rejected answer this is still the earlier selection, so the row goes on
  // showing it. The copy keeps the member intact when the result is moved out.
  std::string shown = _userSelectedItemText.value_or("");
  co_return shown;
}

bool DCTextSelector::onHostAnswer(const std::optional<json>& items, bool fromOptions) {
  setFolded(true);
  // No answer leaves the selection, the draft and the marks alone and runs no event, yet counts as
  // handled: false is kept for a malformed answer.
  if (!items) return true;
  // Every item is checked before anything changes, so a bad answer leaves
  // the selection, the marks and the draft as they were.
  if (!items->is_array()) {
    LogUtil::error(kTag, "selected items are no list");
    return false;
  }
  for (const auto& item : *items) {
    const bool idOk = item.is_object() && item.contains("item_id") && item["item_id"].is_string();
    const bool textOk = item.is_object() && item.contains("item_text") && item["item_text"].is_string();
    // The id is always required. The text is required only when the host supplied the choices
    // itself.
    if (!idOk || (!fromOptions && !textOk)) {
      LogUtil::error(kTag, "selected item without its texts: " + bounded_json::dump(item));
      return false;
    }
  }
  std::vector<std::string> ids, texts;
  // An empty list is a valid answer: id and text become "", the draft is saved and the event runs,
  // while the marks on the options stay.
  if (fromOptions && !items->empty()) {
    for (auto& o : optionItems) o.selected = 0;
  }
  for (const auto& item : *items) {
    const std::string id = item["item_id"].get<std::string>();
    ids.push_back(id);
    // A missing text still adds an empty part, so ids and texts keep the same positions: ids "1,2"
    // may go with texts "A,".
    texts.push_back(item.contains("item_text") && item["item_text"].is_string()
                        ? item["item_text"].get<std::string>()
                        : std::string());
    if (!fromOptions) continue;
    for (auto& o : optionItems) {
      if (o.itemId != id) continue;
      LogUtil::waring(kTag, "_updateOptionItem before:" + o.itemId);
      o.selected = 1;
      LogUtil::waring(kTag, "_updateOptionItem after:" + o.itemId + " selected=1");
      break;
    }
  }
  _userSelectedItemId = joined(ids);
  _userSelectedItemText = joined(texts);
  // Saved before the select event runs, so the draft already holds the new choice when the event's
  // handlers start.
  saveDraft(_createDraftData());
  if (fromOptions) {
    LogUtil::waring(kTag, "_userSelectedItemId:" + *_userSelectedItemId +
                              " _userSelectedItemText:" + *_userSelectedItemText);
  }
  runSelectEvent();
  return true;
}

void DCTextSelector::runSelectEvent() {
  if (auto ctx = build_) ctx->runSelect("texts_selector:" + key.value_or(""));
}

std::optional<std::vector<InteractField>> DCTextSelector::getUserInput() {
  InteractField f;
  f.name = key.value_or("");
  if (searchMode != 0) {
    // The search path submits its field even with nothing chosen, as {"selectedOptions":[]}.
    json list = json::array();
    std::string logged;
    for (const auto& o : userSelectedOptions) {
      list.push_back(o.toMap());
      logged += o.toString();
    }
    LogUtil::info(kTag, "getUserInput userSelectedOptions:" + logged);
    f.value = bounded_json::dump(json{{"selectedOptions", list}});
    return std::vector<InteractField>{f};
  }
  const std::string id = _userSelectedItemId.value_or("");
  const std::string text = _userSelectedItemText.value_or("");
  LogUtil::info(kTag, "getUserInput id:" + id + " text:" + text);
  const int64_t version = build_ ? build_->engineVersion : 0;
  if (!id.empty() && !text.empty()) {
    LogUtil::info(kTag, "engine version:" + std::to_string(version));
    // Below version 30, and in multiple choice, the stored ids are sent as they are. Single choice
    // from version 30 on looks the id up by text: with id "7", text "Blue" and an option "Blue" of
    // id "2", the stored id becomes "2" and is sent. If no option has that text, the text itself
    // is sent. When several options share it, the last one wins.
    bool idKnown = version < 30 || mode != 0;
    if (!idKnown) {
      for (const auto& o : optionItems) {
        if (o.itemText != text) continue;
        _userSelectedItemId = o.itemId;
        idKnown = true;
      }
    }
    f.value = idKnown ? *_userSelectedItemId : text;
    f.placeholder = placeholder;
    return std::vector<InteractField>{f};
  }
  // With no selection, versions below 30 submit nothing, while later ones submit the field with
  // its name and no value set here.
  if (version < 30) return std::nullopt;
  return std::vector<InteractField>{f};
}

bool DCTextSelector::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  // True when the card content itself brings a selection: any business data, or a text that is not
  // empty.
  const auto content = getDCContentAttrWithDiffKey("text", differKey, contents);
  if (dynamic_cast<const BizDataItem*>(content.get())) return true;
  const auto text = plainText(content);
  return text && !text->empty();
}

QCoro::Task<std::optional<std::string>> DCTextSelector::loadSelected(DynamicCardLogic* logic) {
  auto keep = shared_from_this();
  // The storage is initialized before the draft is queried; a null logic skips this step and
  // queries at once.
  if (logic) co_await DCStorageUtil::instance().init(*logic);
  const auto saved = queryDraft();
  if (!saved || saved->empty()) co_return std::nullopt;
  onRetoreDraft(*saved);
  LogUtil::info(kTag, "loadSelected : " + *saved);
  // A copy: QCoro moves what `co_return` names.
  std::optional<std::string> out = _userSelectedItemText;
  co_return out;
}

void DCTextSelector::onRetoreDraft(const std::string& draftText) {
  if (!draftText.empty()) _restoreDraft(draftText);
}

// Values that are missing or no strings clear the stored id and text, but an empty object changes
// nothing. The options are marked again because the list may have been built before the draft was
// loaded.
void DCTextSelector::_restoreDraft(const std::string& draftText) {
  const json d = bounded_json::parse<json>(draftText);
  if (!d.is_object()) {
    LogUtil::error(kTag, "draft dropped, not an object: " + draftText);
    return;
  }
  if (d.empty()) return;
  auto textOf = [&](const char* name) -> std::optional<std::string> {
    auto it = d.find(name);
    return it != d.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
  };
  _userSelectedItemId = textOf("selected_id");
  _userSelectedItemText = textOf("selected_text");
  _updateOptionsFromUserSelectedData();
}

void DCTextSelector::_restoreMultiSelected(const std::string& draftText) {
  const json d = bounded_json::parse<json>(draftText);
  if (!d.is_object()) {
    LogUtil::error(kTag, "draft dropped, not an object: " + draftText);
    return;
  }
  if (d.empty()) return;
  // A missing name reads as null and so gives an empty list. The limit is not applied to what a
  // draft holds.
  userSelectedOptions = optionsOf(d.value("user_select_options", json()), SIZE_MAX);
  lastSearchOptions.clear();
  auto last = d.find("last_search_options");
  // Without "last_search_options" the remaining names are not read, and the preview, chip count
  // and width keep their values.
  if (last == d.end()) return;
  lastSearchOptions = optionsOf(*last, SIZE_MAX);
  if (auto it = d.find("height_change_maybe"); it != d.end() && it->is_boolean())
    heightMayChange = it->get<bool>();
  if (auto it = d.find("widget_is_preview"); it != d.end() && it->is_boolean())
    previewCollapsed = it->get<bool>();
  if (auto it = d.find("overflow_number"); it != d.end() && it->is_number_integer())
    hiddenChipCount = it->get<int64_t>();
  // An unmeasured width is written as null.
  if (auto it = d.find("max_widget_width"); it != d.end()) {
    // Null, or anything else that is no number, becomes infinity, which stands for a width not yet
    // measured. A missing name leaves the width unchanged.
    maxWidgetWidth = it->is_number() ? it->get<double>() : std::numeric_limits<double>::infinity();
  }
}

std::string DCTextSelector::_createDraftData() const {
  // A missing value is written as null, which _restoreDraft() reads back as none, so none and ""
  // stay distinct across a save. A choice of two gives
  // {"selected_id":"1,2","selected_text":"A,B"}.
  auto orNull = [](const std::optional<std::string>& t) { return t ? json(*t) : json(); };
  return bounded_json::dump(json{{"selected_id", orNull(_userSelectedItemId)},
                                 {"selected_text", orNull(_userSelectedItemText)}});
}
