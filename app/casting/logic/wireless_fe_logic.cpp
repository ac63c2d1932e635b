#include "app/casting/logic/wireless_fe_logic.h"

#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_event.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

WirelessFeLogic& WirelessFeLogic::instance() {
  static WirelessFeLogic* logic = new WirelessFeLogic(0, 1);
  return *logic;
}

int64_t WirelessFeLogic::deviceStatusOf(const std::optional<ScreenStateEntity>& state) {
  switch (state && state->status ? *state->status : -1) {
    case 4107:
    case 4108:
    case 4114:
      return 1;
    case 4109:
      return 2;
    case 4112:
      return 4;
    case 4111:
    case 4704:
      return 5;
    case 4113:
      return 6;
    case 200001:
      return 0;
    default:
      return 7;
  }
}

void WirelessFeLogic::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::string code = state && state->tpCode ? *state->tpCode : "";
  const int64_t status = state && state->status ? *state->status : -1;
  if (status == 199999 || status == 4009) return;
  WirelessNativeInfo::deviceStatusChange(code, status == 200 ? 0 : deviceStatusOf(state));
}

QCoro::Task<SearchResponse> WirelessFeLogic::search(SearchRequest request) {
  SearchResponse response{1, std::nullopt, request.key, request.tid};
  const std::string key = request.key.value_or("");
  if (key.empty()) co_return response;
  std::optional<SearchResultEntity> result;
  try {
    auto lookup = WirelessLogic::search(key);
    result = co_await lookup;
  } catch (...) {
    LogUtil::error("QZWirelessFeLogic", "search::" + key + "::" + engine::describeError(std::current_exception()));
  }
  if (result && result->status == 1) {
    const auto records = result->result.value_or(std::vector<SearchResultItemData>{});
    LogUtil::info("QZWirelessFeLogic", "search::found " + std::to_string(records.size()));
    response.infos.emplace();
    for (const auto& record : records)
      response.infos->push_back(cast_receiver::DeviceInfo::fromSearchResultItemData(record));
  } else {
    response.infos.emplace();
    response.code = 0;
  }
  co_return response;
}

QCoro::Task<QueryDeviceCastCodeResponseParam> WirelessFeLogic::getDeviceProjectionCode(
    QueryDeviceCastCodeRequestParam request) {
  QueryDeviceCastCodeResponseParam failed{500, "", request.deviceList};
  if (!request.deviceList || request.deviceList->empty()) {
    LogUtil::error("QZWirelessFeLogic", "getDeviceProjectionCode:: deviceList is null");
    co_return failed;
  }
  try {
    auto asked = WirelessBookMeetingLogic::instance().getDeviceProjectionCode(
        QueryDeviceCastCodeRequest::fromQueryDeviceCastCodeRequestParam(request));
    const QueryDeviceCastCodeResponse reply = co_await std::move(asked);
    if (reply.code == 200) co_return QueryDeviceCastCodeResponseParam::fromQueryDeviceCastCodeResponse(reply);
    co_return QueryDeviceCastCodeResponseParam{reply.code, reply.msg, request.deviceList};
  } catch (...) {
    LogUtil::error("QZWirelessFeLogic",
                   "getDeviceProjectionCode::" + engine::describeError(std::current_exception()));
  }
  co_return failed;
}
