/*
 * Turns the host's card map into a card engine, and that engine into a view tree. buildEngine
 * copies the map's settings into the logic's members, then returns the kept engine or builds a new
 * one and has isMsgXmlChanged compare its digest with the cached one. createDynamicView has to
 * come later, because it relies on the chat info, flow-print flag and business type stored by
 * buildEngine. It chooses plain or progressive output, runs a waiting success event and adds the
 * text-selection area. Temporary contents, appear times and the changed flag sit in the
 * DynamicEngineLogic singleton, outside the single card.
 */
#include "app/im/cards/dynamic_card_logic.h"

#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>

#include "app/im/card_views/dc_text_selection.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_cache.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/richtext/rich_text.h"
#include "app/l10n/window_text.h"
#include "app/services/client_settings.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DC::DynamicCardLogic";

// Indexed by the numeric value of DCBusinessType, so the order here must follow the enum's; value
// 3 gives "namecard".
constexpr const char* kBusinessTypeNames[] = {"msgFilter",       "assistantTips", "meetingReminder",
                                              "namecard",        "quickButton",   "quickButtonMenu",
                                              "chatCeilingPanel"};
// Must equal the length of the name table: buildEngine uses it as the bound for host values, and a
// larger count would let toString read past the table's end.
constexpr int kBusinessTypeCount = 7;

