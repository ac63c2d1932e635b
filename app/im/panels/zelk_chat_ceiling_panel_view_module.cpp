/*
 * Turns chat links into ceiling cards and keeps the host told of the frame size they need. A
 * refresh runs a chain of three steps over the shared items: ask the host which cards it holds,
 * ask it to load the content of known ones, and have the remaining links recognised by a request.
 * The item's state decides which step picks it up. Card content does not come back as a reply to
 * the chain but as a bus event, which moves the item to loading or hide. Steps wait in coroutines,
 * so they hold the module through a QPointer, test it before use, and keep themselves alive by
 * shared_ptr.
 */
#include "app/im/panels/zelk_chat_ceiling_panel_view_module.h"

#include <algorithm>

#include "app/im/cards/card_events.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/panels/robot_ceiling_dash_board.h"
#include "app/im/panels/zelk_chat_ceiling_aes_util.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/convert_utils.h"
#include "app/services/front_events.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace {

using Json = nlohmann::ordered_json;
using State = ZelkChatCeilingPanelItemState;

constexpr char kTag[] = "CeilingPanel";
constexpr char kCallerTag[] = "DCFront2NativeCaller";
// Searched for as an exact piece of text, so the spacing, quotes and attribute order all count.
constexpr char kHideMarker[] = "id=\"ceilingPanelHide\" c=\"0\"";

bool keptInQuery(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '*';
}

// Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes: "a b/é" gives
// "a+b%2F%C3%A9". The loop variable must be unsigned, or a byte above 127 would be negative and
// index outside kHex.
std::string formEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (keptInQuery(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reverses formEncode and lets malformed escapes through as they stand: "%2F" gives "/", while
// "%zz" and a trailing "%2" stay unchanged.
std::string formDecode(const std::string& text) {
  std::string out;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      // The length test comes first so that both digits exist before they are read. The -1 from
      // hex marks a character that is not a digit.
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string listText(const std::vector<std::string>& links) {
  std::string out = "[";
  for (size_t i = 0; i < links.size(); ++i) out += (i ? ", " : "") + links[i];
  return out + "]";
}

// The arguments are taken by value because the coroutine outlives the caller's expression while it
// waits for the host. The params travel as JSON text, not as a structured value.
QCoro::Task<channels::EncodableValue> callHost(std::string event, Json params) {
  Front2NAMessage message;
  message.msgType = std::string("front_msg_type_custom");
  message.event = std::move(event);
  message.params = bounded_json::dump(params);
  channels::EncodableValue answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  co_return answer;
}

bool holdsMarker(const Json& value) {
  return value.is_string() && value.get_ref<const std::string&>().find(kHideMarker) != std::string::npos;
}

// One level of objects below "dynamic_content" is searched, no deeper.
bool asksToHide(const Json& content) {
  // Content without an object under this key counts as a card to show.
  auto it = content.find("dynamic_content");
  if (it == content.end() || !it->is_object()) return false;
  for (const auto& value : *it) {
    if (holdsMarker(value)) return true;
    if (value.is_object()) {
      for (const auto& inner : value)
        if (holdsMarker(inner)) return true;
    }
  }
  return false;
}

// The host's answer to "chat_ceiling_panel_card_exist": none for an empty
// text, no card ids for anything that is not a JSON object.
std::optional<Json> cardExistAnswer(const channels::EncodableValue& reply) {
  // A reply of another type is treated as "no cards known" instead of a failure, so the chain can
  // go on to recognise the links.
  if (!reply.is<std::string>()) {
    LogUtil::waring(kCallerTag, std::string("panelCardExist response:") +
                                    (reply.isNull() ? "null" : "(not a text)"));
    return Json::object();
  }
  const std::string& text = reply.as<std::string>();
  LogUtil::waring(kCallerTag, "panelCardExist response:" + redactedJson(text));
  // runNative treats this like an empty object: no item changes and the next step runs.
  if (text.empty()) return std::nullopt;
  try {
    // A parse failure is logged below and ends in the empty object, so it does not stop the chain
    // either.
    Json parsed = bounded_json::parseOrThrow<Json>(text);
    if (parsed.is_object()) return parsed;
    LogUtil::error(kCallerTag, "panelCardExist:not a JSON object");
  } catch (const std::exception& e) {
    LogUtil::error(kCallerTag, std::string("panelCardExist:") + e.what());
  }
  return Json::object();
}

// Builds the engine and view for a card that arrives already hidden; the view is not kept here.
// The logic object lives in the coroutine's frame, so it is still there after the wait.
QCoro::Task<void> primeHiddenCard(Json content, std::string cardId) {
  DynamicCardLogic logic;
  auto engine = co_await logic.buildEngine(std::move(content));
  if (!engine) co_return;
  LogUtil::info(kTag, "CeilingPanel: data_load " + cardId);
  logic.createDynamicView(engine, logic);
}

QCoro::Task<void> runNative(QPointer<ZelkChatCeilingPanelViewModule> module,
                            std::shared_ptr<ZelkChatCeilingPanelTask> self,
                            std::vector<std::string> links) {
  const auto reply = co_await Front2NativeCaller::panelCardExist(std::move(links));
  // The module may have been destroyed during the wait; the chain then ends here.
  if (!module) co_return;
  if (reply) {
    auto ids = reply->find("card_ids");
    if (ids != reply->end() && ids->is_object()) {
      // Looked up after the wait, so the answer is applied to the items held now. A link whose
      // item has been replaced meanwhile finds no match and is passed over.
      const auto byUrl = module->urlMap();
      for (const auto& [link, cardId] : ids->items()) {
        // Throwing leaves before proceed, so the later steps do not run. Items handled earlier in
        // this loop keep their new id and state.
        if (!cardId.is_string()) throw HostAnswerTypeError("a card id that is not a text");
        auto item = byUrl.find(link);
        if (item == byUrl.end()) continue;
        item->second->cardId = cardId.get<std::string>();
        // Leaving init is what keeps this link out of the recognition step.
        item->second->state = State::dataLoaded;
      }
    }
  }
  ZelkChatCeilingPanelTask::proceed(self, *module);
}

}  // namespace

// The task chain's steps reach proceed through their base.
void ZelkChatCeilingPanelTask::proceed(const std::shared_ptr<ZelkChatCeilingPanelTask>& self,
                                       ZelkChatCeilingPanelViewModule& module) {
  // Read when the step ends, not when it starts, so clearing next during the step's wait ends the
  // chain here.
  auto successor = self->next;
  if (successor) successor->runTask(module);
  module.updateCurRunningTask(successor);
}

// The enum value indexes the table, so the names must stay in the enum's order and a new state
// needs a name here.
std::string nameOf(ZelkChatCeilingPanelItemState state) {
  static const char* const kNames[] = {"init", "dataLoaded", "loading", "loaded", "hide"};
  return kNames[static_cast<int>(state)];
}

std::string toString(ZelkChatCeilingPanelItemState state) {
  return "ZelkChatCeilingPanelItemState." + nameOf(state);
}

// Sets msg_json in the link's query and keeps the other parameters in order. With the value "v/1",
// "page?a=1&msg_json=x#top" becomes "page?a=1&msg_json=v%2F1#top". Every parameter is decoded and
// encoded again, so a bare "flag" comes out as "flag=".
std::string withSceneParameter(const std::string& link, const std::string& value) {
  std::string rest = link, fragment;
  // The fragment is cut off first, so a question mark inside it is not taken for the start of the
  // query. It keeps its "#" and goes back on at the end.
  if (auto hash = rest.find('#'); hash != std::string::npos) {
    fragment = rest.substr(hash);
    rest.resize(hash);
  }
  std::string base = rest, query;
  if (auto question = rest.find('?'); question != std::string::npos) {
    base = rest.substr(0, question);
    query = rest.substr(question + 1);
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  // The last piece sets end to the query's size, so start becomes size + 1 and the loop stops.
  // Empty pieces are dropped: "a=1&&b" yields two pairs.
  while (!query.empty() && start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      // Splits at the first "=", so later ones belong to the value: "k=a==" has the value "a==".
      const auto eq = pair.find('=');
      pairs.emplace_back(formDecode(pair.substr(0, eq)),
                         eq == std::string::npos ? "" : formDecode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  auto existing = std::find_if(pairs.begin(), pairs.end(),
                               [](const auto& p) { return p.first == "msg_json"; });
  if (existing != pairs.end()) {
    existing->second = value;
  } else {
    pairs.emplace_back("msg_json", value);
  }
  // The list holds at least msg_json by now, so the question mark is never left without a
  // parameter.
  std::string out = base + "?";
  for (size_t i = 0; i < pairs.size(); ++i)
    out += (i ? "&" : "") + formEncode(pairs[i].first) + "=" + formEncode(pairs[i].second);
  return out + fragment;
}

// The resulting url, not the plain link, identifies the item from here on: urlMap is keyed by it
// and the host receives it as a scene id.
ZelkChatCeilingPanelItemModel::ZelkChatCeilingPanelItemModel(const std::string& chatId,
                                                             const std::string& chatType,
                                                             const std::string& aesKey,
                                                             const std::string& link) {
  const Json scene{{"scene", "group_ceiling_card"}, {"chat_id", chatId}, {"chat_type", chatType}};
  url =
      withSceneParameter(link, ZelkChatCeilingAesUtil::encrypt(bounded_json::dump(scene), aesKey));
}

std::string ZelkChatCeilingPanelItemModel::toString() const {
  return "url: " + url + ", cardId: " + cardId.value_or("null") + ", state: " + ::toString(state) +
         " jsonData: " + jsonData.value_or("null");
}

void Front2NativeCaller::ceiLingFrameChanged(double width, double height) {
  const Json params{{"contentWidth", width}, {"contentHeight", height}};
  LogUtil::info(kCallerTag,
                "ceilingPanel: chat_ceiling_frame_changed " + bounded_json::dump(params));
  // Detached: nobody waits for the host's answer, so a caller can't learn whether the new size was
  // taken.
  engine::detach(callHost("chat_ceiling_frame_changed", params));
}

// The flag goes out as the text "1" or "0", the same form in which onFoldNotify and onReload read
// it.
void Front2NativeCaller::panelFold(const std::string& chatId, bool folded) {
  engine::detach(callHost("chat_ceiling_panel_fold", Json{{"gid", chatId}, {"fold", folded ? "1" : "0"}}));
}

QCoro::Task<std::optional<Json>> Front2NativeCaller::panelCardExist(std::vector<std::string> links) {
  LogUtil::waring(kCallerTag, "panelCardExist :" + listText(links));
  Json params = Json::object();
  params["scene_ids"] = links;
  std::string event = "chat_ceiling_panel_card_exist";
  const auto reply = co_await callHost(std::move(event), std::move(params));
  co_return cardExistAnswer(reply);
}

void Front2NativeCaller::panelLoadCards(const std::vector<std::string>& links) {
  engine::detach(callHost("chat_ceiling_panel_load_cards", Json{{"scene_ids", links}}));
}

// Returns a task instead of detaching, because the recognition step must know when the host has
// answered before it asks for the card to be loaded.
QCoro::Task<void> Front2NativeCaller::panelSetCards(Json cards) {
  Json params = Json::object();
  params["cards"] = std::move(cards);
  std::string event = "chat_ceiling_panel_set_cards";
  co_await callHost(std::move(event), std::move(params));
}

// An empty list is sent as well; the chain moves on from the reply, so the call can't be skipped
// without calling proceed in its place.
void ZelkChatCeilingGetCardDataByNativeTask::runTask(ZelkChatCeilingPanelViewModule& module) {
  std::vector<std::string> links;
  for (const auto& item : module.items())
    if (item->state == State::init) links.push_back(item->url);
  engine::detach(runNative(QPointer(&module), shared_from_this(), std::move(links)));
}

// Picks items that have a card id but no content yet. It goes straight on after asking, since the
// content arrives later through onCardContent.
void ZelkChatCeilingGetCardDataByNA::runTask(ZelkChatCeilingPanelViewModule& module) {
  std::vector<std::string> links;
  for (const auto& item : module.items()) {
    if (item->cardId && !item->cardId->empty() && (!item->jsonData || item->jsonData->empty()))
      links.push_back(item->url);
  }
  Front2NativeCaller::panelLoadCards(links);
  proceed(shared_from_this(), module);
}

void ZelkChatCeilingRequestLinkRecognitionTask::runTask(ZelkChatCeilingPanelViewModule& module) {
  std::vector<std::string> links;
  for (const auto& item : module.items())
    if (item->state == State::init) links.push_back(item->url);
  // Without this, no request would be sent and nothing would call proceed.
  if (links.empty()) {
    proceed(shared_from_this(), module);
    return;
  }
  // Each link gets its own request, and each request that ends with the module alive calls
  // proceed. As loadTask puts this step last, that finds no successor; a step added after it would
  // be run once per link, three times for three links.
  for (const auto& link : links)
    engine::detach(requestLinkRecognition(QPointer(&module), shared_from_this(), link));
}

QCoro::Task<void> ZelkChatCeilingRequestLinkRecognitionTask::requestLinkRecognition(
    QPointer<ZelkChatCeilingPanelViewModule> module, std::shared_ptr<ZelkChatCeilingPanelTask> self,
    std::string link) {
  if (!module) co_return;
  RobotCeilingDashBoardModel request;
  request.chatId = module->chatId();
  request.chatType = module->chatType();
  request.urlList.push_back(link);
  RobotCeilingDashBoardModule sender;
  const BaseResponse reply = co_await sender.sendRobotCeilingDashBoardRequestAction(request);
  if (!module) co_return;
  // A missing code counts as 0 and so as a failure, as does a 200 without a body. The item stays
  // in init, so a later refresh that still holds it tries again.
  if (reply.code.value_or(0) != 200 || !reply.commandBody) {
    LogUtil::error(kTag, "requestLinkRecognition error: code " +
                             std::to_string(reply.code.value_or(0)));
    proceed(self, *module);
    co_return;
  }
  const RecognisedLink card = RecognisedLink::fromBody(*reply.commandBody);
  const auto byUrl = module->urlMap();
  // Matched by the scene id in the answer, not by the link that was asked for. An unknown id
  // changes no item, but the card is still handed to the host.
  if (auto item = byUrl.find(card.sceneId); item != byUrl.end()) {
    item->second->state = State::dataLoaded;
    item->second->cardId = card.cardId;
  }
  Json entry = Json::object();
  entry["scene_id"] = card.sceneId;
  entry["card_id"] = card.cardId;
  entry["dynamic_card_content"] = card.dynamicCardXml;
  entry["personal_content"] = std::string();
  Json cards = Json::array();
  cards.push_back(std::move(entry));
  // The card goes to the host now; the chain goes on without waiting for it.
  auto set = Front2NativeCaller::panelSetCards(std::move(cards));
  proceed(self, *module);
  // The load request below names a card the host has just been given, so it waits for that call to
  // finish. The module is not touched after this point, so it needs no further test.
  co_await std::move(set);
  Front2NativeCaller::panelLoadCards({card.sceneId});
}

ZelkChatCeilingPanelViewModule::ZelkChatCeilingPanelViewModule(
    bool folded, std::string chatId, std::string chatType, std::string aesKey, int panelLimit,
    double unfoldedContentHeight, double itemWidth, const std::vector<std::string>& links,
    QObject* parent)
    : QObject(parent),
      folded_(folded),
      chatId_(std::move(chatId)),
      chatType_(std::move(chatType)),
      aesKey_(std::move(aesKey)),
      panelLimit_(panelLimit),
      unfoldedContentHeight_(unfoldedContentHeight),
      itemWidth_(itemWidth) {
  // makeItems reads the chat, key and limit members, so they must be set before this.
  items_ = makeItems(links);
  EventBus& bus = Api2FrontImpl::getEventBus();
  // The handlers capture this as a plain pointer, so the subscriptions must not outlive the
  // object.
  subscriptions_.push_back(bus.on<GroupRobotPanelFoldUpdateEvent>(
      [this](const GroupRobotPanelFoldUpdateEvent& e) { onFoldUpdate(e); }));
  subscriptions_.push_back(bus.on<GroupRobotPanelFoldNotifyEvent>(
      [this](const GroupRobotPanelFoldNotifyEvent& e) { onFoldNotify(e); }));
  subscriptions_.push_back(bus.on<GroupRobotPanelReloadNotifyEvent>(
      [this](const GroupRobotPanelReloadNotifyEvent& e) { onReload(e); }));
  subscriptions_.push_back(bus.on<GroupRobotPanelDynamicCardNotifyEvent>(
      [this](const GroupRobotPanelDynamicCardNotifyEvent& e) {
        // onCardContent throws on text that is not a JSON object. The error is reported here and
        // does not travel on into the bus.
        try {
          onCardContent(e);
        } catch (...) {
          engine::reportUncaught(std::current_exception());
        }
      }));
  // Comes last so that the handlers are in place before the chain asks for content, which returns
  // as a bus event.
  refreshData();
}

std::vector<ZelkChatCeilingPanelItem> ZelkChatCeilingPanelViewModule::makeItems(
    const std::vector<std::string>& links) const {
  std::vector<ZelkChatCeilingPanelItem> items;
  // The limit is raised to 0 before the cast, since a negative int would turn into a huge size_t.
  // Five links with a limit of 3 give three items; a limit of -1 gives none.
  const size_t count = std::min(links.size(), static_cast<size_t>(std::max(panelLimit_, 0)));
  for (size_t i = 0; i < count; ++i)
    items.push_back(std::make_shared<ZelkChatCeilingPanelItemModel>(chatId_, chatType_, aesKey_, links[i]));
  return items;
}

// The map shares its items with items_, so a change made through it is a change to the panel. Of
// two items with the same card id the later one wins.
std::map<std::string, ZelkChatCeilingPanelItem> ZelkChatCeilingPanelViewModule::cardIdMap() const {
  std::map<std::string, ZelkChatCeilingPanelItem> map;
  for (const auto& item : items_)
    if (item->cardId && !item->cardId->empty()) map[*item->cardId] = item;
  return map;
}

std::map<std::string, ZelkChatCeilingPanelItem> ZelkChatCeilingPanelViewModule::cardIdShowMap() const {
  std::map<std::string, ZelkChatCeilingPanelItem> map;
  for (const auto& item : items_)
    if (item->cardId && !item->cardId->empty() && item->state != State::hide) map[*item->cardId] = item;
  return map;
}

std::map<std::string, ZelkChatCeilingPanelItem> ZelkChatCeilingPanelViewModule::urlMap() const {
  std::map<std::string, ZelkChatCeilingPanelItem> map;
  for (const auto& item : items_) map[item->url] = item;
  return map;
}

// The flag flips first, because both the frame size and the message to the host are taken from the
// new value.
void ZelkChatCeilingPanelViewModule::foldPanel() {
  folded_ = !folded_;
  updateContentHeight();
  Front2NativeCaller::panelFold(chatId_, folded_);
  emit changed();
}

void ZelkChatCeilingPanelViewModule::updateContentHeight() {
  // With no card to show, the host is told to shrink the frame to 5 by 5, folded or not.
  if (cardIdShowMap().empty()) {
    Front2NativeCaller::ceiLingFrameChanged(5, 5);
    return;
  }
  // Unfolded, with an item width of 284 and a content height of 108, three items give 3 * 284 + 20
  // = 872 wide and 108 + 5 = 113 high.
  const double width = folded_ ? kFoldedWidth : items_.size() * itemWidth_ + 20;
  const double height = folded_ ? kFoldedHeight : unfoldedContentHeight_ + 5;
  Front2NativeCaller::ceiLingFrameChanged(width, height);
}

void ZelkChatCeilingPanelViewModule::refreshData() {
  updateContentHeight();
  // The older chain ends after the step it is in; the new one's first step
  // is remembered only once it has run, as every later one is.
  if (currentTask_) currentTask_->next = nullptr;
  // The returned pointer is gone after this statement; the copy held by runNative keeps the step,
  // and through next the rest of the chain, alive.
  loadTask()->runTask(*this);
}

// The order matters: the first step supplies the card ids the second looks for, and whatever is
// still in init after it is left for the third. The steps must be made with make_shared, as
// runTask calls shared_from_this.
std::shared_ptr<ZelkChatCeilingPanelTask> ZelkChatCeilingPanelViewModule::loadTask() {
  auto native = std::make_shared<ZelkChatCeilingGetCardDataByNativeTask>();
  auto load = std::make_shared<ZelkChatCeilingGetCardDataByNA>();
  auto recognise = std::make_shared<ZelkChatCeilingRequestLinkRecognitionTask>();
  native->next = load;
  load->next = recognise;
  return native;
}

void ZelkChatCeilingPanelViewModule::updateCurRunningTask(std::shared_ptr<ZelkChatCeilingPanelTask> next) {
  auto nameOf = [](const std::shared_ptr<ZelkChatCeilingPanelTask>& task) {
    return task ? task->name().value_or("null") : std::string("null");
  };
  LogUtil::info(kTag, "CeilingPanel: curTask: " + nameOf(currentTask_) + " nextTask: " + nameOf(next) +
                          "， ");
  currentTask_ = std::move(next);
}

void ZelkChatCeilingPanelViewModule::onFoldUpdate(const GroupRobotPanelFoldUpdateEvent& event) {
  auto fresh = makeItems(event.urls);
  // An equal list keeps the present items with their card ids, content and states, and spares a
  // new round of requests.
  if (ListExtenstion::isAllElementsEqual(fresh, items_)) return;
  items_ = std::move(fresh);
  emit changed();
  refreshData();
}

void ZelkChatCeilingPanelViewModule::onFoldNotify(const GroupRobotPanelFoldNotifyEvent& event) {
  // Events for other chats arrive on the same bus. The fold is not sent back with panelFold, since
  // this is the host's side telling the panel.
  if (event.gid != chatId_) return;
  folded_ = event.fold == "1";
  updateContentHeight();
  emit changed();
}

void ZelkChatCeilingPanelViewModule::onReload(const GroupRobotPanelReloadNotifyEvent& event) {
  chatId_ = event.chatId;
  chatType_ = event.chatType;
  folded_ = event.fold == "1";
  // Needs the new chat id and type set above, as they are encrypted into each item's url.
  items_ = makeItems(event.urlList);
  DynamicEngineLogic::getInstance().appearTimes.clear();
  emit changed();
  refreshData();
}

void ZelkChatCeilingPanelViewModule::onCardContent(const GroupRobotPanelDynamicCardNotifyEvent& event) {
  // Taken before any state changes below: if this card is the last one in dataLoaded, moving it to
  // loading would make the answer false. It asks about all items, not just the one this content
  // belongs to.
  const bool waiting = std::any_of(items_.begin(), items_.end(),
                                   [](const auto& item) { return item->state == State::dataLoaded; });
  const std::string text = event.message.params.value_or("");
  const Json content = bounded_json::parseOrThrow<Json>(text);
  if (!content.is_object()) throw HostAnswerTypeError("card content is not a JSON object");
  std::optional<std::string> cardId;
  if (auto body = content.find("business_data"); body != content.end() && body->is_object()) {
    if (auto id = body->find("card_id"); id != body->end() && id->is_string()) cardId = id->get<std::string>();
  }
  LogUtil::info(kTag, "CeilingPanel: dc_content_changed " + cardId.value_or("null") + " " +
                          bounded_json::dump(content));
  ZelkChatCeilingPanelItem item;
  std::optional<State> before;
  // Content without a known card id updates no item, yet still goes through the hide and redraw
  // decisions below.
  if (cardId) {
    const auto byCard = cardIdMap();
    if (auto it = byCard.find(*cardId); it != byCard.end()) item = it->second;
  }
  if (item) {
    // Saved because the state is overwritten two lines on, and both later decisions depend on what
    // it was.
    before = item->state;
    item->jsonData = text;
    item->state = State::loading;
  }
  if (asksToHide(content)) {
    // Only a card whose first content already asks to hide is primed; one that was loading or
    // hidden before is not.
    if (before == State::dataLoaded) engine::detach(primeHiddenCard(content, cardId.value_or("")));
    if (item) item->state = State::hide;
    // Must follow the change to hide, since hidden items are left out of the count: hiding the
    // last shown card gives the 5 by 5 frame.
    updateContentHeight();
    emit changed();
    return;
  }
  // Signals a change when some card was still waiting for content or this one returns from hide.
  // New content for a card already in loading, with none waiting, is stored without a signal.
  if (waiting || before == State::hide) {
    updateContentHeight();
    emit changed();
  }
}
