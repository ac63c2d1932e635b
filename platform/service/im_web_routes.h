#pragma once
// The messaging side's HTTP paths on the embedded web service: saving the
// order of a group's robot buttons ("/gecs/group/bubblesort"). Answers carry
// {"code", "msg"} with HTTP 200, as the service answers them: 200 for a
// saved configuration, 400 for a body that does not read.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/service/loopback_http_server.h"

namespace service {

class ImWebRoutes {
 public:
  static constexpr char kBubbleSortPath[] = "/gecs/group/bubblesort";
  static constexpr size_t kMaxBodyBytes = 64 * 1024;

  explicit ImWebRoutes(LoopbackHttpServer& server);
  // The configuration last saved for a group (empty when none).
  std::string savedMenus(int64_t groupId) const;

 private:
  void bubbleSort(std::shared_ptr<HttpExchange> ex);

  std::map<int64_t, std::string> saved_;
};

}  // namespace service
