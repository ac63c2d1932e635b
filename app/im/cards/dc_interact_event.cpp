#include "app/im/cards/dc_interact_event.h"

#include <QFileInfo>
#include <QTimer>
#include <limits>
#include <stdexcept>

#include "app/im/card_views/dc_input_widget.h"
#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dc_cloud_file_manager.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kUploadTag = "DCUploadCloudFile";
constexpr int64_t kDefaultLimit = 50;
constexpr int64_t kMiB = 1048576;

std::string tagOf(const char* className) { return std::string(className) + "[DC_EVENT]"; }

// A limit attribute: not a number, or below 1, is the default.
int64_t limitOf(const DCWidget& view, const char* name, int differKey,
                const DCContentMap& contents) {
  bool ok = false;
  const int64_t value =
      QString::fromStdString(view.getStringAttrWithDiffkey(name, differKey, "50", contents))
          .toLongLong(&ok);
  return ok && value >= 1 ? value : kDefaultLimit;
}

// File sizes come from the card's content and drafts and may be any number:
// sums and the byte limit stop at the largest value instead of wrapping.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t limitInBytes(int64_t mebibytes) {
  int64_t bytes = 0;
  return __builtin_mul_overflow(mebibytes, kMiB, &bytes) ? std::numeric_limits<int64_t>::max()
                                                        : bytes;
}

// The shared owner of a card's logic, kept over a wait for the host; none for
// a logic that nothing shares.
std::shared_ptr<DynamicCardLogic> keepLogic(DynamicCardLogic* logic) {
  return logic ? logic->weak_from_this().lock() : nullptr;
}

// Toasts show after the current frame.
void toastLater(std::string text) {
  engine::post([text = std::move(text)] { ToastUtil::show(text); });
}

}  // namespace

DCFileLimits fileLimitsOf(const DCWidget& input, int differKey, const DCContentMap& contents) {
  return DCFileLimits{limitOf(input, "limit_size", differKey, contents),
                      limitOf(input, "limit_count", differKey, contents)};
}

std::vector<FileInfo> takePickedFiles(const json& picked, const DCFileLimits& limits,
                                      const std::vector<FileInfo>& listed) {
  std::vector<json> entries;
  if (picked.is_array()) entries.assign(picked.begin(), picked.end());
  const int64_t room = std::max<int64_t>(0, limits.count - static_cast<int64_t>(listed.size()));
  if (static_cast<int64_t>(entries.size()) > room) {
    const std::string text = "最多可上传" + std::to_string(limits.count) +
                             "个文件，超出部分将无法上传，请确保文件选择正确";
    LogUtil::info(kUploadTag, text);
    toastLater(text);
    entries.resize(static_cast<size_t>(room));
  }
  std::vector<FileInfo> prepared;
  int64_t total = 0;
  for (const auto& f : listed) total = saturatingAdd(total, f.size);
  const int64_t limitBytes = limitInBytes(limits.sizeMiB);
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    std::string path = entry.value("path", std::string());
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    const size_t slash = path.find_last_of('/');
    std::string name = entry.contains("name") && entry["name"].is_string()
                           ? entry["name"].get<std::string>()
                           : path.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = path.find_last_of('.');
    const std::string type = dot == std::string::npos
                                 ? "OTHER"
                                 : DCCloudFileManager::fileTypeOfExtension(path.substr(dot + 1));
    const QFileInfo file(QString::fromStdString(path));
    const int64_t size = file.exists() ? file.size() : 0;
    LogUtil::info(kUploadTag, "文件上传 File name: " + name + " File type: " + type +
                                  " File url: " + path + " File size: " + std::to_string(size));
    if (limitBytes < saturatingAdd(total, size)) {
      LogUtil::info(kUploadTag,
                    "Hit Size Limit, limit size: " + std::to_string(limitBytes) +
                        ", total file size: " + std::to_string(total));
      toastLater("文件上传不能超过" + std::to_string(limits.sizeMiB) + "M");
      return {};
    }
    FileInfo info;
    info.allowDownload = true;
    info.name = name;
    info.type = type;
    info.size = size;
    info.uploadStatus = DCFileTransferStatus::inProgress;
    info.localFilePath = path;
    prepared.push_back(info);
    total = saturatingAdd(total, size);
  }
  return prepared;
}

void DCInteractEvent::onEventWithCallBack(const DCEventContext& context) {
  static const DCContentMap none;
  onEventChatInfo(context.chatInfo, context.differKey, {},
                  context.contents ? *context.contents : none, context.logic);
}

