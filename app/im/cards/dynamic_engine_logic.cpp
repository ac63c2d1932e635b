#include "app/im/cards/dynamic_engine_logic.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "app/im/cards/dc_attr_event_basic.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/l10n/s.h"
#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/cookie_utils.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr char kTag[] = "DynamicEngineLogic";

std::unique_ptr<DynamicEngineLogic>& slot();

std::string dumped(const json& value) { return bounded_json::dump(value); }

QCoro::Task<void> sendMonitored(std::string event, std::string params) {
  Front2NAMessage message{std::string("front_msg_type_custom"), std::move(event),
                          std::move(params)};
  co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
}

std::optional<json> parsedObject(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = bounded_json::parseOrThrow<json>(*text);
  if (!value.is_object()) throw std::invalid_argument("reply is not a JSON object");
  return value;
}

std::string answerLogText(const channels::EncodableValue& value) {
  return hostAnswerText(value).value_or(hostValueText(value));
}

constexpr char kCardSearchPath[] = "/flow-engine/api/gc/card-search";

}  // namespace

json rectMap(const QRectF& rect) {
  return json{{"left", rect.left()},
              {"top", rect.top()},
              {"right", rect.right()},
              {"bottom", rect.bottom()}};
}

std::string DcLoadingEntity::toString() const {
  return "DcLoadingEntity{cardId: " + cardId +
         ", showLoading: " + (showLoading ? "true" : "false") + "}";
}

void DcLoadingNotifier::changeLoadingState(const std::string& cardId, bool show) {
  entity_.cardId = cardId;
  entity_.showLoading = show;
  LogUtil::info("DcLoadingNotifier",
                "changeLoadingState::cardId=" + cardId + "," + (show ? "true" : "false"));
  for (const auto& listener : listeners_) listener(entity_);
}

void DcLoadingNotifier::addListener(std::function<void(const DcLoadingEntity&)> listener) {
  listeners_.push_back(std::move(listener));
}

namespace {
std::unique_ptr<DynamicEngineLogic>& slot() {
  static std::unique_ptr<DynamicEngineLogic> instance;
  return instance;
}
}  // namespace

DynamicEngineLogic& DynamicEngineLogic::getInstance() {
  auto& s = slot();
  if (!s) {
    s.reset(new DynamicEngineLogic());
    if (const char* url = std::getenv("VELACORD_CARD_WORK_SERVICE_URL")) s->workServiceDomain = url;
  }
  return *s;
}

void DynamicEngineLogic::resetForTesting() {
  auto& s = slot();
  if (s && s->showLoadingTimer_) engine::Scheduler::current().cancel(s->showLoadingTimer_);
  s.reset();
}

void DynamicEngineLogic::saveKeyValue(const std::string& key, json value) {
  keyValues_[key] = std::move(value);
}

std::optional<json> DynamicEngineLogic::getKeyValue(const std::string& key) const {
  auto found = keyValues_.find(key);
  if (found == keyValues_.end()) return std::nullopt;
  return found->second;
}

void DynamicEngineLogic::saveOrUpdateCache(const std::string& key, const std::optional<json>& map) {
  if (!cacheContents_) cacheContents_.emplace();
  if (map) (*cacheContents_)[key] = *map;
}

std::optional<json> DynamicEngineLogic::queryCacheContent(const std::string& key) const {
  if (!cacheContents_) return std::nullopt;
  auto found = cacheContents_->find(key);
  if (found == cacheContents_->end()) return std::nullopt;
  return found->second;
}

void DynamicEngineLogic::saveTempContent(const std::string& key,
                                         const std::vector<DCContentPtr>& contents) {
  auto& entries = tempContents_[key];
  for (const auto& content : contents) {
    if (!content || !content->key) continue;
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&](const auto& entry) { return entry.first == *content->key; });
    if (same != entries.end())
      same->second = content;
    else
      entries.emplace_back(*content->key, content);
  }
}

