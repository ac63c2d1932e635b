/*
 * Turns the XML attributes of a card element into a view node, and its clicks, hovers and
 * appearances into events with reports. A build enters through getView, which checks the gates,
 * reads size and margins and then hands over to the subclass's generateView. Attribute reads go
 * through one chain: differ set, content binding, theme, default. Forwards pass that work to the
 * element attached to them and lend it their attributes, so attach the element before building.
 * Handlers outlive the build, so they keep copies of the contents and chat data instead of the
 * build's pointers.
 */
#include "app/im/card_views/dc_widget.h"

#include <QString>
#include <chrono>

#include "app/im/card_views/dc_list_view.h"

#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/dynamic_framework_interact_util.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/idc_ability_theme_able.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr char kTag[] = "DC-DCWidget";

// The base constructor stores these for every element that has XML. Attributes that only some
// elements have are added by their own constructors, as DCGroupAttrWidget does with "grow".
const char* const kCommonAttrs[] = {"width",
                                    "height",
                                    "margin_left",
                                    "margin_top",
                                    "margin_right",
                                    "margin_bottom",
                                    "padding_left",
                                    "padding_top",
                                    "padding_right",
                                    "padding_bottom",
                                    "background_color",
                                    "install",
                                    "click",
                                    "state",
                                    "v",
                                    "v_max",
                                    "theme",
                                    "keep_input_temp",
                                    "flow_print",
                                    "hover_over",
                                    "hover_out",
                                    "sub_log_json",
                                    "check_corp"};

// The quick-button bar of the card, when it is a list: its rectangles are
// taken while it is scrolled and reported where the element is at the tap.
std::shared_ptr<DCListView> quickButtonList(const DynamicCardEngine* engine) {
  // Callers may pass the result of locking an expired weak pointer, so a null engine simply means
  // no list.
  if (!engine) return nullptr;
  auto widget = engine->getWidget("quickButtonView");
  // A forward only stands for its element, so the cast to a list has to be made on the target. A
  // missing widget or target falls through both casts as null.
  if (auto* forward = dynamic_cast<DCWidgetForward*>(widget.get())) widget = forward->target();
  return std::dynamic_pointer_cast<DCListView>(widget);
}

// Zero without a list, which leaves the rectangles unshifted.
double quickButtonOffset(const DynamicCardEngine* engine) {
  const auto list = quickButtonList(engine);
  return list ? list->getScrollOffset() : 0;
}

std::string decimalText(double v) {
  QString text = QString::number(v, 'g', 17);
  // Whole numbers get a decimal part: 12 becomes "12.0", while 0.5 and 1e+20 stay as they are. The
  // tests for 'n' and 'i' keep "nan" and "inf" from getting one.
  if (!text.contains('.') && !text.contains('e') && !text.contains('n') && !text.contains('i'))
    text += ".0";
  return text.toStdString();
}

std::string rectText(const QRectF& r) {
  auto fixed = [](double v) { return QString::number(v, 'f', 1).toStdString(); };
  return "Rect.fromLTRB(" + fixed(r.left()) + ", " + fixed(r.top()) + ", " + fixed(r.right()) +
         ", " + fixed(r.bottom()) + ")";
}

// A static map, because contentMap returns a reference that has to stay valid after the call.
const DCContentMap& emptyContents() {
  static const DCContentMap empty;
  return empty;
}

}  // namespace

const DCContentMap& ViewBuildArgs::contentMap() const {
  return contents ? *contents : emptyContents();
}

// The id is read in the base initializer, before `xml` is moved into `xml_`; bases are initialised
// before members, so the order holds.
DCWidget::DCWidget(CardXmlElement xml)
    : DCDifferedAttrBasis(xml ? xml->attribute("id") : std::nullopt), xml_(std::move(xml)) {
  if (!xml_) return;
  for (const char* name : kCommonAttrs) putAttr(*xml_, name);
  // These three are also in kCommonAttrs: the text is kept as an attribute and an event is made
  // from it here. Virtual calls made in this constructor do not reach overrides in derived
  // classes.
  for (const char* name : {"click", "hover_over", "hover_out"}) {
    DCAttrEventBasic::addEvent(name, DCEventForward::create(xml_->attribute(name)));
  }
}

