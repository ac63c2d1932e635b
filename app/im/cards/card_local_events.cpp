#include "app/im/cards/card_local_events.h"

#include <QByteArray>
#include <cstdlib>

#include "app/im/cards/card_events.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/services/api2_front_impl.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using json = nlohmann::ordered_json;

std::string setting(const char* name, const char* fallback) {
  const char* given = std::getenv(name);
  return given && *given ? given : fallback;
}

const DCContentMap& contentsOf(const DCEventContext& c) {
  static const DCContentMap none;
  return c.contents ? *c.contents : none;
}

// Runs the card's event `id` after a local action, without data and rectangle.
void runNext(const std::string& id, const DCEventContext& context) {
  if (id.empty() || !context.chatInfo || !context.chatInfo->engine) return;
  auto next = context.chatInfo->engine->getEvent(id);
  if (!next) return;
  DCEventContext plain;
  plain.contents = context.contents;
  plain.chatInfo = context.chatInfo;
  plain.differKey = context.differKey;
  plain.logic = context.logic;
  next->onEvent(plain);
}

// What the browser that a jump opened reports back to.
class BrowserListener : public DCBrowserOpenCloseListener {
 public:
  BrowserListener(int differKey, std::shared_ptr<DCEvent> didOpen,
                  std::shared_ptr<DCEvent> didClose, DCContentMap contents, ChatInfo chatInfo,
                  DynamicCardLogic* logic)
      : differKey_(differKey),
        didOpen_(std::move(didOpen)),
        didClose_(std::move(didClose)),
        contents_(std::move(contents)),
        chatInfo_(std::move(chatInfo)),
        logic_(logic) {}
  void onOpened() override { run(didOpen_); }
  void onClosed() override { run(didClose_); }

 private:
  void run(const std::shared_ptr<DCEvent>& event) {
    if (!event) return;
    DCEventContext c;
    c.contents = &contents_;
    c.chatInfo = &chatInfo_;
    c.differKey = differKey_;
    c.logic = logic_;
    event->onEvent(c);
  }
  int differKey_;
  std::shared_ptr<DCEvent> didOpen_, didClose_;
  DCContentMap contents_;
  ChatInfo chatInfo_;
  DynamicCardLogic* logic_;
};

}  // namespace

// --- local actions ----------------------------------------------------------

void DCLocalEvent::onEventWithCallBack(const DCEventContext& context) {
  const auto& contents = contentsOf(context);
  const int diff = context.differKey;
  const std::string action = getStringAttrWithDiffkey("action", diff, "", contents);
  const std::string at = getStringAttrWithDiffkey("at", diff, "", contents);
  std::optional<json> data;
  if (auto biz = std::dynamic_pointer_cast<BizDataItem>(getDCContentAttrByName("data", contents))) {
    // Biz data that is no JSON fails the event.
    data = bounded_json::parseOrThrow<json>(biz->content.value_or(""));
  } else if (auto raw = getRawAttrWithDiffkey("data", diff)) {
    data = json(*raw);
  }
  const std::string next = getStringAttrWithDiffkey("next", diff, "", contents);
  const std::string eventId = context.chatInfo ? context.chatInfo->eventId : std::string();
  DynamicCardLogic* logic = context.logic;
  auto& engineLogic = DynamicEngineLogic::getInstance();
  const std::string needAt = at.empty() ? "0" : at;
  if (action == "close_card") {
    // Closing a card is not settled for this client: the card stays.
    LogUtil::info("DCLocalEvent", action + ": nothing is closed on this client");
  } else if (action == "close_meeting_remind") {
    // The reminder window is the host's: it closes it on this message.
    LocalReport::uploadReport("20005.1.40", json{{"event_id", eventId}});
    DCFront2NativeCaller::sendNormal("meeting_reminder_close", std::nullopt);
  } else if (action == "join_meeting_remind") {
    LocalReport::uploadReport("20005.1.39", json{{"event_id", eventId}});
    DCFront2NativeCaller::sendNormal("meeting_reminder_join", std::nullopt);
  } else if (action == "show_detail_meeting_remind") {
    LocalReport::uploadReport("20005.1.38", json{{"event_id", eventId}});
    DCFront2NativeCaller::sendNormal("meeting_reminder_show_detail", std::nullopt);
  } else if (action == "query_to_input") {
    if (!data || !data->is_string()) throw CardContentError("query_to_input: the data is no text");
    if (logic) engineLogic.queryToInput(data->get<std::string>(), needAt, *logic);
  } else if (action == "query_send") {
    if (logic) engineLogic.querySend(data.value_or(json()), needAt, *logic);
  } else if (action == "send_http_post") {
    if (!data || !data->is_object()) return;
    const auto url = data->find("url");
    const auto body = data->find("body");
    // A post without its address or body is a card the service built wrong:
    // the engine's report gets it.
    if (url == data->end() || !url->is_string())
      throw CardContentError("send_http_post: the data's url is no text");
    if (body == data->end() || !body->is_object())
      throw CardContentError("send_http_post: the data's body is no JSON object");
    DCEventContext copy = context;
    auto contentsCopy = std::make_shared<DCContentMap>(contents);
    auto chatCopy = context.chatInfo ? std::make_shared<ChatInfo>(*context.chatInfo) : nullptr;
    engine::detach([](std::string url, json body, std::string next,
                      std::shared_ptr<DCContentMap> contents, std::shared_ptr<ChatInfo> chat,
                      int diff, DynamicCardLogic* logic) -> QCoro::Task<void> {
      // A failed post runs no next event; the engine's report gets the failure.
      co_await DynamicEngineLogic::getInstance().sendHttpPost(url, body);
      DCEventContext after;
      after.contents = contents.get();
      after.chatInfo = chat.get();
      after.differKey = diff;
      after.logic = logic;
      runNext(next, after);
    }(url->get<std::string>(), *body, next, contentsCopy, chatCopy, diff, logic));
  } else if (action == "close_page") {
    DCFront2NativeCaller::sendCustom(
        "dc_call_local_event",
        json{{"action", "close_page"}, {"msg_unique_key", logic ? logic->msgUniqueKey : ""}});
  }
}

