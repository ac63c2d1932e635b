/*
 * Builds the view of a card's label from its attributes and the card's contents. A build first
 * picks one text view: rich text when the contents hold it, else a text printed like a typewriter,
 * else a static text that may fold. It then limits that view's width where asked, puts it into a
 * frame with padding, background, click and hover tip, and adds the red dot and the share of the
 * parent's space last. The text comes first because the click and the tip read the plain text it
 * leaves in the label. Width limits are shared by the labels through one list of weak references,
 * which a card width listener walks.
 */
#include "app/im/card_views/dc_label.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/dc_label_dynamic.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_image_loader.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

// A folding label's fold state, kept for the card's life under the label's
// key, so that the label stays as the user left it through rebuilds of the
// card also where the card has no id for a draft.
struct LabelFoldState : DCViewState {
  // Held by pointer so that a label's live text and this state share one flag; a new label starts
  // folded.
  std::shared_ptr<bool> folded = std::make_shared<bool>(true);
};

using json = nlohmann::ordered_json;
constexpr uint32_t kRedDot = 0xFFF26D61;
// Has the same form as a "fold_text" attribute: the text that unfolds, a comma, the text that
// folds. Keep exactly one comma, since foldTexts takes both halves from here without a further
// check.
constexpr char kDefaultFold[] = "展开,收起";

// What the hover handlers of one frame share. The enter and exit handlers own it, while the layout
// handler and the ellipsis listener hold it weakly, so it goes when the frame's handlers go.
struct HoverState {
  HoverTipLabel::Args args;
  bool hovered = false;
  // Set once an ellipsis event names this label; from then on the text counts as cut and is not
  // measured again.
  bool ellipsisReported = false;
  // The frame's box in its window, as the last layout placed it.
  std::optional<QRectF> rect;
  EventBus::Subscription subscription;
  // Decides whether a tip is due. A given hover tip is enough by itself, even with show_tip off;
  // otherwise show_tip must be on and the text cut. Before the first layout there is no width to
  // measure, so only a reported ellipsis can count as a cut.
  bool tipCondition() const {
    bool cut = false;
    if (args.showTip && !ellipsisReported && args.ellipsisCheck && rect)
      cut = HoverTipLabel::isEllipsis(args, rect->width());
    return (args.showTip && (cut || ellipsisReported)) || !args.hoverTip.empty();
  }
};

// A label whose width follows the card's: the limit of its last text view,
// set again whenever the card's measured width changes.
struct WidthLimit {
  // Weak, so that a limit never keeps a view alive that the card has dropped.
  std::weak_ptr<DCViewNode> node;
  double marginLeft = 0, marginRight = 0, textMaxWidth = 0;

  // Gives the smaller of the card's width less the margins and the label's own maximum. With a
  // card of 400, margins 12 and 8 and a maximum of 300 the limit is 300; without a maximum it is
  // 380. With no card width yet, the maximum alone counts, and with neither there is no limit.
  std::optional<double> limit(double cardWidth) const {
    // Zero stands for "not given", as an absent attribute reads as 0; infinite and NaN values are
    // treated the same way.
    const bool maxGiven = textMaxWidth != 0 && std::isfinite(textMaxWidth);
    if (cardWidth != 0 && std::isfinite(cardWidth)) {
      const double fromCard = cardWidth - marginLeft - marginRight;
      return maxGiven ? std::min(fromCard, textMaxWidth) : fromCard;
    }
    if (maxGiven) return textMaxWidth;
    return std::nullopt;
  }
};

// The limits of the labels' current views. The entries are weak, since each label owns its limit,
// and expired ones are erased when a width arrives or a label is added.
std::vector<std::weak_ptr<WidthLimit>>& widthLimits() {
  static std::vector<std::weak_ptr<WidthLimit>> limits;
  return limits;
}

// Runs for every new card width: drops dead limits, recomputes the others and tells each live text
// that its view changed.
void onCardWidth(double width) {
  auto& limits = widthLimits();
  std::erase_if(limits, [](const auto& l) { return l.expired(); });
  for (const auto& weak : limits) {
    const auto l = weak.lock();
    const auto node = l ? l->node.lock() : nullptr;
    if (!node) continue;
    // May also clear the limit, when the width is unknown and the label has no maximum.
    node->maxWidth = l->limit(width);
    // The new maximum is in place before the call, so a text that lays itself out again from it
    // reads the new value.
    if (node->live && node->live->changed) node->live->changed();
  }
}

