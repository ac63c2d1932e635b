#include <nlohmann/json.hpp>

#include "app/devices/link/link_channel.h"
#include "app/devices/operations/device_screen_logic.h"
#include "app/devices/operations/operation_support.h"
#include "app/devices/operations/operations.h"
#include "app/services/log_utils.h"

namespace device_link {

QCoro::Task<std::string> payloadOf(const DeviceEventEntity& entity) {
  co_return co_await LinkChannel::decryptData(entity.data.value_or(""));
}

std::optional<BaseJsonBean> envelopeOf(const std::string& payload) {
  const auto json = nlohmann::ordered_json::parse(payload, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  try {
    return BaseJsonBean::fromJson(json);
  } catch (const std::exception& e) {
    LogUtils::e("OperationPresenter", std::string("payload::") + e.what());
    return std::nullopt;
  }
}

const char* OperationPresenter::describe(std::optional<int64_t> funcId) {
  switch (funcId.value_or(0)) {
    case 4:
      return "查询投屏码";
    case 7:
      return "查询tv当前状态";
    case 12:
      return "发起视频会议";
    case 13:
      return "发起视频并取消原投屏";
    case 14:
      return "发起视频并保留原投屏";
    case 15:
      return "接听视频电话";
    case 16:
      return "接听并拒绝原视频电话";
    case 17:
      return "拒绝视频电话";
    case 18:
      return "无线投屏并取消原投屏";
    case 19:
      return "视频电话管理";
    case 20:
      return "视频电话状态变更通知";
    case 21:
      return "被踢";
    case 22:
      return "客户端主动退出联动";
    case 23:
      return "通过PIN查询会议";
    case 24:
      return "通过PIN加入会议";
    case 25:
      return "结束本地投屏并通过会议ID入会";
    case 26:
      return "结束多地投屏并通过会议ID入会";
    case 27:
      return "接听并结束投屏";
    case 28:
      return "无线投屏状态变更";
    case 29:
      return "会邀信息查询";
    case 30:
      return "发起加密视频电话";
    case 31:
      return "发起加密视频并取消原投屏";
    case 32:
      return "发起加密视频并保留原投屏";
    case 33:
      return "开始反馈";
    case 34:
      return "提交反馈";
    case 35:
      return "打开/关闭投屏引导页面";
    case 36:
      return "打开/关闭待机模式";
    case 37:
      return "待机模式开关变更通知";
    default:
      return "未知funcId";
  }
}

void OperationPresenter::operation(const DeviceEventEntity& entity) {
  LogUtils::d("OperationPresenter",
              "operation:: " + (entity.funcId ? std::to_string(*entity.funcId) : "null") + " ," +
                  entity.data.value_or(""));
  auto run = [&entity](BaseOperation&& op) { op.operation(entity); };
  switch (entity.funcId.value_or(0)) {
    case 4:
      run(CastCodeOperation());
      break;
    case 7:
      run(GetFuncOperation());
      break;
    case 12:
    case 13:
    case 14:
    case 30:
    case 31:
    case 32:
      run(MakeVideoCallOperation());
      break;
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
    case 23:
    case 25:
    case 26:
    case 27:
    case 29:
      run(QetvOttoOperation());
      break;
    case 19:
      run(ManageCallOperation());
      break;
    case 20:
      run(ManageCallNotifyOperation());
      break;
    case 21:
      run(KickOutNotifyOperation());
      break;
    case 24:
      run(JoinCallWithPinOperation());
      break;
    case 28:
      run(ProjectingOperation());
      break;
    case 33:
    case 34:
      run(QeTvControlFeedBackOperation());
      break;
    case 36:
      DeviceScreenLogic::instance().onGetToggleDeviceScreenResp(entity);
      break;
    case 37:
      DeviceScreenLogic::instance().onGetToggleDeviceScreenNotify(entity);
      break;
    default:
      break;
  }
}

void OperationPresenter::install() {
  LinkChannel::getInstance().setDispatch(
      [](const DeviceEventEntity& entity) { OperationPresenter().operation(entity); });
}

}  // namespace device_link