// A missing key and an explicit JSON null both give nullptr, so callers treat them alike. The
// result points into the map and is good only while that map lives unchanged.
const json* member(const json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

// Empty text is kept apart from absent text: "" comes back as a value, which matters where
// buildEngine tests message and template for presence.
std::optional<std::string> optionalText(const json& map, const char* key) {
  const json* value = member(map, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw CardContentError(std::string("card map: ") + key + " is no text");
  return value->get<std::string>();
}

// The fallback covers absent or null values alone. A value of another type throws, so 1.0, true
// and "1" are refused.
int64_t integerOr(const json& map, const char* key, int64_t fallback) {
  const json* value = member(map, key);
  if (!value) return fallback;
  if (!value->is_number_integer() && !value->is_number_unsigned()) {
    throw CardContentError(std::string("card map: ") + key + " is no integer");
  }
  return value->get<int64_t>();
}

// The server has finished printing a streamed card.
bool serverPrintEnd(const DynamicCardEngine& engine) {
  auto found = engine.wholeContent.find("dc_print_end");
  if (found == engine.wholeContent.end()) return false;
  // Content of another type makes the cast yield null and counts as not finished, as does any text
  // other than exactly "1".
  const auto* text = dynamic_cast<const TextItem*>(found->second.get());
  return text && text->content == "1";
}

// The same entries, whatever order the host listed them in.
bool sameEntries(const std::optional<json>& a, const std::optional<json>& b) {
  // Two absent maps are equal; an absent and an empty one are not.
  if (!a || !b) return !a && !b;
  // With equal sizes and unique keys, finding each key of a in b also rules out extra keys in b.
  // {"x":1,"y":2} and {"y":2,"x":1} match here, while ordered_json's own comparison would call
  // them different. That comparison still decides for nested objects, where the order counts.
  if (a->size() != b->size()) return false;
  for (const auto& [key, value] : a->items()) {
    auto other = b->find(key);
    if (other == b->end() || *other != value) return false;
  }
  return true;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// that does not scan the text. An absent text has no prefix.
bool startsWith(const std::optional<std::string>& text, const char* prefix) {
  return text && text->rfind(prefix, 0) == 0;
}

}  // namespace

std::string toString(DCBusinessType type) {
  return std::string("DCBusinessType.") + kBusinessTypeNames[static_cast<int>(type)];
}

std::string toString(DynamicCardMode mode) {
  return mode == DynamicCardMode::single ? "DynamicCardMode.single" : "DynamicCardMode.multi";
}

std::string toString(MultiDCSequence sequence) {
  return sequence == MultiDCSequence::card1 ? "MultiDCSequence.card1" : "MultiDCSequence.card2";
}

DynamicCardParams DynamicCardParams::fromMap(const json& map) {
  if (!map.is_object()) throw CardContentError("card map is no map");
  auto key = optionalText(map, "msg_unique_key");
  if (!key) throw CardContentError("card map has no msg_unique_key");
  return DynamicCardParams{*key};
}

// The map is taken by value, so the coroutine frame owns it and the pointers that member() returns
// into it stay valid during the build.
QCoro::Task<std::shared_ptr<DynamicCardEngine>> DynamicCardLogic::buildEngine(json cardMap) {
  QElapsedTimer elapsed;
  elapsed.start();
  const std::string key = DynamicCardParams::fromMap(cardMap).msgUniqueKey;
  LogUtil::info(kTag, "buildEngine start cardUniqueKey: " + key);
  const json* chat = member(cardMap, "chat_info");
  if (!chat || !chat->is_object()) throw CardContentError("card map has no chat_info");
  // The bit of value 8 in the chat flags marks rich text: flag 12 (8 + 4) sets it, flag 7 does
  // not.
  isRichTextMsg = (integerOr(*chat, "flag", 0) & 8) != 0;
  // The host names the card resource folder; without one the card loads no
  // themes or view styles.
  const auto resPath = optionalText(cardMap, "engine_res_path");
  const auto newMsg = optionalText(cardMap, "msg");
  const auto newTemplate = optionalText(cardMap, "template");
  LogUtil::info(kTag, std::string("buildEngine template empty: ") +
                          (newTemplate && !newTemplate->empty() ? "false" : "true"));
  // Border, colour, font size and flow-print flag are taken over before the reuse check below, so
  // a card whose engine is reused still picks up new values.
  needBorder = integerOr(cardMap, "need_border", 0);
  customColor = optionalText(cardMap, "card_custom_color").value_or("");
  if (const json* size = member(cardMap, "base_font_size")) {
    if (!size->is_number()) throw CardContentError("card map: base_font_size is no number");
    baseFontSize = size->get<double>();
  } else {
    baseFontSize = 14;
  }
  if (member(cardMap, "business_type")) {
    const int64_t index = integerOr(cardMap, "business_type", 0);
    // The bound has to be checked before the cast, because toString uses the value as an array
    // index: 6 is accepted, 7 and -1 throw.
    if (index < 0 || index >= kBusinessTypeCount) {
      throw CardContentError("card map: unknown business_type " + std::to_string(index));
    }
    hasBusinessType = true;
    businessType = static_cast<DCBusinessType>(index);
  }
  std::optional<json> newContent;
  if (const json* content = member(cardMap, "dynamic_content")) {
    if (!content->is_object()) throw CardContentError("card map: dynamic_content is no map");
    newContent = *content;
  }
  needFlowPrint = static_cast<int>(integerOr(cardMap, "need_flow_print", 0));
  const json* thinking = member(cardMap, "show_thinking");
  // Only a number equal to 1 counts; JSON true, a text or an absent value gives false. A fresh
  // build may still raise this to true further down.
  showThinking = thinking && thinking->is_number() && thinking->get<double>() == 1;

  // On a match nothing is parsed again and no digest is read or written; the changed flag is
  // simply cleared.
  if (engine && newMsg == msg && newTemplate == templateXml &&
      sameEntries(newContent, dynamicContent)) {
    DynamicEngineLogic::getInstance().msgXmlChanged = false;
    // A copy: QCoro moves from an lvalue handed to co_return, which would
    // empty the kept engine and make the next build start from nothing.
    co_return std::shared_ptr<DynamicCardEngine>(engine);
  }
  msg = newMsg;
  templateXml = newTemplate;
  dynamicContent = newContent;
  msgUniqueKey = key;
  chatInfo = std::make_shared<ChatInfo>(ChatInfo::fromMap(*chat));
  engine = nullptr;
  if (!msg || !templateXml || !dynamicContent) {
    throw CardBuildError("card map lacks its message, template or dynamic content");
  }
  resDir = resPath;
  auto built =
      DynamicCardEngine::buildEngine(resPath, *msg, *templateXml, *dynamicContent, contentsImpl);

  // Only a streamed answer the server has finished may keep its thinking
  // section closed.
  if (!startsWith(built->name, "streaming_render") || !serverPrintEnd(*built)) showThinking = true;
  const std::string tempKey = chatInfo->sBasemsgid ? std::to_string(*chatInfo->sBasemsgid) : "null";
  // Temporary contents are held outside the engine under the base message id, so a freshly built
  // engine has to be given them again before it is shown.
  built->addTemporaryContents(DynamicEngineLogic::getInstance().getTempContent(tempKey),
                              showThinking);
  // Both pointers are set before the co_await, so a call that arrives with the same map while the
  // cache lookup is pending finds this engine and does not build another.
  chatInfo->engine = built;
  engine = built;
  const bool changed =
      co_await isMsgXmlChanged(built, msgUniqueKey, dynamicContent, templateXml, msg);
  DynamicEngineLogic::getInstance().msgXmlChanged = changed;
  LogUtil::info(kTag,
                "buildEngine build engine end total:" + std::to_string(elapsed.elapsed()) + "ms");
  co_return built;
}

// The arguments are copies, because this coroutine can be suspended in the cache lookup while
// another build replaces the members they came from.
QCoro::Task<bool> DynamicCardLogic::isMsgXmlChanged(std::shared_ptr<DynamicCardEngine> cardEngine,
                                                    std::string msgUniqueKey,
                                                    std::optional<json> dynamicContent,
                                                    std::optional<std::string> templateXml,
                                                    std::optional<std::string> msgXml) {
  const std::optional<std::string> cardId =
      cardEngine ? cardEngine->getTagValue("card_id") : std::optional<std::string>();
  if (!cardId || (hasBusinessType && businessType == DCBusinessType::meetingReminder)) {
    co_return false;
  }
  // The digest covers all three inputs, so a change in the template or dynamic content alone also
  // counts as a changed message.
  const std::string digest = cardMsgXmlDigest(dynamicContent, templateXml, msgXml);
  const std::string key = cardMsgXmlDigestKey(*cardId, msgUniqueKey);
  const std::optional<std::string> old = co_await DynamicCacheLogic::get(key);
  LogUtil::info(kTag, "isMsgXmlChanged oldXmlStringMd5: " + old.value_or("null") +
                          " newXmlStringMd5: " + digest);
  // Started only after the old digest has been read, or the comparison could meet the new one. It
  // runs detached, so the answer does not wait for the write.
  engine::detach(DynamicCacheLogic::put(key, json(digest), "String"));
  // A first showing, with no digest stored yet, counts as changed.
  co_return !old || *old != digest;
}

DynamicCardLogic::FlowGenerateFactory& DynamicCardLogic::flowGenerateFactory() {
  // Starts out empty, which is why createDynamicView tests it before the call. The returned
  // reference is what a caller assigns to in order to install a factory for the whole process.
  static FlowGenerateFactory factory;
  return factory;
}

std::string& DynamicCardLogic::workCardHelpUrl() {
  return ClientSettings::instance().workCardHelpUrl;
}

namespace {

constexpr const char* kCeilingTag = "ceilingPanel";

int64_t nowMs() { return engine::now(); }

// A fresh key for every selection area, so that a rebuilt card never keeps
// the selection of the card it replaces.
std::string freshSelectionKey() {
  // The counter lasts as long as the process, so keys differ between cards as well as between
  // rebuilds: dc_selection_1, then dc_selection_2.
  static uint64_t counter = 0;
  return "dc_selection_" + std::to_string(++counter);
}

// The text-selection area around a card: it remembers what is selected. The
// merged-message kind answers a secondary click by asking the host for its
// menu with that text, showing none of its own; a card with message menus
// shows the standard text-selection menu, one without them none.
class CardSelectionArea : public DCTextSelectionArea {
 public:
  CardSelectionArea(bool merged, bool standardMenu, DynamicCardLogic& logic)
      : merged_(merged), standardMenu_(standardMenu), logic_(&logic) {}

  void onSelectionChanged(const std::optional<std::string>& text) override {
    // Kept for later, because onCopy and both menus work from the last reported text instead of
    // asking the view again.
    selected_ = text;
    if (merged_) LogUtil::info(kTag, "valueChanged: " + text.value_or(""));
  }
  void onContextMenu() override {
    if (!merged_) {
      if (standardMenu_) showStandardMenu();
      return;
    }
    const std::string text = selected_.value_or("");
    LogUtil::info(kTag, "buildContextMenu currentSelectedContent: " + text);
    DynamicEngineLogic::getInstance().showSelectionMenu(text, *logic_);
  }
  void onCopy() override {
    // With nothing selected the clipboard keeps what it holds.
    if (selected_ && !selected_->empty())
      QGuiApplication::clipboard()->setText(QString::fromStdString(*selected_));
  }

 private:
  // Copy what is selected, or select the whole card; the menu goes away with
  // its choice or a click elsewhere.
  void showStandardMenu() {
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("CardSelectionMenu"));
    // The menu has no parent and popup() returns at once, so closing it is what frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu can outlive this area, for instance when the card is replaced while it is open. The
    // weak token expires together with the area, and the actions then do nothing instead of using
    // a dead object.
    std::weak_ptr<bool> alive = alive_;
    QAction* copy = menu->addAction(qWindowText("common_copy", "Copy"));
    copy->setObjectName(QStringLiteral("CardSelectionCopy"));
    // Decided once, as the menu opens.
    copy->setEnabled(selected_ && !selected_->empty());
    QObject::connect(copy, &QAction::triggered, menu, [this, alive] {
      if (!alive.expired()) onCopy();
    });
    QAction* all = menu->addAction(qWindowText("card_menu_select_all", "Select all"));
    all->setObjectName(QStringLiteral("CardSelectionSelectAll"));
    QObject::connect(all, &QAction::triggered, menu, [this, alive] {
      if (!alive.expired() && selectAll) selectAll();
    });
    menu->popup(QCursor::pos());
  }

  bool merged_;
  bool standardMenu_;
  DynamicCardLogic* logic_;
  std::optional<std::string> selected_;
  // Must remain the only strong reference: a copy held elsewhere would let the menu's check pass
  // after the area is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

DCViewPtr wrapped(const char* kind, DCViewPtr child) {
  auto node = std::make_shared<DCViewNode>();
  node->kind = kind;
  node->fillsWidth = true;
  node->children.push_back(std::move(child));
  return node;
}

// The chat-ceiling card's appear events run once per appear interval,
// however often the card is rebuilt.
void ceilingAppear(DCWidget& root, const DynamicCardEngine& cardEngine, const ChatInfo& chat,
                   int chatKind, DynamicCardLogic& logic) {
  const std::string cardId = cardEngine.getTagValue("card_id").value_or("");
  // Event and card id together form the key, so two cards with the same appear event have separate
  // intervals. It is empty only when the card has neither.
  const std::string key = root.appearEvent.value_or("") + cardId;
  if (key.empty()) {
    LogUtil::info(kCeilingTag, "ceilingPanel: cardId=" + cardId + ",_onAppear::key is empty");
    return;
  }
  auto& times = DynamicEngineLogic::getInstance().appearTimes;
  const auto found = times.find(key);
  const int64_t last = found == times.end() ? 0 : found->second;
  // Strictly more than the interval must have passed: with an interval of 5000 and a last run at
  // 100000, 105000 is refused and 105001 runs. A key not met before counts as last run at 0.
  if (nowMs() - last > root._appearEventInterval) {
    LogUtil::info(kCeilingTag, "ceilingPanel: cardId=" + cardId + ",_onAppear:: data_load");
    // Recorded before the event runs, so a rebuild that the event itself sets off meets the
    // interval and does not fire it again.
    times[key] = nowMs();
    root.onAppear(cardEngine, chat, chatKind, &logic);
  } else {
    LogUtil::info(kCeilingTag, "ceilingPanel: cardId=" + cardId + ",_onAppear::hit interval");
  }
}

constexpr char kWorkCardMarkImage[] = "images/dynamic_card/ic_dynamic_card_normal.png";
constexpr char kWorkCardMarkHoverImage[] = "images/dynamic_card/ic_dynamic_card_hover.png";

DCViewPtr workCardMark(DynamicCardLogic& logic) {
  auto mark = std::make_shared<DCViewNode>();
  mark->kind = "image";
  mark->key = "dc_work_card_mark_" + logic.msgUniqueKey;
  mark->width = 16;
  mark->height = 16;
  mark->margins.top = 70;
  mark->imagePath = cardAssetPath(kWorkCardMarkImage);
  mark->imageFit = "contain";
  // The icon turns to its hover picture while the pointer is over it.
  mark->hoverEvents = true;
  // The hover handlers are stored in the node itself; a strong pointer inside them would form a
  // cycle and the node would never be freed.
  std::weak_ptr<DCViewNode> weak = mark;
  mark->onHoverEnter = [weak] {
    if (auto m = weak.lock()) m->imagePath = cardAssetPath(kWorkCardMarkHoverImage);
  };
  mark->onHoverExit = [weak] {
    if (auto m = weak.lock()) m->imagePath = cardAssetPath(kWorkCardMarkImage);
  };
  // The tooltip says that this capability is provided by the work card.
  mark->tooltip = "该能力由工作卡提供";
  mark->pointerCursor = true;
  // The handler looks up chatInfo when the tap comes, so it uses the one current at that moment.
  // It holds a bare pointer, which requires the logic to outlive the node.
  DynamicCardLogic* owner = &logic;
  mark->onTap = [owner] {
    IDCAbilityBrowserJump::jumpToBrowser(DynamicCardLogic::workCardHelpUrl(), std::nullopt,
                                         std::nullopt, owner->chatInfo.get(), owner);
  };
  return mark;
}

}  // namespace

void DynamicCardLogic::fitToCardWidth(DCViewNode& top) const {
  if (fillsCardWidth() && !top.width) top.fillsAvailableWidth = true;
}

DCViewPtr DynamicCardLogic::createDynamicView(const std::shared_ptr<DynamicCardEngine>& cardEngine,
                                              DynamicCardLogic& logic) {
  LogUtil::info(kTag, "createDynamicView build widget tree start");
  const int64_t start = nowMs();
  if (!cardEngine || !cardEngine->rootGroup) throw CardViewError("the card has no root view");
  if (!chatInfo || !chatInfo->chatType) throw CardViewError("the card has no chat type");
  // The chat type selects among differing attribute values, so the same number goes to the root's
  // attribute lookup, the view arguments and the event context.
  const int chatKind = chatInfo->chatTypeCode();
  DCWidgetGroup& root = *cardEngine->rootGroup;
  const DCContentMap& contents = cardEngine->wholeContent;
  auto& engineLogic = DynamicEngineLogic::getInstance();

  const std::string baseMsgId =
      chatInfo->sBasemsgid ? std::to_string(*chatInfo->sBasemsgid) : "null";
  const std::string chatId = chatInfo->chatId ? std::to_string(*chatInfo->chatId) : "null";
  // For chat 7 and base message 42 the key is dc_print_end_7_42. Only a stored JSON true marks
  // printing as done; then, or when the root does not ask for flow_print, the card is shown
  // plainly.
  const auto printEnd = engineLogic.getKeyValue("dc_print_end_" + chatId + "_" + baseMsgId);
  if (root.getIntAttrWithDefault("flow_print", chatKind, 0, contents) != 1 ||
      (printEnd && *printEnd == json(true))) {
    needFlowPrint = 0;
  }

  // These arguments borrow pointers into the engine and the chat info, so both must stay alive
  // while the view is being built.
  ViewBuildArgs args;
  args.contents = &contents;
  args.chatInfo = chatInfo.get();
  args.diffKey = chatKind;
  args.logic = &logic;
  DCViewPtr view;
  if (needFlowPrint == 1 && flowGenerateFactory()) {
    const bool serverEnd = serverPrintEnd(*cardEngine);
    LogUtil::info(kTag, "DCFlowGenerateWidget msg: " + baseMsgId +
                            " serverPrintEnd: " + (serverEnd ? "true" : "false"));
    // The start time makes the key new for each build: message 42 started at 1000 gives "42_1000".
    view = flowGenerateFactory()(FlowGenerateArgs{baseMsgId + "_" + std::to_string(start),
                                                  cardEngine->rootGroup, chatKind, serverEnd,
                                                  &logic});
  } else {
    // Also reached when printing is wanted but no factory is installed.
    engineLogic.sendDCFlowPrintEvent(0, logic);
    view = root.getView(args);
  }
  // The code below dereferences the view, so an empty node stands in for a root that yields none.
  if (!view) view = std::make_shared<DCViewNode>();
  // Done before a stack or column is put around the view, so the width rule applies to the card's
  // own view and not to the wrapper.
  fitToCardWidth(*view);

  if (engineLogic.interactSuccess) {
    if (auto event = engineLogic.takeSuccessEvent()) {
      DCEventContext context;
      context.contents = &contents;
      context.chatInfo = chatInfo.get();
      context.differKey = chatKind;
      context.logic = &logic;
      event->onEvent(context);
    }
  }
  LogUtil::info(kTag, "createDynamicView build widget tree end total:" +
                          std::to_string(nowMs() - start) + "ms");

  // The selection code further down is therefore reached only by name cards and by cards without a
  // business type.
  if (disableSelection()) {
    if (businessType == DCBusinessType::msgFilter) {
      view->rightFade = true;
    } else if (businessType == DCBusinessType::chatCeilingPanel) {
      if (root.showMark == 1) {
        // The mark lies over the card's left edge; the card keeps its width.
        auto stack = wrapped("stack", view);
        auto mark = workCardMark(logic);
        mark->stackAlign = "left";
        stack->children.push_back(std::move(mark));
        view = stack;
      }
      ceilingAppear(root, *cardEngine, *chatInfo, chatKind, logic);
    }
    return view;
  }
  const std::string& name = cardEngine->name.value_or("");
  std::string area;
  // These are prefix tests, so a suffix does not matter: "im_merged_msg_2" is merged too.
  if (name.rfind("im_merged_msg", 0) == 0) {
    area = "merged";
  } else if (name.rfind("streaming_render_rt", 0) == 0 ||
             name.rfind("streaming_render_md", 0) == 0) {
    // These two streamed kinds go out without a selection wrapper; other names that begin with
    // "streaming_render" take the last branch.
    return view;
  } else {
    // What counts is whether a menu list is present: an empty list still gives the standard menu.
    area = cardEngine->msgMenus ? "standard" : "no_menu";
  }
  auto selection = wrapped("column", view);
  selection->key = freshSelectionKey();
  selection->selectionArea = area;
  // Both flags come from the same area value that the node carries, so the node and its selection
  // object cannot disagree.
  selection->textSelection =
      std::make_shared<CardSelectionArea>(area == "merged", area == "standard", logic);
  return selection;
}