DCContentMap DynamicEngineLogic::getTempContent(const std::string& key) const {
  auto found = tempContents_.find(key);
  if (found == tempContents_.end()) return {};
  return DCContentMap(found->second.begin(), found->second.end());
}

void DynamicEngineLogic::savePrintingFlag(const std::string& key, bool printing) {
  for (auto& [k, v] : printingFlags_) {
    if (k == key) {
      v = printing;
      return;
    }
  }
  printingFlags_.emplace_back(key, printing);
}

bool DynamicEngineLogic::getPrintingForOtherWidget(
    const std::string& key, const std::optional<std::string>& cardKey) const {
  if (!cardKey) return false;
  for (const auto& [k, printing] : printingFlags_) {
    if (k == key) continue;
    if (printing && k.find(*cardKey) != std::string::npos) {
      LogUtil::info(kTag, "getPrintingForOtherWidget: " + k);
      return true;
    }
  }
  return false;
}

void DynamicEngineLogic::onWidthChanged(double width) {
  if (width == cardWidth) return;
  cardWidth = width;
  for (const auto& listener : cardWidthListeners) listener(width);
}

void DynamicEngineLogic::setInteractSuccess(bool success, std::shared_ptr<DCEvent> event) {
  interactSuccess = success;
  successEvent_ = std::move(event);
}

std::shared_ptr<DCEvent> DynamicEngineLogic::takeSuccessEvent() {
  if (!interactSuccess || !successEvent_) return nullptr;
  auto event = std::move(successEvent_);
  setInteractSuccess(false, nullptr);
  return event;
}

void DynamicEngineLogic::removeAllOverlayEntries() {
  if (removeOverlayCallback) removeOverlayCallback();
}

void DynamicEngineLogic::removeAllEngineCache() {
  appearTimes.clear();
  tempContents_.clear();
}

void DynamicEngineLogic::saveOrUpdateInputDraft(const std::optional<std::string>& cardId,
                                                const std::string& elementId,
                                                const std::string& input, bool persistent) {
  if (!cardId) return;
  LogUtil::waring(kTag, "saveOrUpdateInputDraft cardId:" + *cardId + " widgetId:" + elementId +
                            " persistent:" + (persistent ? "true" : "false"));
  mergeStoredDraft(*cardId);
  auto found = inputDrafts_.find(*cardId);
  if (found == inputDrafts_.end()) {
    found = inputDrafts_.emplace(*cardId, DCInputContentTuple{cardId, {}, std::nullopt}).first;
    if (!DCStorageUtil::instance().isOpen()) unmergedDrafts_.insert(*cardId);
  }
  found->second.inputContents[elementId] = input;
  found->second.saveTime = engine::now();
  if (persistent) DCStorageUtil::instance().insertOrUpdateDraftContent(found->second);
}

std::optional<std::string> DynamicEngineLogic::queryInputDraft(
    const std::optional<std::string>& cardId, const std::string& elementId, bool persistent) {
  if (!cardId) {
    LogUtil::info(kTag, "dcs:queryInputDraft cardId is null");
    return std::nullopt;
  }
  LogUtil::waring(kTag, "queryInputDraft cardId:" + *cardId + " widgetId:" + elementId);
  if (persistent && !inputDrafts_.count(*cardId)) loadInputDraftToCache(*cardId);
  if (persistent) mergeStoredDraft(*cardId);
  auto found = inputDrafts_.find(*cardId);
  if (found == inputDrafts_.end()) {
    LogUtil::info(kTag,
                  "dcs::queryInputDraft return null card:" + *cardId + " widgetId:" + elementId);
    return std::nullopt;
  }
  auto entry = found->second.inputContents.find(elementId);
  if (entry == found->second.inputContents.end()) return std::nullopt;
  return entry->second;
}