void DCInteractEvent::onEventChatInfo(const ChatInfo* chatInfo, int differKey,
                                      const std::vector<InteractField>& extraFields,
                                      const DCContentMap& contents, DynamicCardLogic* logic) {
  const std::string tag = tagOf("DCInteractEvent");
  const std::string method = getStringAttrWithDiffkey("method", differKey, "", contents);
  const bool silent = getBooleanAttr("silent", differKey, false, contents);
  std::shared_ptr<DynamicCardEngine> engine = chatInfo ? chatInfo->engine : nullptr;
  if (!engine || !chatInfo || !logic) {
    LogUtil::error(tag, "root view null");
    return;
  }
  if (auto expire = engine->getTagValue("interactivity_expire")) {
    bool ok = false;
    int64_t value = QString::fromStdString(*expire).toLongLong(&ok);
    if (!ok) value = 0;
    if (value < engine::now()) {
      if (method != "data_load" && !silent) ToastUtil::show(S().overtime());
      LogUtil::info(
          tag, "expireTime:" + std::to_string(value) + " isSilent" + (silent ? "true" : "false"));
      return;
    }
  }
  std::string token = engine->getTagValue("interactivity_token").value_or("");
  if (token.empty()) LogUtil::error(tag, "token view null");

  const auto root = engine->rootGroup;
  if (!root) {
    LogUtil::error(tag, "root view null");
    return;
  }
  const std::string views = getStringAttrWithDiffkey("views", differKey, "", contents);
  std::vector<InteractField> fields;
  if (!views.empty()) fields = collectUserInput(*root, views);
  fields.insert(fields.end(), extraFields.begin(), extraFields.end());
  LogUtil::info(tag, "onEventChatInfo interactFields:" + std::to_string(fields.size()));

  const std::string cardId = engine->getTagValue("card_id").value_or("");
  const int64_t loadingStyle = getIntAttrWithDefault("loading_style", differKey, 0, contents);
  auto self = std::static_pointer_cast<DCInteractEvent>(shared_from_this());
  const ChatInfo chat = *chatInfo;
  // The success event is named under this run's contents (a list row's own, say).
  auto onSuccess = [self, contents, chat, differKey, logic] {
    self->callSuccess(contents, &chat, differKey, logic);
  };
  engine::detach(DynamicEngineLogic::getInstance().doInteractivity(
      cardId, chat, *logic, key.value_or(""), fields, silent, loadingStyle, method,
      std::move(onSuccess), token));
}

void DCInteractEvent::callSuccess(const DCContentMap& contents, const ChatInfo* chatInfo,
                                  int differKey, DynamicCardLogic* logic) {
  const DynamicCardEngine* engine = chatInfo ? chatInfo->engine.get() : nullptr;
  auto event = getEventWithDiffKey("onsuccess", differKey, engine, contents);
  if (!event) {
    LogUtil::waring(tagOf("DCInteractEvent"), "callSuccess successEvent is null ");
    return;
  }
  // Runs once, when the next card view is built.
  DynamicEngineLogic::getInstance().setInteractSuccess(true, event);
}

std::optional<json> DCInteractEvent::generateEventParamForReport(int, const DCContentMap&) const {
  return json{{"name", "interactive_msg"}};
}

void DCJssdkEvent::onEventWithCallBack(const DCEventContext& context) {
  engine::detach(processAsync(context));
}

json DCJssdkEvent::processParams(json params, const std::string& method,
                                 const std::optional<QRectF>& rect) {
  LogUtil::info(tagOf("DCJssdkEvent"),
                "processParams -> " + bounded_json::dump(params) + ", rect: " +
                    (rect ? std::to_string(rect->left()) + "," + std::to_string(rect->top()) + "," +
                                std::to_string(rect->right()) + "," + std::to_string(rect->bottom())
                          : std::string("null")));
  if (!rect || !params.is_object() || method != "QzQeJs.service.clientBot.pageRoute") {
    return params;
  }
  const std::string key = params.value("key", std::string());
  if (key != "MessageFilterSortPage" && key != "QuickButtonMenuClick") return params;
  // A "param" that is there but no object cannot take the place: the caller
  // sends the parameters unchanged.
  if (!params.contains("param") || params["param"].is_null()) params["param"] = json::object();
  json& param = params["param"];
  if (!param.is_object()) throw std::invalid_argument("param is no JSON object");
  if (key == "MessageFilterSortPage") {
    param["x"] = rect->left();
    param["y"] = rect->bottom();
  } else {
    param["l"] = rect->left();
    param["t"] = rect->top();
    param["r"] = rect->right();
    param["b"] = rect->bottom();
  }
  return params;
}

