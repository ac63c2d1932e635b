/*
 * Implements two card inputs, a free text field and a search field whose value is a picked option.
 * Each build takes the preset if it changed, lays a saved draft over it, fills a new edit buffer
 * and passes everything as settings to a view that the card's view states keep between builds.
 * Drafts arrive at build time, through `loadInput` when the view asks, or when the draft box
 * opens, and all of them go through `_restoreDraft`. On submission the text field reports its edit
 * buffer and the search field its picked option.
 */
#include "app/im/card_views/dc_text_field.h"

#include <QString>
#include <charconv>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/container_with_dynamic.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

constexpr double kDefaultHeight = 36;
constexpr const char* kPlaceholder = "请输入";

double layoutHeight(const LayoutParams& params) {
  // A missing height reads as 0 and gets the default, as -2 does; any other value is used as
  // given.
  const double h = params._height.value_or(0);
  return h == -2 || h == 0 ? kDefaultHeight : h;
}

// Counts UTF-16 units, not the bytes of the UTF-8 string: "请" is 1 though it takes three bytes,
// and an emoji outside the basic plane is 2.
int utf16Length(const std::string& text) {
  return static_cast<int>(QString::fromStdString(text).size());
}

// A draft record and its selection; an empty record has none. A record that
// is no JSON object, or has no integer "selection", fails the restore.
std::pair<json, int64_t> draftRecord(const std::string& text) {
  json draft = bounded_json::parseOrThrow<json>(text);
  if (!draft.is_object()) throw CardContentError("input draft is no JSON object: " + text);
  // Tested before the selection is looked up, so that an empty record passes as "no draft" instead
  // of failing for its missing member.
  if (draft.empty()) return {draft, 0};
  auto s = draft.find("selection");
  if (s == draft.end() || !s->is_number_integer())
    throw CardContentError("input draft has no integer \"selection\": " + text);
  // Read before the return moves `draft` away, because `s` points into it.
  const int64_t selection = s->get<int64_t>();
  return {std::move(draft), selection};
}

int clampedSelection(int64_t selection, const std::string& text) {
  // Clamped in 64 bits and only then narrowed, so a huge stored number cannot wrap. For "abc",
  // 5000000000 gives 3 and -1 gives 0.
  return static_cast<int>(std::clamp<int64_t>(selection, 0, utf16Length(text)));
}

// The view states of a card keep an input under its element key (the
// instance's, in a list's cell) and its kind: two inputs of one cell keep
// a box each.
std::string stateKey(const DCWidget& w) { return w.getWidgetId() + "#" + w.getWidgetType(); }

DCViewPtr embeddedNode(const std::string& key, std::shared_ptr<DCEmbeddedView> view) {
  auto node = std::make_shared<DCViewNode>();
  node->kind = "embedded";
  node->key = key;
  node->fillsWidth = true;
  node->embedded = std::move(view);
  return node;
}

}  // namespace

// An empty value means 14. Otherwise the whole string has to be one integer that fits: "16" gives
// 16, while "16px", "14.5" and an overflowing number give 0.
double dcInputFontSize(const std::string& value) {
  if (value.empty()) return 14;
  int64_t n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (ec != std::errc() || ptr != end) return 0;
  return static_cast<double>(n);
}

// ---------------------------------------------------------------------------

DCTextField::DCTextField(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = "DCTextField";
  // Reads the base's `xml_`, since the parameter was moved into the base constructor.
  if (!xml_) return;
  // "font" and "show_tip" come only from the per-chat-type overrides.
  for (const char* name : {"text", "placeholder", "max_display_lines", "limit"}) putAttr(*xml_, name);
}

std::shared_ptr<DCWidget> DCTextField::copy() const { return std::make_shared<DCTextField>(xml_); }