void DynamicEngineLogic::removeInputDraftCache(const std::optional<std::string>& cardId,
                                               const std::string& elementId) {
  if (!cardId) return;
  if (!inputDrafts_.count(*cardId)) loadInputDraftToCache(*cardId);
  mergeStoredDraft(*cardId);
  auto found = inputDrafts_.find(*cardId);
  if (found == inputDrafts_.end()) return;
  if (found->second.inputContents.erase(elementId)) {
    LogUtil::info(kTag, "removeInputDraftCache cardId:" + *cardId + ", widgetId:" + elementId);
  }
  DCStorageUtil::instance().insertOrUpdateDraftContent(found->second);
}

void DynamicEngineLogic::loadInputDraftToCache(const std::string& cardId) {
  if (inputDrafts_.count(cardId)) {
    LogUtil::info(kTag, "loadInputDraftToCache already loaded");
    return;
  }
  auto record = DCStorageUtil::instance().queryInputDraftFromStorage(cardId);
  if (!record) {
    LogUtil::info(kTag, "dcs::loadInputDraftToCache dcInputContentTuple is null");
    return;
  }
  addInputContentTuple(*record);
}

void DynamicEngineLogic::mergeStoredDraft(const std::string& cardId) {
  if (!unmergedDrafts_.count(cardId) || !DCStorageUtil::instance().isOpen()) return;
  unmergedDrafts_.erase(cardId);
  const auto stored = DCStorageUtil::instance().queryInputDraftFromStorage(cardId);
  auto found = inputDrafts_.find(cardId);
  if (!stored || found == inputDrafts_.end()) return;
  // What was entered since the start wins over what the last run kept.
  for (const auto& [element, text] : stored->inputContents)
    found->second.inputContents.emplace(element, text);
  LogUtil::info(kTag, "mergeStoredDraft cardId:" + cardId);
}

void DynamicEngineLogic::addInputContentTuple(const DCInputContentTuple& record) {
  if (record.cardId) inputDrafts_[*record.cardId] = record;
}

json DynamicEngineLogic::request(const DynamicCardLogic& logic, const std::string& action,
                                 std::optional<json> data) {
  json out{{"msg_unique_key", logic.msgUniqueKey}, {"action", action}};
  if (data) out["action_data"] = std::move(*data);
  return out;
}

void DynamicEngineLogic::sendAction(json request) {
  engine::detach([](json r) -> QCoro::Task<void> {
    co_await DCFront2NativeCaller::sendAction(std::move(r));
  }(std::move(request)));
}

QCoro::Task<channels::EncodableValue> DynamicEngineLogic::awaitAction(json request,
                                                                      const char* nameText,
                                                                      bool logReply) {
  const std::string name = nameText;
  // As long as the host takes; a refusal fails the future.
  channels::EncodableValue reply = co_await DCFront2NativeCaller::sendAction(std::move(request));
  if (logReply) LogUtil::waring(kTag, name + ":" + answerLogText(reply));
  co_return reply;
}

QCoro::Task<std::optional<std::string>> DynamicEngineLogic::showContactSelector(
    std::string selectorId, std::optional<json> jsParams,
    std::optional<std::vector<DCContentPtr>> selectedContacts, QRectF rect,
    DynamicCardLogic& logic) {
  json data{{"selector_id", selectorId}};
  if (jsParams) data["js_params"] = *jsParams;
  if (selectedContacts) {
    json ids = json::array();
    for (const auto& c : *selectedContacts) {
      if (auto* person = dynamic_cast<const CharacterItem*>(c.get())) ids.push_back(person->cid);
    }
    data["selected_contacts"] = ids;
  }
  data["rect"] = rectMap(rect);
  json req = request(logic, "show_contact_selector", data);
  const auto reply = co_await awaitAction(std::move(req), "showContactSelector");
  const auto text = hostAnswerText(reply);
  if (!text) co_return std::nullopt;
  parsedObject(text);
  co_return text;
}