// An element built once per instance needs distinct ids: "row" with instance key "2" gives
// "row_2". The instance key is the one of the latest getView.
std::string DCWidget::getWidgetId() const {
  const std::string id = key.value_or("");
  return instanceKey ? id + "_" + *instanceKey : id;
}

// Resolves the raw text against the contents first and applies the theme only if the text held no
// content reference, so bound values win over the theme. Missing attributes return the default at
// once, without a theme lookup.
std::string DCWidget::getStringAttrWithDiffkey(const std::string& name, int differKey,
                                               const std::string& defaultValue,
                                               const DCContentMap& contents) const {
  const auto raw = getRawAttrWithDiffkey(name, differKey);
  if (!raw) return defaultValue;
  bool flag = false;
  std::string value =
      IDCAbilityDotMethodParser::parseDotMethodAttrWithDotMethodSyntax(raw, contents, &flag);
  dotMethodFlag_ = flag;
  // The theme is itself an attribute read through this method; leaving its own name out is what
  // ends the recursion.
  if (!flag && name != "theme") {
    const std::string theme = getStringAttrWithDiffkey("theme", differKey, "", contents);
    if (!theme.empty()) {
      // The theme works on the raw text, not on the value resolved above, and its result is parsed
      // for content again.
      value = IDCAbilityDotMethodParser::parseDotMethodAttr(
          IDCAbilityThemeAble::replaceAttrWithTheme(theme, getWidgetType(), name, *raw), contents);
    }
  }
  // Text that resolves to nothing counts as missing here, whereas parsePropertyStateAttr returns
  // it empty.
  return value.empty() ? defaultValue : value;
}

DCContentPtr DCWidget::getDCContentAttrWithDiffKey(const std::string& name, int differKey,
                                                   const DCContentMap& contents) const {
  return IDCAbilityDotMethodParser::getDCContentWithDiffKey(getRawAttrWithDiffkey(name, differKey),
                                                            contents);
}

// Looks the property up in the asked state, then in "normal", then takes the default. A "hover"
// state without a colour thus shows the normal colour.
std::string DCWidget::parsePropertyStateAttr(const std::string& state, const std::string& name,
                                             int differKey, const std::string& defaultValue,
                                             const DCContentMap& contents) const {
  std::optional<std::string> raw;
  // Differ sets carry attributes only, so states are always the element's own.
  if (const auto* s = getStateWithDiffKey(state, differKey)) raw = s->getAttr(name);
  if (!raw) {
    if (const auto* normal = getState("normal")) raw = normal->getAttr(name);
  }
  // The default takes the place of the raw text, so a theme can still replace it, unlike in
  // getStringAttrWithDiffkey.
  if (!raw) raw = defaultValue;
  bool flag = false;
  std::string value =
      IDCAbilityDotMethodParser::parseDotMethodAttrWithDotMethodSyntax(raw, contents, &flag);
  if (!flag) {
    const std::string theme = getStringAttrWithDiffkey("theme", differKey, "", contents);
    if (!theme.empty()) {
      value = IDCAbilityDotMethodParser::parseDotMethodAttr(
          IDCAbilityThemeAble::replaceAttrWithTheme(theme, getWidgetType(), name, *raw), contents);
    }
  }
  return value;
}

// The default travels as text with six decimals (0.5 becomes "0.500000"), so it passes through the
// same state and theme steps as a written value.
double DCWidget::parsePropertyStateAttrDouble(const std::string& state, const std::string& name,
                                              int differKey, const DCContentMap& contents,
                                              double defaultValue) const {
  return IDCAbilityNumColorParser::parseDouble(
      parsePropertyStateAttr(state, name, differKey, std::to_string(defaultValue), contents));
}

// Any value but "disabled" counts as enabled, a missing attribute too.
bool DCWidget::isEnabled(const DCContentMap& contents, int differKey) const {
  return getStringAttrWithDiffkey("state", differKey, "normal", contents) != "disabled";
}

