#pragma once
// The device service's two HTTP paths on the embedded web service, answered
// for the scenario's room device: the lookup by room code
// ("/sdevice/get_device_id"), the authorisation that hands out the link's
// token ("/gecs/auth/confirm") and the directory's record of the device's
// account, which names the room ("/gecs/employee/get"). Answers are {"code", ...}; a code the device
// service does not know gets 404, a refused authorisation 401, each in the
// body with HTTP 200 as the service answers them.
#include <memory>

#include "platform/service/loopback_http_server.h"
#include "platform/service/room_device_service.h"

namespace service {

class DeviceWebRoutes {
 public:
  static constexpr char kDeviceIdPath[] = "/sdevice/get_device_id";
  static constexpr char kAuthConfirmPath[] = "/gecs/auth/confirm";
  static constexpr char kEmployeePath[] = "/gecs/employee/get";
  static constexpr size_t kMaxBodyBytes = 16 * 1024;

  DeviceWebRoutes(LoopbackHttpServer& server, RoomDeviceService& device);

 private:
  void lookUp(std::shared_ptr<HttpExchange> ex);
  void confirm(std::shared_ptr<HttpExchange> ex);
  void employees(std::shared_ptr<HttpExchange> ex);

  RoomDeviceService& device_;
};

}  // namespace service