// One engine-logic listener serves every label; limits of views gone are dropped.
void followCardWidth(const std::shared_ptr<WidthLimit>& limit) {
  auto& limits = widthLimits();
  std::erase_if(limits, [](const auto& l) { return l.expired(); });
  limits.push_back(limit);
  auto& listeners = DynamicEngineLogic::getInstance().cardWidthListeners;
  // Looks for the plain function pointer inside the stored std::function objects. This works only
  // while onCardWidth itself is registered: a lambda around it would have another type, would not
  // be found here, and would be added again with every label.
  const bool listening = std::any_of(listeners.begin(), listeners.end(), [](const auto& f) {
    const auto* target = f.template target<void (*)(double)>();
    return target && *target == &onCardWidth;
  });
  if (!listening) listeners.push_back(&onCardWidth);
}

}  // namespace

// Returns the unfolding text first, the folding text second. "More,Less" gives "More" and "Less";
// "More" or "a,b,c" falls back to the default pair. Empty halves are kept by the split, so "More,"
// is accepted with an empty second text.
std::pair<std::string, std::string> foldTexts(const std::string& foldText) {
  const QStringList parts = QString::fromStdString(foldText).split(QChar(','));
  if (parts.size() != 2) {
    const QStringList fallback = QString::fromUtf8(kDefaultFold).split(QChar(','));
    return {fallback[0].toStdString(), fallback[1].toStdString()};
  }
  return {parts[0].toStdString(), parts[1].toStdString()};
}

// Lays the text out anew in the given width with the label's size, weight and line count, and asks
// whether it ran over. The weights must match those generateView gives the text, or the measured
// width differs from the shown one.
bool HoverTipLabel::isEllipsis(const Args& args, double width) {
  if (!args.ellipsisCheck) return false;
  DCTextStyle style;
  style.fontSize = args.fontSize;
  style.color = args.color;
  style.weight = args.bold ? 700 : 400;
  DCRichText rt;
  rt.style = style;
  rt.pieces.push_back({args.plainText, style});
  rt.maxLines = args.maxLines;
  return DCRichTextLayout::measure(rt, width).exceeded;
}

// Replaces the frame's layout and hover handlers, so a frame takes one call.
void HoverTipLabel::attach(DCViewNode& frame, Args args) {
  auto state = std::make_shared<HoverState>();
  state->args = std::move(args);
  // Copied before the listener is made, so that the listener can compare keys without reaching
  // into the state first.
  const std::string id = state->args.id;
  // The state holds the subscription; a strong reference in the listener could keep the state
  // alive through its own subscription.
  std::weak_ptr<HoverState> weak = state;
  state->subscription = Api2FrontImpl::getEventBus().on<RichTextEllipsisEvent>(
      [weak, id](const RichTextEllipsisEvent& e) {
        if (auto s = weak.lock(); s && e.key == id) s->ellipsisReported = true;
      });
  frame.hoverEvents = true;
  // The host places its tooltip by the frame's rectangle in the window.
  frame.onLaidOut = [weak](const QRectF& inWindow) {
    if (auto s = weak.lock()) s->rect = inWindow;
    return false;
  };
  // The handler holds the state strongly, which is what keeps it alive after this function
  // returns. The condition is tested at each enter, so it uses the latest layout and any ellipsis
  // reported since.
  frame.onHoverEnter = [state] {
    state->hovered = true;
    if (!state->tipCondition()) return;
    DesktopChannelManager::instance().showToolTip(
        state->args.hoverTip.empty() ? state->args.plainText : state->args.hoverTip,
        state->rect.value_or(QRectF()));
  };
  frame.onHoverExit = [state] {
    state->hovered = false;
    if (state->tipCondition()) DesktopChannelManager::instance().hideToolTip();
  };
}

DCLabel::DCLabel(CardXmlElement xml) : DCWidget(std::move(xml)) {
  // A label without an element registers no attributes of its own.
  if (!xml_) return;
  for (const char* name : {"font",
                           "bold",
                           "text",
                           "lines",
                           "line_height",
                           "align",
                           "richtext",
                           "color",
                           "show_tip",
                           "print",
                           "printTime",
                           "auto_fold",
                           "fold_text",
                           "fold_type",
                           "hover_tip",
                           "background_radius",
                           "show_reddot",
                           "text_over_flow",
                           "reddot_radius",
                           "reddot_position",
                           "hover_background_color",
                           "custom_wrap_content",
                           "text_max_width"}) {
    putAttr(*xml_, name);
  }
}

