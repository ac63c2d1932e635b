#include "app/meeting/ai/conf_aigc/conf_aigc_view_model.h"

#include <string>
#include <utility>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

std::shared_ptr<ZelkMeetingAigcService> aigcService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
}

// Keys of another engine's maps may be numbers; the item reader wants text.
std::string keyText(const EncodableValue& key) {
  if (const auto* text = key.getIf<std::string>()) return *text;
  if (key.is<int32_t>() || key.is<int64_t>()) return std::to_string(key.longValue());
  if (const auto* truth = key.getIf<bool>()) return *truth ? "true" : "false";
  if (const auto* number = key.getIf<double>()) return bounded_json::dump(Json(*number));
  throw HostMessageFormatError("a map key is neither a text nor a number");
}

Json textKeyed(const EncodableMap& map, bool nested) {
  Json out = Json::object();
  for (const auto& [key, value] : map) {
    const auto* inner = value.getIf<EncodableMap>();
    out[keyText(key)] = inner && nested ? textKeyed(*inner, false) : fromEncodable(value);
  }
  return out;
}

// One entry of the pushed list; none for a kind the factory does not know. An
// entry that is no map, or of the wrong shape, fails the whole message, which
// changes nothing.
AigcContentPtr syncedItem(const EncodableValue& entry) {
  const auto* map = entry.getIf<EncodableMap>();
  if (!map) throw HostMessageFormatError("sync_message: an entry of \"list\" is not a map");
  return QeBMConfAIGCContentBase::getAigcItemByJson(textKeyed(*map, true));
}

}  // namespace

std::shared_ptr<ConfAigcViewModel> ConfAigcViewModel::create(bool independent) {
  std::shared_ptr<ConfAigcViewModel> model(new ConfAigcViewModel(independent));
  if (independent) {
    engine::detach(model->_hookMethodEvent());
  } else if (auto service = aigcService()) {
    service->registerListener(model);
  }
  return model;
}

ConfAigcViewModel::~ConfAigcViewModel() { *alive_ = false; }

int64_t ConfAigcViewModel::confBeginTime() const {
  if (independent_) return pushedBeginTime_;
  auto conference = ZelkMeetingBaseService::currentConf();
  return conference ? conference->beginTime : 0;
}

void ConfAigcViewModel::setList(AigcContentList list) {
  list_ = std::move(list);
  notifyListeners();
}

void ConfAigcViewModel::setHasData() {
  hasData_ = !list_.empty();
  notifyListeners();
}

void ConfAigcViewModel::setScreenWidth(double width) {
  screenWidth_ = width;
  notifyListeners();
}

// The items are the service's own objects: the widths the bar writes on
// them are the ones the service's later lists carry.
void ConfAigcViewModel::takeServiceList() {
  if (auto service = aigcService()) setList(service->aigcContentList);
  hasData_ = !list_.empty();
}

void ConfAigcViewModel::loadAigcData() {
  if (!independent_) takeServiceList();
  notifyListeners();
}

void ConfAigcViewModel::onStartGenerateAigc() {
  hasData_ = true;
  notifyListeners();
}

void ConfAigcViewModel::followService() {
  takeServiceList();
  notifyListeners();
}

void ConfAigcViewModel::onJoinMidWayStatusChanged(const Json&, bool) { followService(); }

void ConfAigcViewModel::onAigcListChanged(const std::vector<Json>&, bool, bool) { followService(); }

void ConfAigcViewModel::onScreenShotListChanged(bool, const std::vector<Json>&, bool, bool) {
  followService();
}

void ConfAigcViewModel::onSharingEventListChange() { followService(); }

void ConfAigcViewModel::onTagListChanged() { followService(); }

void ConfAigcViewModel::dispose() {
  if (isDisposed()) return;
  if (independent_) {
    MultiWindowManager::setMethodHandler(-1, nullptr);
  } else if (auto service = aigcService()) {
    service->unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

std::optional<ConfAigcSyncData> ConfAigcViewModel::syncedData(const EncodableValue& args) {
  const auto* map = args.getIf<EncodableMap>();
  if (!map) return std::nullopt;
  ConfAigcSyncData data;
  const EncodableValue* begin = map->find(EncodableValue("conf_begin_time"));
  if (!begin || (!begin->is<int32_t>() && !begin->is<int64_t>()))
    throw HostMessageFormatError("sync_message: \"conf_begin_time\" is not an integer");
  data.confBeginTime = begin->longValue();
  const EncodableValue* list = map->find(EncodableValue("list"));
  const auto* entries = list ? list->getIf<channels::EncodableList>() : nullptr;
  if (!entries) throw HostMessageFormatError("sync_message: \"list\" is not a list");
  for (const EncodableValue& entry : *entries) {
    if (AigcContentPtr item = syncedItem(entry)) data.list.push_back(std::move(item));
  }
  return data;
}

QCoro::Task<EncodableValue> ConfAigcViewModel::_onParentWndMessage(std::string method,
                                                                   EncodableValue args) {
  if (method != kSyncMessage || isDisposed()) co_return EncodableValue();
  std::optional<ConfAigcSyncData> data = syncedData(args);
  if (!data) {
    LogUtil::waring(kTag, "sync_message ignored: not the map it should be");
    co_return EncodableValue();
  }
  pushedBeginTime_ = data->confBeginTime;
  setList(std::move(data->list));
  setHasData();
  co_return EncodableValue();
}

QCoro::Task<void> ConfAigcViewModel::_hookMethodEvent() {
  std::weak_ptr<ConfAigcViewModel> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      -1, [weak](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->_onParentWndMessage(std::move(method), std::move(args));
      });
  // Not awaited: the set-up goes on, and a parent that refuses is the engine's uncaught error.
  engine::detach(MultiWindowManager::invokeParentWindowMethod("window_ready"));
  auto asked = DesktopChannelManager::instance().sendMessage("get_window_id");
  const EncodableValue id = co_await std::move(asked);
  auto self = weak.lock();
  if (!self || self->isDisposed()) co_return;
  if (!id.is<int32_t>() && !id.is<int64_t>()) {
    LogUtil::waring(kTag, "get_window_id answered no window id");
    co_return;
  }
  // Calls addressed to the window itself carry nothing the bar needs.
  MultiWindowManager::setMethodHandler(
      id.longValue(), [](std::string, EncodableValue) -> QCoro::Task<EncodableValue> {
        co_return EncodableValue();
      });
}