// Null means the element is refused and has no node at all; an element that is merely not
// installed still gets a node, marked hidden. Callers have to handle both.
DCViewPtr DCWidget::getView(const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  // No limit unless the value resolves to text (a bound content may be empty).
  const std::string vMax = getStringAttrWithDiffkey("v_max", diff, "", contents);
  // A limit of 41 refuses the element, 42 still builds it.
  if (!vMax.empty() && IDCAbilityNumColorParser::parseInt(vMax) < 42) {
    LogUtil::waring(kTag, "getView view 1");
    return nullptr;
  }
  if (!DynamicCardEngine::supportedVersionStatic(
          getStringAttrWithDiffkey("v", diff, "1", contents))) {
    LogUtil::waring(kTag, "getView view 2");
    return nullptr;
  }
  const std::string checkCorp = getStringAttrWithDiffkey("check_corp", diff, "false", contents);
  // A user without an organisation id counts as 0 and is refused like one of any organisation
  // other than 1.
  if ((checkCorp == "true" || checkCorp == "1") && cardCurrentUser()().corpId.value_or(0) != 1) {
    LogUtil::waring(kTag, "getView view 3");
    return nullptr;
  }
  LayoutParams params;
  // A missing size arrives as 0, not as an empty optional, so generateView has to test for more
  // than 0 before using it.
  params._width = static_cast<double>(getIntAttrWithDefault("width", diff, 0, contents));
  params._height = static_cast<double>(getIntAttrWithDefault("height", diff, 0, contents));
  // Only "0" hides the element; any other text shows it.
  const bool visible = getStringAttrWithDiffkey("install", diff, "1", contents) != "0";
  if (visible) {
    // Negative margins are raised to 0: -4 gives 0.
    auto margin = [&](const char* name) {
      return static_cast<double>(
          std::max<int64_t>(0, getIntAttrWithDefault(name, diff, 0, contents)));
    };
    margins = {margin("margin_left"), margin("margin_top"), margin("margin_right"),
               margin("margin_bottom")};
  }
  // Has to be set before generateView, which may ask getWidgetId for the node's key.
  instanceKey = args.instanceKey;
  DCViewPtr view = generateView(params, margins, args);
  if (view && !visible) view->hidden = true;
  return view;
}

// Returns a handler that runs the event and then reports it. The handler shares a rectangle with a
// position callback registered here, which fills it in when the position is known; until then, or
// without a position key, the event gets an empty rectangle.
std::function<void()> DCWidget::getClickEventListener(
    const std::optional<std::string>& action, const ViewBuildArgs& args, bool eventIdAsAction,
    const std::optional<std::string>& positionKey) {
  const DynamicCardEngine* engine = args.chatInfo ? args.chatInfo->engine.get() : nullptr;
  auto event = getEventWithDiffKey("click", args.diffKey, engine, args.contentMap());
  if (!event) return {};
  auto rect = std::make_shared<std::optional<QRectF>>();
  const bool quickButton =
      positionKey && positionKey->find("quickButtonFlexbox") != std::string::npos;
  // Weak, so that a callback waiting in the shared position registry does not keep the engine
  // alive.
  const std::weak_ptr<DynamicCardEngine> weakEngine =
      args.chatInfo ? args.chatInfo->engine : std::shared_ptr<DynamicCardEngine>();
  if (positionKey) {
    DynamicFrameworkInteractUtil::instance().setDFPositionOnceCallback(
        positionKey, [rect, quickButton, weakEngine](const QRectF& r) {
          // Stores the place within the list's content, free of scrolling. A button seen at x 100
          // with the list scrolled by 30 is kept as 130; if the list is at 50 when tapped, the
          // handler gives 80.
          const double offset = quickButton ? quickButtonOffset(weakEngine.lock().get()) : 0;
          *rect = r.translated(offset, 0);
        });
  }
  // Keeps the element alive as long as the handler, and requires that a shared_ptr already owns
  // it.
  auto self = shared_from_this();
  // The args hold bare pointers meant for the build, while the tap comes later, so contents and
  // chat data are copied.
  const DCContentMap contents = args.contentMap();
  const std::optional<ChatInfo> chatInfo =
      args.chatInfo ? std::optional<ChatInfo>(*args.chatInfo) : std::nullopt;
  const int diff = args.diffKey;
  DynamicCardLogic* logic = args.logic;
  return [self, event, rect, positionKey, quickButton, contents, chatInfo, diff, logic, action,
          eventIdAsAction] {
    const DynamicCardEngine* engine = chatInfo ? chatInfo->engine.get() : nullptr;
    QRectF at = rect->value_or(QRectF());
    if (quickButton) {
      DynamicFrameworkReportUtil::instance().triggerDFReportCallback(*positionKey);
      if (const auto list = quickButtonList(engine)) {
        const double offset = list->getScrollOffset();
        LogUtil::waring("DCListView", "DCListView ScrollController, offset, 111111: " +
                                          decimalText(offset) + ", " + rectText(at));
        // Back from content to visible coordinates, with the offset at the moment of the tap.
        at.translate(-offset, 0);
      }
    }
    DCEventContext context;
    // The context points into the handler's own copies.
    context.contents = &contents;
    context.chatInfo = chatInfo ? &*chatInfo : nullptr;
    context.differKey = diff;
    context.rect = at;
    context.logic = logic;
    // The event runs before the report is built, so the engine values in the report are read after
    // it.
    event->onEvent(context);
    auto text = [](const std::optional<int64_t>& v) {
      return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
    };
    // The action is the event's own key when `eventIdAsAction` is set, else the one the caller
    // gave. Without an engine or chat the matching fields stay empty.
    DCReport::doReport(DCReport::build(
        logic ? logic->reportScene : "", engine ? engine->apns : std::nullopt,
        engine ? engine->getTagValue("agent_id") : std::nullopt,
        engine ? engine->getTagValue("log_json") : std::nullopt, event->key,
        event->generateEventParamForReport(diff, contents), eventIdAsAction ? event->key : action,
        self->getSubLogJson(engine ? engine->rootGroup.get() : nullptr, diff, contents),
        chatInfo ? std::optional(chatInfo->extFunType) : std::nullopt,
        chatInfo ? std::optional(chatInfo->extFun) : std::nullopt,
        chatInfo ? text(chatInfo->sBasemsgid) : std::nullopt,
        chatInfo ? text(chatInfo->sMsgid2) : std::nullopt));
  };
}

