/*
 * Runs one link attempt from the room code to a published state, and starts the meeting the host
 * asked for once the link stands. An automatic link stores its members and then takes the same
 * path as a typed code; the detached coroutine reports success or failure back to the model, and
 * success consumes the stored members.
 */
#include "app/devices/models/smart_device_conn_view_model.h"

#include <vector>

#include "app/devices/link/device_link_procol_sender.h"
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/link_errors.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kTag[] = "SmartDeviceConnViewModel";
using Json = nlohmann::ordered_json;

// Holds the model only weakly while waiting. self_ is the lasting strong owner of the pointer, so
// once the model is destroyed the lock fails and the outcome is dropped without touching it.
QCoro::Task<void> link(std::weak_ptr<SmartDeviceConnViewModel*> model, std::string code) {
  DeviceLinkProcolSender::Send request = [code] {
    return LinkChannel::getInstance().linkSmartDeviceByCode(code);
  };
  auto wait = DeviceLinkProcolSender::sendDeviceLinkProcol(std::move(request));
  // The error is carried out of the try block, so an exception thrown by connectSuccessByCode is
  // not mistaken for a failed link.
  std::exception_ptr error;
  try {
    co_await std::move(wait);
  } catch (...) {
    error = std::current_exception();
  }
  auto alive = model.lock();
  if (!alive) co_return;
  if (error) {
    (*alive)->connectByCodeError(error);
  } else {
    (*alive)->connectSuccessByCode();
  }
}

}  // namespace

SmartDeviceConnViewModel::SmartDeviceConnViewModel()
    : self_(std::make_shared<SmartDeviceConnViewModel*>(this)) {}

SmartDeviceConnViewModel::~SmartDeviceConnViewModel() = default;

void SmartDeviceConnViewModel::publish(ConnectState state) {
  connectState = state;
  notifyListeners();
}

void SmartDeviceConnViewModel::startConnect(const std::string& code, bool showLoading) {
  // Without the loading state, the previous state stays visible until the outcome arrives.
  if (showLoading) publish({LinkStatus::Connecting, true, false});
  engine::detach(link(self_, code));
}

void SmartDeviceConnViewModel::connectSuccessByCode() {
  publish({LinkStatus::Connected, true, false});
  _autoCreateMeeting();
  if (linkStatusCallback) linkStatusCallback(LinkStatus::Connected);
}

void SmartDeviceConnViewModel::connectByCodeError(std::exception_ptr error) {
  bool codeError = false;
  // Rethrowing is how the stored exception's type is found: a DeviceLinkException marks the code
  // as refused, and other types give a plain error.
  try {
    std::rethrow_exception(error);
  } catch (const DeviceLinkException&) {
    codeError = true;
  } catch (...) {
  }
  LogUtils::e(kTag, "connectByCodeError " + engine::describeError(error));
  publish({LinkStatus::Error, false, codeError});
}

AutoLinkMembers SmartDeviceConnViewModel::readMembers(const std::string& members) {
  const Json list = bounded_json::parse<Json>(members);
  AutoLinkMembers out;
  if (!list.is_array()) return out;
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    auto imid = element.find("imid");
    auto phone = element.find("call_number");
    // An integer imid wins over a phone number. An imid given as text doesn't count, so {"imid":
    // "5", "call_number": "2"} lands in phones as "2"; an entry with neither is skipped.
    if (imid != element.end() && imid->is_number_integer()) {
      out.imids.push_back(imid->get<int64_t>());
    } else if (phone != element.end() && phone->is_string()) {
      out.phones.push_back(phone->get<std::string>());
    }
  }
  return out;
}

void SmartDeviceConnViewModel::_autoCreateMeeting() {
  std::optional<std::string> members = std::move(_members);
  // A moved-from optional still holds a value, so it is reset explicitly; otherwise the next link
  // would start a meeting again.
  _members.reset();
  if (!members) return;
  AutoLinkMembers read = readMembers(*members);
  engine::detach(DeviceLinkageLogic::getInstance().startQeTvCall(
      DeviceLinkageLogic::kCreateConfFuncId, std::move(read.imids), std::move(read.phones)));
}

std::optional<AutoLinkRequest> SmartDeviceConnViewModel::readAutoLink(const Json& parameters) {
  if (!parameters.is_object()) return std::nullopt;
  auto code = parameters.find("linkCode");
  if (code == parameters.end() || !code->is_string()) return std::nullopt;
  auto members = parameters.find("members");
  // Missing or null members still link, only without a call afterwards. Members of another type,
  // such as a real JSON array, refuse the whole request.
  if (members == parameters.end() || members->is_null())
    return AutoLinkRequest{code->get<std::string>(), std::nullopt};
  if (!members->is_string()) return std::nullopt;
  return AutoLinkRequest{code->get<std::string>(), members->get<std::string>()};
}

void SmartDeviceConnViewModel::autoLinking(const Json& parameters) {
  auto request = readAutoLink(parameters);
  if (!request) return;
  // Set before connecting because the success path reads it. A request without members also clears
  // those left from an earlier one.
  _members = std::move(request->members);
  startConnect(request->linkCode, true);
}

void SmartDeviceConnViewModel::reset() { publish({LinkStatus::Idle, true, false}); }

}  // namespace device_link