DCViewPtr DCTextField::generateView(const LayoutParams& params, const DCMargins& margins,
                                    const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  (void)params;  // The box is as high as its text needs.
  const int64_t maxLines = getIntAttrWithDefault("max_display_lines", diff, 1, contents);
  const int64_t limit = getIntAttrWithDefault("limit", diff, 500, contents);
  const std::string preset = getStringAttrWithDiffkey("text", diff, "", contents);
  // Compared with the previous preset, not with the current text, so a rebuild keeps the user's
  // text. With preset "A" and a restored "B", another build with "A" keeps "B", while a preset "C"
  // replaces it.
  if (preset != lastText_) {
    lastText_ = preset;
    userInputText_ = preset;
  }
  draft = getIntAttrWithDefault("draft", diff, 1, contents);
  // A draft wins over the preset.
  const auto saved = queryDraft();
  if (saved) _restoreDraft(*saved);
  placeholder_ = getStringAttrWithDiffkey("placeholder", diff, kPlaceholder, contents);
  const double fontSize = dcInputFontSize(getStringAttrWithDiffkey("font", diff, "14", contents));
  const bool enabled = isEnabled(contents, diff);

  // Each build makes a new buffer and shares it with the view through the settings; `getUserInput`
  // reads the same buffer.
  controller_ = std::make_shared<DCEditBuffer>();
  controller_->text = userInputText_.value_or("");
  // Without a restored selection the cursor goes to the end. A restored one is clamped again here,
  // as a changed preset may have shortened the text since.
  controller_->selection =
      selection_ ? clampedSelection(*selection_, controller_->text) : utf16Length(controller_->text);
  const bool showTip = getIntAttrWithDefault("show_tip", diff, 1, contents) == 1;

  ContainerWithDynamicHeight::Settings s;
  s.cardId = cardId;
  s.elementId = getWidgetId();
  s.enabled = enabled;
  if (!enabled) s.textColor = dc_input::kDisabledText;
  s.fontSize = fontSize;
  s.maxDisplayLines = maxLines;
  s.limit = limit;
  s.placeholder = placeholder_;
  s.showTip = showTip;
  s.keepDraft = persistentDraft();
  s.elementHeight = height_;
  s.controller = controller_;
  s.cardLogic = args.logic;
  // The view states keep the view beyond one build, so it may outlive this element. The loader
  // therefore holds the element weakly and gives nothing once it is gone.
  std::weak_ptr<DCWidget> weak = weak_from_this();
  DynamicCardLogic* logic = args.logic;
  s.loadInput = [weak, logic]() -> QCoro::Task<std::optional<std::string>> {
    auto self = std::static_pointer_cast<DCTextField>(weak.lock());
    if (!self) co_return std::nullopt;
    co_return co_await self->loadInput(logic);
  };
  // The lambda makes a view only if none is kept under the key. `update` runs either way, so a
  // kept view also receives this build's buffer, limits and handlers.
  auto view = DCViewStates::obtain<ContainerWithDynamicHeight>(
      args.logic, stateKey(*this), [&] { return std::make_shared<ContainerWithDynamicHeight>(s); });
  view->update(s);
  // An empty field loads its draft itself when it first shows; one that
  // starts from a preset text takes the draft once the draft box opens.
  if (!saved && !controller_->text.empty()) {
    std::weak_ptr<ContainerWithDynamicHeight> weakView = view;
    restoreWhenDraftBoxOpens(args.logic, [this, weakView](const std::string& text) {
      _restoreDraft(text);
      auto shown = weakView.lock();
      const std::string restored = userInputText_.value_or("");
      // Leaves the box alone when it already shows the restored text.
      if (!shown || shown->text() == restored) return;
      // Once the input widget exists the text has to go through the view; before that, the buffer
      // carries it.
      if (shown->hasWidget()) {
        shown->setText(restored);
      } else {
        controller_->text = restored;
        controller_->selection = utf16Length(restored);
      }
    });
  }
  return wrapWidget(embeddedNode(getWidgetId(), view), margins, args);
}

// A missing "user_input_text" keeps the current text, while a null one clears it. A record with
// the text "abc" and selection 9 ends with selection 3.
void DCTextField::_restoreDraft(const std::string& draftText) {
  const auto [d, selection] = draftRecord(draftText);
  if (d.empty()) return;
  // Read whole before anything changes, so a record that fails changes nothing.
  std::optional<std::string> text = userInputText_;
  if (auto t = d.find("user_input_text"); t != d.end())
    text = t->is_null() ? std::nullopt : std::optional(t->get<std::string>());
  double height = height_;
  // The view writes a height it cannot measure as null.
  if (auto h = d.find("height"); h != d.end() && !h->is_null()) height = h->get<double>();
  userInputText_ = std::move(text);
  height_ = height;
  // Has to follow the assignment above, as the selection is clamped to the restored text and not
  // to the old one.
  selection_ = clampedSelection(selection, userInputText_.value_or(""));
}

void DCTextField::onRestoreDraft(const std::optional<std::string>& draftText) {
  // Null and empty both mean that no draft is stored; an empty string would not parse as a record.
  if (draftText && !draftText->empty()) _restoreDraft(*draftText);
}