QCoro::Task<void> DCJssdkEvent::processAsync(DCEventContext context) {
  const std::string tag = tagOf("DCJssdkEvent");
  // The run outlives the view that raised it: keep the card, its logic and its input.
  auto self = std::static_pointer_cast<DCJssdkEvent>(shared_from_this());
  const auto keptLogic = keepLogic(context.logic);
  const ChatInfo chat = context.chatInfo ? *context.chatInfo : ChatInfo{};
  const DCContentMap contents = context.contents ? *context.contents : DCContentMap{};
  context.chatInfo = &chat;
  context.contents = &contents;
  const int diff = context.differKey;

  // Without a version the largest one is asked for, which no bridge offers.
  const int64_t version =
      getIntAttrWithDefault("version", diff, std::numeric_limits<int64_t>::max(), contents);
  if (!co_await versionValid(version)) {
    LogUtil::waring(tag, "unsupported js version");
    co_return;
  }
  const auto rawMethod = getRawAttrWithDiffkey("method", diff);
  if (!rawMethod) {
    LogUtil::waring(tag, "method is null");
    co_return;
  }
  const std::string method = getStringAttrWithDiffkey("method", diff, "", contents);
  std::string payload = context.text.value_or("");
  if (payload.empty()) {
    try {
      auto content = getDCContentAttrByName("data", contents);
      if (auto* biz = dynamic_cast<BizDataItem*>(content.get())) payload = biz->getValue();
    } catch (const std::exception& e) {
      LogUtil::error("DCJssdkEvent", std::string("processAsync:") + e.what());
    }
  }
  LogUtil::info(tag, "dataToJsModule -> " + payload);
  json params = json::object();
  try {
    params = bounded_json::parseOrThrow<json>(payload);
    if (!params.is_object()) throw std::invalid_argument("the payload is no JSON object");
    const std::optional<QRectF> rect =
        context.rect.isNull() ? std::nullopt : std::optional<QRectF>(context.rect);
    try {
      params = processParams(params, method, rect);
    } catch (const std::exception& e) {
      LogUtil::error("DCJssdkEvent", std::string("processAsync::") + e.what());
    }
  } catch (const std::exception& e) {
    params = json::object();
    LogUtil::error("DCJssdkEvent", std::string("processAsync::") + e.what());
  }
  const auto answer = co_await DCFront2NativeCaller::callJsMethod(method, std::move(params));
  if (!answer.is<std::string>()) co_return;
  try {
    const json reply = bounded_json::parseOrThrow<json>(std::get<std::string>(answer));
    if (!reply.is_object()) throw std::invalid_argument("the answer is no JSON object");
    const std::string status = reply.contains("status") && reply["status"].is_string()
                                   ? reply["status"].get<std::string>()
                                   : "";
    std::string data;
    if (reply.contains("data")) {
      const json& d = reply["data"];
      if (d.is_string()) {
        data = d.get<std::string>();
      } else if (d.is_object()) {
        data = bounded_json::dump(d);
      }
    }
    const char* attr = status == "onsuccess" ? "onsuccess"
                       : status == "onfail"  ? "onfail"
                                             : nullptr;
    if (!attr) co_return;
    const std::string name = getStringAttrWithDiffkey(attr, diff, "", contents);
    LogUtil::info(tag, std::string(status == "onsuccess" ? "callSuccess " : "callFailure ") +
                           key.value_or("") + "->" + name);
    call(name, std::string("_") + attr, data, context);
  } catch (const std::exception& e) {
    LogUtil::error(tag, std::string("processAsync: ") + e.what());
  }
}

void DCJssdkEvent::call(const std::string& name, const std::string& suffix, const std::string& data,
                        const DCEventContext& context) {
  const DynamicCardEngine* engine = context.chatInfo ? context.chatInfo->engine.get() : nullptr;
  if (!engine || name.empty()) return;
  auto event = std::dynamic_pointer_cast<DCInteractEvent>(engine->getEvent(name));
  // Only an interactive request takes the bridge's answer.
  if (!event) return;
  InteractField field;
  field.name = key.value_or("") + suffix;
  field.value = data;
  event->onEventChatInfo(context.chatInfo, context.differKey, {field}, *context.contents,
                         context.logic);
}

std::optional<json> DCJssdkEvent::generateEventParamForReport(int differKey,
                                                              const DCContentMap& contents) const {
  if (!getRawAttrWithDiffkey("method", differKey)) return std::nullopt;
  return json{{"name", "jssdk"},
              {"method", getStringAttrWithDiffkey("method", differKey, "", contents)}};
}

void DCUploadEvent::onEventWithCallBack(const DCEventContext& context) {
  engine::detach(onEventChatInfo(context));
}