QCoro::Task<std::optional<json>> DynamicEngineLogic::showTextSelector(
    std::string selectorId, std::vector<OptionItem> options, std::optional<std::string> eventId,
    int64_t mode, int64_t limitCount, int64_t borderWidth, QRectF rect, DynamicCardLogic& logic) {
  json list = json::array();
  for (const auto& o : options) {
    list.push_back(json{{"item_id", o.itemId},
                        {"item_text", o.itemText},
                        {"enabled", o.enabled},
                        {"selected", o.selected}});
  }
  json data{{"selector_id", selectorId}};
  if (eventId) {
    data["event_id"] = *eventId;
    data["selected_options"] = list;
  } else {
    data["options"] = list;
  }
  data["mode"] = mode;
  data["limit_count"] = limitCount;
  data["rect"] = rectMap(rect);
  data["border_width"] = borderWidth;
  json req = request(logic, "show_text_selector", data);
  const auto reply = co_await awaitAction(std::move(req), "showTextSelector");
  const auto text = hostAnswerText(reply);
  if (!text || text->empty()) co_return std::nullopt;
  try {
    const json parsed = bounded_json::parseOrThrow<json>(*text);
    if (parsed.is_object() && parsed.contains("selected_items")) co_return parsed["selected_items"];
    co_return std::nullopt;
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("showTextSelector error:") + e.what());
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<int64_t>> DynamicEngineLogic::showTimeSelector(
    std::string selectorId, int64_t selectedTime, json timeRange, bool selType, QRectF rect,
    DynamicCardLogic& logic) {
  json data{{"selector_id", selectorId},
            {"time_range", timeRange},
            {"sel_type", selType},
            {"selected_time", selectedTime},
            {"rect", rectMap(rect)}};
  json req = request(logic, "show_time_selector", data);
  const auto reply = co_await awaitAction(std::move(req), "showTimeSelector");
  const auto parsed = parsedObject(hostAnswerText(reply));
  if (!parsed || !parsed->contains("date_time") || !(*parsed)["date_time"].is_number_integer()) {
    co_return std::nullopt;
  }
  co_return (*parsed)["date_time"].get<int64_t>();
}

QCoro::Task<std::optional<json>> DynamicEngineLogic::showDropDownPanel(
    std::string popoverId, QPointF offset, std::string text, json data, json selectedItem,
    int64_t selectedIndex, DynamicCardLogic& logic) {
  const json panel{{"selectIndex", selectedIndex},
                   {"select", selectedItem},
                   {"data", data},
                   {"popoverId", popoverId},
                   {"text", text}};
  const std::string encoded = dumped(panel);
  json actionData{{"position", json{{"left", offset.x() - 10}, {"top", offset.y() - 6}}},
                  {"data", QByteArray::fromStdString(encoded).toBase64().toStdString()},
                  {"selector_id", popoverId}};
  json req = request(logic, "show_drop_down_selector", actionData);
  const auto reply = co_await awaitAction(std::move(req), "showDropDownPanel", false);
  co_return parsedObject(hostAnswerText(reply));
}

QCoro::Task<std::string> DynamicEngineLogic::querySelectedResultJsonStr(json actionData,
                                                                        DynamicCardLogic& logic) {
  json req = request(logic, "query_selected_result", actionData);
  const auto reply = co_await awaitAction(std::move(req), "querySelectedResultJsonStr");
  co_return hostAnswerText(reply).value_or("");
}

QCoro::Task<std::string> DynamicEngineLogic::getFileSavePath(DynamicCardLogic& logic) {
  json data = json::object();
  json req = request(logic, "get_file_save_path", data);
  const auto reply = co_await awaitAction(std::move(req), "getFileSavePath");
  const auto parsed = parsedObject(hostAnswerText(reply));
  if (!parsed) co_return "";
  std::string path = parsed->value("save_path", "");
  // No folder named is no folder: "/" would aim the card's downloads at the root.
  if (path.empty()) co_return "";
  if (path.back() != '/') path += "/";
  rememberHostFolder(path);
  co_return path;
}

QCoro::Task<std::string> DynamicEngineLogic::getFileCachePath(DynamicCardLogic& logic) {
  json req = request(logic, "get_file_cache_path", std::nullopt);
  const auto reply = co_await awaitAction(std::move(req), "getFileCachePath");
  const auto parsed = parsedObject(hostAnswerText(reply));
  if (!parsed) co_return "";
  auto path = parsed->find("path");
  const std::string folder =
      path != parsed->end() && path->is_string() ? path->get<std::string>() : "";
  rememberHostFolder(folder);
  co_return folder;
}

void DynamicEngineLogic::rememberHostFolder(const std::string& folder) {
  if (folder.empty() || folder == "/") return;
  const QString clean = QDir::cleanPath(QString::fromStdString(folder));
  if (!QDir::isAbsolutePath(clean) || clean == "/") return;
  const std::string kept = clean.toStdString();
  if (std::find(hostFolders_.begin(), hostFolders_.end(), kept) == hostFolders_.end()) {
    hostFolders_.push_back(kept);
  }
}

bool DynamicEngineLogic::isUnderHostFolder(const std::string& path) const {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  // Resolved, so that ".." and links cannot lead out of the folder.
  const QFileInfo info(QString::fromStdString(path));
  const QString resolved =
      info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  for (const auto& folder : hostFolders_) {
    const QFileInfo base(QString::fromStdString(folder));
    const QString root = base.exists() ? base.canonicalFilePath() : QString::fromStdString(folder);
    if (resolved.startsWith(root + "/")) return true;
  }
  return false;
}

QCoro::Task<json> DynamicEngineLogic::openFileSelector(std::string acceptType,
                                                       DynamicCardLogic& logic) {
  json data{{"accept_type", acceptType}};
  json req = request(logic, "open_file_selector", data);
  const auto reply = co_await awaitAction(std::move(req), "openFileSelector");
  const auto parsed = parsedObject(hostAnswerText(reply));
  if (!parsed) co_return json::array();
  auto files = parsed->find("selected_files");
  co_return files != parsed->end() && files->is_array() ? *files : json::array();
}

void DynamicEngineLogic::onTextFieldTap(const std::string& textFieldId, const QRectF& rect,
                                        DynamicCardLogic& logic) {
  sendAction(request(logic, "click_text_field",
                     json{{"text_field_id", textFieldId}, {"rect", rectMap(rect)}}));
}

void DynamicEngineLogic::onTextFieldHeightChanged(DynamicCardLogic& logic, double height) {
  sendAction(request(logic, "text_field_height_Changed", json{{"changed_height", height}}));
}

QCoro::Task<json> DynamicEngineLogic::queryAtSpanParams(int64_t chatId, int64_t chatType,
                                                        int64_t imid, std::string userName,
                                                        DynamicCardLogic& logic) {
  json data{{"chat_id", chatId}, {"chat_type", chatType}, {"imid", imid}, {"user_name", userName}};
  json req = request(logic, "query_at_span_params", data);
  const auto reply = co_await awaitAction(std::move(req), "queryAtSpanParams");
  co_return parsedObject(hostAnswerText(reply)).value_or(json::object());
}

void DynamicEngineLogic::openAtTarget(int64_t chatId, int64_t chatType, int64_t imid,
                                      DynamicCardLogic& logic) {
  sendAction(request(logic, "open_at_target",
                     json{{"chat_id", chatId}, {"chat_type", chatType}, {"imid", imid}}));
}

void DynamicEngineLogic::openBrowser(const std::optional<std::string>& id, const std::string& url,
                                     const std::optional<std::string>& openType,
                                     const std::optional<std::string>& agentId,
                                     DynamicCardLogic& logic) {
  auto orNull = [](const std::optional<std::string>& v) { return v ? json(*v) : json(); };
  sendAction(request(logic, "open_browser",
                     json{{"id", orNull(id)},
                          {"url", url},
                          {"open_type", orNull(openType)},
                          {"agent_id", orNull(agentId)}}));
}

void DynamicEngineLogic::startLoading(const std::string& cardId) {
  auto& scheduler = engine::Scheduler::current();
  if (showLoadingTimer_) scheduler.cancel(showLoadingTimer_);
  showLoadingTimer_ = scheduler.singleShot(kShowLoadingDelayMs, [this, cardId] {
    showLoadingTimer_ = 0;
    loadingNotifier.changeLoadingState(cardId, true);
  });
}

void DynamicEngineLogic::hideLoading(const std::string& cardId) {
  if (showLoadingTimer_) engine::Scheduler::current().cancel(showLoadingTimer_);
  showLoadingTimer_ = 0;
  loadingNotifier.changeLoadingState(cardId, false);
}

QCoro::Task<void> DynamicEngineLogic::doInteractivity(
    std::string cardId, ChatInfo chatInfo, DynamicCardLogic& logic, std::string eventId,
    std::vector<InteractField> fields, bool silent, int64_t loadingStyle, std::string method,
    std::function<void()> onSuccess, std::string token) {
  LogUtil::info(std::string(kTag) + "[DC_EVENT]", "doInteractivity");
  json data{{"method", method},    {"card_id", cardId},
            {"token", token},      {"id", eventId},
            {"is_silent", silent}, {"loading_style", std::to_string(loadingStyle)}};
  json list = json::array();
  for (const auto& f : fields) {
    json field{{"name", f.name}, {"value", f.value}};
    if (f.convertFunc) field["convertFunc"] = *f.convertFunc;
    field["field"] = "field";
    list.push_back(field);
  }
  const std::string tempKey = chatInfo.sBasemsgid ? std::to_string(*chatInfo.sBasemsgid) : "null";
  const auto temp = tempContents_.find(tempKey);
  static const std::vector<std::pair<std::string, DCContentPtr>> kNone;
  for (const auto& [k, content] : temp == tempContents_.end() ? kNone : temp->second) {
    if (!content) continue;
    list.push_back(json{{"field", "current_data"}, {"name", k}, {"value", content->getValue()}});
  }
  if (!list.empty()) data["interact_fields"] = list;
  json body = request(logic, "interact_event", data);

  channels::EncodableValue reply;
  if (loadingStyle == 1) {
    // Only this style has a limit, and only its wait's failures count as no reply.
    startLoading(cardId);
    try {
      reply = co_await engine::withTimeout(
          engine::toFuture(DCFront2NativeCaller::sendAction(std::move(body))), kInteractTimeoutMs);
    } catch (const engine::TimeoutError&) {
      LogUtil::error(kTag, "doInteractivity timeout method=" + method);
      ToastUtil::show(S().dynamic_card_load_timeout());
    } catch (const std::exception& e) {
      LogUtil::error(kTag, "doInteractivity method=" + method + " error: " + e.what());
    }
    hideLoading(cardId);
  } else {
    reply = co_await DCFront2NativeCaller::sendAction(std::move(body));
  }
  // A text reply must be a JSON object; anything else fails the interaction.
  const auto parsed = parsedObject(hostAnswerText(reply));
  if (!parsed) co_return;
  int64_t code = 0;
  if (parsed->contains("code")) {
    const auto& c = (*parsed)["code"];
    if (c.is_number_integer())
      code = c.get<int64_t>();
    else if (c.is_string())
      code = std::atoll(c.get<std::string>().c_str());
  }
  if (code == 200 && onSuccess) onSuccess();
}

void DynamicEngineLogic::sendRectEventWithScene(DynamicCardLogic& logic, int scene,
                                                const std::string& viewKey,
                                                const std::optional<QRectF>& rect, int position) {
  json params{{"msg_unique_key", logic.msgUniqueKey},
              {"dynamic_card_touch_lock", true},
              {"dynamic_card_widget_key", viewKey}};
  if (rect) {
    json location = rectMap(*rect);
    location["scene"] = scene;
    location["position"] = position;
    params["dynamic_card_listview_location"] = location;
  } else {
    params["dynamic_card_listview_location"] = nullptr;
  }
  engine::detach(sendMonitored("dc_touch_location", dumped(params)));
}

void DynamicEngineLogic::sendDCFlowPrintEvent(int moveToBottom, DynamicCardLogic& logic) {
  engine::detach(sendMonitored("dc_flow_print", dumped(json{{"msg_unique_key", logic.msgUniqueKey},
                                                            {"move_to_bottom", moveToBottom}})));
}

void DynamicEngineLogic::showSelectionMenu(const std::string& selectedContent,
                                           DynamicCardLogic& logic) {
  engine::detach(sendMonitored(
      "dc_selection_menu",
      dumped(json{{"msg_unique_key", logic.msgUniqueKey}, {"selected_content", selectedContent}})));
}

void DynamicEngineLogic::imagePreview(int64_t chatId, int64_t chatType, int64_t sBasemsgid,
                                      const std::string& md5,
                                      const std::optional<std::string>& source,
                                      DynamicCardLogic& logic) {
  engine::detach(sendMonitored("dc_md5_image_preview",
                               dumped(json{{"action", "dc_img_preview"},
                                           {"msg_unique_key", logic.msgUniqueKey},
                                           {"chat_id", chatId},
                                           {"chat_type", chatType},
                                           {"s_basemsgid", sBasemsgid},
                                           {"md5", md5},
                                           {"src", source ? json(*source) : json()}})));
}

void DynamicEngineLogic::querySend(const json& data, const std::string& needAt,
                                   DynamicCardLogic& logic) {
  engine::detach(sendMonitored("dc_call_local_event",
                               dumped(json{{"action", "query_send"},
                                           {"msg_unique_key", logic.msgUniqueKey},
                                           {"data", data},
                                           {"need_at", needAt.empty() ? "0" : needAt}})));
}

void DynamicEngineLogic::queryToInput(const std::string& data, const std::string& needAt,
                                      DynamicCardLogic& logic) {
  engine::detach(sendMonitored("dc_call_local_event",
                               dumped(json{{"action", "query_to_input"},
                                           {"msg_unique_key", logic.msgUniqueKey},
                                           {"data", data},
                                           {"need_at", needAt.empty() ? "0" : needAt}})));
}

void DynamicEngineLogic::onDCBrowserOpenCloseEvent(const std::string& event, uint64_t serial) {
  if (serial != 0) {
    if (serial == lastBrowserEventSerial_) return;
    lastBrowserEventSerial_ = serial;
  }
  if (!browserOpenCloseListener) return;
  if (event == "opened") {
    browserOpenCloseListener->onOpened();
  } else if (event == "closed") {
    browserOpenCloseListener->onClosed();
  }
}

QCoro::Task<int64_t> DynamicEngineLogic::getJsSdkVersion() {
  const std::string text = co_await NativeInfo::getJsSdkVersion();
  int64_t version = 0;
  size_t used = 0;
  try {
    version = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size())
    throw HostAnswerTypeError("event_get_jssdk_version answered \"" + text + "\", not an integer");
  co_return version;
}

QCoro::Task<json> DynamicEngineLogic::getGroup(std::string groupId) {
  co_return co_await DCFront2NativeCaller::getGroupInfo(std::move(groupId));
}

QCoro::Task<json> DynamicEngineLogic::getFriend(std::string id) {
  co_return co_await DCFront2NativeCaller::getPersonInfo(std::move(id));
}

QCoro::Task<json> DynamicEngineLogic::getFriendByUserId(json userIds) {
  co_return co_await DCFront2NativeCaller::getPersonInfoByUserId(std::move(userIds));
}

QCoro::Task<std::vector<SearchOption>> DynamicEngineLogic::searchRelated(std::string query,
                                                                         std::string type,
                                                                         json expand) {
  json answer = json::object();
  try {
    const std::string base =
        co_await NativeInfo::getServerUrl(workServiceDomain, kCardSearchPath, "");
    json body = json::object();
    body["query"] = query;
    body["type"] = type;
    if (!expand.empty()) body["expand"] = std::move(expand);
    const HttpResponse response = co_await HttpUtils::post(base, HttpBody(std::move(body)));
    if (!response.data.is_object()) throw CardContentError("the answer is no JSON object");
    answer = response.data;
  } catch (const std::exception& e) {
    // The request's failures, and only they, give no options.
    LogUtil::error(kTag, std::string("searchRelated request failure! ") + e.what());
    co_return std::vector<SearchOption>{};
  }
  std::vector<SearchOption> out;
  if (answer.value("code", json()) != 200) co_return out;
  // An answer that lists no options is a failed search as well.
  try {
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array()) throw CardContentError("\"data\" is not a list");
    for (const auto& item : *data) out.push_back(SearchOption::fromMap(item));
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("searchRelated answer unreadable! ") + e.what());
    out.clear();
  }
  co_return out;
}