// Takes the element's own value, else climbs group by group until one has it or there is no
// parent. A button without one inside a flexbox that has it reports the flexbox's.
std::optional<std::string> DCWidget::getSubLogJson(const DCWidgetGroup* root, int differKey,
                                                   const DCContentMap& contents) const {
  const std::string own = getStringAttrWithDiffkey("sub_log_json", differKey, "", contents);
  if (!own.empty()) return own;
  if (!root) return std::nullopt;
  const DCWidget* next = nullptr;
  if (dynamic_cast<const DCFlexBoxLayout*>(this)) {
    // A flexbox is a child of its group directly. Other elements hang on a forward, so the forward
    // is searched from the root by `forwarderId`, which DCWidgetForward::getView sets, and its
    // group is the next step.
    next = parentGroup;
  } else if (auto found = root->findChildWidgetByViewId(forwarderId.value_or(""))) {
    next = found->parentGroup;
  }
  if (!next) return std::nullopt;
  return next->getSubLogJson(root, differKey, contents);
}

void DCWidget::onAppear(const DynamicCardEngine& engine, const ChatInfo& chatInfo, int differKey,
                        DynamicCardLogic* logic) {
  if (!appearEvent || appearEvent->empty()) return;
  const int64_t now = engine::now();
  // Exactly the interval is still too early: with interval 1000 and a last run at 5000, 6000 is
  // skipped and 6001 runs.
  if (now - lastAppearTime <= _appearEventInterval) return;
  // Recorded before the events run, and also when none of the ids names an event.
  lastAppearTime = now;
  size_t start = 0;
  for (;;) {
    // Walks a comma-separated list: "a,b" runs a, then b. Spaces are not trimmed and become part
    // of the id; ids without an event are passed over.
    const size_t comma = appearEvent->find(',', start);
    const std::string id =
        appearEvent->substr(start, comma == std::string::npos ? comma : comma - start);
    if (auto event = engine.getEvent(id)) {
      DCEventContext context;
      context.contents = &engine.wholeContent;
      context.chatInfo = &chatInfo;
      context.differKey = differKey;
      context.logic = logic;
      event->onEventWithCallBack(context);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

DCViewPtr DCWidget::wrapHoverEvents(DCViewPtr view, const ViewBuildArgs& args) const {
  const DynamicCardEngine* engine = args.chatInfo ? args.chatInfo->engine.get() : nullptr;
  auto over = getEventWithDiffKey("hover_over", args.diffKey, engine, args.contentMap());
  auto out = getEventWithDiffKey("hover_out", args.diffKey, engine, args.contentMap());
  // One event is enough to wrap; the wrapper checks each of them before running it.
  if (!over && !out) return view;
  const std::string base = args.chatInfo && args.chatInfo->sBasemsgid
                               ? std::to_string(*args.chatInfo->sBasemsgid)
                               : std::string("null");
  return DCDesktopHoverWidget::wrap("hover_" + base + "_" + key.value_or(""), view, over, out,
                                    args);
}

DCGroupAttrWidget::DCGroupAttrWidget(CardXmlElement xml) : DCWidget(std::move(xml)) {
  // The base constructor returning early does not end this one, so the null check is needed again.
  if (!xml_) return;
  for (const char* name : {"width_percent", "grow", "flexible", "ratio"}) putAttr(*xml_, name);
}

// Depth first, in child order, going down into flexboxes only. A match on the forwarded id gives
// the forward itself, so a caller that wants the element takes its target().
std::shared_ptr<DCWidget> DCWidgetGroup::findChildWidgetByViewId(const std::string& viewId) const {
  for (const auto& child : children) {
    if (child->key == viewId) return child;
    if (auto* forward = dynamic_cast<DCWidgetForward*>(child.get());
        forward && forward->_viewId == viewId) {
      return child;
    }
    if (auto* box = dynamic_cast<DCFlexBoxLayout*>(child.get())) {
      if (auto found = box->findChildWidgetByViewId(viewId)) return found;
    }
  }
  return nullptr;
}

// Unlike the search by view id, this gives the forward's target, the element that holds the item.
std::shared_ptr<DCWidget> DCWidgetGroup::findDropDownItemByViewId(
    const std::string& popoverId) const {
  for (const auto& child : children) {
    if (auto* forward = dynamic_cast<DCWidgetForward*>(child.get())) {
      if (forward->target() && forward->target()->holdsDropDownItem(popoverId))
        return forward->target();
    }
    if (auto* box = dynamic_cast<DCFlexBoxLayout*>(child.get())) {
      if (auto found = box->findDropDownItemByViewId(popoverId)) return found;
    }
  }
  return nullptr;
}

DCWidgetForward::DCWidgetForward(CardXmlElement xml) : DCGroupAttrWidget(std::move(xml)) {
  if (xml_) _viewId = xml_->attribute("view").value_or("");
}

// The element must be attached before the forward's attributes are copied onto it; a null widget
// just detaches the old one.
void DCWidgetForward::setForwardWidget(std::shared_ptr<DCWidget> widget) {
  target_ = std::move(widget);
  if (target_) target_->putAllAttr(*this);
}

DCViewPtr DCWidgetForward::getView(const ViewBuildArgs& args) {
  if (target_) {
    // Set before the build so that getSubLogJson can find the way from the element back to this
    // forward.
    target_->forwarderId = key;
    return target_->getView(args);
  }
  // Without an element the normal gates still apply, and generateView below gives the empty box.
  return DCWidget::getView(args);
}

// Written to both: the element uses it now, and the forward's own copy is there for an element
// attached later.
void DCWidgetForward::putAttr(const CardXmlNode& element, const std::string& name) {
  if (target_) target_->putAttr(element, name);
  DCWidget::putAttr(element, name);
}

void DCWidgetForward::addEvent(const std::string& name, std::shared_ptr<DCEvent> forward) {
  if (target_) target_->addEvent(name, std::move(forward));
}

std::string DCWidgetForward::getStringAttr(const std::string& name, const std::string& defaultValue,
                                           const DCContentMap& contents) const {
  if (target_) return target_->getStringAttr(name, defaultValue, contents);
  return DCWidget::getStringAttr(name, defaultValue, contents);
}

void DCWidgetForward::addDifferBasic(int differKey, const DCAttrEventBasic& set) {
  if (target_) target_->addDifferBasic(differKey, set);
  DCWidget::addDifferBasic(differKey, set);
}

std::optional<std::vector<InteractField>> DCWidgetForward::getUserInput() {
  // The cast gives null both for a missing element and for one that takes no input, so either
  // means no fields.
  if (auto* provider = dynamic_cast<IDCAbilityUserInputProvider*>(target_.get())) {
    return provider->getUserInput();
  }
  return std::nullopt;
}

DCViewPtr DCWidgetForward::generateView(const LayoutParams& params, const DCMargins& margins,
                                        const ViewBuildArgs&) {
  // A forward without an element shows an empty box of its own size.
  auto view = std::make_shared<DCViewNode>();
  view->kind = getWidgetType();
  view->key = getWidgetId();
  // A size of 0 stands for none given and leaves the node's width unset.
  if (params._width && *params._width > 0) view->width = params._width;
  if (params._height && *params._height > 0) view->height = params._height;
  view->margins = margins;
  return view;
}

// Starts again from the shared XML and gives the new item its own copy of the element, so the two
// items never share a target.
std::shared_ptr<DCWidget> DCFlexItem::copy() const {
  auto item = std::make_shared<DCFlexItem>(xml_);
  if (target()) item->setForwardWidget(target()->copy());
  return item;
}

std::shared_ptr<DCWidget> DCFlexCell::copy() const { return std::make_shared<DCFlexCell>(xml_); }

// Changes the given node in place and returns the same pointer.
DCViewPtr DCDesktopHoverWidget::wrap(const std::string& key, DCViewPtr child,
                                     std::shared_ptr<DCEvent> hoverOver,
                                     std::shared_ptr<DCEvent> hoverOut, const ViewBuildArgs& args) {
  // The view may have been refused by a gate, so null passes through.
  if (!child) return child;
  child->hoverEvents = true;
  child->hoverKey = key;
  // Both handlers share one copy of the contents and chat data, as they run long after the build's
  // args are gone.
  auto contents = std::make_shared<DCContentMap>(args.contentMap());
  auto chatInfo = args.chatInfo ? std::make_shared<ChatInfo>(*args.chatInfo) : nullptr;
  const int diff = args.diffKey;
  DynamicCardLogic* logic = args.logic;
  auto run = [contents, chatInfo, diff, logic](const std::shared_ptr<DCEvent>& event) {
    DCEventContext context;
    context.contents = contents.get();
    context.chatInfo = chatInfo.get();
    context.differKey = diff;
    context.logic = logic;
    event->onEvent(context);
  };
  // The region lies round the view: what the view itself does on the
  // pointer (a label's tip) still happens.
  auto ownEnter = std::move(child->onHoverEnter);
  auto ownExit = std::move(child->onHoverExit);
  child->onHoverEnter = [key, hoverOver, run, ownEnter] {
    if (ownEnter) ownEnter();
    auto& engineLogic = DynamicEngineLogic::getInstance();
    const auto stored = engineLogic.getKeyValue(key);
    // The flag lives in the engine logic, not in the node, because a rebuild makes new handlers
    // while the pointer may still be inside. The type is checked first, since reading another JSON
    // type as a bool throws.
    const bool inside = stored && stored->is_boolean() && stored->get<bool>();
    LogUtil::info("DCDesktopHoverWidget",
                  "id: " + key + " onEnter: " + (inside ? "true" : "false"));
    // A repeated enter runs the view's own handler above but not the hover-over event.
    if (inside) return;
    if (hoverOver) {
      LogUtil::info("DCDesktopHoverWidget", "id: " + key + " hoverOverEvent");
      run(hoverOver);
    }
    // Saved even without a hover-over event.
    engineLogic.saveKeyValue(key, true);
  };
  child->onHoverExit = [key, hoverOut, run, ownExit] {
    if (ownExit) ownExit();
    LogUtil::info("DCDesktopHoverWidget", "id: " + key + " onExit");
    if (hoverOut) {
      LogUtil::info("DCDesktopHoverWidget", "id: " + key + " hoverOutEvent");
      run(hoverOut);
    }
    // Clearing the flag lets the next enter run its event again. This happens on every exit,
    // whether or not an enter was remembered.
    DynamicEngineLogic::getInstance().saveKeyValue(key, false);
  };
  return child;
}