std::string DCUploadEvent::_createDraftData(const std::vector<FileInfo>& files) {
  json items = json::array();
  for (const auto& f : files) items.push_back(f.toMap());
  return bounded_json::dump(json{{"file_items", items}});
}

QCoro::Task<void> DCUploadEvent::onEventChatInfo(DCEventContext context) {
  const std::string tag = tagOf("DCUploadEvent");
  auto self = std::static_pointer_cast<DCUploadEvent>(shared_from_this());
  // The picker may answer after the card view has gone.
  const auto keptLogic = keepLogic(context.logic);
  const ChatInfo chat = context.chatInfo ? *context.chatInfo : ChatInfo{};
  const DCContentMap contents = context.contents ? *context.contents : DCContentMap{};
  context.chatInfo = &chat;
  context.contents = &contents;
  const int diff = context.differKey;
  const std::string viewId = getStringAttrWithDiffkey("view", diff, "", contents);
  if (viewId.empty()) {
    LogUtil::error(tag, "event view null");
    co_return;
  }
  std::shared_ptr<DynamicCardEngine> engine = chat.engine;
  if (!engine || !engine->rootGroup || !context.logic) {
    LogUtil::error(tag, "root view null");
    co_return;
  }
  auto item =
      std::dynamic_pointer_cast<DCFlexItem>(engine->rootGroup->findChildWidgetByViewId(viewId));
  if (!item) {
    LogUtil::error(tag, "view not found");
    co_return;
  }
  auto input = std::dynamic_pointer_cast<DCInputWidget>(item->target());
  if (!input) {
    LogUtil::error(tag, "view isn't DCInputWidget");
    co_return;
  }
  DynamicCardLogic& logic = *context.logic;
  auto& engineLogic = DynamicEngineLogic::getInstance();
  const std::string accept = DCCloudFileManager::getAcceptType(
      input->getStringAttrWithDiffkey("accept_type", diff, "", contents));
  const json picked = co_await engineLogic.openFileSelector(accept, logic);
  if (!picked.is_array() || picked.empty()) co_return;

  if (auto success = getEventWithDiffKey("onsuccess", diff, engine.get(), contents)) {
    DCEventContext next = context;
    next.rect = QRectF();
    success->onEvent(next);
  }
  const std::vector<FileInfo> prepared =
      takePickedFiles(picked, fileLimitsOf(*input, diff, contents), {});
  if (prepared.empty()) co_return;

  // One run's shared state; every result handler runs on this loop.
  struct Run {
    int pending = 0;
    std::vector<FileInfo> shown;
  };
  auto run = std::make_shared<Run>();
  run->pending = static_cast<int>(prepared.size());
  const std::optional<std::string> cardId = engine->getTagValue("card_id");
  const std::string inputKey = input->key.value_or("");
  const bool persistent = input->getIntAttrWithDefault("draft", diff, 1, contents) == 1;
  const std::string token = engine->getTagValue("interactivity_token").value_or("");
  auto publish = [run, cardId, inputKey, persistent, viewId](bool completed) {
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
        cardId, inputKey, _createDraftData(run->shown), persistent);
    Api2FrontImpl::getEventBus().fire(FileCompleteEvent{viewId, run->shown, completed});
  };
  for (size_t i = 0; i < prepared.size(); ++i) {
    run->shown.push_back(prepared[i]);
    publish(false);
    const FileInfo f = prepared[i];
    // Started from the loop, so that every file is shown before any answer,
    // also when an upload fails at once.
    engine::post([f, token, run, publish, i] {
      engine::detach(DCCloudFileManager::dcUploadCloudFile(
          f.name, f.size, f.type.value_or("OTHER"), token, f.localFilePath,
          [run, publish, i](const DCFileTransferResult& result, const std::optional<std::string>&) {
            FileInfo& shown = run->shown[i];
            shown.id = result.fid;
            shown.uploadStatus = result.status;
            shown.localFilePath = result.localFilePath;
            --run->pending;
            publish(run->pending == 0);
          }));
    });
  }
}

void registerInteractEvents() {
  auto add = [](const char* tag, EventParser::Constructor constructor) {
    if (!EventParser::isRegistered(tag)) EventParser::registerKind(tag, std::move(constructor));
  };
  add("interactive_msg", [](const CardXmlNode&) { return std::make_shared<DCInteractEvent>(); });
  add("jssdk", [](const CardXmlNode&) { return std::make_shared<DCJssdkEvent>(); });
  add("upload", [](const CardXmlNode&) { return std::make_shared<DCUploadEvent>(); });
}
