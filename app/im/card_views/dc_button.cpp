/*
 * Turns a button element and its state children into one view node for the card view to lay out,
 * paint and tap. The constructor fills the per-state attribute map; generateView reads it through
 * the parse methods, once for the resting look and, if there is a tap handler, again for the
 * highlight. The "state" attribute picks the title, but the resting look depends on whether a tap
 * handler exists. generateView also leaves the title in currentTitle_ for getUserInput, so a build
 * must come before a submit.
 */
#include "app/im/card_views/dc_button.h"

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_widget.h"

namespace {

constexpr double kDefaultHeight = 36;

const char* defaultTextColor(const std::string& state) {
  return state == "disabled" ? "#C8C9CC" : "#1C1D1F";
}
const char* defaultFill(const std::string& state) {
  return state == "highlight" ? "#F7F8FA" : "#FFFFFF";
}

}  // namespace

DCButton::DCButton(CardXmlElement xml) : DCWidget(std::move(xml)) {
  if (!xml_) return;
  putAttr(*xml_, "font");
  putAttr(*xml_, "show_tip");
  for (const auto& child : xml_->childElements()) {
    if (child->name != "normal" && child->name != "highlight" && child->name != "disabled") {
      continue;
    }
    DCWidgetState state;
    for (const auto& [name, value] : child->attributes) state.attrs[name] = value;
    // A later state of the same name replaces the earlier one.
    stateMap()[child->name] = std::move(state);
  }
}

// The copy parses xml_ afresh and starts without a title, so it submits no field until its own
// generateView has run.
std::shared_ptr<DCWidget> DCButton::copy() const { return std::make_shared<DCButton>(xml_); }

uint32_t DCButton::parseTextColorAttr(const std::string& state, int differKey,
                                      const DCContentMap& contents) const {
  return IDCAbilityNumColorParser::parseColorStatic(
      parsePropertyStateAttr(state, "color", differKey, defaultTextColor(state), contents));
}

uint32_t DCButton::parseSolidColorAttr(const std::string& state, int differKey,
                                       const DCContentMap& contents) const {
  return IDCAbilityNumColorParser::parseColorStatic(
      parsePropertyStateAttr(state, "background_color", differKey, defaultFill(state), contents));
}

DCDecoration DCButton::parseBorderAttr(const std::string& state, int differKey,
                                       const DCContentMap& contents, double defaultCorner) const {
  DCDecoration d;
  const double corner =
      parsePropertyStateAttrDouble(state, "border_corner", differKey, contents, defaultCorner);
  d.radius = IDCAbilityImageLoader::Radii{corner, corner, corner, corner};
  d.borderColor = IDCAbilityNumColorParser::parseColorStatic(
      parsePropertyStateAttr(state, "border_color", differKey, "#E8E9EB", contents));
  d.borderWidth = parsePropertyStateAttrDouble(state, "border_width", differKey, contents, 1);
  return d;
}

DCViewPtr DCButton::generateView(const LayoutParams& params, const DCMargins& margins,
                                 const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  double height = params._height.value_or(0);
  // An absent height counts as 0 and, like -2, becomes 36. Half the result is the default corner
  // radius, here 18, which gives round ends.
  if (height == -2 || height == 0) height = kDefaultHeight;

  const std::string state = getStringAttrWithDiffkey("state", diff, "normal", contents);
  currentTitle_ = parsePropertyStateAttr(state, "title", diff, "", contents);
  // The click listener gets the "normal" title even while another state's title is shown.
  const std::string normalTitle = parsePropertyStateAttr("normal", "title", diff, "", contents);
  auto click = getClickEventListener(normalTitle, args, false, std::nullopt);

  auto view = std::make_shared<DCViewNode>();
  view->kind = "button";
  view->key = getWidgetId();
  view->text = *currentTitle_;
  const int64_t widthPercent = getIntAttrWithDefault("width_percent", diff, -1, contents);
  const double width = params._width.value_or(0);
  // A positive width_percent wins over the layout's width here: with 50 and a width of 200 the
  // button fills its place and gets no minimum width.
  if (widthPercent <= 0 && width > 0) {
    // At least the layout's width: a longer title widens the button.
    view->minWidth = width;
  } else {
    view->fillsAvailableWidth = true;
  }
  view->height = height;
  const std::string font = getStringAttrWithDiffkey("font", diff, "", contents);
  bool numeric = false;
  // An empty or non-numeric font leaves numeric false and falls back to the card's base size, or
  // 14 without card logic.
  const double size = QString::fromStdString(font).toDouble(&numeric);
  // Any number is the size; one of 0 or less draws no title.
  view->fontSize = numeric ? size : args.logic ? args.logic->baseFontSize : 14;

  std::function<void()> tap;
  if (state != "disabled") {
    if (click) {
      tap = std::move(click);
    } else if (state == "normal") {
      // Looks and reacts as enabled; a tap does nothing.
      tap = [] {};
    }
  }
  // The look follows the handler, not the state: "highlight" with a click rests as "normal", and
  // without one it is drawn as "disabled". This must be settled before tap is moved into the view.
  const std::string look = tap ? "normal" : "disabled";
  DCDecoration resting = parseBorderAttr(look, diff, contents, height / 2);
  // parseBorderAttr leaves the fill unset, so it is added afterwards.
  resting.fill = parseSolidColorAttr(look, diff, contents);
  view->decoration = resting;
  view->color = parseTextColorAttr(look, diff, contents);
  // A disabled button shows the arrow, also over a clickable box.
  view->ownCursor = true;
  if (tap) {
    DCStateLook highlight;
    highlight.decoration = parseBorderAttr("highlight", diff, contents, height / 2);
    highlight.decoration.fill = parseSolidColorAttr("highlight", diff, contents);
    highlight.color = parseTextColorAttr("highlight", diff, contents);
    view->highlightLook = highlight;
    view->onTap = std::move(tap);
    view->pointerCursor = true;
    view->focusable = true;
  }
  // The shared hover frame: the title as the host's tooltip, no frame.
  auto hover = std::make_shared<DesktopHoverWidget>();
  hover->showTips = getIntAttrWithDefault("show_tip", diff, 1, contents) == 1;
  hover->tips = QString::fromStdString(*currentTitle_);
  view->hoverWidget = std::move(hover);
  view->margins = margins;

  // The flex share, unless the layout fixed the width.
  if (width == 0) {
    const bool inRow = args.inRow.value_or(false);
    // Without a percentage, or outside a row, "grow" is the share; a value below 1 leaves the
    // button inflexible.
    if (!inRow || widthPercent == -1) {
      const int64_t grow = getIntAttrWithDefault("grow", diff, 1, contents);
      if (grow >= 1) {
        view->flexShare = grow;
        view->flexFit = inRow ? DCFlexFit::tight : DCFlexFit::loose;
      }
    } else {
      // The percentage is only a weight among the row's flexible children: 30 beside 70 in 200 of
      // free room gets 60, but 30 alone gets all 200.
      view->flexShare = widthPercent;
      view->flexFit = DCFlexFit::tight;
    }
  }
  return view;
}

std::optional<std::vector<InteractField>> DCButton::getUserInput() {
  const std::string id = key.value_or("");
  LogUtil::waring("DCButton[DC_EVENT]",
                  "getUserInput() id-> " + id + " content->" + currentTitle_.value_or(""));
  // No build yet gives an empty list, whereas a built button with an empty title still submits a
  // field with an empty value.
  if (!currentTitle_) return std::vector<InteractField>{};
  InteractField field;
  field.name = id;
  field.value = *currentTitle_;
  return std::vector<InteractField>{field};
}
