/*
 * Turns user actions and cast states into usage reports. WirelessReport sends click events and
 * measures two durations from shared times: onWirelessMainPageInit must run before the first
 * casting state, and a casting state before a quitting one, or the duration counts from 0. The
 * business reports of WirelessFeReport go under "wireless_projection", and those about casts carry
 * the start type kept by WirelessFeLogic.
 */
#include "app/casting/logic/wireless_report.h"

#include <initializer_list>

#include "app/casting/logic/wireless_fe_logic.h"
#include "app/services/convert_utils.h"
#include "app/services/local_report.h"
#include "app/services/user_manager.h"
#include "platform/engine/scheduler.h"

namespace {

using Json = nlohmann::ordered_json;

struct Times {
  int64_t pageOpen = 0;
  int64_t castStart = 0;
};

Times& times() {
  static Times t;
  return t;
}

int64_t nowSeconds() { return engine::now() / 1000; }

void click(const std::string& id, Json params = nullptr) {
  LocalReport::uploadLocalReport(ReportData{id, std::move(params), "click"});
}

void screenSuccess() {
  // Each casting state sets the start anew. With the page opened at second 100 and the cast at
  // 130, 30 is sent as a number; a quit at 190 sends "60" as text.
  times().castStart = nowSeconds();
  click("20009.1.12", {{"duration", nowSeconds() - times().pageOpen}});
}

void screenQuit() { click("20009.2.6", {{"duration", std::to_string(nowSeconds() - times().castStart)}}); }

bool among(int64_t status, std::initializer_list<int64_t> set) {
  for (int64_t s : set)
    if (s == status) return true;
  return false;
}

int64_t statusOf(const std::optional<ScreenStateEntity>& state) {
  // No status reads as -1, which is in none of the lists below: WirelessReport sends nothing for
  // it, while WirelessFeReport still reports it.
  return state && state->status ? *state->status : -1;
}

std::string codeOf(const std::optional<ScreenStateEntity>& state) {
  return state && state->tpCode ? *state->tpCode : "";
}

}  // namespace

void WirelessReport::onWirelessMainPageInit() {
  times().pageOpen = nowSeconds();
  click("20009.1.3", {{"type", "1"}});
  click("20009.1.28");
}

void WirelessReport::clickToInputCode() { click("20009.1.9"); }

void WirelessReport::clickAppendScreenBtn(bool casting) { click(casting ? "20009.2.3" : "20009.1.8"); }

void WirelessReport::onRemoveOneDeviceWhenCasting() { click("20009.2.1"); }

void WirelessReport::startMainScreen(const StartMainScreenFacts& f) {
  Json params = Json::object();
  // Tested in this order, so typing a code wins over suggestions; that case sends no "type". A
  // ticked suggestion gives source 4 and type 1.
  if (f.inputCodeScene) {
    params["source"] = f.castDevicesInMeetingEmpty ? "1" : "2";
  } else if (f.sugDevicesEmpty) {
    params["source"] = "3";
    params["type"] = "3";
  } else {
    params["source"] = "4";
    params["type"] = f.anySuggestionTicked ? "1" : "2";
  }
  params["num"] = std::to_string(f.selectedDevices);
  params["include"] = f.selectedAppendDevices > 0 ? "1" : "2";
  click("20009.1.6", std::move(params));
  // So each start sends two events, 20009.1.6 and then 20009.2.21.
  startMainScreenByMivo();
}

void WirelessReport::startMainScreenByMivo() { click("20009.2.21"); }

void WirelessReport::clickStopScreenBtn() { click("20009.2.2"); }

void WirelessReport::addRemoteDeviceToMivo() { click("20009.2.22"); }

void WirelessReport::secondWirelessWithoutInputCode(int64_t type) {
  click("20009.1.32", {{"id", "0"}, {"type", std::to_string(type)}});
}

void WirelessReport::getCurrState(const std::optional<ScreenStateEntity>& state) {
  // 211030 sends the cast's duration and then its own event; the last group sends one event and no
  // duration. A status not listed sends nothing.
  const int64_t status = statusOf(state);
  if (status == cast_state::kCasting) {
    screenSuccess();
  } else if (status == 200001) {
    screenQuit();
  } else if (status == 211030) {
    screenQuit();
    click("20009.2.23");
  } else if (among(status, {211031, 210012, 100004})) {
    screenQuit();
    click("20009.2.24");
  } else if (among(status, {100000, 100001, 100002, 100003, 100005, 211001, 211002, 211004, 211011, 211012,
                            211027})) {
    click("20009.1.10");
  }
}

void WirelessReport::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  const int64_t status = statusOf(state);
  if (status == 112) {
    click("20009.2.20");
  } else if (among(status, {101, 102, 111, 113, 114, 500, 100000, 100002})) {
    click("20009.2.19");
  }
}

void WirelessReport::resetForTest() { times() = {}; }

void WirelessFeReport::currentConfContainTvOrCisco() { click("20009.1.25", {{"type", "1"}}); }

void WirelessFeReport::clickEvent(std::optional<int64_t> event) {
  if (!event) return;
  LocalReport::uploadBusinessReport({{"report_key", "wireless_projection"}, {"param", {{"action_click", *event}}}});
}

void WirelessFeReport::reportData(const ReportDataRequest& request) {
  const report_body::Data& data = request.data;
  // Without an id nothing is sent; a missing type becomes "click".
  if (!data.repId) return;
  LocalReport::uploadLocalReport(ReportData{data.repId, data.repParams, data.repType.value_or("click")});
}

void WirelessFeReport::removeDevice(const std::string& code, int64_t startType) {
  reportWithOption(code, 4, startType);
}

void WirelessFeReport::reportWithOption(const std::string& code, int64_t opt, int64_t startType) {
  // The code goes out twice, as "wp_code" and "wp_param". The callers here pass 4 for a removal,
  // 1, 2 or 5 for the main box and 6 or 8 for an added one.
  Json param = {{"wp_id", UserManager::currentUidStr()}, {"opt", opt},       {"wp_code", code},
                {"wp_param", code},                      {"entry", 1},       {"start_type", startType}};
  LocalReport::uploadBusinessReport({{"report_key", "wireless_projection"}, {"param", std::move(param)}});
}

void WirelessFeReport::getCurrState(const std::optional<ScreenStateEntity>& state) {
  const int64_t status = statusOf(state);
  if (status == cast_state::kIgnored || status == cast_state::kNoPermission) return;
  const int64_t opt = status == cast_state::kCasting ? 2 : status == 211030 ? 5 : 1;
  // The start type is read at this moment, so setStartType has to run before the state arrives.
  reportWithOption(codeOf(state), opt, WirelessFeLogic::instance().startType());
}

void WirelessFeReport::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  const int64_t status = statusOf(state);
  // The casting state (200) of an added box is not reported here. 112 gives 6, while 200001 or a
  // missing status gives 8.
  if (among(status, {199999, 4009, 200, 501})) return;
  reportWithOption(codeOf(state), status == 112 ? 6 : 8, WirelessFeLogic::instance().startType());
}