// --- browser ----------------------------------------------------------------

std::optional<json> DCBrowserEvent::generateEventParamStaticForReport(
    const std::optional<std::string>& url, const std::optional<std::string>& openType) {
  if (!url || !openType) return std::nullopt;
  return json{{"name", "browser"}, {"url", *url}, {"open_type", *openType}};
}

std::optional<json> DCBrowserEvent::generateEventParamForReport(
    int differKey, const DCContentMap& contents) const {
  const auto url = getStringAttrWithDiffkey("url", differKey, "", contents);
  const auto type = getStringAttrWithDiffkey("type", differKey, "", contents);
  if (url.empty() || type.empty()) return std::nullopt;
  return generateEventParamStaticForReport(url, type);
}

std::string DCBrowserEvent::cardModalBase(const std::string& environment) {
  if (environment == "gray")
    return setting("VELACORD_CARD_MODAL_GRAY_URL", "https://workflow-gray.velacord.example");
  if (environment == "rd-preonline")
    return setting("VELACORD_CARD_MODAL_PRE_URL", "https://workflow-pre.velacord.example");
  return setting("VELACORD_CARD_MODAL_URL", "https://workflow.velacord.example");
}

std::string DCBrowserEvent::cardModalUrl(const std::string& environment, const std::string& linkUrl,
                                         const std::string& name, const std::string& cardId,
                                         const std::string& size) {
  // The values as the card carries them: the service writes them for this query.
  return cardModalBase(environment) + "/workflow/web/plugin/card-modal?url=" + linkUrl +
         "&name=" + name + "&cardId=" + cardId + "&qe_defaultsize=" + size;
}

void DCBrowserEvent::onEventWithCallBack(const DCEventContext& context) {
  const auto& contents = contentsOf(context);
  const int diff = context.differKey;
  if (!context.chatInfo || !context.chatInfo->engine) {
    LogUtil::waring("DCBrowserEvent", "no card engine: nothing is opened");
    return;
  }
  const auto& engine = *context.chatInfo->engine;
  const auto agentId = engine.getTagValue("agent_id");
  std::string url = getStringAttrWithDiffkey("url", diff, "", contents);
  std::string type = getStringAttrWithDiffkey("type", diff, "", contents);
  const bool needProcess = getBooleanAttr("need_process", diff, false, contents);
  const std::string modalName = getStringAttrWithDiffkey("cardModalName", diff, "", contents);
  const std::string modalSize = getStringAttrWithDiffkey("cardModalSize", diff, "", contents);
  const std::string linkUrl = engine.getTagValue("link_url").value_or("");
  const std::string cardId = engine.getTagValue("card_id").value_or("");
  std::shared_ptr<DCBrowserOpenCloseListener> listener = std::make_shared<BrowserListener>(
      diff, getEventWithDiffKey("didopen", diff, &engine, contents),
      getEventWithDiffKey("didclose", diff, &engine, contents), contents, *context.chatInfo,
      context.logic);
  auto chat = std::make_shared<ChatInfo>(*context.chatInfo);
  const bool modal = !modalName.empty() && !linkUrl.empty();
  engine::detach([](std::optional<std::string> id, std::string url, std::string type,
                    std::optional<std::string> agentId, bool needProcess, bool modal,
                    std::string linkUrl, std::string modalName, std::string cardId,
                    std::string modalSize, std::shared_ptr<ChatInfo> chat,
                    std::shared_ptr<DCBrowserOpenCloseListener> listener,
                    DynamicCardLogic* logic) -> QCoro::Task<void> {
    if (modal) {
      const std::string environment = co_await NativeInfo::getDynamicConfigEnv();
      url = cardModalUrl(environment, linkUrl, modalName, cardId, modalSize);
      type = "A";
    }
    IDCAbilityBrowserJump::jumpToBrowserWithOpenCloseListener(id, url, type, agentId, needProcess,
                                                              chat.get(), listener, logic);
  }(key, url, type, agentId, needProcess, modal, linkUrl, modalName, cardId, modalSize, chat,
                                             listener, context.logic));
}