QCoro::Task<std::optional<std::string>> DCTextField::loadInput(DynamicCardLogic* logic) {
  // Keeps the element alive across the await, during which the card may drop it.
  auto keep = shared_from_this();
  if (logic) co_await DCStorageUtil::instance().init(*logic);
  // Asked only after storage initialisation has completed; without a logic there is nothing to
  // wait for and the query runs at once.
  const auto saved = queryDraft();
  onRestoreDraft(saved);
  LogUtil::info(logTag, "loadSelected : " + saved.value_or("null"));
  // A copy: QCoro moves what `co_return` names.
  std::optional<std::string> out = userInputText_;
  co_return out;
}

std::optional<std::vector<InteractField>> DCTextField::getUserInput() {
  // Before the first build there is no buffer, and the answer is an empty list. After it the field
  // is reported even when its text is empty.
  if (!controller_) return std::vector<InteractField>{};
  InteractField f;
  f.name = key.value_or("");
  f.value = controller_->text;
  f.placeholder = placeholder_;
  return std::vector<InteractField>{f};
}

bool DCTextField::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  // Only the presence of a preset content counts, not what it says.
  return getDCContentAttrWithDiffKey("text", differKey, contents) != nullptr;
}

// ---------------------------------------------------------------------------

DCSearchField::DCSearchField(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = "DCSearchField";
  if (!xml_) return;
  // Unlike the text field, this one also takes "font" and "show_tip" from the element itself.
  for (const char* name : {"text", "placeholder", "limit", "font", "show_tip", "search_type",
                           "expand", "options", "display_icon"}) {
    putAttr(*xml_, name);
  }
}

std::shared_ptr<DCWidget> DCSearchField::copy() const {
  return std::make_shared<DCSearchField>(xml_);
}

std::optional<SearchOption> DCSearchField::_buildDefaultSelectedOption(const DCContentPtr& content) {
  // Content of another kind, or none, means no preset. Content of the right kind that does not
  // hold an object throws, which ends the build that called this.
  auto* biz = dynamic_cast<const BizDataItem*>(content.get());
  if (!biz) return std::nullopt;
  const json value = bounded_json::parseOrThrow<json>(biz->content.value_or(""));
  if (!value.is_object()) throw CardContentError("preset option is not an object");
  return SearchOption::fromMap(value);
}