// The copy shares the element but starts without drop-down items, plain text or width limit; those
// come with its own first build.
std::shared_ptr<DCWidget> DCLabel::copy() const { return std::make_shared<DCLabel>(xml_); }

// Returns the first match. An item without a popover id compares as the empty string, so an empty
// id finds it.
std::shared_ptr<DropDownItem> DCLabel::dropDownItem(const std::string& popoverId) const {
  for (const auto& item : dropDownItems) {
    if (item->popoverId.value_or("") == popoverId) return item;
  }
  return nullptr;
}

bool DCLabel::holdsDropDownItem(const std::string& popoverId) const {
  return dropDownItem(popoverId) != nullptr;
}

DCViewPtr DCLabel::generateView(const LayoutParams& params, const DCMargins& margins,
                                const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  auto text = [&](const char* name, const std::string& def) {
    return getStringAttrWithDiffkey(name, diff, def, contents);
  };
  const std::string elementId = getWidgetId();
  const DynamicCardEngine* engine = args.chatInfo ? args.chatInfo->engine.get() : nullptr;
  // Without an engine or a "card_id" tag, the keys below contain the word null: for the element
  // "title" the frame's key becomes "label_null_title".
  const std::optional<std::string> cardId =
      engine ? engine->getTagValue("card_id") : std::optional<std::string>();

  DCTextStyle style;
  style.fontSize = static_cast<double>(getIntAttrWithDefault("font", diff, 14, contents));
  style.color =
      IDCAbilityNumColorParser::parseColorWithDefault(text("color", "#1C1D1F"), "#1C1D1F");
  style.weight = getBooleanAttr("bold", diff, false, contents) ? 700 : 400;
  style.lineHeight = getDoubleAttrWithDiffKey("line_height", diff, contents, 0);
  int64_t lines = getIntAttrWithDefault("lines", diff, 0, contents);
  // Fewer than one line means practically unlimited, so 0 becomes 10000 while 3 stays 3. Larger
  // counts are capped before the cast, as they might not fit an int.
  const int maxLines =
      lines < 1 ? 10000
                : static_cast<int>(std::min<int64_t>(lines, std::numeric_limits<int>::max()));
  const std::string alignAttr = text("align", "left");
  // Any value other than left or right is treated as centre.
  const std::string align = alignAttr == "left" || alignAttr == "right" ? alignAttr : "center";
  const bool clip = text("text_over_flow", "ellipsis") == "clip";
  const bool autoFold = getIntAttrWithDefault("auto_fold", diff, 0, contents) == 1;
  const int foldType = static_cast<int>(getIntAttrWithDefault("fold_type", diff, 0, contents));
  const auto [unfold, fold] = foldTexts(text("fold_text", kDefaultFold));
  const int64_t print = getIntAttrWithDefault("print", diff, 0, contents);
  const double printTime = getDoubleAttrWithDiffKey("printTime", diff, contents, 2);
  const bool flowPrint = getIntAttrWithDefault("flow_print", diff, 1, contents) == 1;
  // A shared copy, because the live texts hold the chat info beyond this call; a build without one
  // gets an empty object rather than null.
  auto chat =
      args.chatInfo ? std::make_shared<ChatInfo>(*args.chatInfo) : std::make_shared<ChatInfo>();

  DCViewPtr textView;
  // Cleared first, so that a rebuild whose rich text supplies no plain text does not keep the old
  // one for the tip and the click.
  plainText.clear();
  const auto rich =
      std::dynamic_pointer_cast<CustomItem>(getDCContentAttrByName("richtext", contents));
  // Rich text wins over the "text" attribute. A missing or differently typed item makes the cast
  // null and leads to the plain text.
  if (rich) {
    RichTextArgs r;
    r.contents = &contents;
    r.chatTypeCode = chat->chatTypeCode();
    r.content = rich;
    r.chatInfo = chat;
    r.style = style;
    r.printTime = printTime;
    r.labelKey = elementId;
    r.labelText = forwarderId.value_or("");
    r.align = align;
    r.maxLines = maxLines;
    r.printMode = static_cast<int>(print);
    r.autoFold = autoFold;
    r.foldType = foldType;
    // The generator gets the address of the label's own member, so the label must outlive any use
    // of it.
    r.plainText = &plainText;
    r.expandText = autoFold ? unfold : "";
    r.collapseText = autoFold ? fold : "";
    r.cardId = cardId.value_or("");
    r.workflow = args.nested;
    r.flowPrint = flowPrint;
    r.diffKey = diff;
    r.logic = args.logic;
    textView = IDCAbilityRichText::generateRichTextWidget(dropDownItems, r);
  } else {
    plainText = text("text", "");
    if (!plainText.empty()) {
      auto node = std::make_shared<DCViewNode>();
      node->kind = "richtext";
      node->key = elementId;
      const std::string addedKey = forwarderId.value_or("");
      const bool cardPrints = args.logic && args.logic->needFlowPrint == 1;
      // Printing is asked for by the card as a whole or by this label's "print". A nested label
      // does not print, and "flow_print" other than 1 turns printing off in both cases.
      if (!args.nested && (cardPrints || print == 1) && flowPrint) {
        const std::string key = IDCAbilityRichText::printKey(*chat, elementId);
        DynamicEngineLogic::getInstance().savePrintingFlag(key, false);
        TypewriterArgs t;
        t.chatInfo = chat;
        t.logic = args.logic;
        t.id = elementId;
        t.addedKey = addedKey;
        t.printTime = printTime;
        t.maxLines = maxLines;
        t.onComplete = [key] { DynamicEngineLogic::getInstance().savePrintingFlag(key, false); };
        t.text = plainText;
        t.align = align;
        t.style = style;
        node->live = std::make_shared<TypewriterText>(std::move(t));
      } else {
        LabelDynamicArgs d;
        d.text = plainText;
        d.cardId = cardId;
        d.draftKey = cardId.value_or("null") + "_" + elementId;
        d.textAlign = align;
        d.maxLines = maxLines;
        d.textStyle = style;
        d.clip = clip;
        d.cardLogic = args.logic;
        d.autoFold = autoFold;
        d.foldType = foldType;
        d.unfoldText = autoFold ? unfold : "";
        d.foldText = autoFold ? fold : "";
        // The flag is looked up by element in the card's states, so the live text made by a
        // rebuild gets the same flag as the one before.
        if (autoFold) {
          d.folded = DCViewStates::obtain<LabelFoldState>(args.logic, "fold_" + elementId, [] {
                       return std::make_shared<LabelFoldState>();
                     })->folded;
        }
        node->live = std::make_shared<DCLabelDynamic>(std::move(d));
      }
      textView = node;
    }
  }
  // No text to show: a one by one box takes the label's place, and neither margins, click, tip nor
  // red dot are applied.
  if (!textView) {
    auto empty = std::make_shared<DCViewNode>();
    empty->kind = "column";
    empty->width = 1;
    empty->height = 1;
    return empty;
  }

  // Width limit.
  const double textMaxWidth = getDoubleAttrWithDiffKey("text_max_width", diff, contents, 0);
  if (getIntAttrWithDefault("custom_wrap_content", diff, 0, contents) == 1 || textMaxWidth > 0) {
    auto limit = std::make_shared<WidthLimit>();
    // The limit needs the finished text view, and sets its first value from the card width known
    // now; later widths arrive through the listener.
    limit->node = textView;
    limit->marginLeft =
        static_cast<double>(getIntAttrWithDefault("margin_left", diff, 0, contents));
    limit->marginRight =
        static_cast<double>(getIntAttrWithDefault("margin_right", diff, 0, contents));
    limit->textMaxWidth = textMaxWidth;
    textView->maxWidth = limit->limit(DynamicEngineLogic::getInstance().cardWidth);
    // Kept as long as this label's last view.
    widthLimit_ = limit;
    // The assignment above has already released the last build's limit, so this call also sweeps
    // its expired entry from the list.
    followCardWidth(limit);
  } else {
    widthLimit_.reset();
  }

  // Frame: padding (as the text's margins), background, radii, tip.
  auto frame = std::make_shared<DCViewNode>();
  frame->kind = "column";
  frame->key = "label_" + cardId.value_or("null") + "_" + elementId;
  const bool flexible = getBooleanAttr("flexible", diff, false, contents);
  // The frame holds its content at the label's alignment, centred
  // vertically; a flexible label's frame does not align it.
  if (!flexible) {
    frame->crossAxis = align == "center" ? "center" : align == "right" ? "end" : "start";
    frame->mainAxis = "center";
  }
  auto pad = [&](const char* name) {
    // Negative padding counts as 0.
    return std::max<double>(0, static_cast<double>(getIntAttrWithDefault(name, diff, 0, contents)));
  };
  // Padding is given as margins of the text inside the frame, so the frame's background and its
  // hover and tap area include it.
  textView->margins = {pad("padding_left"), pad("padding_top"), pad("padding_right"),
                       pad("padding_bottom")};
  // Corners read as 1, 2, 3, 4 are stored as 1, 2, 4, 3.
  const auto r = IDCAbilityImageLoader::parseCornerRadius(text("background_radius", ""));
  DCDecoration deco;
  // Read top left, top right, bottom left, bottom right; views keep them clockwise.
  deco.radius = IDCAbilityImageLoader::Radii{r[0], r[1], r[3], r[2]};
  const std::string background = text("background_color", "");
  if (!background.empty()) deco.fill = IDCAbilityNumColorParser::parseColorStatic(background);
  frame->decoration = deco;
  frame->hoverBackground = text("hover_background_color", "");
  const double w = params._width.value_or(0), h = params._height.value_or(0);
  if (w != 0 && w > 0) frame->width = w;
  if (h != 0 && h > 0) frame->height = h;
  frame->children.push_back(textView);
  // Needs plainText as the text branch above left it, so it cannot move before that branch.
  auto click = getClickEventListener(plainText, args, false, std::nullopt);
  HoverTipLabel::Args tip;
  tip.id = cardId.value_or("null") + "_" + elementId;
  tip.plainText = plainText;
  tip.bold = style.weight == 700;
  tip.fontSize = style.fontSize;
  tip.color = style.color;
  tip.maxLines = maxLines;
  tip.showTip = getBooleanAttr("show_tip", diff, true, contents);
  tip.hoverTip = text("hover_tip", "");
  // A folding label is not measured; it shows a tip only for a given hover tip or a reported
  // ellipsis.
  tip.ellipsisCheck = !autoFold;
  HoverTipLabel::attach(*frame, tip);
  if (click) {
    frame->pointerCursor = true;
    // The text of a clickable label leaves the pointer to its frame.
    std::function<void(DCViewNode&)> ignore = [&ignore](DCViewNode& n) {
      n.ignoresPointer = true;
      for (const auto& c : n.children) ignore(*c);
    };
    // The walk refers to itself by reference, so it has to run here, before the block ends.
    ignore(*textView);
  }
  // Without a click the text is a tap area that takes no tap: as the
  // toolkit's, it leaves the tap to the box behind.
  if (click && !plainText.empty()) frame->onTap = click;

  DCViewPtr view = frame;
  if (getBooleanAttr("show_reddot", diff, false, contents)) {
    const double radius =
        static_cast<double>(getIntAttrWithDefault("reddot_radius", diff, 0, contents));
    const double position = getDoubleAttrWithDiffKey("reddot_position", diff, contents, 0);
    auto dot = std::make_shared<DCViewNode>();
    dot->kind = "column";
    // A square of twice the radius with that radius at each corner is a circle: radius 4 gives a
    // dot 8 wide and 8 high.
    dot->width = dot->height = radius * 2;
    dot->decoration = DCDecoration{};
    dot->decoration->fill = kRedDot;
    dot->decoration->radius = IDCAbilityImageLoader::Radii{radius, radius, radius, radius};
    dot->margins.right = position;
    frame->overlayChild = dot;
  }
  // The wrapper's result is what the parent lays out, so margins and flex values are set on it
  // afterwards and not on the frame.
  view = wrapHoverEvents(view, args);
  view->margins = margins;
  // Shares apply only without a fixed width. In a row, "width_percent" 30 gives a tight share of
  // 30 whatever "grow" says. Otherwise "grow" 2 gives a share of 2, tight in a row and loose
  // elsewhere, and "grow" 0 gives none unless the label is flexible, which then gets a loose share
  // of 1.
  if (w == 0) {
    const bool inRow = args.inRow.value_or(false);
    const int64_t widthPercent = getIntAttrWithDefault("width_percent", diff, -1, contents);
    const int64_t grow = getIntAttrWithDefault("grow", diff, 1, contents);
    if (inRow && widthPercent != -1) {
      view->flexShare = widthPercent;
      view->flexFit = DCFlexFit::tight;
    } else if (grow < 1) {
      if (flexible) {
        view->flexShare = 1;
        view->flexFit = DCFlexFit::loose;
      }
    } else {
      view->flexShare = grow;
      view->flexFit = inRow ? DCFlexFit::tight : DCFlexFit::loose;
    }
  }
  return view;
}