// --- content shift ----------------------------------------------------------

std::vector<DCContentPtr> DCContentShiftEvent::_temporaryContentsChange(
    const DCContentMap& contents, const json& shift) {
  std::vector<DCContentPtr> out;
  for (const auto& [key, candidates] : shift.items()) {
    if (!candidates.is_array()) continue;
    const auto found = contents.find(key);
    if (found == contents.end() || !found->second) {
      if (candidates.empty() || !candidates[0].is_string()) continue;
      auto item = std::make_shared<TextItem>(key);
      item->content = candidates[0].get<std::string>();
      out.push_back(item);
      continue;
    }
    auto text = std::dynamic_pointer_cast<TextItem>(found->second);
    if (!text) continue;
    if (candidates.empty()) {
      out.push_back(text);
      continue;
    }
    const size_t n = candidates.size();
    std::optional<size_t> at;
    for (size_t i = 0; i < n; ++i) {
      if (candidates[i].is_string() && candidates[i].get<std::string>() == text->content) {
        at = i;
        break;
      }
    }
    json next;
    if (at && *at + 1 < n)
      next = candidates[*at + 1];
    else if (at || !candidates[n - 1].is_null())
      next = candidates[0];
    if (next.is_string()) text->content = next.get<std::string>();
    out.push_back(text);
  }
  return out;
}

void DCContentShiftEvent::onEventWithCallBack(const DCEventContext& context) {
  const auto& contents = contentsOf(context);
  auto biz = std::dynamic_pointer_cast<BizDataItem>(getDCContentAttrByName("data", contents));
  if (!biz || !context.chatInfo || !context.chatInfo->engine) return;
  const json shift = bounded_json::parseOrThrow<json>(biz->content.value_or(""));
  if (!shift.is_object()) throw CardContentError("content shift data is no JSON object");
  if (shift.empty()) {
    LogUtil::error("DCContentShiftEvent", "invalid temporaryContentJson");
    return;
  }
  const auto items = _temporaryContentsChange(contents, shift);
  if (items.empty()) return;
  const auto& base = context.chatInfo->sBasemsgid;
  DynamicEngineLogic::getInstance().saveTempContent(base ? std::to_string(*base) : "null", items);
  Api2FrontImpl::getEventBus().fire(DCTempContentUpdateEvent{});
}

// --- hover ------------------------------------------------------------------

void DCHoverEvent::onEventWithCallBack(const DCEventContext& context) {
  const auto& contents = contentsOf(context);
  const std::string method = getStringAttrWithDiffkey("method", context.differKey, "", contents);
  const std::string data = context.text.value_or("");
  LogUtil::info("DCHoverEvent", "hoverData=" + data + ",method=" + method);
  if (method != "show_name_card" || data.empty()) return;
  const json object = bounded_json::parse<json>(data);
  if (!object.is_object()) return;
  DCFront2NativeCaller::sendCustom(
      "dc_call_native_jssdk",
      json{{"method", "QzQeJs.appnative.webview.userCard"}, {"data", object}});
}

void registerLocalEvents() {
  auto add = [](const char* tag, EventParser::Constructor constructor) {
    if (!EventParser::isRegistered(tag)) EventParser::registerKind(tag, std::move(constructor));
  };
  add("local_event", [](const CardXmlNode&) { return std::make_shared<DCLocalEvent>(); });
  add("browser", [](const CardXmlNode&) { return std::make_shared<DCBrowserEvent>(); });
  add("content_shift", [](const CardXmlNode&) { return std::make_shared<DCContentShiftEvent>(); });
  add("hover", [](const CardXmlNode&) { return std::make_shared<DCHoverEvent>(); });
}
