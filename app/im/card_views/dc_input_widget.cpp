/*
 * Keeps the text a user has typed into a card alive between builds and gathers it when the card
 * submits. Each build refreshes the card id and draft flag, drops a draft that a changed card has
 * outdated, and only then lets the base class make the view. Saving and querying go through the
 * engine logic under card id and widget id. When the stored drafts are not open yet, a detached
 * task waits for them and hands the text over later.
 */
#include "app/im/card_views/dc_input_widget.h"

#include "app/im/card_views/dc_label.h"
#include "app/im/card_views/drop_down_item.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

// A missing card id or save time is written as null, which fromMap reads back as absent.
std::string DCInputContentTuple::toJsonString() const {
  json out;
  out["cardId"] = cardId ? json(*cardId) : json();
  json contents = json::object();
  for (const auto& [k, v] : inputContents) contents[k] = v;
  out["inputContents"] = contents;
  out["saveTime"] = saveTime ? json(*saveTime) : json();
  return bounded_json::dump(out);
}

DCInputContentTuple DCInputContentTuple::fromMap(const json& map) {
  if (!map.is_object()) throw CardContentError("draft record is not an object");
  DCInputContentTuple t;
  if (auto c = map.find("cardId"); c != map.end() && !c->is_null()) {
    if (!c->is_string()) throw CardContentError("\"cardId\" is not a text");
    t.cardId = c->get<std::string>();
  }
  auto contents = map.find("inputContents");
  LogUtil::info("DCInputContentTuple",
                std::string("msg") + (contents == map.end() ? "null" : contents->type_name()));
  if (contents == map.end() || !contents->is_object()) {
    throw CardContentError("\"inputContents\" is not an object");
  }
  for (const auto& [k, v] : contents->items()) {
    // A value that is not a string is kept as its JSON text, so the number 5 becomes "5".
    t.inputContents[k] = v.is_string() ? v.get<std::string>() : bounded_json::dump(v);
  }
  if (auto s = map.find("saveTime"); s != map.end() && !s->is_null()) {
    // Only whole numbers pass: 12 is taken, 12.0 is a floating-point value and throws.
    if (!s->is_number_integer()) throw CardContentError("\"saveTime\" is not an integer");
    t.saveTime = s->get<int64_t>();
  }
  return t;
}

DCInputWidget::DCInputWidget(CardXmlElement xml) : DCWidget(std::move(xml)) {
  if (!xml_) return;
  putAttr(*xml_, "draft");
  putAttr(*xml_, "select");
  DCAttrEventBasic::addEvent("select", DCEventForward::create(xml_->attribute("select")));
}

DCViewPtr DCInputWidget::getView(const ViewBuildArgs& args) {
  if (args.chatInfo && args.chatInfo->engine)
    cardId = args.chatInfo->engine->getTagValue("card_id");
  draft = getIntAttrWithDefault("draft", args.diffKey, 0, args.contentMap());
  LogUtil::waring("DCInputWidget", "getView : cardId: " + cardId.value_or("null") +
                                       " draft:" + std::to_string(draft));
  // The draft key holds the instance of this build.
  instanceKey = args.instanceKey;
  // Must follow the card id assignment above, since the draft is removed under that id, and
  // precede the base build, so that the view is not filled from an outdated draft.
  removeInputDraftCache(args.diffKey, args.contentMap());
  return DCWidget::getView(args);
}

void DCInputWidget::removeInputDraftCache(int differKey, const DCContentMap& contents) {
  auto& logic = DynamicEngineLogic::getInstance();
  // Both conditions are needed: the card's XML has changed, and the concrete element finds that
  // the content now replaces the draft.
  if (!logic.msgXmlChanged || !isRemoveInputDraft(differKey, contents)) return;
  logic.removeInputDraftCache(cardId, getWidgetId());
}

DCViewPtr DCInputWidget::wrapWidget(DCViewPtr view, const DCMargins& margins,
                                    const ViewBuildArgs& args) {
  if (!view) return view;
  const int differKey = args.diffKey;
  const auto& contents = args.contentMap();
  view = wrapHoverEvents(view, args);
  view->margins = margins;
  const int64_t grow = getIntAttrWithDefault("grow", differKey, 1, contents);
  const int64_t percent = getIntAttrWithDefault("width_percent", differKey, -1, contents);
  // With grow at its default 1, 50 percent gives a tight share of 50, and 100 percent gives a
  // loose share of 1. With grow 0, 100 percent gives a tight share of 100, and no percentage gives
  // no flex at all.
  if ((percent != -1 && percent != 100) || (percent == 100 && grow == 0)) {
    view->flexFit = DCFlexFit::tight;
    view->flexShare = percent;
  } else if (grow < 1) {
    view->flexFit = DCFlexFit::none;
  } else {
    view->flexFit = DCFlexFit::loose;
    view->flexShare = grow;
  }
  return view;
}

