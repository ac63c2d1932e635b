/*
 * Turns card XML elements into view nodes: a box that lays its children out as a row, a column or
 * a wrapping flow, a one-unit-high line, and a progress bar. The constructors pick the attributes
 * out of the XML, and each `generateView` resolves them against the current contents and diff key.
 * For a box the steps build on one another: children, background, hover, size and margins, tap,
 * and last its share of the parent. `inRow` carries context downwards: a box that gets it unset is
 * treated as the outermost one, and a box sets it for its children.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/im/card_views/dc_image_view.h"
#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_widget.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr char kTag[] = "DC-DCFlexBoxLayout";

// The view wrapped in margins, as the Parts' size step gives them.
void applySize(DCViewNode& view, const LayoutParams& params, const DCMargins& margins) {
  // Unset, zero and negative sizes all leave the view's own width or height as it was.
  const double w = params._width.value_or(0);
  const double h = params._height.value_or(0);
  if (w > 0) view.width = w;
  if (h > 0) view.height = h;
  view.margins = margins;
}

// Builds the decoration from the first source that applies: a gradient, then a plain fill, then a
// bare border. Radius and border are set up front, so they go with each of these; the shadow is
// read only for a plain fill.
std::optional<DCDecoration> coloredBackground(const std::string& colors,
                                              const std::string& direction,
                                              const std::string& color, const std::string& radius,
                                              const std::string& shadow,
                                              const std::string& borderColor, double borderWidth) {
  DCDecoration d;
  if (!radius.empty()) d.radius = IDCAbilityImageLoader::parseBorderRadius(radius);
  if (!borderColor.empty()) {
    d.borderColor = IDCAbilityNumColorParser::parseColorStatic(borderColor);
    d.borderWidth = borderWidth;
  }
  // A gradient needs a comma in the list. "#fff" alone falls through to the plain colour, while
  // "#fff,#000" wins over it. Only "row" runs horizontally; any other direction, an empty one
  // included, runs vertically.
  if (!colors.empty() && colors.find(',') != std::string::npos) {
    d.gradient = IDCAbilityNumColorParser::parseColorDrawable(
        colors, direction == "row" ? GradientAxis::horizontal : GradientAxis::vertical);
    return d;
  }
  if (!color.empty()) {
    d.fill = IDCAbilityNumColorParser::parseColorStatic(color);
    if (!shadow.empty()) {
      const auto [offset, shadowColor] = IDCAbilityImageLoader::parseBoxShadow(shadow);
      // A shadow needs both its offset and its colour.
      if (shadow.find(',') != std::string::npos) {
        d.shadowOffset = IDCAbilityNumColorParser::parseDouble(offset);
        d.shadowColor = IDCAbilityNumColorParser::parseColorStatic(shadowColor);
      }
    }
    return d;
  }
  // A radius by itself is no background, so the caller gets none and can try the image.
  if (!borderColor.empty()) return d;
  return std::nullopt;
}

// The number written with one decimal: the nearest such text to the value
// as it is (0.15 lies just below the half and gives "0.1"); a value exactly
// half-way goes up.
std::string withOneDecimal(double value) {
  // An odd count of twentieths means the value is near a half-way point, and `fma` checks without
  // rounding that it is exactly there. 0.25 gives 5 with no remainder, so it is nudged up and
  // prints "0.3", where printf's usual rounding to even would print "0.2".
  const double twentieths = std::round(value * 20);
  if (std::fmod(twentieths, 2) != 0 && std::fma(value, 20, -twentieths) == 0)
    value = std::nextafter(value, HUGE_VAL);
  // The largest double has 309 digits before the point, so the text fits with room to spare.
  char text[400];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

DCDecoration defaultBackground() {
  DCDecoration d;
  d.fill = 0xFFFFFFFFu;
  return d;
}

}  // namespace

// `column_` is fixed here from the raw attribute; a missing direction or any value but "column"
// means a row or a wrap. It reads `xml_` because the parameter has already been moved into the
// base.
DCFlexBoxLayout::DCFlexBoxLayout(CardXmlElement xml)
    : DCWidgetGroup(std::move(xml)), column_(xml_ && xml_->attribute("direction") == "column") {
  if (!xml_) return;
  for (const char* name :
       {"direction", "justify_content", "align_items", "flex_wrap", "row_gap", "column_gap",
        "content", "background_colors", "background_image", "border_radius", "border_color",
        "border_width", "box_shadow", "tips", "hover_background_color"}) {
    putAttr(*xml_, name);
  }
}

// The constructor makes no children, so they are copied one by one and pointed at the new box.
// Without that they would still refer to the box they came from.
std::shared_ptr<DCWidget> DCFlexBoxLayout::copy() const {
  auto box = std::make_shared<DCFlexBoxLayout>(xml_);
  for (const auto& child : children) {
    auto copied = child->copy();
    copied->parentGroup = box.get();
    box->children.push_back(copied);
  }
  // A parent that is itself a flex box is kept as a plain pointer, which does not keep that parent
  // alive. When a parent box copies its children, it overwrites this with its own copy.
  if (dynamic_cast<DCFlexBoxLayout*>(parentGroup)) box->parentGroup = parentGroup;
  return box;
}

DCViewPtr DCFlexBoxLayout::generateView(const LayoutParams& params, const DCMargins& margins,
                                        const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  int64_t widthShare = -1;
  int64_t grow = 0;
  // An explicit width of 1 or more leaves the share at -1 and `grow` at 0, so such a box takes no
  // flexible share below.
  if (params._width.value_or(0) < 1) {
    widthShare = args.inRow.value_or(false)
                     ? getIntAttrWithDefault("width_percent", diff, -1, contents)
                     : -1;
    grow = getIntAttrWithDefault("grow", diff, 1, contents);
  }

  auto view = std::make_shared<DCViewNode>();
  const auto contentRef = getRawAttr("content");
  // When the "content" attribute resolves to something, the children are not built at all.
  const bool hasContent = contentRef && getDCContentAttrByName("content", contents);
  if (!hasContent) {
    ViewBuildArgs childArgs = args;
    // Children of a wrap also count as being in a row, so their "width_percent" is read; in a
    // column it is ignored.
    childArgs.inRow = !column_;
    for (const auto& child : children) {
      auto childView = child->getView(childArgs);
      if (childView && !childView->hidden) view->children.push_back(childView);
    }
  }
  // The time makes this key change from one build to a later one. `positionKey` below leaves the
  // time out, so hover and tap keep the same identity across rebuilds.
  view->key = key.value_or("") + "_" + std::to_string(engine::now() * 1000);

  const std::string wrap = getStringAttr("flex_wrap", "nowrap", contents);
  const std::string justify = getStringAttr("justify_content", "start", contents);
  const std::string align = getStringAttrWithDiffkey("align_items", diff, "", contents);
  auto mainAxisOf = [](const std::string& j) {
    // Unknown values fall back to "start". A column never uses this, so "justify_content" has no
    // effect there.
    return (j == "center" || j == "end" || j == "between") ? j : std::string("start");
  };
  if (column_) {
    view->kind = "column";
    view->crossAxis = align == "center" ? "center" : "start";
  } else if (wrap == "nowrap") {
    view->kind = "row";
    // Rows and wraps centre their children unless told "start", while a column does the reverse
    // and starts unless told "center".
    view->crossAxis = align == "start" ? "start" : "center";
    view->mainAxis = mainAxisOf(justify);
    // Only the box with this key hugs its children; a box with no key fills the width too.
    view->fillsWidth = key != "flex_thinking_title";
  } else {
    view->kind = "wrap";
    view->crossAxis = align == "start" ? "start" : "center";
    view->mainAxis = mainAxisOf(justify);
    view->rowGap = getDoubleAttrWithDiffKey("row_gap", diff, contents, 0);
    view->columnGap = getDoubleAttrWithDiffKey("column_gap", diff, contents, 8);
  }

  const std::string tips = getStringAttrWithDiffkey("tips", diff, "", contents);
  const std::string hoverBg =
      getStringAttrWithDiffkey("hover_background_color", diff, "", contents);
  const std::string positionKey = key.value_or("") + "_" + args.instanceKey.value_or("null");
  // Either attribute is enough: a hover colour alone still gets the hover widget, with its tips
  // turned off.
  if (!tips.empty() || !hoverBg.empty()) {
    auto hover = std::make_shared<DesktopHoverWidget>();
    hover->showTips = !tips.empty();
    hover->tips = QString::fromStdString(tips);
    hover->hoverColor = QString::fromStdString(hoverBg);
    hover->borderRadius =
        QString::fromStdString(getStringAttrWithDiffkey("border_radius", diff, "", contents));
    hover->viewId = positionKey;
    view->hoverWidget = std::move(hover);
  }

  view = wrapBackground(view, args, !args.inRow.has_value());

  view = wrapHoverEvents(view, args);

  // Size and margins go on whatever node the hover step returned, so this has to follow it.
  applySize(*view, params, margins);

  if (auto tap = getClickEventListener(std::nullopt, args, true, positionKey)) {
    view->onTap = std::move(tap);
    view->pointerCursor = true;
  } else if (!parentGroup) {
    // A tap on an outermost box without its own action closes the open overlays. A nested box
    // without an action gets no tap handler here.
    view->onTap = [] { DynamicEngineLogic::getInstance().removeAllOverlayEntries(); };
  }

  // With "width_percent" 30 in a row the box gets a tight share of 30. Without it, "grow" defaults
  // to 1 and gives a loose share of 1, and "grow" 0 leaves the box at its own size.
  if (parentGroup) {
    if (widthShare == -1) {
      if (grow >= 1) {
        view->flexFit = DCFlexFit::loose;
        view->flexShare = grow;
      }
    } else {
      view->flexFit = DCFlexFit::tight;
      view->flexShare = widthShare;
    }
  }
  return view;
}

// Tries colours first, then the image, then white for the outermost box only. The node passed in
// is changed in place and returned on every path.
DCViewPtr DCFlexBoxLayout::wrapBackground(DCViewPtr view, const ViewBuildArgs& args, bool root) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  const std::string colors = getStringAttrWithDiffkey("background_colors", diff, "", contents);
  std::string color = getStringAttrWithDiffkey("background_color", diff, "", contents);
  // The logic's custom colour only replaces a colour the box already has; a box without one stays
  // without.
  if (!color.empty() && args.logic && !args.logic->customColor.empty())
    color = args.logic->customColor;
  const std::string image = getStringAttrWithDiffkey("background_image", diff, "", contents);
  const std::string direction = getStringAttrWithDiffkey("direction", diff, "", contents);
  const std::string radius = getStringAttrWithDiffkey("border_radius", diff, "", contents);
  const std::string shadow = getStringAttrWithDiffkey("box_shadow", diff, "", contents);
  const std::string borderColor = getStringAttrWithDiffkey("border_color", diff, "", contents);
  const double borderWidth = getDoubleAttrWithDiffKey("border_width", diff, contents, 1);
  if (!color.empty() || !colors.empty() || !borderColor.empty()) {
    if (auto d =
            coloredBackground(colors, direction, color, radius, shadow, borderColor, borderWidth)) {
      view->decoration = d;
      return view;
    }
  }
  // Colours that make no background (one colour where a gradient wants two)
  // leave the box to its image.
  if (!image.empty()) {
    const DynamicCardEngine* engine = args.chatInfo ? args.chatInfo->engine.get() : nullptr;
    auto bg = engine ? engine->getWidget(image) : nullptr;
    if (!bg) {
      LogUtil::waring(kTag, "DC::_wrap::bgWidget is null");
    } else if (bg->getWidgetType() != "imageview") {
      LogUtil::waring(kTag, "DC::_wrap::bgWidget is! DCImageView");
      // A widget of another type gives even a nested box the white background, whereas a missing
      // widget or view does so only for the outermost box.
      view->decoration = defaultBackground();
      return view;
    } else {
      ViewBuildArgs bgArgs = args;
      // The picture is not laid out as a child of the row, so it must not inherit the box's row
      // context or instance key.
      bgArgs.inRow.reset();
      bgArgs.instanceKey.reset();
      auto* image = dynamic_cast<DCImageView*>(bg.get());
      // Set before `getView`, so that the flag is already in place when the picture is built.
      if (image) image->isBackground = true;
      if (auto bgView = bg->getView(bgArgs)) {
        // The background is tinted once, here (the image under its foregrounds).
        DCViewNode& picture = bgView->kind == "stack" ? *bgView->children.front() : *bgView;
        if (image) picture.tint = image->tintColor;
        view->background = bgView;
        return view;
      }
      LogUtil::waring(kTag, "DC::_wrap::bgView is null");
    }
  }
  if (root) view->decoration = defaultBackground();
  return view;
}

DCLine::DCLine(CardXmlElement xml) : DCWidget(std::move(xml)) {
  if (xml_) putAttr(*xml_, "color");
}

std::shared_ptr<DCWidget> DCLine::copy() const { return std::make_shared<DCLine>(xml_); }

DCViewPtr DCLine::generateView(const LayoutParams&, const DCMargins& margins,
                               const ViewBuildArgs& args) {
  auto view = std::make_shared<DCViewNode>();
  view->kind = "line";
  view->key = getWidgetId();
  view->height = 1;
  view->color = IDCAbilityNumColorParser::parseColorStatic(
      getStringAttrWithDiffkey("color", args.diffKey, "#EBE9EB", args.contentMap()));
  view->margins = margins;
  // Unlike a box, a line asks for its share without checking for a parent, and it ignores the size
  // parameters.
  view->flexFit = DCFlexFit::loose;
  view->flexShare = 1;
  return view;
}

DCProgressBar::DCProgressBar(CardXmlElement xml) : DCWidget(std::move(xml)) {
  if (!xml_) return;
  putAttr(*xml_, "percent");
  putAttr(*xml_, "fill_color");
}

std::shared_ptr<DCWidget> DCProgressBar::copy() const {
  return std::make_shared<DCProgressBar>(xml_);
}

DCViewPtr DCProgressBar::generateView(const LayoutParams&, const DCMargins& margins,
                                      const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const double percent = IDCAbilityNumColorParser::parseDouble(
      getStringAttrWithDiffkey("percent", args.diffKey, "0", contents));
  const std::string oneDecimal = withOneDecimal(percent);
  // The rounded text is read back so that label and bar agree: 42.37 shows "42.4%" and fills
  // 0.424.
  const double t = std::strtod(oneDecimal.c_str(), nullptr);
  auto view = std::make_shared<DCViewNode>();
  view->kind = "progress_bar";
  view->key = getWidgetId();
  // The limits are tested after rounding: 99.96 becomes "100%", 0.04 becomes "0%", and a negative
  // percent also shows "0%". Whole numbers in between keep their decimal, as in "42.0%".
  view->text = (t >= 100 ? std::string("100")
                : t > 0  ? std::string(oneDecimal)
                         : std::string("0")) +
               "%";
  // Keeps the bar within 0 to 1, so 150 percent fills it exactly.
  view->fraction = std::clamp(t, 0.0, 100.0) / 100;
  view->color = IDCAbilityNumColorParser::parseColorStatic(
      getStringAttrWithDiffkey("fill_color", args.diffKey, "#A6C6FF", contents));
  view->margins = margins;
  return view;
}
