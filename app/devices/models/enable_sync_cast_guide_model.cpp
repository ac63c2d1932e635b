/*
 * Asks the linked device to stop showing its casting guide: the single instance builds a small
 * JSON body, sends it through LinkChannel and returns the awaited result.
 */
#include "app/devices/models/enable_sync_cast_guide_model.h"

#include <nlohmann/json.hpp>

#include "app/devices/link/link_channel.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"

namespace device_link {
namespace {
constexpr char kTag[] = "EnableSyncCastGuideModel";
}  // namespace

EnableSyncCastGuideModel& EnableSyncCastGuideModel::instance() {
  // Created on first use and never deleted, so no destructor runs at exit.
  static EnableSyncCastGuideModel* model = new EnableSyncCastGuideModel();
  return *model;
}

EnableSyncCastGuideModel::EnableSyncCastGuideModel() {
  LogUtils::d(kTag, "EnableSyncCastGuideModel::构造函数");
}

QCoro::Task<int64_t> EnableSyncCastGuideModel::showCastGuideInTv() {
  LogUtils::i(kTag, "showCastGuideInTv::show=false");
  const ToggleShowCastGuideBean bean{0};
  const std::string json = bounded_json::dump(nlohmann::ordered_json{{"enable", bean.enable}});
  LogUtils::i(kTag, "control action=" + json);
  auto send = LinkChannel::getInstance().qetvOperationWithData(kCastGuideFuncId, json);
  // The coroutine keeps json alive until the send has finished.
  co_return co_await std::move(send);
}

}  // namespace device_link