void DCInputWidget::saveDraft(const std::string& text) {
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(cardId, getWidgetId(), text,
                                                           persistentDraft());
}

std::optional<std::string> DCInputWidget::queryDraft() const {
  return DynamicEngineLogic::getInstance().queryInputDraft(cardId, getWidgetId(),
                                                           persistentDraft());
}

void DCInputWidget::restoreWhenDraftBoxOpens(DynamicCardLogic* logic, DraftApply apply) {
  if (!logic || !cardId || !persistentDraft() || awaitingDraftBox_ ||
      DCStorageUtil::instance().isOpen())
    return;
  // Set before the task starts, so a build that comes while it waits returns early instead of
  // starting a second one.
  awaitingDraftBox_ = true;
  // The apply of the first waiting build serves: later builds hand the same
  // element and views.
  engine::detach([](std::weak_ptr<DCWidget> weak, DynamicCardLogic* logic,
                    DraftApply apply) -> QCoro::Task<void> {
    // The logic is read only before the host is asked.
    co_await DCStorageUtil::instance().init(*logic);
    auto self = std::static_pointer_cast<DCInputWidget>(weak.lock());
    if (!self) co_return;
    // Cleared before the box is checked, so if it is still closed a later build may wait again.
    self->awaitingDraftBox_ = false;
    if (!DCStorageUtil::instance().isOpen()) co_return;
    const auto saved = self->queryDraft();
    LogUtil::info(self->logTag, "draft after the box opened: " + saved.value_or("null"));
    if (saved && !saved->empty()) apply(*saved);
  }(weak_from_this(), logic, std::move(apply)));
}

// Order and repeats of the ids are kept: "a,b,a" appends the input of "a" twice. An id that
// matches nothing adds nothing.
std::vector<InteractField> collectUserInput(const DCWidgetGroup& root, const std::string& views) {
  std::vector<InteractField> out;
  auto append = [&out](const std::optional<std::vector<InteractField>>& fields) {
    if (fields) out.insert(out.end(), fields->begin(), fields->end());
  };
  size_t start = 0;
  for (;;) {
    const size_t comma = views.find(',', start);
    const std::string id = views.substr(start, comma == std::string::npos ? comma : comma - start);
    if (auto found = root.findChildWidgetByViewId(id)) {
      // A widget found under the id settles the matter: if it is not a forward it adds nothing,
      // and the drop-down items are not searched.
      if (auto* forward = dynamic_cast<DCWidgetForward*>(found.get()))
        append(forward->getUserInput());
    } else if (auto label = std::dynamic_pointer_cast<DCLabel>(root.findDropDownItemByViewId(id))) {
      for (const auto& item : label->dropDownItems)
        if (item->popoverId.value_or("") == id) append(item->getUserInput());
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Copies the build's content and chat, because handlers run after the build's arguments are gone.
// The weak engine pointer must be taken before the reset, which clears its source.
void DCInputBuild::takeArgs(const ViewBuildArgs& args) {
  contents = args.contentMap();
  if (args.chatInfo) chatInfo = *args.chatInfo;
  engine = chatInfo.engine;
  chatInfo.engine.reset();
  diffKey = args.diffKey;
  logic = args.logic;
}

void DCInputBuild::runSelect(const std::string& action) const {
  if (!selectEvent) return;
  ChatInfo chat = chatInfo;
  // The lock keeps the engine alive through the event and the report; if it is already gone, the
  // chat carries a null engine.
  chat.engine = engine.lock();
  DCEventContext context;
  // The context points at this object's content and at the local chat, so it is valid only during
  // this call.
  context.contents = &contents;
  context.chatInfo = &chat;
  context.differKey = diffKey;
  context.logic = logic;
  selectEvent->onEvent(context);
  DynamicEngineLogic::getInstance().onSelectEvent(logic ? logic->reportScene : "message",
                                                  selectEvent->key, action, chat);
}