DCViewPtr DCSearchField::generateView(const LayoutParams& params, const DCMargins& margins,
                                      const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  const double height = layoutHeight(params);
  const int64_t limit = getIntAttrWithDefault("limit", diff, 500, contents);
  const auto preset =
      _buildDefaultSelectedOption(getDCContentAttrWithDiffKey("text", diff, contents));
  // Covers a preset that appears, one that vanishes and one that differs. Presence is compared
  // first so that neither optional is opened while empty. A vanished preset also clears the user's
  // option, and an unchanged one leaves it alone.
  if (preset.has_value() != lastOption_.has_value() || (preset && !(*preset == *lastOption_))) {
    lastOption_ = preset;
    *userOption_ = preset;
  }
  const auto saved = queryDraft();
  if (saved) _restoreDraft(*saved);
  const std::string placeholder = getStringAttrWithDiffkey("placeholder", diff, kPlaceholder, contents);
  const std::string displayIcon = getStringAttrWithDiffkey("display_icon", diff, "1", contents);
  const std::string searchType = getStringAttrWithDiffkey("search_type", diff, "", contents);
  const json expand = buildExpandRequestParam(getDCContentListAttrByName(contents));
  const double fontSize = dcInputFontSize(getStringAttrWithDiffkey("font", diff, "14", contents));
  const bool enabled = isEnabled(contents, diff);

  controller_ = std::make_shared<DCEditBuffer>();
  // The box shows the option's name; without an option it starts empty.
  controller_->text = *userOption_ ? (*userOption_)->name : "";
  controller_->selection =
      selection_ ? clampedSelection(*selection_, controller_->text) : utf16Length(controller_->text);
  const bool showTip = getIntAttrWithDefault("show_tip", diff, 1, contents) == 1;
  auto defaults = buildDefaultOptions(getDCContentAttrWithDiffKey("options", diff, contents));

  const DynamicCardEngine* engine = args.chatInfo ? args.chatInfo->engine.get() : nullptr;
  auto select = getEventWithDiffKey("select", diff, engine, contents);
  // Only logged: the field is still built, but without a handler for a pick.
  if (!select) LogUtil::error("DCSearchField[DC_EVENT]", "select event is null!");

  ContainerWithDynamic::Settings s;
  s.cardId = cardId;
  s.elementId = getWidgetId();
  s.enabled = enabled;
  s.height = height;
  s.displayIcon = displayIcon;
  s.searchType = searchType;
  s.requestParam = expand;
  s.fontSize = fontSize;
  if (!enabled) s.textColor = dc_input::kDisabledText;
  s.limit = limit;
  s.placeholder = placeholder;
  s.showTip = showTip;
  s.keepDraft = persistentDraft();
  s.controller = controller_;
  s.options = std::move(defaults);
  // Hands over the pointer, not a copy, so an option the view stores there is what `getUserInput`
  // and the next build see.
  s.userSelectOption = userOption_;
  s.cardLogic = args.logic;
  if (select) {
    // The build keeps the card engine weakly: the engine owns this element,
    // which keeps its input view and so this handler.
    auto build = std::make_shared<DCInputBuild>();
    build->takeArgs(args);
    build->selectEvent = select;
    const std::string id = key.value_or("");
    // The handler owns the build data and a copy of the key and does not refer to this element. A
    // key of "city" runs as "search:city", and a missing key as "search:".
    s.onSelect = [build, id] { build->runSelect("search:" + id); };
  }
  std::weak_ptr<DCWidget> weak = weak_from_this();
  DynamicCardLogic* logic = args.logic;
  // Holds the element weakly for the same reason as the text field's loader; `self` then keeps it
  // alive until the load ends.
  s.loadInput = [weak, logic]() -> QCoro::Task<std::optional<SearchOption>> {
    auto self = std::static_pointer_cast<DCSearchField>(weak.lock());
    if (!self) co_return std::nullopt;
    co_return co_await self->loadInput(logic);
  };
  view_ = DCViewStates::obtain<ContainerWithDynamic>(
      args.logic, stateKey(*this), [&] { return std::make_shared<ContainerWithDynamic>(s); });
  view_->update(s);
  // As for the text field: a preset option waits for the draft box.
  if (!saved && *userOption_) {
    std::weak_ptr<ContainerWithDynamic> weakView = view_;
    restoreWhenDraftBoxOpens(args.logic, [this, weakView](const std::string& text) {
      _restoreDraft(text);
      auto shown = weakView.lock();
      // The box is rewritten only if the restored option's name differs from what it shows.
      if (shown && *userOption_ && shown->text() != (*userOption_)->name)
        shown->setBoxText((*userOption_)->name);
    });
  }
  return wrapWidget(embeddedNode(getWidgetId(), view_), margins, args);
}

void DCSearchField::_restoreDraft(const std::string& draftText) {
  const auto [d, selection] = draftRecord(draftText);
  if (d.empty()) return;
  // Anything but an object, null included, leaves the current option in place, whereas a null text
  // clears the text field.
  if (auto o = d.find("user_select_option"); o != d.end() && o->is_object())
    *userOption_ = SearchOption::fromMap(*o);
  // Clamped to the name of whichever option now holds: for "Paris", a stored 9 becomes 5, and
  // without an option it becomes 0.
  selection_ = clampedSelection(selection, *userOption_ ? (*userOption_)->name : "");
}

void DCSearchField::onRestoreDraft(const std::optional<std::string>& draftText) {
  if (draftText && !draftText->empty()) _restoreDraft(*draftText);
}

QCoro::Task<std::optional<SearchOption>> DCSearchField::loadInput(DynamicCardLogic* logic) {
  auto keep = shared_from_this();
  if (logic) co_await DCStorageUtil::instance().init(*logic);
  const auto saved = queryDraft();
  onRestoreDraft(saved);
  LogUtil::info(logTag, "loadSelected : " + saved.value_or("null"));
  // Copied out of the shared option, so the caller's result does not change with a later pick.
  std::optional<SearchOption> out = *userOption_;
  co_return out;
}

std::optional<std::vector<InteractField>> DCSearchField::getUserInput() {
  // Text that was typed without picking an option is not reported, and neither is an option before
  // the first build.
  if (!*userOption_ || !view_) return std::nullopt;
  InteractField f;
  f.name = key.value_or("");
  // Written on one line as an object whose "selectedOptions" array holds the single option. The
  // replace handler substitutes invalid UTF-8 in it, where the library's default would throw.
  f.value = json{{"selectedOptions", json::array({(*userOption_)->toMap()})}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  return std::vector<InteractField>{f};
}

bool DCSearchField::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  // Counts only the kind of content that `_buildDefaultSelectedOption` accepts; a plain text under
  // "text" is no preset for this field.
  return dynamic_cast<const BizDataItem*>(
             getDCContentAttrWithDiffKey("text", differKey, contents).get()) != nullptr;
}