QCoro::Task<json> DynamicEngineLogic::sendHttpPost(std::string url, json body) {
  // The host decides which heads belong to the address; it gives none for one it does not serve.
  const auto heads = co_await CookieUtils::getHeader(url);
  HttpRequestOptions options;
  if (heads)
    for (const auto& [name, value] : *heads) options.setHeader(name, value);
  const HttpResponse response =
      co_await HttpUtils::post(std::move(url), HttpBody(std::move(body)), std::move(options));
  if (!response.data.is_object()) throw CardContentError("sendHttpPost: body is no JSON object");
  co_return response.data;
}

void DynamicEngineLogic::onSelectEvent(const std::string& scene,
                                       const std::optional<std::string>& eventId,
                                       const std::string& action, const ChatInfo& chatInfo) {
  if (!chatInfo.engine) throw std::logic_error("onSelectEvent: chat info without engine");
  auto text = [](const std::optional<int64_t>& v) {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
  };
  DCReport::onSelectEvent(scene, eventId, action, chatInfo.extFunType, chatInfo.extFun,
                          *chatInfo.engine, text(chatInfo.sBasemsgid), text(chatInfo.sMsgid2));
}

void DynamicEngineLogic::onClickEventWithAction(const std::string& action,
                                                const std::optional<std::string>& eventId,
                                                const std::optional<json>& eventParams,
                                                const DynamicCardLogic& logic,
                                                const ChatInfo* chatInfo) {
  if (!chatInfo) return;
  auto text = [](const std::optional<int64_t>& v) {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
  };
  const DynamicCardEngine* e = chatInfo->engine.get();
  DCReport::doReport(
      logic.reportScene, e ? e->apns : std::nullopt, e ? e->getTagValue("agent_id") : std::nullopt,
      e ? e->getTagValue("log_json") : std::nullopt, eventId, eventParams, action, std::nullopt,
      chatInfo->extFunType, chatInfo->extFun, text(chatInfo->sBasemsgid), text(chatInfo->sMsgid2));
}

void DynamicEngineLogic::onClickEventForUrlSpan(const std::optional<std::string>& eventId,
                                                const std::string& url, const std::string& openType,
                                                const DynamicCardLogic& logic,
                                                const ChatInfo* chatInfo) {
  onClickEventWithAction(url, eventId,
                         json{{"name", "browser"}, {"url", url}, {"open_type", openType}}, logic,
                         chatInfo);
}
